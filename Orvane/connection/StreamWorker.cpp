#include "connection/StreamWorker.h"

#include "connection/RedirectRule.h"
#include "connection/StreamWorkerHost.h"

#include <QMetaObject>
#include <QPointer>
#include <algorithm>

namespace orvane::connection {

using platform::Duration;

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

void StreamWorker::holdBack() {
    held_ = true;
    if (task_ != nullptr) {
        task_->hold();
    }
}

void StreamWorker::releaseHold() {
    if (!held_) {
        return;
    }
    held_ = false;
    // The quiet while held was ours, not the peer's.
    lastActivity_ = clock_.monotonicNow();
    if (task_ != nullptr) {
        task_->release();
    }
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
    // Silence is watched on the clock.
    idleLimit_ = request.transferTimeout() > 0
                     ? Duration(std::chrono::milliseconds(request.transferTimeout()))
                     : settings_.defaultIdleLimit;
    begin(request);

    currentSeq_ = ++connectionSeq_;
    host_.setActive(currentSeq_);
    firstRequest_ = request;
    redirectsFollowed_ = 0;
    send(request);
}

// Sends one hop of the current connection.
void StreamWorker::send(const QNetworkRequest& request) {
    answer_ = Answer::none;
    // A reader that falls behind holds the engine back: the next read waits for it.
    const qsizetype readSize = settings_.readBufferCap > 0 ? qsizetype(settings_.readBufferCap) : 1 << 20;
    StreamTransfer* transfer = session().get(request, readSize);
    transfer->setHandlers({
        .head = [this, transfer](const StreamAnswer& answer) { respond(transfer, answer); },
        .body = [this, transfer](QByteArrayView bytes) { receive(transfer, bytes); },
        .end = [this, transfer](const QString&) { complete(transfer); },
    });
    if (held_) {
        transfer->hold();
    }
    task_ = transfer;
    lastActivity_ = clock_.monotonicNow();
    armIdleTimer(idleLimit_);
}
StreamSession& StreamWorker::session() {
    if (session_ == nullptr) {
        session_ = new StreamSession(this);
    }
    return *session_;
}

// The answer's status line and headers.
void StreamWorker::respond(StreamTransfer* transfer, const StreamAnswer& answer) {
    if (transfer != task_) {
        transfer->abort();
        return;
    }
    answer_ = Answer::refused;
    lastActivity_ = clock_.monotonicNow();
    const int status = answer.status;
    if (status >= 300 && status <= 399 && follow(answer)) {
        return;
    }
    if (status < 200 || status > 299) {
        refuse(transfer);
        return;
    }
    answer_ = Answer::accepted;
    nextDelay_ = 0;
    accepted(answer);
}

// A redirect answer: sends the next hop where the redirect rule allows it for the request the
// connection began with (never while it carries "Authorization", otherwise within its origin).
// False: the 3xx is the answer.
bool StreamWorker::follow(const StreamAnswer& answer) {
    const QByteArray location = answer.header("Location");
    if (location.isEmpty()) {
        return false;
    }
    const QUrl target = answer.url.resolved(QUrl::fromEncoded(location));
    const int maxRedirects = settings_.maxRedirects.value_or(firstRequest_.maximumRedirectsAllowed());
    if (!target.isValid() || redirectsFollowed_ >= maxRedirects ||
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
// data. A short answer may end by itself first; otherwise the cut comes on the next turn.
void StreamWorker::refuse(StreamTransfer* transfer) {
    QMetaObject::invokeMethod(
        transfer, [transfer] { transfer->abort(); }, Qt::QueuedConnection);
}

void StreamWorker::receive(StreamTransfer* transfer, QByteArrayView bytes) {
    if (transfer != task_ || answer_ != Answer::accepted) {
        return;
    }
    lastActivity_ = clock_.monotonicNow();
    received(bytes);
}

void StreamWorker::complete(StreamTransfer* transfer) {
    transfer->deleteLater();
    if (transfer != task_) {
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
    if (StreamTransfer* transfer = task_) {
        task_ = nullptr;
        transfer->abort();
        transfer->deleteLater();
    }
}

void StreamWorker::armIdleTimer(Duration after) {
    idleTimer_ = clock_.singleShot(after, this, [this] { checkIdle(); });
}

void StreamWorker::checkIdle() {
    if (task_ == nullptr) {
        return;
    }
    if (held_) {
        lastActivity_ = clock_.monotonicNow();
        armIdleTimer(idleLimit_);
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
