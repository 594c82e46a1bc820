// Finding an engine that stopped answering while its connections stay open.
//
// A hung engine keeps the event stream's and the preview's connections open and sends nothing on
// them, so neither ends by itself. When both have brought nothing for `streamSilenceLimit` while
// connected, the engine is asked once for its health with a short time-out: an idle engine, or one
// whose preview is paused, may be silent and well. Without an answer it counts as not answering
// until a message, a frame or that answer arrives, and its streams are opened again.

#include "app-model/AppModel.h"
#include "connection/TransportError.h"
#include "platform/Async.h"

#include <QMetaObject>
#include <QPointer>
#include <memory>

namespace orvane::app {

void AppModel::noteStreamActivity() {
    lastStreamActivityAt_ = clock_.monotonicNow();
    if (link.engineNotAnswering.peek()) {
        link.engineNotAnswering.set(false);
    }
    noteEngineAnswered();
}

void AppModel::rereadWhenEngineAnswers(const QObject* owner, std::function<void()> reread) {
    rereadsWaiting_.push_back(WaitingReread{QPointer<const QObject>(owner), std::move(reread)});
}

void AppModel::noteEngineAnswered() {
    if (rereadsWaiting_.empty()) {
        return;
    }
    // They run on a turn of their own, not inside whatever brought the answer.
    std::vector<WaitingReread> due = std::move(rereadsWaiting_);
    rereadsWaiting_.clear();
    QMetaObject::invokeMethod(
        &lifetime_,
        [due = std::move(due)] {
            for (const WaitingReread& waiting : due) {
                if (waiting.owner && waiting.reread) {
                    waiting.reread();
                }
            }
        },
        Qt::QueuedConnection);
}

bool AppModel::mayHaveBeenApplied(const std::exception& error) {
    return dynamic_cast<const connection::TransportError*>(&error) != nullptr;
}

bool AppModel::engineAnswers() const {
    return link.connection.get().isConnected() && !link.engineNotAnswering.get();
}

void AppModel::noteEngineReach() {
    const bool answering = link.connection.peek().isConnected() && !link.engineNotAnswering.peek();
    const bool returned = answering && !engineWasAnswering_;
    engineWasAnswering_ = answering;
    if (returned) {
        link.engineReturns.set(link.engineReturns.peek() + 1);
        retryFailedReviewClip();
    }
}

void AppModel::armSilenceCheck(platform::Duration delay) {
    QPointer<QObject> alive(&lifetime_);
    silenceTimer_ = clock_.singleShot(delay, &lifetime_, [this, alive] {
        if (alive) {
            checkStreamSilence();
        }
    });
}

void AppModel::checkStreamSilence() {
    const platform::MonotonicTime now = clock_.monotonicNow();
    if (!link.connection.peek().isConnected()) {
        // The link's own state says what there is to say; the silence counts from the next link.
        if (link.engineNotAnswering.peek()) {
            link.engineNotAnswering.set(false);
        }
        lastStreamActivityAt_ = now;
        armSilenceCheck(streamSilenceLimit);
        return;
    }
    const platform::Duration quiet = now - lastStreamActivityAt_;
    if (quiet < streamSilenceLimit) {
        armSilenceCheck(streamSilenceLimit - quiet);
        return;
    }
    if (!silenceProbeInFlight_) {
        platform::detach(probeSilentEngine());
    }
    // Asked again only after another full stretch of silence.
    lastStreamActivityAt_ = now;
    armSilenceCheck(streamSilenceLimit);
}

QCoro::Task<void> AppModel::probeSilentEngine() {
    const std::shared_ptr<connection::APIClient> client = link.api.peek();
    const platform::Guard current = whileCurrent(client);
    silenceProbeInFlight_ = true;
    // Whichever comes first decides: the answer (or failure) or the time-out.
    const auto decided = std::make_shared<bool>(false);
    const auto notAnswering = [this, client] {
        if (!isCurrent(*client) || !link.connection.peek().isConnected() || link.engineNotAnswering.peek()) {
            return;
        }
        link.engineNotAnswering.set(true);
        renewStreams();
    };
    platform::Timer deadline = clock_.singleShot(silenceProbeTimeout, &lifetime_, [decided, notAnswering] {
        if (!*decided) {
            *decided = true;
            notAnswering();
        }
    });
    // A failed probe is the engine not answering (the failure goes to the log).
    const platform::Guarded<records::Health> probed =
        co_await platform::awaitGuarded(client->health(), current);
    if (probed.gone()) {
        // The model, and the clock it was given, may be gone: the deadline must not reach it.
        deadline.release();
        co_return;
    }
    silenceProbeInFlight_ = false;
    deadline.cancel();
    if (probed) {
        // Late or not, an answer shows the engine alive.
        *decided = true;
        noteStreamActivity();
        co_return;
    }

    if (!*decided) {
        *decided = true;
        notAnswering();
    }
}

void AppModel::renewStreams() {
    if (tokenWithheld()) {
        return;
    }
    // Each stream connects again at once; what it reports of the new connection is what counts.
    // The event stream's new connection is this model's own doing, not the stream coming back by
    // itself: another engine behind it is found by the health tick.
    sse.stop();
    streamOpenedByConnect_ = true;
    sse.start();
    if (!picture.previewPaused.peek()) {
        preview.stop();
        preview.start();
    }
}

} // namespace orvane::app
