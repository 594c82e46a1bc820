// The recording switch against the stand-in engine: what goes out, what comes back, and what a late
// answer of an earlier connection does.

#include "ModelFixture.h"
#include "platform/Async.h"
#include "records/Equality.h"
#include "support/SharedEngineTest.h"
#include "support/WaitUntil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace std::chrono_literals;
using namespace orvane::app;
using namespace orvane::app::testing;
using orvane::testing::StandInEngine;
using orvane::testing::waitUntil;

namespace {

// Drives the recording switch end to end: a test edits it, applies it, waits for the model's
// pending state to clear, then compares the model's setting with what the engine itself reports
// and received. SetUp puts both sides at the same start, recording on and connected, so turning it
// off is a real change. The engine is steered through its test routes, which fail, hold or release
// a request, and these must be called before the apply they are meant to affect, or after it for a
// release. Time moves only through the manual clock, while the waits for network answers run in
// real time.
class RecordingSwitch : public orvane::testing::SharedEngineTest {
protected:
    void SetUp() override {
        SharedEngineTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this check the
        // code below would go on to use an engine that did not start.
        if (HasFatalFailure()) {
            return;
        }
        resetEngine();
        engine_->request("PUT", "/api/v1/settings", R"({"recording":{"enabled":true}})");
        auto store = std::make_unique<orvane::connection::ProcessorStore>(defaults, tokens,
                                                                          engine_->origin().toStdString());
        // The model runs on the test's clock, so a request times out when a test advances that
        // clock.
        model = std::make_unique<AppModel>(std::move(store), AppModel::Services{&clock, defaults});
        model->link.connection.set(Connection::connected());
        model->link.state.set(engineState("cam1", 1, "live"));
        orvane::records::EngineSettings settings;
        settings.recording = orvane::records::RecordingSettings{};
        settings.recording->enabled = true;
        model->settings.engineSettings.set(settings);
        // Must follow the settings above: this carries the engine's value into the switch, which
        // then starts in the on position.
        model->syncAppliedSettings();
        // Drops the PUT made during setup, so the write counts in the tests start at zero.
        clearRequests();
    }

    // The model is null here when SetUp stopped early.
    void TearDown() override {
        // Nothing of the model may still be on its way when it goes.
        if (model) {
            EXPECT_TRUE(waitUntil([&] { return model->busyKeys.busy.peek().empty(); }));
        }
    }

    // The PUT /settings bodies the engine received.
    static std::vector<QJsonObject> settingsWrites() { return received("PUT", "/api/v1/settings"); }

    // Asks the engine directly, past the model, so it shows what was really stored. A missing
    // field or an unreadable answer reads as false.
    bool engineRecords() {
        const auto answer =
            QJsonDocument::fromJson(engine_->request("GET", "/api/v1/settings").body).object();
        return answer["recording"].toObject()["enabled"].toBool();
    }

    const AppliedSetting<bool>& setting() const { return model->settings.recordingEnabled.peek(); }

    std::vector<std::string> noticeTexts() const {
        std::vector<std::string> texts;
        for (const auto& item : model->noticeBoard.notices.peek().items) {
            texts.push_back(item.text);
        }
        return texts;
    }

    // Declared before the model, which holds a pointer to it: members are destroyed in reverse
    // order, so the clock outlives the model.
    orvane::platform::ManualClock clock;
    std::shared_ptr<orvane::connection::MemoryKeyValueStore> defaults =
        std::make_shared<orvane::connection::MemoryKeyValueStore>();
    std::shared_ptr<orvane::connection::MemoryTokenStore> tokens =
        std::make_shared<orvane::connection::MemoryTokenStore>();
    std::unique_ptr<AppModel> model;
};

} // namespace

TEST_F(RecordingSwitch, SendsOnlyTheSwitchAndTakesTheAnswer) {
    model->editRecordingEnabled(false);
    model->applyRecordingEnabled();
    // inFlight is an optional, so this checks that a request is pending, although the value being
    // sent is false. It holds right after the call, before any answer can be processed.
    EXPECT_TRUE(setting().inFlight);
    EXPECT_EQ(model->busyKeys.busy.peek(), (std::set<std::string>{"recording-enabled"}));

    ASSERT_TRUE(waitUntil([&] { return !setting().inFlight; }));
    // Comparing with false also rules out an empty optional: no answer yet would be nullopt and
    // fail here.
    EXPECT_EQ(setting().accepted, false);
    EXPECT_EQ(setting().effective, false);
    EXPECT_EQ(setting().requested, false);
    ASSERT_TRUE(model->settings.engineSettings.peek());
    EXPECT_EQ(model->settings.engineSettings.peek()->recording->enabled, false)
        << "the answer replaced the settings";
    EXPECT_FALSE(engineRecords());

    const std::vector<QJsonObject> writes = settingsWrites();
    ASSERT_EQ(writes.size(), 1u);
    // The whole body is compared, so any other setting sent along with the switch would fail the
    // test.
    EXPECT_EQ(writes[0], (QJsonObject{{"recording", QJsonObject{{"enabled", false}}}}));
    EXPECT_TRUE(noticeTexts().empty());
}

