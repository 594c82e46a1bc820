#include "connection/PreviewStream.h"

#include "connection/PreviewFrameDecoder.h"
#include "connection/PreviewPartParser.h"
#include "connection/RedirectRule.h"

#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QPointer>
#include <QUrlQuery>
#include <algorithm>

namespace orvane::connection {

using namespace std::chrono_literals;
using platform::Duration;

namespace {

constexpr Duration firstDelay = 1s;

// A cookie jar that never keeps or sends a cookie.
class NoCookieJar final : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

// The "max_width" the request asks for, when it carries a positive one.
std::optional<int> askedWidth(const QUrl& url) {
    bool ok = false;
    const int width = QUrlQuery(url).queryItemValue(QStringLiteral("max_width")).toInt(&ok);
    return ok && width > 0 ? std::optional<int>(width) : std::nullopt;
}

// The media type of an answer, lower-cased, without its parameters.
QByteArray mediaType(const QNetworkReply& reply) {
    QByteArray type = reply.rawHeader("Content-Type");
    const qsizetype semicolon = type.indexOf(';');
    if (semicolon >= 0) {
        type.truncate(semicolon);
    }
    return type.trimmed().toLower();
}

} // namespace

// Everything of a connection lives here, on the stream's own thread.
class PreviewStream::Worker final : public QObject {
public:
    Worker(PreviewStream& stream, platform::Clock& clock)
        : stream_(stream)
        , clock_(clock)
        , decoder_(clock) {}

    void start() {
        running_ = true;
        delay_ = firstDelay;
        connectStream();
    }

    void stop() {
        running_ = false;
        reconnectItem_.cancel();
        dropTask();
        resetParseState();
    }

    // Ends everything before the thread goes away.
    void shutdown() {
        stop();
        delete session_;
        session_ = nullptr;
    }

private:
    void connectStream() {
        if (!running_ || task_ != nullptr || !stream_.makeRequest) {
            return;
        }
        std::optional<QNetworkRequest> made = stream_.makeRequest();
        if (!made) {
            return;
        }
        resetParseState();
        announcedConnected_ = false;
        currentSeq_ = ++connectionSeq_;
        stream_.setActiveSeq(currentSeq_);
        redirects_ = 0;
        decoder_.setMaxWidth(askedWidth(made->url()));
        // Silence is watched on the clock rather than by the network manager.
        idleLimit_ = made->transferTimeout() > 0
                         ? Duration(std::chrono::milliseconds(made->transferTimeout()))
                         : defaultIdleLimit;
        send(std::move(*made));
    }

