// The local launch in the model: the phase machine on the manual clock, with the project script and
// the shipped engine run for real and a scripted server (or the stand-in engine) as the engine.

#include "app-model/LocalEngineFixture.h"
#include "support/GatedTool.h"
#include "support/StandInEngine.h"
#include "support/TestPaths.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <fstream>

namespace fs = std::filesystem;

using orvane::testing::RecordedRequest;
using orvane::testing::ScriptedResponse;

namespace orvane::app::testing {

namespace {

class LaunchFlowTest : public LocalEngineFixture {
protected:
    // The scripted engine: 503 on /health until `ready`, then a health answer with `answerDataDir`.
    bool ready = false;
    std::string answerDataDir;

    void SetUp() override {
        LocalEngineFixture::SetUp();
        answerDataDir = (root() / "proj/data/runtime").string();
        server.setHandler([this](const RecordedRequest& request) {
            if (request.path == "/api/v1/health") {
                if (!ready) {
                    return ScriptedResponse::json(503, R"({"error": {"message": "ainda não"}})");
                }
                QJsonObject body{
                    {"ok", true}, {"data_dir", QString::fromStdString(answerDataDir)}, {"supervisor", "app"}};
                return ScriptedResponse::json(200, QJsonDocument(body).toJson(QJsonDocument::Compact));
            }
            return ScriptedResponse::json(404, R"({"error": {"message": "sem isso"}})");
        });
    }

    bool phaseIs(Kind kind) const { return model->launch.launchPhase.peek().kind() == kind; }

    void buildPrivateWithScript(const std::string& body) {
        build();
        choosePreferredProject(project(body));
    }

    bool reachesWaitingHealth() {
        return orvane::testing::waitUntil([&] { return !phaseIs(Kind::starting); },
                                          std::chrono::seconds(15)) &&
               phaseIs(Kind::waitingHealth);
    }
};

const char* const kStartingScript = "echo 'status=starting data_dir=DATA port=1'\nexit 3\n";

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
}

} // namespace

TEST_F(LaunchFlowTest, StartingThenWaitingForHealthThenRunning) {
    buildPrivateWithScript(replaced(kStartingScript, "DATA", (root() / "proj/data/runtime").string()));
    const std::string data = (root() / "proj/data/runtime").string();

    model->launchLocalEngine();
    EXPECT_EQ(model->launch.launchPhase.peek(), LaunchPhase::starting(clock.now(), ""));
    EXPECT_EQ(model->launchMessage(), "Iniciando motor local\u2026 (0 s)");
    EXPECT_EQ(model->launch.launchDataDir.peek(), data);

    ASSERT_TRUE(reachesWaitingHealth());
    EXPECT_EQ(model->launch.launchPhase.peek().dataDir(), data);
    EXPECT_EQ(model->launch.launchNote.peek(),
              "Motor iniciado; ainda sem resposta. Continuando a verificar.");

    // A second request while a launch is under way changes nothing.
    const LaunchPhase waiting = model->launch.launchPhase.peek();
    model->launchLocalEngine();
    EXPECT_EQ(model->launch.launchPhase.peek(), waiting);

    ASSERT_TRUE(advanceUntil([&] { return model->launch.launchElapsed.peek() >= 3; }, 5));
    EXPECT_EQ(model->launchMessage(),
              "Motor iniciado; aguardando a primeira resposta de /health\u2026 (3 s)\n"
              "Pasta de dados: " +
                  data + "\nMotor iniciado; ainda sem resposta. Continuando a verificar.");
    // It keeps asking; the latest request may still be on its way when the seconds show 3.
    EXPECT_TRUE(advanceUntil([&] { return requestsTo("/api/v1/health") >= 3; }, 5));

    ready = true;
    ASSERT_TRUE(advanceUntil([&] { return phaseIs(Kind::running); }, 5));
    EXPECT_EQ(model->launch.launchPhase.peek(), LaunchPhase::running(data));
    EXPECT_EQ(model->launch.launchNote.peek(), std::nullopt);
    EXPECT_EQ(model->launchMessage(), "Motor local respondendo (" + data + ").");
    ASSERT_TRUE(model->link.health.peek());
    EXPECT_EQ(model->link.health.peek()->supervisor, "app");

    // The elapsed seconds stop with the launch.
    const std::int64_t elapsed = model->launch.launchElapsed.peek();
    advanceUntil([] { return false; }, 3);
    EXPECT_EQ(model->launch.launchElapsed.peek(), elapsed);
}

