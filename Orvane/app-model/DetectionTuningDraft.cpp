/*
 * Holds drafts of the detector's settings beside the values the engine reports, and sends the
 * differences as one request. Reports enter through `observe`, and user changes through `edit`,
 * `restoreDefaults` or `discardChanges`. `begin` collects the changed fields into a patch and
 * records its id in `pendingID`; `accept`, `fail` or `endStaleRequest` closes that request. A
 * setting without an effective value cannot be edited and does not count as changed.
 */
#include "app-model/DetectionTuningDraft.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace orvane::app {

namespace {

// One row of limits and display rules per numeric setting; `decimals` and `seconds` affect the
// formatted text, not the stored number.
struct NumericFacts {
    std::string_view rawValue;
    double standard;
    double lower;
    double upper;
    double step;
    int decimals;
    bool seconds;
};

// The enumerator's value is the row index, so the rows must stand in the order of the enumerators,
// and a new case needs its row at the matching place.
const NumericFacts& facts(DetectionNumeric value) {
    static constexpr std::array<NumericFacts, 5> table{{
        {"floorGround", 30, 10, 60, 1, 0, false},
        {"skyReserve", 20, 0, 40, 1, 0, false},
        {"minTrackDurationS", 0.7, 0.1, 5, 0.1, 1, true},
        {"maxGapS", 1.5, 0.2, 5, 0.1, 1, true},
        {"momentSilenceS", 3.0, 0.5, 10, 0.1, 1, true},
    }};
    return table[static_cast<std::size_t>(value)];
}

// NaN would come through both comparisons unchanged, which is why `edit` and `putField` test for
// finite numbers first.
double clamped(DetectionNumeric value, double number) {
    const NumericFacts& f = facts(value);
    return std::clamp(number, f.lower, f.upper);
}

} // namespace

// ---- The cases --------------------------------------------------------------------------------

std::string_view DetectionNumerics::rawValue(DetectionNumeric value) {
    return facts(value).rawValue;
}

double DetectionNumerics::standard(DetectionNumeric value) {
    return facts(value).standard;
}

DetectionNumerics::ClosedRange DetectionNumerics::range(DetectionNumeric value) {
    return {facts(value).lower, facts(value).upper};
}

double DetectionNumerics::step(DetectionNumeric value) {
    return facts(value).step;
}

// Uses a fixed Brazilian locale whatever the system language: 0.7 for `minTrackDurationS` becomes
// "0,7 s", and 30 for `floorGround` becomes "30".
std::string DetectionNumerics::format(DetectionNumeric value, double number) {
    if (!std::isfinite(number)) {
        return "Indisponível";
    }
    QLocale locale(QLocale::Portuguese, QLocale::Brazil);
    // Without this, a large value would carry grouping dots, as in "1.234,5" for 1234.5.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    const NumericFacts& f = facts(value);
    std::string text = locale.toString(number, 'f', f.decimals).toStdString();
    if (f.seconds) {
        text += " s";
    }
    return text;
}

// Brings a number into range and onto the nearest step. For `maxGapS`, 1.52 becomes 15.2, then 15,
// then 1.5, while 99 is first cut to 5. Steps are counted from zero, which suits the table because
// each lower bound is a multiple of its step.
double DetectionNumerics::snapped(DetectionNumeric value, double number) {
    // Dividing by the inverse gives the double closest to the decimal: 7 / 10 equals the literal
    // 0.7, whereas 7 * 0.1 gives 0.7000000000000001. `changed` compares exactly, so that
    // difference would show up as an edit.
    const double inverse = 1.0 / facts(value).step;
    // std::round takes halves away from zero.
    return clamped(value, std::round(clamped(value, number) * inverse) / inverse);
}