    // Sends one hop of the current connection attempt.
    void send(QNetworkRequest request) {
        request.setTransferTimeout(0);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        hopRequest_ = request;
        responded_ = false;
        refused_ = false;

        QNetworkReply* reply = session().get(request);
        // A reader that falls behind holds the engine back instead of buffering without limit.
        reply->setReadBufferSize(readBufferCap);
        task_ = reply;
        QObject::connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] { respond(reply); });
        QObject::connect(reply, &QNetworkReply::readyRead, this, [this, reply] { receive(reply); });
        QObject::connect(reply, &QNetworkReply::finished, this, [this, reply] { complete(reply); });
        lastActivity_ = clock_.monotonicNow();
        armIdleTimer(idleLimit_);
    }

    QNetworkAccessManager& session() {
        if (session_ == nullptr) {
            session_ = new QNetworkAccessManager(this);
            session_->setCookieJar(new NoCookieJar(session_));
            session_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        }
        return *session_;
    }

    // The answer's status line and headers.
    void respond(QNetworkReply* reply) {
        if (reply != task_) {
            reply->abort();
            return;
        }
        if (responded_) {
            return;
        }
        responded_ = true;
        lastActivity_ = clock_.monotonicNow();
        const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!statusValue.isValid()) {
            refuse(reply); // not an HTTP answer
            return;
        }
        const int status = statusValue.toInt();
        if (status >= 300 && status <= 399 && follow(*reply)) {
            return;
        }
        if (status < 200 || status > 299) {
            refuse(reply);
            return;
        }
        if (!announcedConnected_) {
            announcedConnected_ = true;
            delay_ = firstDelay;
            const std::int64_t seq = currentSeq_;
            PreviewStream* stream = &stream_;
            QMetaObject::invokeMethod(
                stream, [stream, seq] { stream->deliverConnected(seq); }, Qt::QueuedConnection);
        }
        flushNativePart();
        if (mediaType(*reply) == "multipart/x-mixed-replace") {
            parser_.reset();
            return;
        }
        // Any other answer is one part: the answer's headers are the part's headers.
        usingNativeParts_ = true;
        PreviewPartHeaders headers;
        for (const auto& [name, value] : reply->rawHeaderPairs()) {
            headers.insert(name.toLower(), value);
        }
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        const auto lengthHeader = headers.constFind(QByteArrayLiteral("content-length"));
        const PreviewPartParser::Length length =
            announced > 0 && announced <= partCap
                ? PreviewPartParser::Length{PreviewPartParser::Length::Kind::bytes, qsizetype(announced)}
                : PreviewPartParser::readLength(lengthHeader == headers.cend()
                                                    ? std::nullopt
                                                    : std::optional<QByteArray>(lengthHeader.value()));
        if (length.kind == PreviewPartParser::Length::Kind::broken) {
            nativePartBroken_ = true; // its body is ignored until the next answer
            return;
        }
        nativePartHeaders_ = std::move(headers);
        if (length.kind == PreviewPartParser::Length::Kind::bytes) {
            nativePartExpectedLength_ = length.bytes;
        }
    }

    // Ends the attempt on this answer; its body is never read as frames. The reply is aborted once
    // its own signal has returned.
    void refuse(QNetworkReply* reply) {
        refused_ = true;
        QPointer<QNetworkReply> target(reply);
        QMetaObject::invokeMethod(
            this,
            [target] {
                if (target) {
                    target->abort();
                }
            },
            Qt::QueuedConnection);
    }

    // A redirect answer: sends the next hop when the rule allows it. False: the 3xx is the answer.
    bool follow(QNetworkReply& reply) {
        const QVariant target = reply.attribute(QNetworkRequest::RedirectionTargetAttribute);
        if (!target.isValid() || redirects_ >= maxRedirects) {
            return false;
        }
        const QUrl next = hopRequest_.url().resolved(target.toUrl());
        if (!RedirectRule::allows(hopRequest_.url(), next, hopRequest_.hasRawHeader("Authorization"))) {
            return false;
        }
        ++redirects_;
        QNetworkRequest request = hopRequest_;
        request.setUrl(next);
        dropTask();
        send(std::move(request));
        return true;
    }

    void receive(QNetworkReply* reply) {
        if (reply != task_) {
            reply->readAll();
            return;
        }
        respond(reply);
        if (reply != task_ || refused_) {
            reply->readAll();
            return;
        }
        lastActivity_ = clock_.monotonicNow();
        const QByteArray bytes = reply->readAll();
        if (!usingNativeParts_) {
            // Of the parts completed together only the newest becomes a frame: the older ones
            // would be replaced before the main thread took them, and decoding them would only
            // let the picture fall behind the engine.
            std::vector<PreviewPart> parts = parser_.append(bytes);
            if (!parts.empty()) {
                deliver(parts.back().headers, parts.back().body);
            }
            return;
        }
        if (nativePartBroken_) {
            return;
        }
        nativePartBuffer_.append(bytes);
        if (nativePartBuffer_.size() > partCap) {
            clearNativePart();
            nativePartBroken_ = true;
            return;
        }
        if (nativePartExpectedLength_ && nativePartBuffer_.size() >= *nativePartExpectedLength_) {
            const PreviewPartHeaders headers = nativePartHeaders_.value_or(PreviewPartHeaders{});
            deliver(headers, QByteArrayView(nativePartBuffer_).first(*nativePartExpectedLength_));
            clearNativePart();
        }
    }

    // At every answer: a part without length that is still held ends here.
    void flushNativePart() {
        if (usingNativeParts_ && nativePartHeaders_ && !nativePartBuffer_.isEmpty()) {
            deliver(*nativePartHeaders_, nativePartBuffer_);
        }
        clearNativePart();
    }

    void clearNativePart() {
        nativePartHeaders_.reset();
        nativePartBuffer_.clear();
        nativePartExpectedLength_.reset();
        nativePartBroken_ = false;
    }

    void deliver(const PreviewPartHeaders& headers, QByteArrayView body) {
        stream_.postFrame(currentSeq_, decoder_.decode(headers, body));
    }

    void complete(QNetworkReply* reply) {
        reply->deleteLater();
        if (reply != task_) {
            return;
        }
        task_ = nullptr;
        idleTimer_.cancel();
        resetParseState();
        announcedConnected_ = false;
        stream_.setActiveSeq(-1);
        PreviewStream* stream = &stream_;
        QMetaObject::invokeMethod(
            stream, [stream] { stream->deliverDisconnected(); }, Qt::QueuedConnection);
        scheduleReconnect();
    }

    void scheduleReconnect() {
        if (!running_) {
            return;
        }
        QPointer<Worker> self(this);
        reconnectItem_ = clock_.singleShot(delay_, this, [self] {
            if (self) {
                self->connectStream();
            }
        });
        delay_ = std::min(delay_ * 2, longestDelay);
    }

    // Forgets the request in flight; its completion then finds no current task and reports nothing.
    void dropTask() {
        idleTimer_.cancel();
        if (QNetworkReply* reply = task_) {
            task_ = nullptr;
            reply->abort();
            reply->deleteLater();
        }
    }

    void resetParseState() {
        parser_.reset();
        usingNativeParts_ = false;
        clearNativePart();
    }

    void armIdleTimer(Duration after) {
        idleTimer_ = clock_.singleShot(after, this, [this] { checkIdle(); });
    }

    void checkIdle() {
        if (task_ == nullptr) {
            return;
        }
        const Duration quiet = clock_.monotonicNow() - lastActivity_;
        if (quiet >= idleLimit_) {
            task_->abort();
            return;
        }
        armIdleTimer(idleLimit_ - quiet);
    }

    PreviewStream& stream_;
    platform::Clock& clock_;
    QNetworkAccessManager* session_ = nullptr;
    QNetworkReply* task_ = nullptr;
    QNetworkRequest hopRequest_;
    bool responded_ = false;
    bool refused_ = false;
    int redirects_ = 0;
    PreviewPartParser parser_;
    PreviewFrameDecoder decoder_;
    bool running_ = false;
    Duration delay_ = firstDelay;
    platform::Timer reconnectItem_;
    bool announcedConnected_ = false;
    bool usingNativeParts_ = false;
    std::optional<PreviewPartHeaders> nativePartHeaders_;
    QByteArray nativePartBuffer_;
    std::optional<qsizetype> nativePartExpectedLength_;
    bool nativePartBroken_ = false;
    std::int64_t connectionSeq_ = 0;
    std::int64_t currentSeq_ = 0;
    Duration idleLimit_ = defaultIdleLimit;
    platform::MonotonicTime lastActivity_{};
    platform::Timer idleTimer_;
};

