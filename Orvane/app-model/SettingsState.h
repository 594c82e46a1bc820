#pragma once
// Settings: the client preferences kept on this computer, the engine's settings, provider and
// storage report, the recording switch and the detection-tuning draft; with the operations that
// edit and send them.

#include "app-model/AppliedSetting.h"
#include "app-model/ClientPrefs.h"
#include "app-model/DetectionTuningDraft.h"
#include "app-model/ObservedMembers.h"
#include "platform/Observed.h"
#include "records/EngineSettings.h"
#include "records/Provider.h"
#include "records/RawObject.h"
#include "records/SettingsPatch.h"

#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvane::app {

struct SettingsState {
    // The preferences as read at start; the model reads them before any other part is built.
    explicit SettingsState(ClientPrefs initialPrefs)
        : prefs(std::move(initialPrefs)) {}

    AlwaysObserved<ClientPrefs> prefs;
    platform::Observed<std::optional<records::EngineSettings>> engineSettings;
    platform::Observed<std::optional<records::ProviderConfig>> providerConfig;
    platform::Observed<std::optional<records::ProviderStatus>> providerStatus;
    platform::Observed<std::optional<records::RawObject>> storageReport;
    // The engine's switch for recording event clips; standard on.
    platform::Observed<AppliedSetting<bool>> recordingEnabled{AppliedSetting<bool>(true)};
    // The detection-tuning draft; replaced by a fresh one whenever the recording switch is reset.
    platform::Observed<DetectionTuningDraft> detectionTuning;
};

class SettingsOperations {
public:
    virtual void editRecordingEnabled(bool enabled) = 0;
    // Sends the recording switch's draft to the engine and applies the answer while its scope is
    // current; refused without a connection or on a read-only processor, with a warning notice.
    virtual void applyRecordingEnabled() = 0;
    // The engine's alert settings ask for narrator lines to be spoken: an "alerts" section whose
    // narrator mode is exactly "voice". False while no settings have been read.
    virtual bool narratorIsVoice() const = 0;
    // Sends a settings tab's partial patch; the answer replaces `engineSettings`.
    virtual void saveSettings(records::SettingsPatch patch) = 0;
    // Changes the language-model provider; a typed key is sent, never kept.
    virtual void saveProvider(records::ProviderConfig config) = 0;
    virtual void testProvider() = 0;
    // Reads the engine's storage report into `storageReport`. Never fails.
    virtual QCoro::Task<void> loadStorage() = 0;
    // Reads the language-model provider again into `providerConfig` and `providerStatus` (nothing on
    // a read-only processor). A failed read leaves both as they were. Never fails.
    virtual QCoro::Task<void> loadProviders() = 0;
    // The engine's floor mode lets the ground detection floor be tuned.
    virtual bool groundTuningAvailable() const = 0;
    // The draft holds a change that an apply would send.
    virtual bool hasApplicableDetectionChanges() const = 0;
    // Drafts back to the standard values, while connected, writable and not pending.
    virtual void restoreDetectionDefaults() = 0;
    // Re-reads the engine settings into the drafts. Never fails.
    virtual QCoro::Task<void> refreshDetectionTuning() = 0;
    // Sends the changed detection values.
    virtual void applyDetectionTuning() = 0;

    // ---- The writes screens make, each in place of setting a member
    // Changes the client preferences in place (they are saved and published as every change is).
    virtual void editPrefs(const std::function<void(ClientPrefs&)>& change) = 0;
    // Writes the client preferences to the defaults. A write that did not reach the disk is told as
    // one notice, and not again until a write has succeeded.
    virtual void savePrefs() = 0;
    // Changes the detection-tuning draft in place.
    virtual void editDetectionTuning(const std::function<void(DetectionTuningDraft&)>& change) = 0;

protected:
    ~SettingsOperations() = default;
};

} // namespace orvane::app