std::optional<double> DetectionNumerics::readback(DetectionNumeric value,
                                                  const records::DetectionSettings& settings) {
    switch (value) {
    case DetectionNumeric::floorGround:
        return settings.floorGround;
    case DetectionNumeric::skyReserve:
        // The record holds this one as an integer, so it is widened here and rounded back in
        // `putField`.
        if (settings.skyReserve) {
            return static_cast<double>(*settings.skyReserve);
        }
        return std::nullopt;
    case DetectionNumeric::minTrackDurationS:
        return settings.minTrackDurationS;
    case DetectionNumeric::maxGapS:
        return settings.maxGapS;
    case DetectionNumeric::momentSilenceS:
        return settings.momentSilenceS;
    }
    // The switch has no default branch; a case without its own branch would read as not reported.
    return std::nullopt;
}

std::string_view DetectionSwitches::rawValue(DetectionSwitch value) {
    switch (value) {
    case DetectionSwitch::protectSlowLights:
        return "protectSlowLights";
    case DetectionSwitch::detectFixedPoints:
        return "detectFixedPoints";
    case DetectionSwitch::detectDarkObjects:
        return "detectDarkObjects";
    }
    return {};
}

std::optional<bool> DetectionSwitches::readback(DetectionSwitch value,
                                                const records::DetectionSettings& settings) {
    switch (value) {
    case DetectionSwitch::protectSlowLights:
        return settings.protectSlowLights;
    case DetectionSwitch::detectFixedPoints:
        return settings.detectFixedPoints;
    case DetectionSwitch::detectDarkObjects:
        return settings.detectDarkObjects;
    }
    return std::nullopt;
}

// ---- The draft --------------------------------------------------------------------------------

namespace {

// No settings at all and settings lacking this field both give an empty readback, so callers
// handle one kind of absence.
std::optional<double> numericReadback(DetectionNumeric value,
                                      const std::optional<records::DetectionSettings>& settings) {
    return settings ? DetectionNumerics::readback(value, *settings) : std::nullopt;
}

std::optional<bool> switchReadback(DetectionSwitch value,
                                   const std::optional<records::DetectionSettings>& settings) {
    return settings ? DetectionSwitches::readback(value, *settings) : std::nullopt;
}

// Writes one draft into the patch. A draft that is not finite leaves its field unset. The range is
// applied again because drafts can also be set without passing through `edit`, as
// `restoreDefaults` does.
void putField(records::DetectionSettings& patch, DetectionNumeric value, double draft) {
    if (!std::isfinite(draft)) {
        return;
    }
    const double sent = clamped(value, draft);
    switch (value) {
    case DetectionNumeric::floorGround:
        patch.floorGround = sent;
        break;
    case DetectionNumeric::skyReserve:
        // Rounding is needed because the cast truncates and would turn 19.9999 into 19. The clamp
        // above keeps the number between 0 and 40, so the conversion fits.
        patch.skyReserve = static_cast<std::int64_t>(std::round(sent));
        break;
    case DetectionNumeric::minTrackDurationS:
        patch.minTrackDurationS = sent;
        break;
    case DetectionNumeric::maxGapS:
        patch.maxGapS = sent;
        break;
    case DetectionNumeric::momentSilenceS:
        patch.momentSilenceS = sent;
        break;
    }
}

void putField(records::DetectionSettings& patch, DetectionSwitch value, bool draft) {
    switch (value) {
    case DetectionSwitch::protectSlowLights:
        patch.protectSlowLights = draft;
        break;
    case DetectionSwitch::detectFixedPoints:
        patch.detectFixedPoints = draft;
        break;
    case DetectionSwitch::detectDarkObjects:
        patch.detectDarkObjects = draft;
        break;
    }
}

} // namespace

// Fills both maps with an entry for each listed case. The other methods look entries up with `at`,
// which throws for a missing key, so entries must not be removed later.
DetectionTuningDraft::DetectionTuningDraft() {
    for (DetectionNumeric value : DetectionNumerics::allCases) {
        numeric.emplace(value, AppliedSetting<double>(DetectionNumerics::standard(value)));
    }
    for (DetectionSwitch value : DetectionSwitches::allCases) {
        switches.emplace(value, AppliedSetting<bool>(true));
    }
}