TEST_F(LaunchFlowTest, TheRunningLineSaysWhenTheEngineItStartedIsGoneAndWhenItIsBack) {
    buildPrivateWithScript(replaced(kStartingScript, "DATA", (root() / "proj/data/runtime").string()));
    const std::string data = (root() / "proj/data/runtime").string();
    ready = true;
    model->launchLocalEngine();
    ASSERT_TRUE(advanceUntil([&] { return phaseIs(Kind::running); }, 10));
    ASSERT_TRUE(orvane::testing::waitUntil([&] { return model->link.connection.peek().isConnected(); }));
    EXPECT_EQ(model->launchMessage(), "Motor local respondendo (" + data + ").");
    EXPECT_FALSE(model->launchedEngineGone());

    // The engine goes away: the link fails, the phase stays, the line no longer says it answers.
    ready = false;
    runToEnd(model->connect());
    ASSERT_EQ(model->link.connection.peek().kind(), Connection::Kind::disconnected);
    EXPECT_TRUE(phaseIs(Kind::running));
    EXPECT_TRUE(model->launchedEngineGone());
    EXPECT_EQ(model->launchMessage(), "Motor local parou de responder (" + data + ").");

    // It answers again.
    ready = true;
    runToEnd(model->connect());
    ASSERT_TRUE(model->link.connection.peek().isConnected());
    EXPECT_FALSE(model->launchedEngineGone());
    EXPECT_EQ(model->launchMessage(), "Motor local respondendo (" + data + ").");
}

TEST_F(LaunchFlowTest, EngineOfAnotherFolderIsNotedOnceRunning) {
    answerDataDir = "/srv/elsewhere";
    ready = true;
    buildPrivateWithScript("echo 'status=starting'\nexit 3\n");
    model->launchLocalEngine();
    // The engine answers its first health request: the wait for it may be over before the test
    // looks, so only the end is awaited (in real time, as no retry is needed).
    ASSERT_TRUE(orvane::testing::waitUntil([&] { return phaseIs(Kind::running); }, std::chrono::seconds(15)));
    EXPECT_EQ(model->launch.launchPhase.peek(), LaunchPhase::running("/srv/elsewhere"));
    EXPECT_EQ(model->launch.launchNote.peek(), "Conectado a um motor de outra pasta: /srv/elsewhere");
}

TEST_F(LaunchFlowTest, NoAnswerWithin120Seconds) {
    buildPrivateWithScript(replaced(kStartingScript, "DATA", "/d/runtime"));
    model->launchLocalEngine();
    ASSERT_TRUE(reachesWaitingHealth());

    ASSERT_TRUE(advanceUntil([&] { return phaseIs(Kind::failed); }, 125));
    EXPECT_EQ(model->launch.launchPhase.peek(),
              LaunchPhase::failed("Motor não respondeu em 120 s; veja /d/runtime/logs/engine.out"));
    const std::int64_t elapsed = model->launch.launchElapsed.peek();
    EXPECT_GE(elapsed, 120);
    const int asked = requestsTo("/api/v1/health");
    advanceUntil([] { return false; }, 3);
    EXPECT_EQ(model->launch.launchElapsed.peek(), elapsed);
    EXPECT_EQ(requestsTo("/api/v1/health"), asked);

    // The engine came up late: the model's own health check ends the launch as running.
    ready = true;
    answerDataDir = "/d/runtime";
    runToEnd(model->connect());
    EXPECT_EQ(model->launch.launchPhase.peek(), LaunchPhase::running("/d/runtime"));
}

TEST_F(LaunchFlowTest, LauncherFailureIsFollowedByTheWaitForHealth) {
    buildPrivateWithScript("echo 'sem ambiente python'\nexit 2\n");
    model->launchLocalEngine();
    ASSERT_TRUE(
        orvane::testing::waitUntil([&] { return !phaseIs(Kind::starting); }, std::chrono::seconds(15)));
    const LaunchPhase failure = LaunchPhase::failed("O script terminou com código 2.\nsem ambiente python");
    EXPECT_EQ(model->launch.launchPhase.peek(), failure);

    // The wait asks for health and the failure stands while nothing answers; after 120 s its text
    // is the wait's.
    ASSERT_TRUE(advanceUntil([&] { return requestsTo("/api/v1/health") >= 2; }, 5));
    EXPECT_EQ(model->launch.launchPhase.peek(), failure);
    const std::string data = (root() / "proj/data/runtime").string();
    ASSERT_TRUE(advanceUntil([&] { return !(model->launch.launchPhase.peek() == failure); }, 125));
    EXPECT_EQ(model->launch.launchPhase.peek(),
              LaunchPhase::failed("Motor não respondeu em 120 s; veja " + data + "/logs/engine.out"));

    // An engine that answers later still completes the launch.
    ready = true;
    runToEnd(model->connect());
    EXPECT_EQ(model->link.connection.peek(), Connection::connected());
    EXPECT_EQ(model->launch.launchPhase.peek(), LaunchPhase::running(answerDataDir));
}