TEST_F(RecordingSwitch, AFailureRestoresTheSwitchAndSaysWhy) {
    // The rule names the method too, so reading the settings still works. Its body is a JSON text
    // inside a string, hence the doubled escaping.
    engine_->request("POST", "/_test/fail",
                     R"({"path":"/api/v1/settings","method":"PUT","status":500,
                         "body":"{\"error\":{\"code\":\"internal\",\"message\":\"Falha ao gravar ajustes\"}}"})");
    model->editRecordingEnabled(false);
    model->applyRecordingEnabled();
    ASSERT_TRUE(waitUntil([&] { return !setting().inFlight; }));
    EXPECT_EQ(setting().failure, "Falha ao gravar ajustes");
    // draft is the switch's position, not a mark of unsaved edits: the edit made it false, and the
    // failure puts it back to true.
    EXPECT_TRUE(setting().draft) << "back to the engine's value";
    EXPECT_EQ(noticeTexts(), (std::vector<std::string>{"Gravação: Falha ao gravar ajustes"}));
    EXPECT_EQ(model->noticeBoard.notices.peek().items[0].level, orvane::notices::NoticeLevel::error);
}

// A switch that timed out and that the engine took after all: the next readback of the settings
// shows it as the engine's, and its error notice leaves the bell's count with the failure line.
TEST_F(RecordingSwitch, ASwitchThatTimedOutAndWasTakenSettlesItsNotice) {
    // Held until the client has given up on it, then taken.
    engine_->request("POST", "/_test/hold", R"({"path":"/api/v1/settings","method":"PUT"})");
    model->editRecordingEnabled(false);
    model->applyRecordingEnabled();
    // The request must have reached the engine before time jumps. A deadline that started after
    // the jump would not be reached, as nothing else moves the clock.
    ASSERT_TRUE(waitUntil([&] { return settingsWrites().size() == 1; }));
    clock.advance(61s);
    ASSERT_TRUE(waitUntil([&] { return !setting().inFlight; }));
    engine_->request("POST", "/_test/release", "{}");
    EXPECT_EQ(setting().failure, "O motor não respondeu a tempo.");
    const std::string notice = "Gravação: O motor não respondeu a tempo.";
    ASSERT_EQ(noticeTexts(), std::vector<std::string>{notice});
    EXPECT_FALSE(model->noticeBoard.notices.peek().items[0].read);
    // The engine handles the released write in its own time. Reading back before it has stored
    // false could still return the old value.
    ASSERT_TRUE(waitUntil([&] { return !engineRecords(); }));

    // Runs detached, so the test waits for its effect: the failure clears and false counts as
    // accepted, although the write's own answer never reached the model.
    orvane::platform::detach(model->refreshDetectionTuning());
    ASSERT_TRUE(waitUntil([&] { return !setting().failure; }));
    EXPECT_EQ(setting().effective, false);
    EXPECT_EQ(setting().accepted, false);
    EXPECT_EQ(noticeTexts(), std::vector<std::string>{notice}) << "kept in the history";
    EXPECT_TRUE(model->noticeBoard.notices.peek().items[0].read);
    EXPECT_TRUE(model->noticeBoard.toastIDs.peek().empty());
}

TEST_F(RecordingSwitch, RefusedWithoutALinkOrOnAReadOnlyProcessor) {
    model->editRecordingEnabled(false);
    model->link.connection.set(Connection::disconnected("Recusado"));
    model->applyRecordingEnabled();
    EXPECT_EQ(setting().failure, "Sem conexão com o motor: nada é enviado.");
    EXPECT_FALSE(setting().draft) << "the operator's choice stays for later";

    model->link.connection.set(Connection::connected());
    orvane::records::ProcessorIdentity identity;
    identity.access = orvane::records::ProcessorAccess{};
    identity.access->readOnly = true;
    model->link.processor.set(identity);
    model->applyRecordingEnabled();
    EXPECT_EQ(setting().failure, "Perfil somente leitura: este processador não aceita alterações deste app.");
    // Notices are listed newest first, so the second refusal is at index 0.
    EXPECT_EQ(noticeTexts(), (std::vector<std::string>{
                                 "Perfil somente leitura: este processador não aceita alterações deste app.",
                                 "Sem conexão com o motor: nada é enviado.",
                             }));
    EXPECT_EQ(model->noticeBoard.notices.peek().items[0].level, orvane::notices::NoticeLevel::warning);
    EXPECT_TRUE(model->busyKeys.busy.peek().empty());
    // Something that must not happen cannot be waited for, so pending work gets time to run before
    // the checks that nothing was sent.
    ASSERT_TRUE(orvane::testing::settle());
    EXPECT_TRUE(model->busyKeys.busy.peek().empty()) << "nothing on its way";
    EXPECT_TRUE(settingsWrites().empty()) << "nothing is sent";
    EXPECT_TRUE(engineRecords());
}

