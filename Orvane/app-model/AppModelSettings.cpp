/*
 * Keeps the operator's setting edits in step with what the engine holds, and stores the
 * preferences of this computer. A recording change is edited, begun as a flight tagged with its
 * scope, sent through the guarded runner, and then accepted or failed only if that scope still
 * matches. Syncing, editing and applying each end stale flights first, so a request to a former
 * engine or source cannot block a new one. Writes that got no answer are kept in doubt until
 * settings read later show whether they took effect.
 */
#include "app-model/AppModel.h"
#include "app-model/BlockingChain.h"
#include "platform/FileError.h"
#include "records/Equality.h"
#include "records/SettingsPatch.h"

#include <algorithm>

namespace orvane::app {

// Identifies where a write belongs: the profile, its generation counter and the active source. A
// change in any of them makes the scope differ; with no engine state the source is empty.
SettingScope AppModel::currentScope() const {
    const std::optional<records::EngineState>& engine = link.state.peek();
    return SettingScope{epochs.current.profileID, epochs.current.counter,
                        engine ? engine->activeSourceId : std::nullopt};
}

// Feeds the held engine settings to both drafts, then settles the writes left in doubt. With
// nothing held, the drafts observe an empty value.
void AppModel::syncAppliedSettings() {
    endStaleSettingFlights();
    const std::optional<records::EngineSettings>& held = settings.engineSettings.peek();
    const std::optional<records::DetectionSettings> detection = held ? held->detection : std::nullopt;
    settings.detectionTuning.mutate([&](DetectionTuningDraft& draft) { draft.observe(detection); });
    std::optional<bool> enabled;
    if (held && held->recording) {
        enabled = held->recording->enabled;
    }
    settings.recordingEnabled.mutate([&](AppliedSetting<bool>& setting) { setting.observe(enabled); });
    if (settingsWriteUnanswered_) {
        settleUnansweredSettingWrites();
    }
    // What the engine holds now tells whether the saves it did not answer were taken: a save it took
    // carries no failure.
    if (!unansweredSettingsSaves_.empty() && held) {
        // Each save counts as taken if applying its patch to the held settings would change
        // nothing. One of two saves still showing a difference keeps the failures. The list is
        // emptied either way, so each save is judged once.
        const bool taken = std::all_of(
            unansweredSettingsSaves_.begin(), unansweredSettingsSaves_.end(),
            [&held](const records::SettingsPatch& patch) { return records::changesNothing(patch, *held); });
        unansweredSettingsSaves_.clear();
        if (taken) {
            settleFailures("settings");
        }
    }
}

void AppModel::editRecordingEnabled(bool enabled) {
    endStaleSettingFlights();
    settings.recordingEnabled.mutate([&](AppliedSetting<bool>& setting) { setting.edit(enabled); });
}

void AppModel::applyRecordingEnabled() {
    endStaleSettingFlights();
    // One write at a time: a second apply waits for the first to end, and a flight of a former
    // scope was already ended above.
    if (settings.recordingEnabled.peek().inFlight) {
        return;
    }
    // Captured before sending and compared with the scope of the moment when the answer or the
    // failure arrives.
    const SettingScope scope = currentScope();
    // A write the guarded runner would refuse (another engine answered at the paired address) is
    // refused here, so that the switch says why.
    const std::optional<std::string> blockedReason =
        BlockingChain(*this)
            .connected("Sem conexão com o motor: nada é enviado.")
            .writable()
            .need([&] { return !tokenWithheld(); }, LinkState::withheldWriteWarning)
            .reason();
    // A copy from before begin changes the setting, needed to undo it if the runner refuses to
    // start.
    const AppliedSetting<bool> before = settings.recordingEnabled.peek();
    std::optional<bool> value;
    // Yields the value to send, or nothing. In the latter case a failure recorded in the setting
    // is shown as a warning, and without one the call ends quietly.
    settings.recordingEnabled.mutate(
        [&](AppliedSetting<bool>& setting) { value = setting.begin(scope, !blockedReason, blockedReason); });
    if (!value) {
        if (const std::optional<std::string>& failure = settings.recordingEnabled.peek().failure) {
            notify(*failure, notices::NoticeLevel::warning);
        }
        return;
    }

    const bool enabled = *value;
    const bool started = run(
        "recording-enabled", "Gravação", true,
        [this, scope, enabled](GuardedOperation::Client client) -> QCoro::Task<void> {
            // Only the recording switch is filled in; the other parts of the patch stay as
            // constructed.
            records::SettingsPatch patch;
            patch.recording = records::RecordingSettings{};
            patch.recording->enabled = enabled;
            // Guards only the model's lifetime, not the client in use: whether an answer still
            // counts is decided by the scope comparison in fail and accept.
            const platform::Guard alive(&lifetime_);
            const platform::ErrorHandler failed =
                platform::exceptionHandler([this, scope](const std::exception& error) {
                    bool counted = false;
                    settings.recordingEnabled.mutate([&](AppliedSetting<bool>& setting) {
                        counted = setting.fail(GuardedOperation::failureText(error), scope, currentScope());
                    });
                    // A failure from a former scope is not reported. One that leaves open whether
                    // the engine applied the write is also noted with its notice, and the settings
                    // are read again once the engine answers.
                    if (counted) {
                        const QUuid notice = report(error, "Gravação");
                        if (mayHaveBeenApplied(error)) {
                            noteUnansweredWrite(
                                notice, [this] { return settings.recordingEnabled.peek().tookEffect(); },
                                [this] { return settings.recordingEnabled.peek().awaitsSettling(); });
                            rereadSettingsWhenEngineAnswers();
                        }
                    }
                });
            platform::Guarded<records::EngineSettings> answer =
                co_await platform::awaitGuarded(client->updateSettings(std::move(patch)), alive, failed);
            if (!answer) {
                co_return;
            }
            // The value adopted is the one the engine returned, not the one sent. It is empty if
            // the answer has no recording part.
            const std::optional<bool> stored = answer->recording ? answer->recording->enabled : std::nullopt;
            bool counted = false;
            settings.recordingEnabled.mutate([&](AppliedSetting<bool>& setting) {
                counted = setting.accept(stored, scope, currentScope());
            });
            // The full settings are replaced only if the answer counted, so a late one from
            // another scope cannot overwrite the current ones.
            if (counted) {
                settings.engineSettings.set(std::move(*answer));
            }
        });
    if (!started) {
        // The write was refused (with its warning) and nothing is on its way: the switch is as it was
        // before the request began, so later edits and applies still work.
        settings.recordingEnabled.set(before);
    }
}

void AppModel::endStaleSettingFlights() {
    const SettingScope current = currentScope();
    if (settings.detectionTuning.peek().isPending()) {
        // Works on a copy and publishes it only if a request was really ended, so the signal is
        // not set for nothing.
        DetectionTuningDraft draft = settings.detectionTuning.peek();
        if (draft.endStaleRequest(current)) {
            settings.detectionTuning.set(std::move(draft));
        }
    }
    const std::optional<SettingScope>& flight = settings.recordingEnabled.peek().inFlight;
    // A flight begun at counter 3 is stale once the counter is 4, and likewise after the active
    // source changes.
    if (flight && *flight != current) {
        settings.recordingEnabled.mutate(
            [&](AppliedSetting<bool>& setting) { setting.endStaleFlight(current); });
    }
}

// Changes the preferences in memory only; savePrefs writes them out.
void AppModel::editPrefs(const std::function<void(ClientPrefs&)>& change) {
    settings.prefs.mutate(change);
}

void AppModel::savePrefs() {
    const std::error_code failed = settings.prefs.peek().save(*defaults_);
    if (failed && !prefsUnsaved_) {
        notify("As preferências deste computador não puderam ser guardadas: " +
                   platform::FileError::reason(failed) + ". Elas valem até o aplicativo ser fechado.",
               notices::NoticeLevel::error);
    }
    // Remembers the last outcome so that repeated failures give one notice. Failing, failing,
    // succeeding and failing again warns on the first and the fourth save.
    prefsUnsaved_ = static_cast<bool>(failed);
}

} // namespace orvane::app
