// Stopping the local engine: the question, the checks around it and the one request it sends.

#include "app-model/LocalEngineFixture.h"
#include "records/Equality.h"

using orvane::testing::RecordedRequest;
using orvane::testing::ScriptedResponse;

namespace orvane::app::testing {

namespace {

// Runs the model against a scripted server that knows one path, the shutdown request. The link's
// state is written straight into the model, so a test decides what the operator is connected to
// without a real connection being made.
class ShutdownTest : public LocalEngineFixture {
protected:
    // The handler reads this when a request arrives, so a test can change it after SetUp. Any
    // value but 200 turns the answer into an engine error with the code "busy".
    int shutdownStatus = 200;

    void SetUp() override {
        // The base fixture goes first, so the handler set below is the one that stays in place.
        LocalEngineFixture::SetUp();
        server.setHandler([this](const RecordedRequest& request) {
            if (request.path == "/api/v1/engine/shutdown") {
                return shutdownStatus == 200
                           ? ScriptedResponse::json(200, R"({"ok": true})")
                           : ScriptedResponse::json(
                                 shutdownStatus,
                                 R"({"error": {"code": "busy", "message": "Motor ocupado."}})");
            }
            // Everything else the model may ask for gets a 404, so no other answer can fill in the
            // state a test has set by hand.
            return ScriptedResponse::json(404, "{}");
        });
    }

    // The local engine connected, with the given supervisor in its last health answer.
    void connectedLocal(std::optional<std::string> supervisor = "app") {
        // Sets each value that a shutdown must later clear to its opposite: one live track, and
        // both the event and preview links up. Without that, the checks after a shutdown would
        // pass on values that had never been set. Tests also call it while the question is open,
        // to make the link look untouched again.
        records::Health answer;
        answer.supervisor = std::move(supervisor);
        model->link.health.set(answer);
        model->link.connection.set(Connection::connected());
        model->picture.liveTracks.set({records::Track{}});
        model->link.sseConnected.set(true);
        model->link.previewConnected.set(true);
    }

