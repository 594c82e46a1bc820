#pragma once
// The detection values the operator tunes from the observe screen, each an `AppliedSetting` the
// engine must confirm: five numbers and three switches.
//
// The draft never talks to the engine. The model feeds it the engine's detection settings
// (`observe`), the editor changes single values (`edit`, `restoreDefaults`, `discardChanges`), and an
// apply asks it for one request (`begin`) carrying only the changed values as a detection-only
// settings patch. The engine's answer (`accept`) or the failure (`fail`) settles that request, but
// only while it is the one handed out and its scope is still the current one. While a request is
// pending, edits, restores, discards and further requests do nothing.
//
// A plain value, used on the main thread.

#include "app-model/AppliedSetting.h"
#include "app-model/SettingScope.h"
#include "records/EngineSettings.h"
#include "records/SettingsPatch.h"

#include <QUuid>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace orvane::app {

// The tunable numeric detection settings, in their fixed order.
enum class DetectionNumeric { floorGround, skyReserve, minTrackDurationS, maxGapS, momentSilenceS };

// The tunable detection switches, in their fixed order; all on by standard.
enum class DetectionSwitch { protectSlowLights, detectFixedPoints, detectDarkObjects };

struct DetectionNumerics {
    DetectionNumerics() = delete;

    struct ClosedRange {
        double lower;
        double upper;
    };

    static constexpr std::array<DetectionNumeric, 5> allCases{
        DetectionNumeric::floorGround, DetectionNumeric::skyReserve, DetectionNumeric::minTrackDurationS,
        DetectionNumeric::maxGapS, DetectionNumeric::momentSilenceS};

    // The case's name ("floorGround", …).
    static std::string_view rawValue(DetectionNumeric value);
    static double standard(DetectionNumeric value);
    static ClosedRange range(DetectionNumeric value);
    static double step(DetectionNumeric value);
    // The value as the editor shows it: whole numbers for the floor and the reserve, one decimal and
    // " s" for the durations, with the Brazilian decimal comma; "Indisponível" when not finite.
    static std::string format(DetectionNumeric value, double number);
    // The number clamped into the range, rounded to the step (halves away from zero), clamped again.
    static double snapped(DetectionNumeric value, double number);
    // What the engine's detection settings report for the case, as a double.
    static std::optional<double> readback(DetectionNumeric value, const records::DetectionSettings& settings);
};

struct DetectionSwitches {
    DetectionSwitches() = delete;

    static constexpr std::array<DetectionSwitch, 3> allCases{DetectionSwitch::protectSlowLights,
                                                             DetectionSwitch::detectFixedPoints,
                                                             DetectionSwitch::detectDarkObjects};

    static std::string_view rawValue(DetectionSwitch value);
    static std::optional<bool> readback(DetectionSwitch value, const records::DetectionSettings& settings);
};

// One apply of the draft, as `begin` hands it out.
struct DetectionTuningRequest {
    QUuid id;
    SettingScope scope;
    // Only the detection section, holding only the values this request carries.
    records::SettingsPatch patch;
    std::set<DetectionNumeric> numericFields;
    std::set<DetectionSwitch> switchFields;
};

struct DetectionTuningDraft {
    std::map<DetectionNumeric, AppliedSetting<double>> numeric;
    std::map<DetectionSwitch, AppliedSetting<bool>> switches;
    // The request handed out and not yet settled.
    std::optional<QUuid> pendingID;

    // Every value at its standard, unreported.
    DetectionTuningDraft();

    bool isPending() const { return pendingID.has_value(); }
    // The values whose draft differs from the engine's (reported) value.
    int dirtyCount() const;
    // Whether `begin` with `groundEditable` would select at least one value; the pending state is not
    // looked at.
    bool hasChanges(bool groundEditable) const;

    // Takes the engine's detection settings (none when it reported none) as every value's readback.
    void observe(const std::optional<records::DetectionSettings>& settings);

    void edit(DetectionNumeric value, double number);
    void edit(DetectionSwitch value, bool on);
    // Drafts back to the standard values; the ground floor only when `groundEditable`.
    void restoreDefaults(bool groundEditable);
    // Drafts back to the engine's values.
    void discardChanges();
    // After a fresh readback: each value whose failed request the engine turns out to hold loses its
    // failure (see `AppliedSetting::settleTakenEffect`). Nothing while a request is pending.
    void settleTakenEffect();
    // Some value's failed request is still waiting to be found applied or not.
    bool awaitsSettling() const;
    // For the values named: every one shows its request taken, or some one still waits to be found
    // applied or not (see `AppliedSetting::tookEffect` and `awaitsSettling`).
    bool tookEffect(const std::set<DetectionNumeric>& numericValues,
                    const std::set<DetectionSwitch>& switchValues) const;
    bool awaitsSettling(const std::set<DetectionNumeric>& numericValues,
                        const std::set<DetectionSwitch>& switchValues) const;

    static constexpr const char* defaultRefusal = "Alteração não permitida neste processador.";

    // The changed values as one request under `scope`, or nothing: while pending, when nothing
    // changed, or when `canModify` is false (the changed values then carry `blockedReason`, or the
    // standard refusal, as their failure).
    std::optional<DetectionTuningRequest> begin(const SettingScope& scope, bool canModify,
                                                const std::optional<std::string>& blockedReason,
                                                bool groundEditable);
    // Settles `request` with the engine's answer; answers whether it applied (the request is the
    // pending one and its scope is `current`).
    bool accept(const std::optional<records::DetectionSettings>& settings,
                const DetectionTuningRequest& request, const SettingScope& current);
    // Settles `request` as failed with `message`, under the same rule as `accept`.
    bool fail(const std::string& message, const DetectionTuningRequest& request, const SettingScope& current);

    // Ends a pending request whose scope is no longer `current` (a reconnect to the same processor):
    // it can never be answered, so its values go back to the engine's and can be sent again. Answers
    // whether a request was ended.
    bool endStaleRequest(const SettingScope& current);

    friend bool operator==(const DetectionTuningDraft&, const DetectionTuningDraft&) = default;

private:
    bool changed(DetectionNumeric value) const;
    bool changed(DetectionSwitch value) const;
};

} // namespace orvane::app
