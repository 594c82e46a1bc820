/*
 * Checks how the recording switch follows the engine's settings through edits, a pending write and
 * a change of scope, and how a failed save of the local preferences is reported. The tests set the
 * model's observable fields directly, call syncAppliedSettings to carry the engine's value into
 * the switch, edit the draft and begin a flight with send(). A flight is tied to the profile,
 * connection generation and active source of that moment, and a change in either of the last two
 * ends it. Engine answers are simulated by calling accept on the setting.
 */
#include "ModelFixture.h"
#include "records/Equality.h"

using namespace orvane::app;
using namespace orvane::app::testing;

namespace {

// With nullopt the recording section is present but its value is unknown, which differs from
// having no settings at all; both must read back as an unknown effective value.
orvane::records::EngineSettings recording(std::optional<bool> enabled) {
    orvane::records::EngineSettings settings;
    settings.recording = orvane::records::RecordingSettings{};
    settings.recording->enabled = enabled;
    return settings;
}

class ModelSettings : public ModelFixture {
protected:
    void SetUp() override {
        build();
        model->link.state.set(engineState("cam1", 1, "live"));
    }
    AppModel& m() { return *model; }
    const AppliedSetting<bool>& switchState() { return m().settings.recordingEnabled.peek(); }

    // Sends the recording switch's draft the way its apply does: begins under the current scope.
    SettingScope send() {
        // The scope is taken before begin and returned, so a test can later present an answer
        // under the scope it was sent in, even after the current one has moved on.
        const SettingScope scope = m().currentScope();
        m().settings.recordingEnabled.mutate(
            [&](AppliedSetting<bool>& s) { EXPECT_TRUE(s.begin(scope, true)); });
        return scope;
    }

    // What a switch or a reconnect does to the endpoint: the next generation and a new client.
    void advanceEndpoint() {
        // Both counters move together and before the client is built, because the client is given
        // the current epoch and must carry the new generation.
        m().epochs.counter += 1;
        m().epochs.current.counter = m().epochs.counter;
        m().link.api.set(std::make_shared<orvane::connection::APIClient>(
            m().link.api.peek()->baseURL(), std::nullopt, m().epochs.current, false, clock));
    }
};

} // namespace

TEST_F(ModelSettings, TheCurrentScope) {
    EXPECT_EQ(m().currentScope(), (SettingScope{"prof_local", 1, "cam1"}));
    m().link.state.set(std::nullopt);
    EXPECT_EQ(m().currentScope(), (SettingScope{"prof_local", 1, std::nullopt}));
}

TEST_F(ModelSettings, TheRecordingSwitchReadsBackTheEngineSettings) {
    m().syncAppliedSettings();
    EXPECT_EQ(switchState().effective, std::nullopt) << "no settings: nothing known";
    m().settings.engineSettings.set(recording(false));
    m().syncAppliedSettings();
    EXPECT_EQ(switchState().effective, false);
    EXPECT_FALSE(switchState().draft);
    m().editRecordingEnabled(true);
    EXPECT_TRUE(switchState().draft);
    m().settings.engineSettings.set(recording(std::nullopt));
    m().syncAppliedSettings();
    EXPECT_EQ(switchState().effective, std::nullopt);
    EXPECT_TRUE(switchState().draft);
}

TEST_F(ModelSettings, AFlightOfAnEarlierConnectionEndsAndTakesTheNextReadback) {
    m().settings.engineSettings.set(recording(true));
    m().syncAppliedSettings();
    m().editRecordingEnabled(false);
    const SettingScope sent = send();
    ASSERT_TRUE(switchState().inFlight);

    // Created after send(), so the single announcement counted below belongs to the endpoint
    // change and not to the edit or the begin.
    Announcements announced(m().settings.recordingEnabled);
    advanceEndpoint(); // the reconnect
    EXPECT_EQ(switchState().inFlight, std::nullopt) << "the answer can no longer count";
    EXPECT_TRUE(switchState().draft) << "back to what the engine last said";
    EXPECT_EQ(announced.count(), 1);

    // The late answer applies nothing.
    bool counted = true;
    // The answer was sent under generation 1 and the current scope is now generation 2, so accept
    // must return false; counted starts as true so that the refusal has to come from the call.
    m().settings.recordingEnabled.mutate(
        [&](AppliedSetting<bool>& s) { counted = s.accept(false, sent, m().currentScope()); });
    EXPECT_FALSE(counted);
    EXPECT_EQ(switchState().effective, true);

    // The engine's next readback shows, and the switch works again.
    m().settings.engineSettings.set(recording(false));
    m().syncAppliedSettings();
    EXPECT_FALSE(switchState().draft);
    m().editRecordingEnabled(true);
    EXPECT_TRUE(switchState().draft);
    const SettingScope again = send();
    EXPECT_EQ(again.generation, 2);
}

TEST_F(ModelSettings, AFlightEndsWhenTheActiveSourceChanges) {
    m().editRecordingEnabled(false);
    send();
    m().link.state.set(engineState("cam1", 2, "live"));
    EXPECT_TRUE(switchState().inFlight) << "another capture run, same source: the scope holds";
    m().link.state.set(engineState("cam2", 2, "live"));
    EXPECT_EQ(switchState().inFlight, std::nullopt);
}

TEST_F(ModelSettings, AFlightOfTheCurrentScopeIsLeftAlone) {
    m().editRecordingEnabled(false);
    const SettingScope sent = send();
    m().syncAppliedSettings();
    m().editRecordingEnabled(true);
    EXPECT_EQ(switchState().inFlight, sent);
    EXPECT_FALSE(switchState().draft) << "edits wait for the answer";
    bool counted = false;
    m().settings.recordingEnabled.mutate(
        [&](AppliedSetting<bool>& s) { counted = s.accept(false, sent, m().currentScope()); });
    EXPECT_TRUE(counted);
    EXPECT_EQ(switchState().accepted, false);
}

TEST_F(ModelSettings, APreferenceTheDiskCannotKeepIsToldOnceUntilOneIsKeptAgain) {
    const auto notices = [&] { return m().noticeBoard.notices.peek().items.size(); };
    const std::size_t before = notices();
    // The error code decides the wording: ENOSPC is what yields the sentence about free disk space
    // checked below.
    defaults->failingWrites = std::error_code(ENOSPC, std::generic_category());

    m().setSound(true);
    ASSERT_EQ(notices(), before + 1);
    const auto& told = m().noticeBoard.notices.peek().items.front();
    EXPECT_EQ(told.text, "As preferências deste computador não puderam ser guardadas: não há espaço livre "
                         "no disco. Elas valem até o aplicativo ser fechado.");
    EXPECT_EQ(told.level, orvane::notices::NoticeLevel::error);
    EXPECT_TRUE(m().settings.prefs.peek().soundOn) << "the change holds for the run";

    // Every write of the record fails, and more changes follow: still the one notice.
    SettingsOperations& ops = m();
    ops.editPrefs([](ClientPrefs& prefs) { prefs.showStars = true; });
    ops.savePrefs();
    m().setNotificationsEnabled(false);
    EXPECT_EQ(notices(), before + 1);

    // Kept again, then lost again: told again.
    defaults->failingWrites = {};
    // A successful save arms the notice again. It also writes showStars, whose earlier edit failed
    // on disk but stayed in memory, so the stored value is true without a new edit.
    ops.savePrefs();
    EXPECT_EQ(defaults->values.at(ClientPrefs::Keys::showStars), QByteArray("true"));
    defaults->failingWrites = std::error_code(EROFS, std::generic_category());
    m().setSound(false);
    EXPECT_EQ(notices(), before + 2);
}
