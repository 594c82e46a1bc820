#include "connection/StreamWorker.h"

#include "connection/RedirectRule.h"
#include "connection/StreamWorkerHost.h"

#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QPointer>
#include <algorithm>

namespace orvane::connection {

using platform::Duration;

namespace {

// A cookie jar that never keeps or sends a cookie.
class NoCookieJar final : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

} // namespace

StreamWorker::StreamWorker(StreamWorkerHost& host, platform::Clock& clock, Settings settings,
                           const RequestMaker& makeRequest, const ConnectedHandler& onConnected)
    : host_(host)
    , clock_(clock)
    , settings_(std::move(settings))
    , makeRequest_(makeRequest)
    , onConnected_(onConnected)
    , idleLimit_(settings_.defaultIdleLimit) {}

StreamWorker::~StreamWorker() = default;

void StreamWorker::start() {
    running_ = true;
    nextDelay_ = 0;
    connectStream();
}

void StreamWorker::stop() {
    running_ = false;
    reconnectItem_.cancel();
    dropTask();
    stopped();
}

void StreamWorker::shutdown() {
    stop();
    delete session_;
    session_ = nullptr;
}

void StreamWorker::reportConnected() {
    const ConnectedHandler* handler = &onConnected_;
    host_.deliver(currentSeq_, [handler] {
        if (*handler) {
            (*handler)(true);
        }
    });
}

void StreamWorker::reportDisconnected() {
    const std::int64_t seq = currentSeq_;
    StreamWorkerHost* host = &host_;
    const ConnectedHandler* handler = &onConnected_;
    host_.post([host, seq, handler] {
        host->retire(seq);
        if (*handler) {
            (*handler)(false);
        }
    });
}

void StreamWorker::connectStream() {
    if (!running_ || task_ != nullptr || !makeRequest_) {
        return;
    }
    std::optional<QNetworkRequest> made = makeRequest_();
    if (!made) {
        return;
    }
    QNetworkRequest request = std::move(*made);
    // Silence is watched on the clock rather than by the network manager.
    idleLimit_ = request.transferTimeout() > 0
                     ? Duration(std::chrono::milliseconds(request.transferTimeout()))
                     : settings_.defaultIdleLimit;
    request.setTransferTimeout(0);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    begin(request);

    currentSeq_ = ++connectionSeq_;
    host_.setActive(currentSeq_);
    firstRequest_ = request;
    redirectsFollowed_ = 0;
    send(request);
}

// Sends one hop of the current connection.
void StreamWorker::send(const QNetworkRequest& request) {
    QNetworkReply* reply = session().get(request);
    if (settings_.readBufferCap > 0) {
        // A reader that falls behind holds the engine back instead of buffering without limit.
        reply->setReadBufferSize(settings_.readBufferCap);
    }
    task_ = reply;
    answer_ = Answer::none;
    QObject::connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] { respond(reply); });
    QObject::connect(reply, &QNetworkReply::readyRead, this, [this, reply] { receive(reply); });
    QObject::connect(reply, &QNetworkReply::finished, this, [this, reply] { complete(reply); });
    lastActivity_ = clock_.monotonicNow();
    armIdleTimer(idleLimit_);
}

QNetworkAccessManager& StreamWorker::session() {
    if (session_ == nullptr) {
        session_ = new QNetworkAccessManager(this);
        session_->setCookieJar(new NoCookieJar(session_));
        session_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    }
    return *session_;
}

// The answer's status line and headers.
void StreamWorker::respond(QNetworkReply* reply) {
    if (reply != task_) {
        reply->abort();
        return;
    }
    if (answer_ != Answer::none) {
        return;
    }
    answer_ = Answer::refused;
    lastActivity_ = clock_.monotonicNow();
    const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusValue.isValid() ? statusValue.toInt() : 0;
    if (status >= 300 && status <= 399 && follow(*reply)) {
        return;
    }
    if (status < 200 || status > 299) {
        refuse(reply);
        return;
    }
    answer_ = Answer::accepted;
    nextDelay_ = 0;
    accepted(*reply);
}

// A redirect answer: sends the next hop where the redirect rule allows it for the request the
// connection began with (never while it carries "Authorization", otherwise within its origin).
// False: the 3xx is the answer.
bool StreamWorker::follow(QNetworkReply& reply) {
    const QUrl location = reply.attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (location.isEmpty()) {
        return false;
    }
    const QUrl target = reply.url().resolved(location);
    const int maxRedirects = settings_.maxRedirects.value_or(firstRequest_.maximumRedirectsAllowed());
    if (redirectsFollowed_ >= maxRedirects ||
        !RedirectRule::allows(firstRequest_.url(), target, firstRequest_.hasRawHeader("Authorization"))) {
        return false;
    }
    ++redirectsFollowed_;
    QNetworkRequest next = firstRequest_;
    next.setUrl(target);
    // The redirect answer is no longer the current task: its end reports nothing.
    dropTask();
    send(next);
    return true;
}

// Any answer but a 2xx or a followed redirect ends the connection; its body is never read as stream
// data. The network layer may still be delivering the answer's own error, so the cut comes on the
// next turn (a short answer has ended by itself by then).
void StreamWorker::refuse(QNetworkReply* reply) {
    QMetaObject::invokeMethod(
        reply,
        [reply] {
            if (!reply->isFinished()) {
                reply->abort();
            }
        },
        Qt::QueuedConnection);
}

void StreamWorker::receive(QNetworkReply* reply) {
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
    received(reply->read(reply->bytesAvailable()));
}

void StreamWorker::complete(QNetworkReply* reply) {
    reply->deleteLater();
    if (reply != task_) {
        return;
    }
    // The end can come while the last bytes still wait in the reply (a capped read buffer is
    // refilled only as it is read): they belong to this connection, before its end.
    if (reply->bytesAvailable() > 0) {
        receive(reply);
    }
    if (reply != task_) {
        return;
    }
    task_ = nullptr;
    idleTimer_.cancel();
    ended();
    scheduleReconnect();
}

void StreamWorker::scheduleReconnect() {
    if (!running_ || settings_.delays.empty()) {
        return;
    }
    QPointer<StreamWorker> self(this);
    reconnectItem_ = clock_.singleShot(settings_.delays[nextDelay_], this, [self] {
        if (self) {
            self->connectStream();
        }
    });
    nextDelay_ = std::min(nextDelay_ + 1, settings_.delays.size() - 1);
}

// Forgets the request in flight; its completion then finds no current task and reports nothing.
void StreamWorker::dropTask() {
    idleTimer_.cancel();
    if (QNetworkReply* reply = task_) {
        task_ = nullptr;
        reply->abort();
        reply->deleteLater();
    }
}

void StreamWorker::armIdleTimer(Duration after) {
    idleTimer_ = clock_.singleShot(after, this, [this] { checkIdle(); });
}

void StreamWorker::checkIdle() {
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

} // namespace orvane::connection