TEST_F(RecordingSwitch, ALateAnswerOfAnEarlierConnectionNeitherAppliesNorLocksTheSwitch) {
    engine_->request("POST", "/_test/hold", R"({"path":"/api/v1/settings","method":"PUT"})");
    model->editRecordingEnabled(false);
    model->applyRecordingEnabled();
    ASSERT_TRUE(waitUntil([&] { return !settingsWrites().empty(); })) << "the request is on its way";

    // The reconnect: the next generation and a new client.
    model->epochs.counter += 1;
    model->epochs.current.counter = model->epochs.counter;
    // Built after the generation was raised, because the client takes the current generation when
    // it is made. The pending write still belongs to the earlier one.
    model->link.api.set(std::make_shared<orvane::connection::APIClient>(
        model->link.api.peek()->baseURL(), std::nullopt, model->epochs.current, false, clock));
    EXPECT_EQ(setting().inFlight, std::nullopt) << "the switch works again at once";
    EXPECT_TRUE(setting().draft) << "showing what the engine last said";

    // The engine now carries out the held write and turns recording off, while the model goes on
    // showing it on until the next readback.
    engine_->request("POST", "/_test/release", "{}");
    ASSERT_TRUE(waitUntil([&] { return model->busyKeys.busy.peek().empty(); }));
    EXPECT_EQ(model->settings.engineSettings.peek()->recording->enabled, true)
        << "the late answer is not applied";
    EXPECT_EQ(setting().accepted, std::nullopt);
    EXPECT_TRUE(noticeTexts().empty());

    // The engine's next readback shows, and the switch can be sent again.
    orvane::records::EngineSettings reread;
    reread.recording = orvane::records::RecordingSettings{};
    // Read from the engine, this is false because of the released write, so the sync below moves
    // the switch from true to false.
    reread.recording->enabled = engineRecords();
    model->settings.engineSettings.set(reread);
    model->syncAppliedSettings();
    EXPECT_FALSE(setting().draft);
    model->editRecordingEnabled(true);
    model->applyRecordingEnabled();
    ASSERT_TRUE(waitUntil([&] { return !setting().inFlight; }));
    EXPECT_EQ(setting().accepted, true);
    EXPECT_TRUE(engineRecords());
}

// Another engine answered at the paired address: the write is refused, and the switch must not wait
// for an answer that never comes.
TEST_F(RecordingSwitch, AWriteRefusedForAnotherEngineLeavesNothingInFlight) {
    const orvane::connection::ProcessorProfile profile = model->selectedProfile();
    model->link.withheldToken =
        LinkState::WithheldToken{profile.id, profile.origin, profile.confirmedProcessorID};
    // Confirms that the record built from the selected profile really puts the model in the
    // withheld state; otherwise the write would simply go out.
    ASSERT_TRUE(model->tokenWithheld());

    model->editRecordingEnabled(false);
    model->applyRecordingEnabled();
    EXPECT_EQ(setting().inFlight, std::nullopt);
    EXPECT_EQ(setting().failure, std::string(LinkState::withheldWriteWarning));
    EXPECT_EQ(noticeTexts(), (std::vector<std::string>{std::string(LinkState::withheldWriteWarning)}));
    EXPECT_TRUE(model->busyKeys.busy.peek().empty());

    // Once paired again the same switch goes out, with the edits made meanwhile.
    model->link.withheldToken.reset();
    model->editRecordingEnabled(true);
    model->editRecordingEnabled(false);
    EXPECT_FALSE(setting().draft);
    model->applyRecordingEnabled();
    // accepted has been empty so far, so its first value marks the arrival of the answer.
    ASSERT_TRUE(waitUntil([&] { return setting().accepted.has_value(); }));
    EXPECT_EQ(setting().accepted, false);
    EXPECT_FALSE(engineRecords());
    // One write in total: the refused attempt never reached the engine.
    EXPECT_EQ(settingsWrites().size(), 1u);
}