TEST_F(LaunchFlowTest, RemoteAnswerNeverEndsALocalLaunch) {
    // A remote processor that answers every health check.
    orvane::testing::ScriptedHttpServer remoteServer;
    remoteServer.setHandler([](const RecordedRequest& request) {
        if (request.path == "/api/v1/health") {
            return ScriptedResponse::json(
                200, R"({"ok": true, "data_dir": "/remote/data", "supervisor": "none"})");
        }
        return ScriptedResponse::json(404, "{}");
    });
    remoteServer.start();
    build([&](connection::ProcessorStore& store) {
        store.upsert(remote("prof_r", remoteServer.origin().toStdString()));
    });
    choosePreferredProject(project(replaced(kStartingScript, "DATA", "/d/runtime")));

    model->launchLocalEngine();
    ASSERT_TRUE(reachesWaitingHealth());
    const LaunchPhase waiting = model->launch.launchPhase.peek();

    // The operator switches to the remote processor during the wait: the wait ends, the remote's
    // answers leave the phase alone. The note went with the switch, as everything said of the
    // previous engine does.
    model->selectProfile("prof_r");
    EXPECT_EQ(model->launch.launchNote.peek(), std::nullopt);
    ASSERT_TRUE(orvane::testing::waitUntil([&] { return model->link.connection.peek().isConnected(); }));
    advanceUntil([] { return false; }, 8);
    EXPECT_EQ(model->launch.launchPhase.peek(), waiting);
    EXPECT_EQ(model->launch.launchNote.peek(), std::nullopt);

    // Back on this computer, the local engine's first answer ends the launch.
    ready = true;
    answerDataDir = "/d/runtime";
    model->selectProfile(std::string(connection::ProcessorProfile::localID));
    ASSERT_TRUE(advanceUntil([&] { return phaseIs(Kind::running); }, 8));
    EXPECT_EQ(model->launch.launchPhase.peek(), LaunchPhase::running("/d/runtime"));
}

TEST_F(LaunchFlowTest, LaunchIsRefusedWhereNoEngineMayStart) {
    build([&](connection::ProcessorStore& store) {
        store.upsert(remote("prof_r", orvane::testing::closedRemoteOrigin()));
        store.select("prof_r");
    });
    model->launchLocalEngine();
    EXPECT_EQ(model->launch.launchPhase.peek(),
              LaunchPhase::failed(
                  "O processador selecionado (Servidor prof_r) não é este computador. Um motor remoto é "
                  "iniciado na máquina dele, não daqui."));
    EXPECT_FALSE(model->canLaunchLocalEngine());

    model.reset();
    // A test build (the identity is read anew from a new source).
    auto testBuild = std::make_shared<TestIdentity>(*identity);
    testBuild->bundle = "local.orvane.preview.remote.ci";
    local_engine::AppIdentity::setSource(testBuild);
    build();
    model->launchLocalEngine();
    ASSERT_TRUE(phaseIs(Kind::failed));
    EXPECT_NE(
        model->launch.launchPhase.peek().message()->find("bash scripts/run_engine.sh --background --port " +
                                                         std::to_string(port) + " --data-dir data/preview"),
        std::string::npos);
    EXPECT_EQ(model->launchBlockReason(), model->launch.launchPhase.peek().message());
}