// Compares exactly, without a tolerance. With 1.5 in effect, an edit to 1.52 snaps back to 1.5 and
// is no change. Before an effective value is known there is nothing to differ from, so the answer
// is false.
bool DetectionTuningDraft::changed(DetectionNumeric value) const {
    const AppliedSetting<double>& setting = numeric.at(value);
    return setting.effective && setting.draft != *setting.effective;
}

bool DetectionTuningDraft::changed(DetectionSwitch value) const {
    const AppliedSetting<bool>& setting = switches.at(value);
    return setting.effective && setting.draft != *setting.effective;
}

// Counts differences alone, ignoring flights and whether the ground floor is editable. It can
// therefore give 1 while `hasChanges(false)` is false, when the ground floor is the one that
// differs.
int DetectionTuningDraft::dirtyCount() const {
    int count = 0;
    for (DetectionNumeric value : DetectionNumerics::allCases) {
        count += changed(value) ? 1 : 0;
    }
    for (DetectionSwitch value : DetectionSwitches::allCases) {
        count += changed(value) ? 1 : 0;
    }
    return count;
}

// Applies the same field test as `begin`. Keep the two in step, or a screen could offer to send
// changes that `begin` then finds empty.
bool DetectionTuningDraft::hasChanges(bool groundEditable) const {
    for (DetectionNumeric value : DetectionNumerics::allCases) {
        if (value == DetectionNumeric::floorGround && !groundEditable) {
            continue;
        }
        if (!numeric.at(value).inFlight && changed(value)) {
            return true;
        }
    }
    for (DetectionSwitch value : DetectionSwitches::allCases) {
        if (!switches.at(value).inFlight && changed(value)) {
            return true;
        }
    }
    return false;
}

// Passes empty readbacks on as well, so each setting learns when its value is no longer reported.
// `accept` differs here: it skips empty readbacks for fields outside its request.
void DetectionTuningDraft::observe(const std::optional<records::DetectionSettings>& settings) {
    for (DetectionNumeric value : DetectionNumerics::allCases) {
        numeric.at(value).observe(numericReadback(value, settings));
    }
    for (DetectionSwitch value : DetectionSwitches::allCases) {
        switches.at(value).observe(switchReadback(value, settings));
    }
}

// Ignored without a message while a request is pending, before an effective value is known, or for
// a number that is not finite.
void DetectionTuningDraft::edit(DetectionNumeric value, double number) {
    AppliedSetting<double>& setting = numeric.at(value);
    if (isPending() || !setting.effective || !std::isfinite(number)) {
        return;
    }
    setting.edit(DetectionNumerics::snapped(value, number));
}

void DetectionTuningDraft::edit(DetectionSwitch value, bool on) {
    AppliedSetting<bool>& setting = switches.at(value);
    if (isPending() || !setting.effective) {
        return;
    }
    setting.edit(on);
}

// Changes drafts and clears their failures, but sends nothing. With 2.0 in effect for `maxGapS`,
// the draft becomes 1.5, counts as changed and goes out with the next `begin`.
void DetectionTuningDraft::restoreDefaults(bool groundEditable) {
    if (isPending()) {
        return;
    }
    for (DetectionNumeric value : DetectionNumerics::allCases) {
        AppliedSetting<double>& setting = numeric.at(value);
        // A locked ground floor is left alone; otherwise its draft would count in `dirtyCount`
        // although `begin` would not send it.
        if (!setting.effective || setting.inFlight ||
            (value == DetectionNumeric::floorGround && !groundEditable)) {
            continue;
        }
        setting.draft = setting.standard;
        setting.failure.reset();
    }
    for (DetectionSwitch value : DetectionSwitches::allCases) {
        AppliedSetting<bool>& setting = switches.at(value);
        if (!setting.effective || setting.inFlight) {
            continue;
        }
        setting.draft = setting.standard;
        setting.failure.reset();
    }
}