PreviewStream::PreviewStream(platform::Clock& clock, QObject* parent)
    : QObject(parent)
    , clock_(clock) {
    thread_.setObjectName(QStringLiteral("local.orvane.preview"));
    worker_ = new Worker(*this, clock_);
    worker_->moveToThread(&thread_);
    thread_.start();
}

PreviewStream::~PreviewStream() {
    setActiveSeq(-1);
    Worker* worker = worker_;
    QMetaObject::invokeMethod(
        worker, [worker] { worker->shutdown(); }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
    delete worker_;
}

void PreviewStream::start() {
    Worker* worker = worker_;
    QMetaObject::invokeMethod(
        worker, [worker] { worker->start(); }, Qt::QueuedConnection);
}

void PreviewStream::stop() {
    setActiveSeq(-1);
    Worker* worker = worker_;
    QMetaObject::invokeMethod(
        worker, [worker] { worker->stop(); }, Qt::QueuedConnection);
}

bool PreviewStream::isActive(std::int64_t seq) const {
    std::lock_guard lock(seqLock_);
    return activeSeq_ == seq;
}

void PreviewStream::setActiveSeq(std::int64_t seq) {
    std::lock_guard lock(seqLock_);
    activeSeq_ = seq;
}

void PreviewStream::postFrame(std::int64_t seq, PreviewFrame frame) {
    bool wasEmpty = false;
    {
        std::lock_guard lock(mailboxLock_);
        wasEmpty = !mailbox_.has_value();
        mailbox_ = Pending{seq, std::move(frame)};
    }
    if (wasEmpty) {
        QMetaObject::invokeMethod(
            this, [this] { deliverFrame(); }, Qt::QueuedConnection);
    }
}

void PreviewStream::deliverFrame() {
    std::optional<Pending> pending;
    {
        std::lock_guard lock(mailboxLock_);
        pending.swap(mailbox_);
    }
    if (pending && isActive(pending->seq) && onFrame) {
        onFrame(pending->frame);
    }
}

void PreviewStream::deliverConnected(std::int64_t seq) {
    if (isActive(seq) && onConnected) {
        onConnected(true);
    }
}

void PreviewStream::deliverDisconnected() {
    if (onConnected) {
        onConnected(false);
    }
}

} // namespace orvane::connection