TEST_F(LaunchFlowTest, ProjectFolderIsOnlyTheChosenOne) {
    build();
    // A project copy right around the application, never chosen.
    project("echo status=running\n");
    local_engine::EngineLauncher::setBundlePath(root() / "proj" / "build" / "Orvane.app");
    EXPECT_EQ(model->launchMessage(), std::nullopt);

    model->launchLocalEngine();
    EXPECT_EQ(model->launch.launchPhase.peek(),
              LaunchPhase::failed(local_engine::EngineLauncher::notFoundMessage(std::nullopt)));
    EXPECT_TRUE(model->launch.launchNeedsRepoRoot.peek());

    // A folder without the script is refused and not saved.
    dialogs->folderAnswers = {root().string()};
    model->chooseRepoRoot(true);
    EXPECT_EQ(model->launch.launchPhase.peek(),
              LaunchPhase::failed("A pasta " + root().string() + " não contém scripts/run_engine.sh."));
    EXPECT_EQ(model->settings.prefs.peek().repoRoot, "");
    ASSERT_EQ(dialogs->folderRequests.size(), 1u);
    EXPECT_EQ(dialogs->folderRequests[0].prompt, "Usar esta pasta");
    EXPECT_EQ(dialogs->folderRequests[0].message,
              "Escolha a pasta do projeto Orvane (a que contém scripts/run_engine.sh).");

    // The project folder is chosen, saved, and launched from at once.
    dialogs->folderAnswers = {(root() / "proj").string()};
    model->chooseRepoRoot(true);
    EXPECT_EQ(model->settings.prefs.peek().repoRoot, (root() / "proj").string());
    EXPECT_EQ(defaults->values[ClientPrefs::Keys::repoRoot].toStdString(), (root() / "proj").string());
    EXPECT_FALSE(model->launch.launchNeedsRepoRoot.peek());
    EXPECT_TRUE(phaseIs(Kind::starting));
    ASSERT_TRUE(reachesWaitingHealth());

    // A cancelled panel changes nothing.
    const LaunchPhase before = model->launch.launchPhase.peek();
    model->chooseRepoRoot(true);
    EXPECT_EQ(model->launch.launchPhase.peek(), before);
}

// The shipped engine, in the public edition.
class BundledLaunchFlowTest : public LaunchFlowTest {
protected:
    void SetUp() override {
        LaunchFlowTest::SetUp();
        identity->edition = "public";
    }
};

TEST_F(BundledLaunchFlowTest, RefusedLaunchEndsRunningOnceAnEngineAnswers) {
    // Another installation's engine holds the local port.
    orvane::testing::StandInEngine other;
    ASSERT_TRUE(other.start());
    port = other.port();
    identity->port = port;
    local_engine::EngineLauncher::setBundlePath(fs::path(orvane::testing::buildDir()) / "Orvane.app");
    build();

    // Every phase the launch goes through, as it is set.
    std::vector<LaunchPhase> phases;
    const platform::Subscription watch =
        model->launch.launchPhase.onChange([&] { phases.push_back(model->launch.launchPhase.peek()); });
    model->launchLocalEngine();
    EXPECT_EQ(model->launch.launchPhase.peek(), LaunchPhase::starting(clock.now(), "Backend embutido."));
    const std::string mine = (root() / "share/Orvane").string();
    ASSERT_TRUE(
        orvane::testing::waitUntil([&] { return !phaseIs(Kind::starting); }, std::chrono::seconds(15)));
    EXPECT_EQ(model->launch.launchDataDir.peek(), mine);
    ASSERT_GE(phases.size(), 2u);
    const LaunchPhase refusal = phases[1];
    ASSERT_EQ(refusal.kind(), Kind::failed);
    EXPECT_EQ(
        refusal.message()->rfind("Há um motor saudável respondendo em 127.0.0.1:" + std::to_string(port), 0),
        0u);

    // The wait for health follows the refusal: the engine that answers ends the launch as running,
    // and the note names its other data folder.
    ASSERT_TRUE(advanceUntil([&] { return phaseIs(Kind::running); }, 5)) << *refusal.message();
    EXPECT_TRUE(orvane::testing::waitUntil([&] { return model->link.connection.peek().isConnected(); }));
    const std::optional<std::string> theirs = model->link.health.peek()->dataDir;
    ASSERT_TRUE(theirs);
    EXPECT_EQ(model->launch.launchPhase.peek(), LaunchPhase::running(theirs));
    EXPECT_EQ(model->launch.launchNote.peek(), "Conectado a um motor de outra pasta: " + *theirs);
}

TEST_F(BundledLaunchFlowTest, FindingTheDataFolderDoesNotHoldTheMainThread) {
    // A catalog in the default folder is asked whether it is empty; this sqlite3 says so only once
    // the test lets it.
    const fs::path data = root() / "share/Orvane";
    fs::create_directories(data);
    std::ofstream(data / "catalog.sqlite3") << "catalog";
    const orvane::testing::GatedTool sqlite(root(), "sqlite3", "0");
    local_engine::EngineLauncher::Tools tools = local_engine::EngineLauncher::tools();
    tools.sqlite3 = sqlite.program().string();
    local_engine::EngineLauncher::setTools(tools);
    build();

    model->launchLocalEngine();
    EXPECT_EQ(sqlite.answers(), 0) << "the main thread waited for sqlite3";
    EXPECT_EQ(model->launch.launchPhase.peek(), LaunchPhase::starting(clock.now(), "Backend embutido."));
    sqlite.open();
    EXPECT_TRUE(orvane::testing::waitUntil(
        [&] { return model->launch.launchDataDir.peek() == data.string(); }, std::chrono::seconds(15)));
    ASSERT_TRUE(
        orvane::testing::waitUntil([&] { return !phaseIs(Kind::starting); }, std::chrono::seconds(15)));
}

