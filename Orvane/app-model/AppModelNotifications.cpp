#include "app-model/AppModel.h"
#include "notices/SavedClipAnnouncement.h"
#include "platform/Async.h"
#include "records/Equality.h"
#include "records/Source.h"

namespace orvane::app {

namespace {

// The announcement's answer is of no use here: whatever happened is already logged.
QCoro::Task<void> announce(QPointer<notices::EventNotifier> notifier, notices::SavedClip clip,
                           notices::SavedClipContext context) {
    co_await notices::SavedClipAnnouncement::run(std::move(notifier), std::move(clip), std::move(context));
}

} // namespace

bool AppModel::narratorIsVoice() const {
    const std::optional<records::EngineSettings>& held = settings.engineSettings.get();
    return held && held->alerts && held->alerts->narrator == std::string("voice");
}

void AppModel::stopNarratorUnlessVoice() {
    platform::SpeechSynthesizer& synthesizer = narratorSpeaker.synthesizer();
    if (!narratorIsVoice() && synthesizer.isSpeaking()) {
        synthesizer.stopNow();
    }
}

void AppModel::announceSavedClip(const std::string& id) {
    if (!settings.prefs.peek().notificationsOn || notifier.authorized() != true) {
        return;
    }
    // The client and its connection as they are now; the event may well not be loaded.
    notices::SavedClip clip{id, link.api.peek(), event(id), std::nullopt};
    // Asked again at each step, so the texts and checks see the model as it is then.
    notices::SavedClipContext context{
        [this] { return epochs.current; },
        [this] { return activeSource(); },
        [this] { return settings.prefs.peek().soundOn; },
    };
    platform::detach(announce(&notifier, std::move(clip), std::move(context)));
}

void AppModel::revealEvent(const std::string& id) {
    select(Section::events);
    navigation.selection.set(Selection::event(id));
    if (event(id)) {
        openReview(id);
        return;
    }
    // Not loaded: read it from the engine; it stays selected in the events section, without review.
    platform::detach(reloadEvent(id));
}

} // namespace orvane::app