    // Waits up to five seconds for the shutdown key to leave the busy set. It is also true if the
    // key was never there, so callers first wait for the request to reach the server.
    bool settled() {
        return orvane::testing::waitUntil([&] { return !model->busyKeys.busy.peek().contains("shutdown"); },
                                          std::chrono::seconds(5));
    }
};

} // namespace

TEST_F(ShutdownTest, OfferedOnlyForTheLocalEngineNothingElseRestarts) {
    build();
    struct Case {
        std::optional<std::string> supervisor;
        bool connected;
        bool offered;
    };
    // Both conditions are needed: "app" and "none" pass only while connected, "launchd" is refused
    // because it would start the engine again, and an answer without a supervisor is refused too.
    // Each row sets both values, so the rows don't depend on their order.
    const Case cases[] = {
        {"app", true, true},         {"none", true, true},  {"launchd", true, false},
        {std::nullopt, true, false}, {"app", false, false},
    };
    for (const Case& c : cases) {
        records::Health answer;
        answer.supervisor = c.supervisor;
        model->link.health.set(answer);
        model->link.connection.set(c.connected ? Connection::connected() : Connection::disconnected("x"));
        EXPECT_EQ(model->canShutdownEngine(), c.offered)
            << c.supervisor.value_or("<none>") << " " << c.connected;
    }
    // Connected but with no health answer yet: the supervisor is unknown, so the shutdown is not
    // offered.
    model->link.health.set(std::nullopt);
    model->link.connection.set(Connection::connected());
    EXPECT_FALSE(model->canShutdownEngine());
}

TEST_F(ShutdownTest, ConfirmedShutdownSendsOneRequestAndTakesTheLinkDown) {
    build();
    connectedLocal();

    // The number is the index of the button pressed, in the order checked at the end of this test:
    // 1 is "Cancelar" and 0 is "Encerrar processo". The second part is an action to run while the
    // question is open, empty here.
    dialogs->alertAnswers = {{1, {}}};
    model->confirmShutdownEngine();
    // Gives a wrongly sent request time to show up before the checks that there was none.
    ASSERT_TRUE(orvane::testing::settle());
    EXPECT_TRUE(model->busyKeys.busy.peek().empty()) << "nothing on its way";
    EXPECT_EQ(requestsTo("/api/v1/engine/shutdown"), 0);
    EXPECT_TRUE(model->link.connection.peek().isConnected());

    dialogs->alertAnswers = {{0, {}}};
    model->confirmShutdownEngine();
    ASSERT_TRUE(orvane::testing::waitUntil([&] { return requestsTo("/api/v1/engine/shutdown") == 1; }));
    ASSERT_TRUE(settled());
    // The count is read again after things have settled, because the wait above ends at the first
    // request and would not notice a second one.
    ASSERT_TRUE(orvane::testing::settle());
    EXPECT_EQ(requestsTo("/api/v1/engine/shutdown"), 1);
    EXPECT_EQ(server.requests().back().method, "POST");
    EXPECT_TRUE(server.requests().back().body.isEmpty());

    // The comparison includes the reason, which tells a shutdown the user asked for from a link
    // that dropped.
    EXPECT_EQ(model->link.connection.peek(), Connection::disconnected("Motor encerrado pelo usuário."));
    EXPECT_TRUE(model->picture.liveTracks.peek().empty());
    EXPECT_FALSE(model->link.sseConnected.peek());
    EXPECT_FALSE(model->link.previewConnected.peek());
    ASSERT_FALSE(model->noticeBoard.notices.peek().items.empty());
    EXPECT_EQ(model->noticeBoard.notices.peek().items.front().text,
              "Motor encerrado. A captura foi interrompida.");
    EXPECT_EQ(model->noticeBoard.notices.peek().items.front().level, notices::NoticeLevel::warning);

    // One alert for the cancelled round and one for the confirmed round; the check also guards the
    // read of the last one.
    ASSERT_EQ(dialogs->alerts.size(), 2u);
    const AlertRequest& alert = dialogs->alerts.back();
    EXPECT_EQ(alert.style, AlertRequest::Style::warning);
    EXPECT_EQ(alert.message, "Encerrar o processo do motor?");
    EXPECT_EQ(
        alert.informativeText,
        "A captura e a gravação neste computador serão interrompidas, os clipes em andamento serão "
        "finalizados e o "
        "processo do motor será encerrado. Para só pausar a captura e manter o processo ativo, use \"Pausar "
        "vigilância\".");
    EXPECT_EQ(alert.buttons, (std::vector<std::string>{"Encerrar processo", "Cancelar"}));
}

TEST_F(ShutdownTest, NothingIsSentAfterASwitchDuringTheQuestion) {
    build([&](connection::ProcessorStore& store) { store.upsert(remote("prof_r", "http://127.0.0.1:1")); });
    connectedLocal();

    // While the question is open the user goes to the remote and comes back, and the link is set
    // up again. When the answer arrives, the selected profile and the link look just as they did
    // when it was asked, so comparing the two would not be enough to notice the switch.
    dialogs->alertAnswers = {{0, [&] {
                                  model->selectProfile("prof_r");
                                  model->selectProfile(std::string(connection::ProcessorProfile::localID));
                                  connectedLocal();
                              }}};
    model->confirmShutdownEngine();
    ASSERT_TRUE(orvane::testing::settle());
    EXPECT_TRUE(model->busyKeys.busy.peek().empty()) << "nothing on its way";
    EXPECT_EQ(requestsTo("/api/v1/engine/shutdown"), 0);
    // Either there is no notice or the first one doesn't begin with "Encerrar", the word that
    // opens a failed shutdown's notice. Searching from position 0 backwards matches only at the
    // start of the text.
    EXPECT_TRUE(model->noticeBoard.notices.peek().items.empty() ||
                model->noticeBoard.notices.peek().items.front().text.rfind("Encerrar", 0) != 0);

    // A reconnection while asked drops it the same way.
    connectedLocal();
    // This time the profile stays the same and only the connection is renewed, which must be
    // enough to drop the answer. The request count below covers both rounds.
    dialogs->alertAnswers = {{0, [&] {
                                  model->reconnect();
                                  connectedLocal();
                              }}};
    model->confirmShutdownEngine();
    ASSERT_TRUE(orvane::testing::settle());
    EXPECT_TRUE(model->busyKeys.busy.peek().empty()) << "nothing on its way";
    EXPECT_EQ(requestsTo("/api/v1/engine/shutdown"), 0);
}

TEST_F(ShutdownTest, AnAnswerAfterASwitchTakesNothingDown) {
    build([&](connection::ProcessorStore& store) { store.upsert(remote("prof_r", "http://127.0.0.1:1")); });
    connectedLocal();
    // Replaces the fixture's handler with one that holds the successful answer back until the test
    // releases it.
    server.setHandler([](const RecordedRequest& request) {
        if (request.path == "/api/v1/engine/shutdown") {
            return ScriptedResponse::json(200, R"({"ok": true})").stalled();
        }
        return ScriptedResponse::json(404, "{}");
    });
    dialogs->alertAnswers = {{0, {}}};
    model->confirmShutdownEngine();
    // The switch must happen with the request already at the server; switching earlier would test
    // the case where nothing is sent.
    ASSERT_TRUE(orvane::testing::waitUntil([&] { return server.stalledCount() == 1; }));

    model->selectProfile("prof_r");
    server.releaseStalled();
    ASSERT_TRUE(settled());
    ASSERT_TRUE(orvane::testing::settle());
    // The engine did accept, but the answer belongs to the link that was left, so it must not mark
    // the newly selected one as shut down.
    EXPECT_NE(model->link.connection.peek(), Connection::disconnected("Motor encerrado pelo usuário."));
    // Looks at every notice, since the switch to the remote may have put others in front.
    for (const notices::NoticeItem& item : model->noticeBoard.notices.peek().items) {
        EXPECT_NE(item.text, "Motor encerrado. A captura foi interrompida.");
    }
}

TEST_F(ShutdownTest, RefusalIsReportedAndTheLinkStays) {
    build();
    connectedLocal();
    shutdownStatus = 409;
    dialogs->alertAnswers = {{0, {}}};
    model->confirmShutdownEngine();
    ASSERT_TRUE(orvane::testing::waitUntil([&] { return requestsTo("/api/v1/engine/shutdown") == 1; }));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(model->link.connection.peek().isConnected());
    ASSERT_FALSE(model->noticeBoard.notices.peek().items.empty());
    // The notice joins the name of the operation and the engine's own message: "Encerrar processo
    // do motor" and "Motor ocupado." from the 409 answer.
    EXPECT_EQ(model->noticeBoard.notices.peek().items.front().text,
              "Encerrar processo do motor: Motor ocupado.");
    EXPECT_EQ(model->noticeBoard.notices.peek().items.front().level, notices::NoticeLevel::error);
}

} // namespace orvane::app::testing
