#include "connection/SSEClient.h"

#include "connection/RedirectRule.h"
#include "connection/SSEFraming.h"

#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QPointer>
#include <algorithm>

namespace orvane::connection {

using namespace std::chrono_literals;
using platform::Duration;

namespace {

constexpr Duration firstDelay = 1s;
constexpr Duration longestDelay = 30s;
constexpr Duration defaultIdleLimit = 60s;

// A cookie jar that never keeps or sends a cookie.
class NoCookieJar final : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

} // namespace

// Everything of a connection lives here, on the client's own thread.
class SSEClient::Worker final : public QObject {
public:
    Worker(SSEClient& client, platform::Clock& clock)
        : client_(client)
        , clock_(clock) {}

    void start() {
        running_ = true;
        delay_ = firstDelay;
        connectStream();
    }

    void stop() {
        running_ = false;
        reconnectItem_.cancel();
        dropTask();
        buffer_.clear();
    }

    // Ends everything before the thread goes away.
    void shutdown() {
        stop();
        delete session_;
        session_ = nullptr;
    }

private:
    void connectStream() {
        if (!running_ || task_ != nullptr) {
            return;
        }
        if (!client_.makeRequest) {
            return;
        }
        std::optional<QNetworkRequest> made = client_.makeRequest();
        if (!made) {
            return;
        }
        QNetworkRequest request = std::move(*made);
        request.setRawHeader("Accept", "text/event-stream");
        request.setRawHeader("Cache-Control", "no-cache");
        // The silence limit is watched on the clock rather than by the network manager.
        idleLimit_ = request.transferTimeout() > 0
                         ? Duration(std::chrono::milliseconds(request.transferTimeout()))
                         : defaultIdleLimit;
        request.setTransferTimeout(0);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

        buffer_.clear();
        currentSeq_ = ++connectionSeq_;
        client_.setActiveSeq(currentSeq_);

        initialRequest_ = request;
        redirectsFollowed_ = 0;
        send(request);
        watchIdle();
    }

