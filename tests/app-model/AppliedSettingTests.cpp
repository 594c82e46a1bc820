#include "app-model/AppliedSetting.h"

#include <gtest/gtest.h>

using orvane::app::AppliedSetting;
using orvane::app::SettingScope;

namespace {

const SettingScope scopeA{"prof_local", 1, "cam1"};

// A setting known to the engine as `engineValue`.
AppliedSetting<double> confirmed(double engineValue) {
    AppliedSetting<double> setting(5.0);
    setting.observe(engineValue);
    return setting;
}

// A setting with a request under way for `sent`, the engine having reported `engineValue`.
AppliedSetting<double> inFlight(double engineValue, double sent) {
    AppliedSetting<double> setting = confirmed(engineValue);
    setting.edit(sent);
    EXPECT_EQ(setting.begin(scopeA, true), sent);
    return setting;
}

} // namespace

TEST(AppliedSetting, ANewSettingHoldsItsStandardValue) {
    const AppliedSetting<bool> setting(true);
    EXPECT_TRUE(setting.standard);
    EXPECT_TRUE(setting.draft);
    EXPECT_EQ(setting.effective, std::nullopt);
    EXPECT_EQ(setting.inFlight, std::nullopt);
    EXPECT_EQ(setting.requested, std::nullopt);
    EXPECT_EQ(setting.accepted, std::nullopt);
    EXPECT_FALSE(setting.readbackMissing);
    EXPECT_EQ(setting.failure, std::nullopt);
    EXPECT_EQ(setting, AppliedSetting<bool>(true));
    EXPECT_NE(setting, AppliedSetting<bool>(false));
}

TEST(AppliedSetting, Readbacks) {
    // Unknown: the first readback sets the value and the draft; an absent one leaves the draft.
    AppliedSetting<double> unknown(5.0);
    unknown.observe(std::nullopt);
    EXPECT_EQ(unknown.effective, std::nullopt);
    EXPECT_EQ(unknown.draft, 5.0);
    unknown.observe(7.0);
    EXPECT_EQ(unknown.effective, 7.0);
    EXPECT_EQ(unknown.draft, 7.0);

    // Confirmed: a new readback carries an unchanged draft along.
    AppliedSetting<double> carried = confirmed(7.0);
    carried.observe(8.0);
    EXPECT_EQ(carried.effective, 8.0);
    EXPECT_EQ(carried.draft, 8.0);

    // Prepared: the operator's draft stays.
    AppliedSetting<double> prepared = confirmed(7.0);
    prepared.edit(9.0);
    prepared.observe(8.0);
    EXPECT_EQ(prepared.effective, 8.0);
    EXPECT_EQ(prepared.draft, 9.0);

    // A readback without a value makes the value unknown and keeps the draft.
    AppliedSetting<double> lost = confirmed(7.0);
    lost.observe(std::nullopt);
    EXPECT_EQ(lost.effective, std::nullopt);
    EXPECT_EQ(lost.draft, 7.0);

    // In flight: only the value moves; the draft keeps what was sent; outcomes are untouched.
    AppliedSetting<double> flying = inFlight(7.0, 9.0);
    flying.observe(8.0);
    EXPECT_EQ(flying.effective, 8.0);
    EXPECT_EQ(flying.draft, 9.0);
    EXPECT_EQ(flying.inFlight, scopeA);
    EXPECT_EQ(flying.requested, 9.0);
}

TEST(AppliedSetting, EditsClearTheFailureAndWaitWhileInFlight) {
    AppliedSetting<double> setting = confirmed(7.0);
    setting.begin(scopeA, false, "Sem conexão com o motor: nada é enviado.");
    ASSERT_TRUE(setting.failure);
    setting.edit(9.0);
    EXPECT_EQ(setting.draft, 9.0);
    EXPECT_EQ(setting.failure, std::nullopt);

    AppliedSetting<double> flying = inFlight(7.0, 9.0);
    flying.edit(3.0);
    EXPECT_EQ(flying.draft, 9.0);
}

TEST(AppliedSetting, Begin) {
    // An unchanged draft still starts a request.
    AppliedSetting<double> unchanged = confirmed(7.0);
    EXPECT_EQ(unchanged.begin(scopeA, true), 7.0);
    EXPECT_EQ(unchanged.inFlight, scopeA);
    EXPECT_EQ(unchanged.requested, 7.0);

    // A request clears the previous outcome.
    AppliedSetting<double> after = confirmed(7.0);
    after.begin(scopeA, true);
    after.accept(std::nullopt, scopeA, scopeA);
    after.begin(scopeA, false);
    ASSERT_TRUE(after.readbackMissing && after.failure);
    EXPECT_EQ(after.begin(scopeA, true), 7.0);
    EXPECT_FALSE(after.readbackMissing);
    EXPECT_EQ(after.failure, std::nullopt);
    EXPECT_EQ(after.accepted, std::nullopt);

    // Refused: the reason, or the standard one, is kept and the draft stays.
    AppliedSetting<double> refused = confirmed(7.0);
    refused.edit(9.0);
    EXPECT_EQ(refused.begin(scopeA, false), std::nullopt);
    EXPECT_EQ(refused.failure, "Alteração não permitida neste processador.");
    EXPECT_EQ(refused.begin(scopeA, false, "Perfil somente leitura"), std::nullopt);
    EXPECT_EQ(refused.failure, "Perfil somente leitura");
    EXPECT_EQ(refused.draft, 9.0);
    EXPECT_EQ(refused.inFlight, std::nullopt);
    EXPECT_EQ(refused.requested, std::nullopt);

    // While in flight nothing starts and nothing changes, the failure included.
    AppliedSetting<double> flying = inFlight(7.0, 9.0);
    const AppliedSetting<double> before = flying;
    EXPECT_EQ(flying.begin(SettingScope{"prof_local", 2, "cam1"}, false), std::nullopt);
    EXPECT_EQ(flying, before);
}