// Leaves all settings untouched while a request is pending. The `awaitsSettling` queries do not
// make that test themselves.
void DetectionTuningDraft::settleTakenEffect() {
    if (isPending()) {
        return;
    }
    for (auto& [value, setting] : numeric) {
        setting.settleTakenEffect();
    }
    for (auto& [value, setting] : switches) {
        setting.settleTakenEffect();
    }
}

bool DetectionTuningDraft::awaitsSettling() const {
    // A generic lambda, because the two maps hold different setting types.
    const auto waits = [](const auto& entry) { return entry.second.awaitsSettling(); };
    return std::ranges::any_of(numeric, waits) || std::ranges::any_of(switches, waits);
}

// Each named field must have taken effect. Two empty sets answer true, whereas the matching
// `awaitsSettling` answers false for them.
bool DetectionTuningDraft::tookEffect(const std::set<DetectionNumeric>& numericValues,
                                      const std::set<DetectionSwitch>& switchValues) const {
    return std::ranges::all_of(numericValues,
                               [&](DetectionNumeric value) { return numeric.at(value).tookEffect(); }) &&
           std::ranges::all_of(switchValues,
                               [&](DetectionSwitch value) { return switches.at(value).tookEffect(); });
}

bool DetectionTuningDraft::awaitsSettling(const std::set<DetectionNumeric>& numericValues,
                                          const std::set<DetectionSwitch>& switchValues) const {
    return std::ranges::any_of(numericValues,
                               [&](DetectionNumeric value) { return numeric.at(value).awaitsSettling(); }) ||
           std::ranges::any_of(switchValues,
                               [&](DetectionSwitch value) { return switches.at(value).awaitsSettling(); });
}

// Returns drafts to what is in effect, not to the defaults: with 2.0 in effect and a draft of 2.4,
// the result is 2.0. The ground floor is included even when locked, since going back to the
// effective value leaves nothing to send.
void DetectionTuningDraft::discardChanges() {
    if (isPending()) {
        return;
    }
    for (auto& [value, setting] : numeric) {
        if (setting.effective && !setting.inFlight) {
            setting.draft = *setting.effective;
            setting.failure.reset();
        }
    }
    for (auto& [value, setting] : switches) {
        if (setting.effective && !setting.inFlight) {
            setting.draft = *setting.effective;
            setting.failure.reset();
        }
    }
}

// Selects the changed fields, checks permission, then marks those fields as in flight and builds
// the request. An empty result means that nothing was started: a request was already pending,
// nothing had changed, or modification was refused.
std::optional<DetectionTuningRequest>
DetectionTuningDraft::begin(const SettingScope& scope, bool canModify,
                            const std::optional<std::string>& blockedReason, bool groundEditable) {
    if (isPending()) {
        return std::nullopt;
    }
    std::set<DetectionNumeric> numericFields;
    std::set<DetectionSwitch> switchFields;
    for (DetectionNumeric value : DetectionNumerics::allCases) {
        if (value == DetectionNumeric::floorGround && !groundEditable) {
            continue;
        }
        if (!numeric.at(value).inFlight && changed(value)) {
            numericFields.insert(value);
        }
    }
    for (DetectionSwitch value : DetectionSwitches::allCases) {
        if (!switches.at(value).inFlight && changed(value)) {
            switchFields.insert(value);
        }
    }
    // Comes before the permission check, so a refusal is not reported when there was nothing to
    // send.
    if (numericFields.empty() && switchFields.empty()) {
        return std::nullopt;
    }

    // The refusal is stored on each field that would have been sent. Drafts stay as they are and
    // `pendingID` stays empty, so the same changes can be tried again.
    if (!canModify) {
        const std::string refusal = blockedReason.value_or(defaultRefusal);
        for (DetectionNumeric value : numericFields) {
            numeric.at(value).failure = refusal;
        }
        for (DetectionSwitch value : switchFields) {
            switches.at(value).failure = refusal;
        }
        return std::nullopt;
    }

    records::DetectionSettings detection;
    for (DetectionNumeric value : numericFields) {
        // Permission was settled above, hence the fixed true. The dereference below relies on the
        // selection: the field has an effective value, a different draft and no flight of its own.
        const std::optional<double> draft = numeric.at(value).begin(scope, true);
        putField(detection, value, *draft);
    }
    for (DetectionSwitch value : switchFields) {
        const std::optional<bool> draft = switches.at(value).begin(scope, true);
        putField(detection, value, *draft);
    }
    const QUuid id = QUuid::createUuid();
    // From here on, an answer must carry this id to be taken, which ties it to this request and
    // not to an earlier one.
    pendingID = id;
    records::SettingsPatch patch;
    patch.detection = std::move(detection);
    return DetectionTuningRequest{id, scope, std::move(patch), std::move(numericFields),
                                  std::move(switchFields)};
}