    void send(const QNetworkRequest& request) {
        QNetworkReply* reply = session().get(request);
        task_ = reply;
        answer_ = Answer::none;
        QObject::connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] { respond(reply); });
        QObject::connect(reply, &QNetworkReply::readyRead, this, [this, reply] { receive(reply); });
        QObject::connect(reply, &QNetworkReply::finished, this, [this, reply] { complete(reply); });
    }

    // A redirect is followed only where the redirect rule allows it for the request the connection
    // began with: never while that request carries "Authorization", otherwise within its origin.
    bool follow(QNetworkReply* reply) {
        const QUrl location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        if (location.isEmpty()) {
            return false;
        }
        const QUrl target = reply->url().resolved(location);
        const bool carriesToken = initialRequest_.hasRawHeader("Authorization");
        if (redirectsFollowed_ >= initialRequest_.maximumRedirectsAllowed() ||
            !RedirectRule::allows(initialRequest_.url(), target, carriesToken)) {
            return false;
        }
        ++redirectsFollowed_;
        QNetworkRequest next = initialRequest_;
        next.setUrl(target);
        send(next);
        // The redirect answer is no longer the current task: its end reports nothing.
        reply->abort();
        return true;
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
        if (answer_ != Answer::none) {
            return;
        }
        answer_ = Answer::refused;
        lastActivity_ = clock_.monotonicNow();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid() && status.toInt() >= 200 && status.toInt() <= 299) {
            answer_ = Answer::accepted;
            delay_ = firstDelay;
            const std::int64_t seq = currentSeq_;
            SSEClient* client = &client_;
            QMetaObject::invokeMethod(
                client, [client, seq] { client->deliverConnected(seq); }, Qt::QueuedConnection);
            return;
        }
        if (status.isValid() && status.toInt() >= 300 && status.toInt() <= 399 && follow(reply)) {
            return;
        }
        // Any other answer, a refused redirect included, ends the connection; its body is never
        // read as stream data. The network layer may still be delivering the answer's own error, so
        // the cut comes on the next turn (a short answer has ended by itself by then).
        QMetaObject::invokeMethod(
            reply,
            [reply] {
                if (!reply->isFinished()) {
                    reply->abort();
                }
            },
            Qt::QueuedConnection);
    }

    void receive(QNetworkReply* reply) {
        if (reply != task_) {
            reply->readAll();
            return;
        }
        respond(reply);
        if (reply != task_ || answer_ != Answer::accepted) {
            reply->readAll();
            return;
        }
        lastActivity_ = clock_.monotonicNow();
        const QByteArray bytes = reply->readAll();
        const std::int64_t seq = currentSeq_;
        SSEClient* client = &client_;
        for (SSEMessage& message : buffer_.append(bytes)) {
            QMetaObject::invokeMethod(
                client,
                [client, seq, event = std::move(message.event), data = std::move(message.data)] {
                    client->deliverMessage(seq, event, data);
                },
                Qt::QueuedConnection);
        }
    }

    void complete(QNetworkReply* reply) {
        reply->deleteLater();
        if (reply != task_) {
            return;
        }
        task_ = nullptr;
        idleTimer_.cancel();
        // The connection is retired on the main thread, behind the messages it already posted, so
        // that a message read just before the end is still delivered.
        const std::int64_t seq = currentSeq_;
        SSEClient* client = &client_;
        QMetaObject::invokeMethod(
            client, [client, seq] { client->deliverDisconnected(seq); }, Qt::QueuedConnection);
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

    // Forgets the connection in progress; its completion then finds no current task and reports nothing.
    void dropTask() {
        idleTimer_.cancel();
        if (QNetworkReply* reply = task_) {
            task_ = nullptr;
            reply->abort();
            reply->deleteLater();
        }
    }

    void watchIdle() {
        lastActivity_ = clock_.monotonicNow();
        armIdleTimer(idleLimit_);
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

    SSEClient& client_;
    platform::Clock& clock_;
    QNetworkAccessManager* session_ = nullptr;
    QNetworkReply* task_ = nullptr;
    enum class Answer { none, accepted, refused };
    Answer answer_ = Answer::none;
    QNetworkRequest initialRequest_;
    int redirectsFollowed_ = 0;
    SSEFrameBuffer buffer_;
    bool running_ = false;
    Duration delay_ = firstDelay;
    platform::Timer reconnectItem_;
    std::int64_t connectionSeq_ = 0;
    std::int64_t currentSeq_ = 0;
    Duration idleLimit_ = defaultIdleLimit;
    platform::MonotonicTime lastActivity_{};
    platform::Timer idleTimer_;
};

SSEClient::SSEClient(platform::Clock& clock, QObject* parent)
    : QObject(parent)
    , clock_(clock) {
    thread_.setObjectName(QStringLiteral("local.orvane.sse"));
    worker_ = new Worker(*this, clock_);
    worker_->moveToThread(&thread_);
    thread_.start();
}

SSEClient::~SSEClient() {
    setActiveSeq(-1);
    Worker* worker = worker_;
    QMetaObject::invokeMethod(
        worker, [worker] { worker->shutdown(); }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
    delete worker_;
}

void SSEClient::start() {
    Worker* worker = worker_;
    QMetaObject::invokeMethod(
        worker, [worker] { worker->start(); }, Qt::QueuedConnection);
}

void SSEClient::stop() {
    setActiveSeq(-1);
    Worker* worker = worker_;
    QMetaObject::invokeMethod(
        worker, [worker] { worker->stop(); }, Qt::QueuedConnection);
}

bool SSEClient::isActive(std::int64_t seq) const {
    std::lock_guard lock(seqLock_);
    return activeSeq_ == seq;
}

void SSEClient::setActiveSeq(std::int64_t seq) {
    std::lock_guard lock(seqLock_);
    activeSeq_ = seq;
}

void SSEClient::deliverMessage(std::int64_t seq, const QString& event, const QByteArray& data) {
    if (isActive(seq) && onMessage) {
        onMessage(event, data);
    }
}

void SSEClient::deliverConnected(std::int64_t seq) {
    if (isActive(seq) && onConnected) {
        onConnected(true);
    }
}

void SSEClient::deliverDisconnected(std::int64_t seq) {
    {
        std::lock_guard lock(seqLock_);
        if (activeSeq_ == seq) {
            activeSeq_ = -1;
        }
    }
    if (onConnected) {
        onConnected(false);
    }
}

} // namespace orvane::connection
