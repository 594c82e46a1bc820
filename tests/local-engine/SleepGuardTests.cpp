/*
 * Checks that the sleep guard takes one idle inhibition at a time, gives it back and logs what
 * happened. The fixture hands the guard a fake inhibitor, which counts calls and can be told to
 * refuse, and installs a sink that collects the log lines, so a test can compare both after a few
 * calls of setHeld. The sink is shared by the whole process and is therefore set and cleared
 * around each test.
 */
#include "local-engine/FakeIdleInhibitor.h"
#include "local-engine/SleepGuard.h"
#include "platform/SystemLog.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using orvane::local_engine::SleepGuard;
using orvane::platform::SystemLog;

namespace {

struct LogLine {
    SystemLog::Level level;
    std::string text;
    bool operator==(const LogLine&) const = default;
};

class SleepGuardTest : public testing::Test {
protected:
    std::shared_ptr<orvane::testing::FakeIdleInhibitor> inhibitor =
        std::make_shared<orvane::testing::FakeIdleInhibitor>();
    orvane::platform::ManualClock clock;
    std::vector<LogLine> lines;

    void SetUp() override {
        SystemLog::setSink([this](SystemLog::Level level, const std::string& subsystem,
                                  const std::string& category, const std::string& text) {
            EXPECT_EQ(subsystem, "app.orvane");
            EXPECT_EQ(category, "sleep");
            lines.push_back({level, text});
        });
    }
    // The sink captures this, so it has to go before the fixture does; a later log line would
    // otherwise write into a destroyed vector.
    void TearDown() override { SystemLog::setSink({}); }
};

const LogLine kCreated{SystemLog::Level::info, "suspensão por inatividade impedida"};
const LogLine kReleased{SystemLog::Level::info, "suspensão por inatividade liberada"};

} // namespace

TEST_F(SleepGuardTest, HoldsAtMostOneNamedInhibition) {
    SleepGuard guard(inhibitor, clock);
    guard.setHeld(true);
    guard.setHeld(true);
    EXPECT_TRUE(guard.isHeld());
    // The manual clock stands still here, so the start of the hold can be compared exactly.
    EXPECT_EQ(guard.heldSince(), clock.now());
    EXPECT_EQ(inhibitor->acquireCalls, 1);
    EXPECT_EQ(inhibitor->reasons, std::vector<std::string>{"Orvane: captura ativa"});
    EXPECT_EQ(inhibitor->held.size(), 1u);

    guard.setHeld(false);
    guard.setHeld(false);
    EXPECT_FALSE(guard.isHeld());
    EXPECT_FALSE(guard.heldSince());
    EXPECT_TRUE(inhibitor->held.empty());
    EXPECT_EQ(inhibitor->releaseCalls, 1);
    EXPECT_EQ(lines, (std::vector<LogLine>{kCreated, kReleased}));
}

TEST_F(SleepGuardTest, RefusedRequestsAreLoggedWithTheirCode) {
    SleepGuard guard(inhibitor, clock);
    inhibitor->acquireResult = 2;
    guard.setHeld(true);
    EXPECT_FALSE(guard.isHeld());
    // The next request tries again.
    inhibitor->acquireResult = 0;
    guard.setHeld(true);
    EXPECT_TRUE(guard.isHeld());

    inhibitor->releaseResult = 9;
    guard.setHeld(false);
    // A failed release still ends the hold for the guard, and the log gets the error first and
    // then the usual release line.
    EXPECT_FALSE(guard.isHeld());
    EXPECT_EQ(lines, (std::vector<LogLine>{
                         {SystemLog::Level::error, "pedido de impedir a suspensão recusado: código 2"},
                         kCreated,
                         {SystemLog::Level::error, "liberação do impedimento de suspensão falhou: código 9"},
                         kReleased}));
}

TEST_F(SleepGuardTest, EndingWhileHeldReleasesSilently) {
    {
        SleepGuard guard(inhibitor, clock);
        guard.setHeld(true);
    }
    EXPECT_TRUE(inhibitor->held.empty());
    // The destructor gives the inhibition back without a log line, so the line of the acquisition
    // stays alone.
    EXPECT_EQ(lines, std::vector<LogLine>{kCreated});
}