TEST(AppliedSetting, Answers) {
    // With the value: value, draft and accepted follow it.
    AppliedSetting<double> taken = inFlight(7.0, 9.0);
    EXPECT_TRUE(taken.accept(9.0, scopeA, scopeA));
    EXPECT_EQ(taken.effective, 9.0);
    EXPECT_EQ(taken.draft, 9.0);
    EXPECT_EQ(taken.accepted, 9.0);
    EXPECT_EQ(taken.requested, 9.0);
    EXPECT_EQ(taken.inFlight, std::nullopt);

    // The engine stored another value: requested and accepted tell it.
    AppliedSetting<double> changed = inFlight(7.0, 9.0);
    EXPECT_TRUE(changed.accept(8.5, scopeA, scopeA));
    EXPECT_EQ(changed.requested, 9.0);
    EXPECT_EQ(changed.accepted, 8.5);
    EXPECT_EQ(changed.draft, 8.5);

    // Without the value: the readback is missing and the draft goes back to the known value.
    AppliedSetting<double> missing = inFlight(7.0, 9.0);
    EXPECT_TRUE(missing.accept(std::nullopt, scopeA, scopeA));
    EXPECT_TRUE(missing.readbackMissing);
    EXPECT_EQ(missing.accepted, std::nullopt);
    EXPECT_EQ(missing.draft, 7.0);
    EXPECT_EQ(missing.effective, 7.0);

    // ... and stays as sent when the value was never known.
    AppliedSetting<double> neverKnown(5.0);
    neverKnown.edit(9.0);
    neverKnown.begin(scopeA, true);
    EXPECT_TRUE(neverKnown.accept(std::nullopt, scopeA, scopeA));
    EXPECT_EQ(neverKnown.draft, 9.0);
    EXPECT_EQ(neverKnown.effective, std::nullopt);

    // A failure keeps its text and restores the draft.
    AppliedSetting<double> failed = inFlight(7.0, 9.0);
    EXPECT_TRUE(failed.fail("Tempo esgotado", scopeA, scopeA));
    EXPECT_EQ(failed.failure, "Tempo esgotado");
    EXPECT_EQ(failed.draft, 7.0);
    EXPECT_EQ(failed.requested, 9.0);
    EXPECT_EQ(failed.inFlight, std::nullopt);
    EXPECT_FALSE(failed.readbackMissing);
}

TEST(AppliedSetting, AnswersOfAnotherScopeCountForNothing) {
    struct Case {
        const char* name;
        SettingScope from;
        SettingScope current;
    };
    const Case cases[] = {
        {"another processor", scopeA, {"prof_other", 1, "cam1"}},
        {"a new connection", scopeA, {"prof_local", 2, "cam1"}},
        {"another active source", scopeA, {"prof_local", 1, "cam2"}},
        {"the active source gone", scopeA, {"prof_local", 1, std::nullopt}},
        {"a request that is not the one in flight", {"prof_local", 0, "cam1"}, scopeA},
    };
    for (const Case& c : cases) {
        AppliedSetting<double> setting = inFlight(7.0, 9.0);
        const AppliedSetting<double> before = setting;
        EXPECT_FALSE(setting.accept(9.0, c.from, c.current)) << c.name;
        EXPECT_FALSE(setting.fail("x", c.from, c.current)) << c.name;
        EXPECT_EQ(setting, before) << c.name;
    }
    AppliedSetting<double> idle = confirmed(7.0);
    EXPECT_FALSE(idle.accept(9.0, scopeA, scopeA)) << "nothing in flight";
}

TEST(AppliedSetting, AFlightOfAScopeNoLongerCurrentEnds) {
    const SettingScope reconnected{"prof_local", 2, "cam1"};

    AppliedSetting<double> setting = inFlight(7.0, 9.0);
    EXPECT_FALSE(setting.endStaleFlight(scopeA)) << "still the current scope";
    EXPECT_EQ(setting.inFlight, scopeA);

    EXPECT_TRUE(setting.endStaleFlight(reconnected));
    EXPECT_EQ(setting.inFlight, std::nullopt);
    EXPECT_EQ(setting.draft, 7.0) << "back to the engine's value";
    EXPECT_EQ(setting.failure, std::nullopt) << "a dropped answer posts nothing";
    EXPECT_FALSE(setting.accept(9.0, scopeA, reconnected)) << "the late answer applies nothing";
    EXPECT_EQ(setting.effective, 7.0);

    // The next readback shows, and the setting can be sent again.
    setting.observe(7.5);
    EXPECT_EQ(setting.draft, 7.5);
    EXPECT_EQ(setting.begin(reconnected, true), 7.5);
    EXPECT_FALSE(setting.endStaleFlight(reconnected));
}

TEST(AppliedSetting, ResetKeepsOnlyTheStandardValue) {
    AppliedSetting<double> setting = inFlight(7.0, 9.0);
    setting.reset();
    EXPECT_EQ(setting, AppliedSetting<double>(5.0));
}
