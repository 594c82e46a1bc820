// One press, one request: every write the model sends, asked for several times in one turn of the
// event loop (as quick presses land before any screen shows the first one under way), reaches the
// stand-in engine once; once it has ended, the next press sends again.

#include "OperationsFixture.h"
#include "records/Record.h"
#include "records/SettingsPatch.h"

#include <algorithm>
#include <functional>

namespace orvane::app::testing {
namespace {

class RepeatedPresses : public OperationsFixture {
protected:
    void SetUp() override {
        OperationsFixture::SetUp();
        link();
    }

    // The requests that change something on the engine, as "METHOD path".
    std::vector<std::string> writes() const {
        std::vector<std::string> out;
        for (const LoggedRequest& request : requests()) {
            if (request.method != "GET") {
                out.push_back(request.method + " " + request.path);
            }
        }
        return out;
    }
};

TEST_F(RepeatedPresses, EachWriteAskedThriceInOneTurnIsSentOnce) {
    struct Case {
        const char* name;
        std::function<void(AppModel&)> press;
        std::vector<std::string> requests;
    };
    const auto pattern = [](const char* label) {
        boost::json::object fields;
        fields["label"] = label;
        return fields;
    };
    const Case cases[] = {
        {"mark", [](AppModel& m) { m.markEvent(); }, {"POST /events/mark"}},
        {"wake notice", [](AppModel& m) { m.ackWake(); }, {"POST /engine/ack-wake"}},
        {"context", [](AppModel& m) { m.queryContext("evt_0010"); }, {"POST /events/evt_0010/context"}},
        {"verdict", [](AppModel& m) { m.submitReview("evt_0010"); }, {"POST /events/evt_0010/reviews"}},
        {"revert",
         [](AppModel& m) { m.revertReview("evt_0010", 1); },
         {"POST /events/evt_0010/reviews/1/revert"}},
        {"protect", [](AppModel& m) { m.setProtected("evt_0010", true); }, {"POST /events/evt_0010/protect"}},
        {"analysis", [](AppModel& m) { m.requestAnalysis("evt_0011"); }, {"POST /events/evt_0011/analysis"}},
        {"delete", [](AppModel& m) { m.deleteEvent("evt_0012"); }, {"DELETE /events/evt_0012"}},
        {"settings",
         [](AppModel& m) {
             records::SettingsPatch patch;
             patch.recording = records::RecordingSettings{};
             patch.recording->enabled = true;
             m.saveSettings(std::move(patch));
         },
         {"PUT /settings"}},
        {"recording switch",
         [](AppModel& m) {
             m.editRecordingEnabled(false);
             m.applyRecordingEnabled();
         },
         {"PUT /settings"}},
        {"provider",
         [](AppModel& m) { m.saveProvider(*m.settings.providerConfig.peek()); },
         {"POST /providers/confirmation", "PUT /providers"}},
        {"provider test", [](AppModel& m) { m.testProvider(); }, {"POST /providers/test"}},
        {"source edit",
         [&](AppModel& m) { m.patchSource("src_norte", pattern("Norte")); },
         {"PATCH /sources/src_norte"}},
        {"scene",
         [](AppModel& m) { m.newScene("src_norte", "Cena nova"); },
         {"POST /sources/src_norte/scenes"}},
        {"regions",
         [](AppModel& m) { m.saveRegions("scn_norte_2", {}); },
         {"PUT /scenes/scn_norte_2/regions"}},
        {"rule edit",
         [&](AppModel& m) { m.patchPattern("pat_norte_poste", pattern("Poste")); },
         {"PATCH /patterns/pat_norte_poste"}},
        {"new rule",
         [](AppModel& m) { m.createPattern("scn_norte_2", "ignore_zone", "Telhado", boost::json::object{}); },
         {"POST /scenes/scn_norte_2/patterns"}},
        {"rule forgotten",
         [](AppModel& m) { m.forgetPattern("pat_norte_poste"); },
         {"POST /patterns/pat_norte_poste/forget"}},
        {"camera search", [](AppModel& m) { m.discoverCameras(); }, {"POST /sources/discover"}},
        {"activation",
         [](AppModel& m) { m.activateSource("src_arquivo", "realtime", 0); },
         {"POST /sources/src_arquivo/activate"}},
        {"source removed",
         [](AppModel& m) { m.deleteSource("src_quintal"); },
         {"DELETE /sources/src_quintal"}},
        {"stop", [](AppModel& m) { m.stopCapture(); }, {"POST /capture/stop"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearRequests();
        for (int press = 0; press < 3; ++press) {
            c.press(*model);
        }
        // The analysis follows its job with a poll a second, on the test's clock.
        ASSERT_TRUE(orvane::testing::waitUntil([&] {
            clock.advance(std::chrono::milliseconds(100));
            return model->busyKeys.busy.peek().empty();
        })) << ::testing::PrintToString(model->busyKeys.busy.peek());
        EXPECT_EQ(writes(), c.requests) << "notices: " << ::testing::PrintToString(noticeTexts());
    }
}

TEST_F(RepeatedPresses, AWriteThatEndedCanBeSentAgain) {
    // A refused mark and a successful one both give the key back.
    refuse("POST", "/events/mark", "Captura ocupada.");
    model->markEvent();
    model->markEvent();
    settle();
    model->markEvent();
    model->markEvent();
    settle();
    EXPECT_EQ(writes(), (std::vector<std::string>{"POST /events/mark", "POST /events/mark"}));
    EXPECT_TRUE(model->busyKeys.busy.peek().empty());
}

TEST_F(RepeatedPresses, TheSameWriteOnAnotherTargetIsNotHeldBack) {
    model->setProtected("evt_0010", true);
    model->setProtected("evt_0011", true);
    settle();
    std::vector<std::string> sent = writes();
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(sent,
              (std::vector<std::string>{"POST /events/evt_0010/protect", "POST /events/evt_0011/protect"}));
}

} // namespace
} // namespace orvane::app::testing