// Takes the engine's answer to a request. An answer with the wrong id or from another scope
// returns false before any setting is touched.
bool DetectionTuningDraft::accept(const std::optional<records::DetectionSettings>& settings,
                                  const DetectionTuningRequest& request, const SettingScope& current) {
    if (!pendingID || *pendingID != request.id || request.scope != current) {
        return false;
    }
    // All cases are visited, not just those sent, because the answer may also report new values
    // for the others.
    for (DetectionNumeric value : DetectionNumerics::allCases) {
        const std::optional<double> readback = numericReadback(value, settings);
        AppliedSetting<double>& setting = numeric.at(value);
        if (request.numericFields.contains(value)) {
            // A requested field is handed its readback even when that is empty, so its flight does
            // not go unanswered.
            setting.accept(readback, request.scope, current);
        } else if (readback) {
            // Fields outside the request are updated when reported; one the answer leaves out
            // stays as it was.
            setting.observe(readback);
        }
    }
    for (DetectionSwitch value : DetectionSwitches::allCases) {
        const std::optional<bool> readback = switchReadback(value, settings);
        AppliedSetting<bool>& setting = switches.at(value);
        if (request.switchFields.contains(value)) {
            setting.accept(readback, request.scope, current);
        } else if (readback) {
            setting.observe(readback);
        }
    }
    // Once cleared, a repeated answer for the same request no longer matches and returns false.
    pendingID.reset();
    return true;
}

// The guard is the same as in `accept`, but the message reaches just the fields that were sent;
// the others keep their state.
bool DetectionTuningDraft::fail(const std::string& message, const DetectionTuningRequest& request,
                                const SettingScope& current) {
    if (!pendingID || *pendingID != request.id || request.scope != current) {
        return false;
    }
    for (DetectionNumeric value : request.numericFields) {
        numeric.at(value).fail(message, request.scope, current);
    }
    for (DetectionSwitch value : request.switchFields) {
        switches.at(value).fail(message, request.scope, current);
    }
    pendingID.reset();
    return true;
}

// Closes a request begun in a scope that is no longer current. `accept` and `fail` both turn such
// a request away before clearing `pendingID`, so without this call it would stay pending after the
// scope changed.
bool DetectionTuningDraft::endStaleRequest(const SettingScope& current) {
    if (!pendingID) {
        return false;
    }
    bool stale = false;
    // `inFlight` holds the scope in which a setting was sent, so one flight from another scope is
    // enough to call the request stale.
    for (const auto& [value, setting] : numeric) {
        stale = stale || (setting.inFlight && *setting.inFlight != current);
    }
    for (const auto& [value, setting] : switches) {
        stale = stale || (setting.inFlight && *setting.inFlight != current);
    }
    // A request of the current scope is left running and can still be answered.
    if (!stale) {
        return false;
    }
    for (auto& [value, setting] : numeric) {
        setting.endStaleFlight(current);
    }
    for (auto& [value, setting] : switches) {
        setting.endStaleFlight(current);
    }
    // Cleared after the flights have ended, so the next `begin` does not find settings still
    // marked by the old request.
    pendingID.reset();
    return true;
}

} // namespace orvane::app
