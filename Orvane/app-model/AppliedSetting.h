#pragma once
// One engine setting that this application changes and the engine must confirm.
//
// The operator prepares a `draft`; `begin` sends it under the current `SettingScope` and marks the
// setting in flight; the engine's answer (`accept`) or a failure (`fail`) ends the flight, but only
// while the request's scope is still the current one. Readbacks of the engine's value (`observe`)
// keep `effective` current throughout, and carry the draft along while the operator has not changed
// it. The outcome of the last request stays readable: `requested` against `accepted`,
// `readbackMissing` and `failure`.
//
// A flight whose scope is no longer current (another processor, a new connection, another active
// source) can never be answered; `endStaleFlight` ends it without applying anything, so the setting
// takes the engine's next readback and can be sent again.
//
// A plain value, used on the main thread.

#include "app-model/SettingScope.h"

#include <concepts>
#include <optional>
#include <string>
#include <utility>

namespace orvane::app {

template <std::equality_comparable Value>
struct AppliedSetting {
    static constexpr const char* defaultRefusal = "Alteração não permitida neste processador.";

    // The application's standard value, fixed when the setting is made.
    Value standard;
    // What the engine last reported; absent while unknown.
    std::optional<Value> effective;
    // What the operator prepares and the control shows.
    Value draft;
    // The scope of the request under way.
    std::optional<SettingScope> inFlight;
    // The value the last request sent; kept after it ends.
    std::optional<Value> requested;
    // The value the engine's answer carried for the last request.
    std::optional<Value> accepted;
    // The last request was answered without a value for this setting.
    bool readbackMissing = false;
    // Why the last request was refused or failed.
    std::optional<std::string> failure;

    explicit AppliedSetting(Value standardValue)
        : standard(standardValue)
        , draft(std::move(standardValue)) {}

    // The engine's value for the setting, absent when its answer does not carry it.
    void observe(const std::optional<Value>& value) {
        if (inFlight) {
            effective = value;
            return;
        }
        if (!effective) {
            effective = value;
            if (value) {
                draft = *value;
            }
            return;
        }
        const std::optional<Value> previous = effective;
        effective = value;
        if (value && draft == *previous) {
            draft = *value;
        }
    }

    // The operator's choice; ignored while a request is in flight.
    void edit(const Value& value) {
        if (inFlight) {
            return;
        }
        draft = value;
        failure.reset();
    }

    // Starts a request under `scope` and answers the value to send, or nothing when no request is to
    // be sent: one is already in flight, or the caller may not change the engine (the reason, or
    // the standard refusal, is kept in `failure`).
    std::optional<Value> begin(const SettingScope& scope, bool canModify,
                               const std::optional<std::string>& blockedReason = std::nullopt) {
        if (inFlight) {
            return std::nullopt;
        }
        if (!canModify) {
            failure = blockedReason.value_or(defaultRefusal);
            return std::nullopt;
        }
        inFlight = scope;
        requested = draft;
        accepted.reset();
        readbackMissing = false;
        failure.reset();
        return draft;
    }

    // The engine's answer to the request sent under `from`, carrying `value` or not. Counts only when
    // that request is the one in flight and `from` is still the `current` scope.
    bool accept(const std::optional<Value>& value, const SettingScope& from, const SettingScope& current) {
        if (!answers(from, current)) {
            return false;
        }
        inFlight.reset();
        failure.reset();
        if (value) {
            effective = value;
            draft = *value;
            accepted = value;
            readbackMissing = false;
        } else {
            accepted.reset();
            readbackMissing = true;
            if (effective) {
                draft = *effective;
            }
        }
        return true;
    }

    // The failure of the request sent under `from`; counts under the same rule as `accept`.
    bool fail(const std::string& text, const SettingScope& from, const SettingScope& current) {
        if (!answers(from, current)) {
            return false;
        }
        inFlight.reset();
        accepted.reset();
        readbackMissing = false;
        failure = text;
        if (effective) {
            draft = *effective;
        }
        return true;
    }

    // Ends a flight whose scope is no longer `current`, applying nothing: the draft goes back to the
    // last known engine value. Answers whether a flight was ended.
    bool endStaleFlight(const SettingScope& current) {
        if (!inFlight || *inFlight == current) {
            return false;
        }
        inFlight.reset();
        accepted.reset();
        readbackMissing = false;
        if (effective) {
            draft = *effective;
        }
        return true;
    }

    // A request that failed without the engine's answer (a time-out) may have been applied all the
    // same: once a fresh readback shows the value it sent, its failure goes and that value counts as
    // accepted. Answers whether it did.
    bool settleTakenEffect() {
        if (inFlight || !failure || !requested || !effective || !(*requested == *effective)) {
            return false;
        }
        failure.reset();
        accepted = effective;
        return true;
    }

    // A request that failed is still waiting to be found applied or not.
    bool awaitsSettling() const { return !inFlight && failure && requested; }
    // The last request sent shows taken: settled, and the engine holds what it asked for.
    bool tookEffect() const {
        return !inFlight && !failure && requested && accepted && *requested == *accepted;
    }

    // Back to a new setting with the same standard value.
    void reset() {
        effective.reset();
        inFlight.reset();
        requested.reset();
        accepted.reset();
        failure.reset();
        readbackMissing = false;
        draft = standard;
    }

    friend bool operator==(const AppliedSetting&, const AppliedSetting&) = default;

private:
    bool answers(const SettingScope& from, const SettingScope& current) const {
        return inFlight && *inFlight == from && from == current;
    }
};

} // namespace orvane::app
