// The operator's transport: capture, the live picture, file replay, marking an event, the wake
// notice and source activation, with the reasons each of them cannot act; and the guarded write
// they (and every other engine change) go through.

#include "app-model/AppModel.h"
#include "app-model/BlockingChain.h"
#include "platform/Async.h"
#include "presentation/CommandNames.h"
#include "records/Equality.h"
#include "records/Formatters.h"
#include "records/Source.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

namespace orvane::app {

namespace {

// These texts are answers of the block-reason methods below, where an empty optional means the
// command may act. When several obstacles apply at once, the order of the steps in a chain decides
// which text the operator reads, so reordering steps changes the message.
constexpr std::string_view noSourceText = "Sem fonte: adicione uma câmera em Estação";
constexpr std::string_view fileOnlyText = "Só existe em reprodução de arquivo";
constexpr std::string_view noReplayText = "Sem reprodução em andamento";
constexpr std::string_view noActiveCaptureText = "Sem captura ativa: ative uma fonte";
constexpr std::string_view noFrameText = "Sem quadro válido";
constexpr std::string_view waitText = "Aguarde\u2026";
constexpr std::string_view activatingText = "Ativando fonte\u2026";
constexpr std::string_view stoppingText = "Parando\u2026";

// Empty when there is no engine state, no capture in it or no state word. An empty optional
// compares unequal to a literal, so callers can test the result against "live" or "paused" without
// checking it first.
std::optional<std::string> captureWord(const std::optional<records::EngineState>& engine) {
    return engine && engine->capture ? engine->capture->state : std::nullopt;
}

// Rejects a missing value, NaN, infinity, zero and negatives, so a caller may dereference the
// optional after a true answer.
bool finitePositive(const std::optional<double>& value) {
    return value && std::isfinite(*value) && *value > 0;
}

std::string secondsText(double value) {
    return records::Formatters::measure(value, 1, " s");
}

} // namespace

// ---- State after a command ---------------------------------------------------------------------------

QCoro::Task<bool> AppModel::refreshStateAfterCommand(std::shared_ptr<connection::APIClient> client) {
    // An unread state leaves the one shown (the failure goes to the log).
    const platform::Guard current = whileCurrent(client);
    platform::Guarded<records::EngineState> fresh = co_await platform::awaitGuarded(client->state(), current);
    if (!fresh) {
        co_return false;
    }
    link.state.set(std::move(*fresh));

    co_return true;
}

// Runs a plain POST under the busy key `key`, the name that the notBusy steps above the commands
// look for. The state is read again only after the POST succeeds, so that isObserving,
// isReplayPaused and the others answer from what the engine reports and not from what was asked.
void AppModel::postCommand(std::string key, std::string context, std::string path) {
    run(std::move(key), std::move(context), true,
        [this, path = std::move(path)](std::shared_ptr<connection::APIClient> client) -> QCoro::Task<void> {
            const platform::Guard alive(&lifetime_);
            if (co_await platform::awaitGuarded(client->data("POST", path), alive,
                                                GuardedOperation::toRunner)) {
                co_await refreshStateAfterCommand(client);
            }
        });
}

// ---- Derived transport state ---------------------------------------------------------------------

std::optional<std::string> AppModel::previewTargetID() const {
    // The engine's active source wins over the operator's selection, and the first listed source
    // is the last resort. With "a" active and "b" selected the target is "a"; with nothing active
    // it is "b".
    const std::optional<records::EngineState>& engine = link.state.get();
    if (engine && engine->activeSourceId) {
        return engine->activeSourceId;
    }
    if (const std::optional<std::string>& selected = navigation.selectedSourceID.get()) {
        return selected;
    }
    const std::vector<records::Source>& listed = station.sources.get();
    return listed.empty() ? std::nullopt : std::optional<std::string>(listed.front().id);
}

// A capture whose word is "paused" does not count as observing, so toggleObserving on it starts
// the source again and does not stop it.
bool AppModel::isObserving() const {
    const std::optional<std::string> word = captureWord(link.state.get());
    return word == "live" || word == "replaying";
}

// Either the state word or the separate flag is enough. A capture reported as "replaying" with
// paused set to true is therefore both observing and paused. A missing flag counts as not paused.
bool AppModel::isReplayPaused() const {
    const std::optional<records::EngineState>& engine = link.state.get();
    return engine && engine->capture &&
           (engine->capture->state == "paused" || engine->capture->paused == true);
}

// False for a fast replay that is paused, since the word must be "replaying". Code that needs the
// chosen mode whatever the state, as seekReplay does, has to read replayMode itself.
bool AppModel::isFastReplay() const {
    const std::optional<records::EngineState>& engine = link.state.get();
    return engine && engine->capture && engine->capture->replayMode == "fast" &&
           engine->capture->state == "replaying";
}

std::optional<double> AppModel::replayDuration() const {
    const std::optional<records::EngineState>& engine = link.state.get();
    if (engine && engine->capture && finitePositive(engine->capture->mediaDurationS)) {
        return engine->capture->mediaDurationS;
    }
    return std::nullopt;
}

// The time carried by the latest frame is preferred to the one in the engine state, which is the
// fallback when there is no frame or its time is unusable. Zero is accepted here, unlike in
// finitePositive, because the start of a file is a valid position.
std::optional<double> AppModel::replayPosition() const {
    const auto usable = [](const std::optional<double>& value) {
        return value && std::isfinite(*value) && *value >= 0;
    };
    if (const std::optional<connection::PreviewFrame>& frame = picture.latestFrame.get();
        frame && usable(frame->mediaPts)) {
        return frame->mediaPts;
    }
    const std::optional<records::EngineState>& engine = link.state.get();
    if (engine && engine->capture && usable(engine->capture->mediaPositionS)) {
        return engine->capture->mediaPositionS;
    }
    return std::nullopt;
}

bool AppModel::activeSourceIsFile() const {
    const std::optional<records::Source> active = activeSource();
    return active && active->kind == "file";
}

std::optional<std::string> AppModel::previewActionBlockReason() const {
    return BlockingChain(*this)
        .connected()
        .writable()
        .need([&] { return previewTargetID().has_value(); }, noSourceText)
        .notBusy({"activate"}, activatingText)
        .reason();
}

// Answers for the direction the toggle would take. While observing, the press means stop, so
// neither a target nor a running activation matters and just the "stop" key can hold it back.
// Otherwise the press means activate.
std::optional<std::string> AppModel::observeBlockReason() const {
    BlockingChain chain(*this);
    chain.connected().writable();
    // The chain is tested before branching so that a reason already found, no link or no write
    // access, is kept in both directions.
    if (!chain.blocked() && isObserving()) {
        return chain.notBusy({"stop"}, stoppingText).reason();
    }
    return chain.need([&] { return previewTargetID().has_value(); }, noSourceText)
        .notBusy({"activate"}, activatingText)
        .reason();
}

// Serves pausing and resuming alike, which is why both "replaying" and "paused" pass. pauseReplay
// and resumeReplay add the check of direction through isReplayPaused.
std::optional<std::string> AppModel::replayPauseBlockReason() const {
    return BlockingChain(*this)
        .connected()
        .writable()
        .need([&] { return activeSourceIsFile(); }, fileOnlyText)
        .need(
            [&] {
                const std::optional<std::string> word = captureWord(link.state.get());
                return word == "replaying" || word == "paused";
            },
            noReplayText)
        .notBusy({"replay"}, waitText)
        .reason();
}

// No running replay is required, because a seek activates the file again at an offset. It waits
// for "activate", the key it will claim itself, and for "replay", so that it does not cross a
// pause or resume still under way.
std::optional<std::string> AppModel::replaySeekBlockReason() const {
    return BlockingChain(*this)
        .connected()
        .writable()
        .need([&] { return activeSourceIsFile() && previewTargetID().has_value(); }, fileOnlyText)
        .notBusy({"activate", "replay"}, waitText)
        .reason();
}

// Looks at both the word and the flag, as isReplayPaused does, but on values handed in. "live"
// with the flag true gives the reason; "live" with no flag gives none.
std::optional<std::string> AppModel::pausedCaptureMarkReason(const std::optional<std::string>& captureState,
                                                             const std::optional<bool>& paused) {
    if (captureState == "paused" || paused == true) {
        return std::string("Retome a reprodução para marcar um evento");
    }
    return std::nullopt;
}

std::optional<std::string> AppModel::markEventBlockReason() const {
    // Write access comes first here, with the longer text: marking is never possible on a
    // read-only processor, connected or not.
    return BlockingChain(*this)
        .writable(GuardedOperation::readOnlyWarning)
        .connected()
        .need(
            [&] {
                const std::optional<records::EngineState>& engine = link.state.get();
                return engine && engine->activeSourceId;
            },
            noActiveCaptureText)
        .step([&] {
            const std::optional<records::EngineState>& engine = link.state.get();
            // The engine state is dereferenced unchecked: this relies on the step before it having
            // ended the chain when there is no state or active source. Keep that order.
            return pausedCaptureMarkReason(captureWord(engine),
                                           engine->capture ? engine->capture->paused : std::nullopt);
        })
        .need(
            [&] {
                // Comes after the pause step because a "paused" capture would fail here too, and
                // the operator would read that there is no capture when the remedy is to resume
                // it.
                const std::optional<std::string> word = captureWord(link.state.get());
                return word == "live" || word == "replaying";
            },
            noActiveCaptureText)
        .need(
            [&] {
                // The limit is inclusive: an age of 10.0 passes, while 10.1, NaN or no age at all
                // gives the missing-frame text.
                const std::optional<double> age = lastFrameAge();
                return age && std::isfinite(*age) && *age <= 10.0;
            },
            noFrameText)
        .reason();
}

std::optional<std::string> AppModel::previewPauseBlockReason() const {
    BlockingChain chain(*this);
    // Resuming the picture is always allowed while connected, also while the engine does not
    // answer: pausing and resuming touch only this application's own stream.
    chain.need([&] { return link.connection.get().isConnected(); }, BlockingChain::notConnectedText);
    // When the picture is already paused the press means resume, so the demand for a frame below
    // applies to pausing alone.
    if (chain.blocked() || picture.previewPaused.get()) {
        return chain.reason();
    }
    return chain.need([&] { return picture.hasFrame.get(); }, noFrameText).reason();
}

// ---- Commands ------------------------------------------------------------------------------------

void AppModel::startPreview() {
    if (previewActionBlockReason()) {
        return;
    }
    const std::optional<std::string> target = previewTargetID();
    if (!target) {
        return;
    }
    picture.previewPaused.set(false);
    const std::optional<records::EngineState>& engine = link.state.peek();
    // previewTargetID prefers the active source, so this matches when the engine has one, and
    // restarting the local stream is enough. The activation below is for an engine with no active
    // source.
    if (engine && engine->activeSourceId == target) {
        if (link.connection.peek().isConnected()) {
            preview.start();
        }
        return;
    }
    if (link.connection.peek().isConnected() && !isReadOnly()) {
        activateSource(*target, "realtime", 0);
    }
}

// Unlike startPreview, this activates the target again even if it is already the active source,
// since starting the stream alone would not set a capture going. A paused file thus starts over at
// 0.
void AppModel::toggleObserving() {
    if (observeBlockReason()) {
        return;
    }
    if (isObserving()) {
        stopCapture();
        return;
    }
    const std::optional<std::string> target = previewTargetID();
    if (!target) {
        return;
    }
    picture.previewPaused.set(false);
    if (link.connection.peek().isConnected() && !isReadOnly()) {
        activateSource(*target, "realtime", 0);
    }
}

void AppModel::stopCapture() {
    postCommand("stop", presentation::CommandNames::pauseWatch, "/capture/stop");
}

// Posts no command and claims no busy key, so the capture goes on in the engine while the picture
// is paused here.
void AppModel::togglePreviewPause() {
    if (previewPauseBlockReason()) {
        return;
    }
    const bool paused = !picture.previewPaused.peek();
    picture.previewPaused.set(paused);
    if (paused) {
        preview.stop();
        link.previewConnected.set(false);
    } else if (link.connection.peek().isConnected()) {
        preview.start();
    }
}

// Shares the "replay" key with resumeReplay, so one waits for the other. A press for a state
// already reached sends nothing.
void AppModel::pauseReplay() {
    if (replayPauseBlockReason() || isReplayPaused()) {
        return;
    }
    postCommand("replay", "Pausar reprodução", "/capture/pause");
}

void AppModel::resumeReplay() {
    if (replayPauseBlockReason() || !isReplayPaused()) {
        return;
    }
    postCommand("replay", "Retomar reprodução", "/capture/resume");
}

// Seeks by activating the target again with a start offset: seekReplay(12.5) during a fast replay
// becomes activateSource(target, "fast", 12.5). Negative and non-finite positions are dropped
// without a notice, and no upper limit is checked against replayDuration.
void AppModel::seekReplay(double seconds) {
    if (replaySeekBlockReason()) {
        return;
    }
    const std::optional<std::string> target = previewTargetID();
    if (!target || !std::isfinite(seconds) || seconds < 0) {
        return;
    }
    picture.previewPaused.set(false);
    const std::optional<records::EngineState>& engine = link.state.peek();
    // Taken from replayMode alone and not from isFastReplay, so a fast replay that is paused stays
    // fast after the seek.
    const std::string mode =
        engine && engine->capture && engine->capture->replayMode == "fast" ? "fast" : "realtime";
    if (link.connection.peek().isConnected() && !isReadOnly()) {
        activateSource(*target, mode, seconds);
    }
}

void AppModel::markEvent() {
    // Asked again here, not only by the screens: a press can land before a screen shows the reason.
    // A read-only processor is told with its warning, which the run below posts.
    if (!isReadOnly() && markEventBlockReason()) {
        return;
    }
    run("mark", "Marcar evento", true,
        [this](std::shared_ptr<connection::APIClient> client) -> QCoro::Task<void> {
            const platform::Guard current = whileCurrent(client);
            const connection::QueryItems none;
            const QByteArray empty("{}");
            const platform::Guarded<QByteArray> answer = co_await platform::awaitGuarded(
                client->data("POST", "/events/mark", none, empty), current, GuardedOperation::toRunner);

            if (!answer) {
                co_return;
            }
            const records::Event marked = client->decode<records::Event>(*answer);
            // The event is taken in before it is selected, so the selection does not name an event
            // the model has yet to receive.
            upsert(marked);
            navigation.selection.set(Selection::event(marked.id));
            // An empty label counts as none: with label "" and id "e7" the notice reads "e7
            // marcado."
            const std::string name = marked.label && !marked.label->empty() ? *marked.label : marked.id;
            notifyOutcome(name + " marcado.");
        });
}

void AppModel::ackWake() {
    postCommand("ack", "Reconhecer aviso", "/engine/ack-wake");
}

void AppModel::activateSource(const std::string& sourceID, const std::string& replayMode,
                              double startOffsetS) {
    // A read-only processor takes no activation, and says so; without a working link there is
    // nothing to ask, and nothing to say.
    if (isReadOnly()) {
        notify(std::string(GuardedOperation::readOnlyWarning), notices::NoticeLevel::warning);
        return;
    }
    if (!link.connection.peek().isConnected()) {
        return;
    }
    // The key is held from the press on, through the source lookup and the camera question, so a
    // second press asks nothing and sends nothing.
    std::optional<BusyClaim> held = claim("activate");
    if (!held) {
        return;
    }
    platform::detach(activation(std::move(*held), sourceID, replayMode, startOffsetS));
}

// The coroutine owns the claim through its waits: an early return destroys it with the frame, and
// the last step moves it on to performActivation. The strings are taken by value because the
// caller's references may be gone by the time the coroutine resumes.
QCoro::Task<void> AppModel::activation(BusyClaim held, std::string sourceID, std::string replayMode,
                                       double startOffsetS) {
    const platform::Guard alive(&lifetime_);
    const platform::Guarded<std::optional<std::string>> resolved =
        co_await platform::awaitGuarded(resolvedKind(sourceID), alive);
    // Two levels of emptiness: here the model went away during the lookup and nothing may be
    // touched, while an empty `kind` below means the source could not be identified and the
    // operator is told.
    if (!resolved) {
        co_return;
    }
    const std::optional<std::string>& kind = *resolved;
    if (!kind) {
        notify("Fonte desconhecida: atualize a lista de fontes e tente de novo.",
               notices::NoticeLevel::warning);
        co_return;
    }
    // A camera attached to the engine's machine: on this computer its permission is settled first.
    if (*kind == "usb") {
        const platform::Guarded<bool> allowed =
            co_await platform::awaitGuarded(settleCameraPermission("A captura não foi iniciada."), alive);
        if (!allowed.value_or(false)) {
            co_return;
        }
    }
    performActivation(std::move(held), sourceID, replayMode, startOffsetS);
}

// Asks the engine only when the held list lacks the source or its kind. A list read for this
// replaces station.sources for everyone. A source found there without a kind still gives an empty
// answer, which activation reports as unknown.
QCoro::Task<std::optional<std::string>> AppModel::resolvedKind(std::string sourceID) {
    if (std::optional<records::Source> known = source(sourceID); known && known->kind) {
        co_return known->kind;
    }
    const std::shared_ptr<connection::APIClient> client = link.api.peek();
    const platform::Guard current = whileCurrent(client);
    // An unreadable list leaves the kind unknown (the failure goes to the log).
    platform::Guarded<std::vector<records::Source>> listed =
        co_await platform::awaitGuarded(client->get<std::vector<records::Source>>("/sources"), current);
    if (!listed) {
        co_return std::nullopt;
    }
    station.sources.set(std::move(*listed));
    if (std::optional<records::Source> found = source(sourceID)) {
        co_return found->kind;
    }
    co_return std::nullopt;
}

void AppModel::performActivation(BusyClaim held, const std::string& sourceID, const std::string& replayMode,
                                 double startOffsetS) {
    // An open region edit has to end before the source changes under it. If the edit is kept, the
    // method returns before `run`, so nothing is sent and the claim is given up with the
    // parameter.
    if (regionEditor.regionEditing.peek()) {
        // The callback may be called after the model is gone, so it tests this pointer before
        // touching any member.
        QPointer<QObject> alive(&lifetime_);
        const RegionEditEndOutcome outcome = endRegionEdit({}, [this, alive] {
            if (alive && navigation.section.peek() != Section::observe) {
                navigation.section.set(Section::observe);
            }
        });
        if (outcome == RegionEditEndOutcome::keptEditing) {
            return;
        }
    }
    run(std::move(held), "Ativar fonte", true,
        [this, sourceID, replayMode,
         startOffsetS](std::shared_ptr<connection::APIClient> client) -> QCoro::Task<void> {
            const platform::Guard current = whileCurrent(client);
            if (!co_await platform::awaitGuarded(client->activateSource(sourceID, replayMode, startOffsetS),
                                                 current, GuardedOperation::toRunner)) {
                co_return;
            }
            const std::optional<records::EngineState>& engine = link.state.peek();
            // Compares with the state held before the refresh below, and must stay ahead of it:
            // afterwards the active source would normally equal sourceID and the preview would not
            // be reset. Going from "a" to "b" resets it; a seek within "b" does not.
            if (!engine || !engine->activeSourceId || *engine->activeSourceId != sourceID) {
                resetPreviewForActiveSourceChange();
            }
            // From here on, what belonged to the previous capture is cleared, even when the same
            // source was activated again, as a seek does.
            settings.recordingEnabled.mutate([](AppliedSetting<bool>& setting) { setting.reset(); });
            settings.detectionTuning.set(DetectionTuningDraft{});
            picture.liveTracks.set({});
            picture.lastStars.set(std::nullopt);
            clearLiveCrop();
            navigation.selection.set(Selection::none());
            navigation.inspectorPinnedToRecent.set(true);
            navigation.selectedSourceID.set(sourceID);

            // The settings are synchronised only from a state read after the activation. If that
            // read fails they stay reset, and do not take values from the earlier state.
            if (co_await refreshStateAfterCommand(client)) {
                syncAppliedSettings();
            }
        });
}

// ---- Event durations -----------------------------------------------------------------------------

std::string AppModel::durationText(const std::optional<records::Event>& event) const {
    return event ? durationText(*event) : "\u2014";
}

// Tries sources in order: the event's own positive duration, then the live one for an active
// event, then the one in its features. An active event with no usable live duration ends at "Em
// andamento" and does not look at the features.
std::string AppModel::durationText(const records::Event& event) const {
    if (finitePositive(event.durationS)) {
        return secondsText(*event.durationS);
    }
    if (event.state == "active") {
        if (std::optional<double> live = liveDuration(event)) {
            return secondsText(*live);
        }
        return "Em andamento";
    }
    if (event.features && finitePositive(event.features->durationS)) {
        return secondsText(*event.features->durationS);
    }
    // What arrives here is missing, non-finite, zero or negative. The first two give a dash, while
    // a finite value is shown as it stands, so a duration of 0 without a positive one in the
    // features is printed as zero seconds.
    if (!event.durationS || !std::isfinite(*event.durationS)) {
        return "\u2014";
    }
    return secondsText(*event.durationS);
}

// Measures in media time, from the event's start to the latest last time among its tracks that are
// still live. With a start at 12.0 and tracks last seen at 14.5 and 15.2 the result is 3.2. Empty
// if the start or a matching track has no media time to offer.
std::optional<double> AppModel::liveDuration(const records::Event& event) const {
    if (!event.start || !event.start->mediaPtsS) {
        return std::nullopt;
    }
    // The primary track may be listed in trackIds as well. The duplicate does no harm, because the
    // list is only searched.
    std::vector<std::string> ids;
    if (event.primaryTrackId) {
        ids.push_back(*event.primaryTrackId);
    }
    if (event.trackIds) {
        ids.insert(ids.end(), event.trackIds->begin(), event.trackIds->end());
    }
    std::optional<double> latest;
    for (const records::Track& track : picture.liveTracks.get()) {
        if (std::find(ids.begin(), ids.end(), track.id) == ids.end() || !track.lastTime ||
            !track.lastTime->mediaPtsS) {
            continue;
        }
        // The first match is compared with itself through value_or, so the maximum starts from a
        // real track time and not from an assumed zero.
        latest = std::max(latest.value_or(*track.lastTime->mediaPtsS), *track.lastTime->mediaPtsS);
    }
    if (!latest) {
        return std::nullopt;
    }
    const double lasted = *latest - *event.start->mediaPtsS;
    // Tracks last seen at or before the start give no duration, so durationText falls back to "Em
    // andamento" and shows no zero or negative time.
    if (!std::isfinite(lasted) || lasted <= 0) {
        return std::nullopt;
    }
    return lasted;
}

} // namespace orvane::app