TEST_F(BundledLaunchFlowTest, BundledEngineStartsAndConnects) {
    port = orvane::testing::freeLocalPort();
    identity->port = port;
    local_engine::EngineLauncher::setBundlePath(fs::path(orvane::testing::buildDir()) / "Orvane.app");
    build();
    const std::string data = (root() / "share/Orvane").string();

    model->launchLocalEngine();
    ASSERT_TRUE(reachesWaitingHealth()) << model->launchMessage().value_or("");
    EXPECT_EQ(model->launch.launchNote.peek(),
              "Motor local iniciando (backend embutido). Pasta de dados: " + data + ".");
    // The engine is a real process that takes real time to come up: the launch's clock is moved on
    // only once it answers, or a busy machine would see the launch time out on the manual clock.
    ASSERT_TRUE(orvane::testing::waitUntil(
        [&] { return local_engine::EngineLauncher::probeLocalHealth(port).answered; },
        std::chrono::seconds(60)));
    ASSERT_TRUE(advanceUntil([&] { return phaseIs(Kind::running); }, 40))
        << model->launchMessage().value_or("");
    EXPECT_EQ(model->launch.launchPhase.peek(), LaunchPhase::running(fs::canonical(data).string()));
    EXPECT_EQ(model->launch.launchNote.peek(), std::nullopt);
    ASSERT_TRUE(orvane::testing::waitUntil([&] { return model->link.connection.peek().isConnected(); }));
    EXPECT_EQ(model->link.health.peek()->supervisor, "app");
    EXPECT_TRUE(model->canShutdownEngine());

    // Stop it through its API.
    bool stopped = false;
    platform::detach([](std::shared_ptr<connection::APIClient> client, bool& done) -> QCoro::Task<void> {
        co_await client->data("POST", "/engine/shutdown");
        done = true;
    }(model->link.api.peek(), stopped));
    EXPECT_TRUE(orvane::testing::waitUntil([&] { return stopped; }, std::chrono::seconds(10)));
    EXPECT_TRUE(orvane::testing::waitUntil(
        [&] { return !local_engine::EngineLauncher::probeLocalHealth(port).answered; },
        std::chrono::seconds(15)));
}

TEST_F(BundledLaunchFlowTest, StartLaunchesByItselfAfterAMoment) {
    // A bundle whose interpreter only notes that it ran.
    const fs::path bundle = root() / "Orvane.app";
    writeExecutable(bundle / "Contents/Resources/QorBackend/python/bin/python3.12",
                    "touch \"$(dirname \"$0\")/ran\"\n");
    local_engine::EngineLauncher::setBundlePath(bundle);
    port = orvane::testing::freeLocalPort(); // nothing answers there
    identity->port = port;
    build();

    model->start();
    ASSERT_TRUE(orvane::testing::settle());
    clock.advance(std::chrono::milliseconds(1400));
    EXPECT_TRUE(phaseIs(Kind::idle));
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_TRUE(phaseIs(Kind::starting));
    EXPECT_TRUE(orvane::testing::waitUntil(
        [&] { return fs::exists(bundle / "Contents/Resources/QorBackend/python/bin/ran"); },
        std::chrono::seconds(10)));
}

TEST_F(BundledLaunchFlowTest, StartDoesNotLaunchForARemoteProcessorOrAPrivateBuild) {
    const fs::path bundle = root() / "Orvane.app";
    writeExecutable(bundle / "Contents/Resources/QorBackend/python/bin/python3.12", "exit 0\n");
    local_engine::EngineLauncher::setBundlePath(bundle);
    build([&](connection::ProcessorStore& store) {
        store.upsert(remote("prof_r", orvane::testing::closedRemoteOrigin()));
        store.select("prof_r");
    });
    model->start();
    clock.advance(std::chrono::seconds(2));
    EXPECT_TRUE(phaseIs(Kind::idle));

    model.reset();
    identity->edition = "private";
    local_engine::AppIdentity::setSource(std::make_shared<TestIdentity>(*identity));
    build();
    model->start();
    clock.advance(std::chrono::seconds(2));
    EXPECT_TRUE(phaseIs(Kind::idle));
}

} // namespace orvane::app::testing
