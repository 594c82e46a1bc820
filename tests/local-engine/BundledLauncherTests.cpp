// The shipped-engine launcher with real child processes: a recording stand-in for the interpreter in
// a bundle made for the test, and the build's own bundle whose engine starts for real.

#include "local-engine/AppIdentity.h"
#include "local-engine/EngineLauncher.h"
#include "local-engine/LauncherFixtures.h"
#include "platform/ChildProcess.h"
#include "platform/SystemLog.h"
#include "support/ClosedPort.h"
#include "support/ScriptedHttpServer.h"
#include "support/StandInEngine.h"
#include "support/TestPaths.h"
#include "support/WaitUntil.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

using orvane::local_engine::AppIdentity;
using orvane::local_engine::EngineLauncher;
using orvane::local_engine::IdentitySource;
using orvane::local_engine::InfoDictionary;
using orvane::testing::offMainThread;
using orvane::testing::readFile;
using orvane::testing::writeScript;
using Kind = EngineLauncher::LaunchOutcome::Kind;

namespace {

// Steers the launcher to a chosen port through the same variable a user would set. The identifier
// is that of a normal build, and the dictionary is present but empty.
class PortSource final : public IdentitySource {
public:
    explicit PortSource(int port)
        : port_(port) {}
    std::optional<std::string> bundleIdentifier() const override { return "app.orvane.desktop"; }
    std::optional<InfoDictionary> infoDictionary() const override { return InfoDictionary{}; }
    std::optional<std::string> environment(const std::string& name) const override {
        // Other names are answered as unset, so an origin set in the real environment cannot reach
        // AppIdentity through this source.
        if (name == "ORVANE_LOCAL_PORT") {
            return std::to_string(port_);
        }
        return std::nullopt;
    }

private:
    int port_;
};

// A bundle whose interpreter writes down how it was started, then prints one line on each output.
const char* const kRecordingInterpreter = R"(
here=$(dirname "$0")
printf '%s\n' "$@" > "$here/args.txt"
env > "$here/env.txt"
pwd > "$here/cwd.txt"
readlink /proc/self/fd/0 > "$here/stdin.txt"
echo "engine says hello"
echo "engine complains" >&2
touch "$here/done"
)";

// Whether a process started from `folder` runs as a child of this one now, or ran to the end of
// the recording interpreter (which leaves "done" there). The launcher starts its child before it
// returns, so right after a launch nothing of either means that no engine was started.
bool engineStartedFrom(const fs::path& folder) {
    // Looked at first because a finished child no longer shows up among the running ones.
    if (fs::exists(folder / "done")) {
        return true;
    }
    // Linux lists children under the thread they belong to, and the launcher is called away from
    // the main thread, so the lists of all threads are read.
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream children(task.path() / "children");
        // Reads process numbers until none is left; a list that cannot be opened simply yields
        // none.
        for (long pid = 0; children >> pid;) {
            std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline");
            // The arguments in this file are separated by zero bytes, so it is read whole, byte by
            // byte, and not as lines. The extra brackets keep the compiler from taking the line
            // for a function declaration.
            const std::string cmdline((std::istreambuf_iterator<char>(file)),
                                      std::istreambuf_iterator<char>());
            if (cmdline.find(folder.string()) != std::string::npos) {
                return true;
            }
        }
    }
    // A child may have ended between the first look and the scan, and would be missed without this
    // second look.
    return fs::exists(folder / "done");
}

// Builds a small bundle in a temporary folder, with a recording script in place of Python, and
// points the launcher at it. The port is a free one, so an engine already running on the usual
// port does not disturb the tests.
class BundledLauncherTest : public testing::Test {
protected:
    QTemporaryDir dir;
    orvane::testing::LauncherSettingsGuard guard;
    int port = orvane::testing::freeLocalPort();
    fs::path bundle;
    fs::path bin;
    fs::path data;

    void SetUp() override {
        AppIdentity::setSource(std::make_shared<PortSource>(port));
        const fs::path root(dir.path().toStdString());
        bundle = root / "Orvane.app";
        bin = bundle / "Contents/Resources/QorBackend/python/bin";
        data = root / "data";
        // The script creates "done" as its last step, so once that file exists the others it
        // writes are complete.
        writeScript(bin / "python3.12", kRecordingInterpreter);
        EngineLauncher::setBundlePath(bundle);
        // The tool settings are read, changed in one place and written back, so the other tools
        // keep their values.
        EngineLauncher::Tools tools = EngineLauncher::tools();
        // A status other than 0 tells the launcher that no supervised engine is active, so it goes
        // on to start its own.
        tools.systemctl = fakeSystemctl(3);
        EngineLauncher::setTools(tools);
    }
    void TearDown() override { AppIdentity::setSource(std::make_shared<PortSource>(8765)); }

    // A systemctl that writes down its arguments and exits with `status`.
    std::string fakeSystemctl(int status) {
        const fs::path path = fs::path(dir.path().toStdString()) / "tools" / "systemctl";
        // Writes one argument to a line, beside the script itself, and then ends with the wanted
        // status. The doubled backslashes leave the \n for the shell's printf to interpret.
        writeScript(path, "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/systemctl-args.txt\"\nexit " +
                              std::to_string(status) + "\n");
        return path.string();
    }

    EngineLauncher::LaunchOutcome launch(std::optional<std::string> expected) {
        // Runs the launcher off the main thread and hands back its outcome; the folder is captured
        // by value, so the call works on its own copy.
        return offMainThread([expected] { return EngineLauncher::launchBundledBackend(expected); });
    }
    // The recording interpreter has run (it runs in the background after the launcher returned).
    bool interpreterRan() {
        return orvane::testing::waitUntil([&] { return fs::exists(bin / "done"); }, std::chrono::seconds(10));
    }
};

} // namespace

TEST_F(BundledLauncherTest, StartsTheInterpreterWithArgumentsEnvironmentFolderAndLog) {
    const EngineLauncher::LaunchOutcome outcome = launch(data.string());
    ASSERT_EQ(outcome.kind(), Kind::starting) << outcome.message();
    EXPECT_EQ(outcome.message(),
              "Motor local iniciando (backend embutido). Pasta de dados: " + data.string() + ".");
    EXPECT_EQ(outcome.dataDir(), data.string());
    // "Starting" only says that the process was launched. The records can be read only after the
    // script has run to its end.
    ASSERT_TRUE(interpreterRan());

    EXPECT_EQ(readFile(bin / "args.txt"),
              "-m\norvane\nserve\n--data-dir\n" + data.string() + "\n--port\n" + std::to_string(port) + "\n");
    // The engine works in its data folder, so relative paths it uses end up there and not wherever
    // the application was started.
    EXPECT_EQ(readFile(bin / "cwd.txt"), data.string() + "\n");
    EXPECT_EQ(readFile(bin / "stdin.txt"), "/dev/null\n");

    const std::string env = readFile(bin / "env.txt");
    const fs::path root = bundle / "Contents/Resources/QorBackend";
    // The line break in front ties the match to the start of a line, so the end of PYTHONPATH is
    // not taken for PATH. The closing colon shows that the list goes on after the fixed folders.
    EXPECT_NE(env.find("\nPATH=" + (root / "bin").string() + ":/usr/bin:/bin:/usr/sbin:/sbin:"),
              std::string::npos);
    // Here a line break also follows, so the value is this one folder and nothing inherited is
    // added.
    EXPECT_NE(env.find("\nPYTHONPATH=" + (root / "site-packages").string() + "\n"), std::string::npos);
    EXPECT_NE(env.find("\nORVANE_DATA_DIR=" + data.string() + "\n"), std::string::npos);
    EXPECT_NE(env.find("\nORVANE_SUPERVISOR=app\n"), std::string::npos);
    EXPECT_NE(env.find("\nPYTHONNOUSERSITE=1\n"), std::string::npos);
    EXPECT_NE(env.find("\nPYTHONDONTWRITEBYTECODE=1\n"), std::string::npos);

    // The script prints its complaint after its greeting and on the other output. Once the
    // complaint is in the log the greeting must be there too, which shows that both outputs go to
    // the same file.
    const fs::path log = data / "logs/engine.out";
    ASSERT_TRUE(orvane::testing::waitUntil(
        [&] { return readFile(log).find("engine complains") != std::string::npos; },
        std::chrono::seconds(5)));
    EXPECT_NE(readFile(log).find("engine says hello\n"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(log.c_str(), &st), 0);
    // The mask drops the bits for the file type and leaves the permissions: reading and writing
    // for the owner, nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    for (const fs::path& folder : {data, data / "logs"}) {
        ASSERT_EQ(::stat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }

    // Shows that the launcher asked the user's service manager before it started an engine of its
    // own.
    EXPECT_EQ(readFile(fs::path(dir.path().toStdString()) / "tools/systemctl-args.txt"),
              "--user\nis-active\n--quiet\nlocal.orvane.engine.service\n");
}

TEST_F(BundledLauncherTest, LogIsRotatedOnlyBeyondFiveMebibytes) {
    // The two sizes lie on either side of the limit: a log of exactly the limit is kept and one
    // byte more rotates it.
    for (const std::int64_t size : {EngineLauncher::logRotationBytes, EngineLauncher::logRotationBytes + 1}) {
        fs::remove_all(data);
        fs::create_directories(data / "logs");
        // Without this the "done" of the first round would end the wait of the second before its
        // script had run.
        fs::remove(bin / "done");
        {
            // The inner block closes the file, so its full size is on disk before the launcher
            // measures it.
            std::ofstream old(data / "logs/engine.out", std::ios::binary);
            old << std::string(static_cast<std::size_t>(size), 'x');
        }
        std::ofstream(data / "logs/engine.previous.log") << "older\n";

        ASSERT_EQ(launch(data.string()).kind(), Kind::starting);
        ASSERT_TRUE(interpreterRan());
        const bool rotated = size > EngineLauncher::logRotationBytes;
        // After a rotation the old log has replaced the previous one and has its full size.
        // Otherwise the previous log still holds "older" and a line break, 6 bytes.
        EXPECT_EQ(fs::file_size(data / "logs/engine.previous.log"), rotated ? std::uintmax_t(size) : 6u)
            << size;
        ASSERT_TRUE(orvane::testing::waitUntil(
            [&] { return readFile(data / "logs/engine.out").find("engine complains") != std::string::npos; },
            std::chrono::seconds(5)));
        // Appended after the old content, or alone in the new log.
        EXPECT_EQ(fs::file_size(data / "logs/engine.out") > std::uintmax_t(size), !rotated) << size;
    }
}

TEST_F(BundledLauncherTest, MissingOrUnusableBackendFails) {
    const std::string missing =
        "Motor embutido não encontrado (Contents/Resources/QorBackend/python ausente). "
        "Reinstale o app a partir do ZIP oficial. Nenhum Terminal, Python ou ferramenta "
        "extra é necessário.";
    // The file is still there but no longer executable, which counts the same as a missing backend
    // and gives the same message.
    fs::permissions(bin / "python3.12", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(EngineLauncher::hasBundledBackend());
    EXPECT_EQ(launch(data.string()), EngineLauncher::LaunchOutcome::failed(missing));

    EngineLauncher::setBundlePath(fs::path(dir.path().toStdString()) / "Nowhere.app");
    EXPECT_EQ(launch(data.string()), EngineLauncher::LaunchOutcome::failed(missing));
    // Neither attempt created the data folder, so the backend is checked before anything is
    // written.
    EXPECT_FALSE(fs::exists(data));
}

TEST_F(BundledLauncherTest, DataFolderThatCannotBeMadeFails) {
    // A folder cannot be made beneath an ordinary file, whatever the user's rights, so the failure
    // does not depend on who runs the test.
    const fs::path blocker = fs::path(dir.path().toStdString()) / "file";
    std::ofstream(blocker) << "x";
    const EngineLauncher::LaunchOutcome outcome = launch((blocker / "data").string());
    ASSERT_EQ(outcome.kind(), Kind::failed);
    // Only the beginning is compared, because the reason after the colon is left open here.
    EXPECT_EQ(outcome.message().rfind(
                  "Não foi possível criar a pasta de dados " + (blocker / "data").string() + ": ", 0),
              0u)
        << outcome.message();
}

TEST_F(BundledLauncherTest, SupervisedEngineIsAwaitedWithoutStartingOne) {
    EngineLauncher::Tools tools = EngineLauncher::tools();
    // Status 0 means that the service is active. The launcher then answers "starting" with the
    // data folder, although it starts nothing itself.
    tools.systemctl = fakeSystemctl(0);
    EngineLauncher::setTools(tools);
    // Despite its name, the answer depends on the exit status of systemctl.
    EXPECT_TRUE(EngineLauncher::launchdJobLoaded());
    EXPECT_EQ(launch(data.string()),
              EngineLauncher::LaunchOutcome::starting(
                  "Aguardando o motor supervisionado pelo sistema (systemd), sem iniciar outro processo.",
                  data.string()));
    EXPECT_FALSE(engineStartedFrom(bin));

    // A systemctl that does not exist counts as no supervised engine, not as an error.
    tools.systemctl = (fs::path(dir.path().toStdString()) / "no-systemctl").string();
    EngineLauncher::setTools(tools);
    EXPECT_FALSE(EngineLauncher::launchdJobLoaded());
}

TEST_F(BundledLauncherTest, SomethingOnThePortWithoutADataFolderIsNotJoinedByASecondEngine) {
    struct Case {
        const char* name;
        orvane::testing::ScriptedResponse answer;
    };
    // Each of these answers comes over HTTP but names no usable data folder; a folder name made
    // only of spaces counts as none. The launcher cannot tell whose engine it is, so it fails and
    // does not start a second one.
    const Case cases[] = {
        {"health without data_dir", orvane::testing::ScriptedResponse::json(200, R"({"ok": true})")},
        {"blank data_dir", orvane::testing::ScriptedResponse::json(200, R"({"data_dir": "  "})")},
        {"not JSON", orvane::testing::ScriptedResponse::http(200, "hello", "text/plain")},
        {"an HTTP error", orvane::testing::ScriptedResponse::json(500, "{}")},
    };
    for (const Case& c : cases) {
        orvane::testing::ScriptedHttpServer server;
        server.setHandler([&](const orvane::testing::RecordedRequest&) { return c.answer; });
        const int serverPort = server.start();
        // The port is known only once the server runs, so the source is set anew for each case.
        AppIdentity::setSource(std::make_shared<PortSource>(serverPort));

        const EngineLauncher::LaunchOutcome outcome = launch(data.string());
        EXPECT_EQ(outcome, EngineLauncher::LaunchOutcome::failed(
                               EngineLauncher::unidentifiedEngineMessage(serverPort)))
            << c.name;
        // One request settles the matter; the launcher does not ask again after an unusable
        // answer.
        ASSERT_EQ(server.requestCount(), 1) << c.name;
        EXPECT_EQ(server.requests().front().path, "/api/v1/health");
    }
    // One check after the loop covers all cases, since an engine started in any of them would
    // still be running or have left its "done" file.
    EXPECT_FALSE(engineStartedFrom(bin));
}

TEST_F(BundledLauncherTest, RunningEngineWithSameOrOtherFolder) {
    orvane::testing::StandInEngine engine;
    ASSERT_TRUE(engine.start()) << engine.failure().toStdString();
    AppIdentity::setSource(std::make_shared<PortSource>(engine.port()));

    // The engine reports its folder with links resolved, so the expected path is resolved too; a
    // temporary folder may be reached through a link.
    const std::string itsFolder = fs::canonical(engine.dataDir().toStdString()).string();
    EXPECT_EQ(EngineLauncher::bundledHealthDataDir(engine.port()), itsFolder);
    // A closing slash does not make it another folder, but the outcome repeats the path as the
    // caller wrote it.
    EXPECT_EQ(launch(itsFolder + "/"),
              EngineLauncher::LaunchOutcome::running("Motor local já estava em execução. Reconectando.",
                                                     itsFolder + "/"));

    // The folder differs from the running engine's, so the launcher neither joins that engine nor
    // starts one beside it, and the message names both folders.
    const EngineLauncher::LaunchOutcome conflict = launch(data.string());
    EXPECT_EQ(conflict,
              EngineLauncher::LaunchOutcome::failed(
                  "Há um motor saudável respondendo em 127.0.0.1:" + std::to_string(engine.port()) +
                  " com outra pasta de dados (" + itsFolder + "); esta instalação usa " + data.string() +
                  ". Sem iniciar um segundo motor para não duplicar capturas. Feche o outro motor ou ajuste "
                  "a pasta de dados antes de continuar. Nenhum processo foi encerrado."));
    EXPECT_FALSE(engineStartedFrom(bin));
}

// This installation's engine, frozen, still takes connections and says nothing: it is not said to
// answer without naming its folder; once it goes on it is joined again.
TEST_F(BundledLauncherTest, ItsOwnEngineFrozenIsToldAsSilentNotAsUnidentified) {
    orvane::testing::StandInEngine engine;
    ASSERT_TRUE(engine.start()) << engine.failure().toStdString();
    AppIdentity::setSource(std::make_shared<PortSource>(engine.port()));
    const std::string itsFolder = fs::canonical(engine.dataDir().toStdString()).string();

    // While suspended the engine answers nothing, so the launcher cannot learn its folder and must
    // not take it for a stranger's.
    ASSERT_TRUE(engine.suspend());
    const EngineLauncher::LaunchOutcome frozen = launch(itsFolder);
    EXPECT_EQ(frozen,
              EngineLauncher::LaunchOutcome::failed(EngineLauncher::silentEngineMessage(engine.port())));
    // The comparison above builds its text with the same function as the launcher, so the wording
    // is checked separately here.
    EXPECT_EQ(frozen.message().find("sem informar a pasta de dados"), std::string::npos);
    EXPECT_FALSE(engineStartedFrom(bin)) << "no second engine on the port";

    ASSERT_TRUE(engine.resume());
    // The same call now succeeds, so the earlier silence left nothing behind that blocks a new
    // attempt.
    EXPECT_EQ(launch(itsFolder), EngineLauncher::LaunchOutcome::running(
                                     "Motor local já estava em execução. Reconectando.", itsFolder));
}

// A program that cannot be started is told in Portuguese from start to end; the system's own words
// go to the log.
TEST_F(BundledLauncherTest, AFailedStartIsToldInPortugueseAndItsSystemWordsLogged) {
    AppIdentity::setSource(std::make_shared<PortSource>(orvane::testing::freePort("127.0.0.1")));
    // Writes the file first as a script so that it is executable. Replacing its content below
    // keeps those permissions, and the launcher gets past its check for a usable backend.
    writeScript(bin / "python3.12", "");
    // A script without the line that names its interpreter is no program the system runs.
    {
        // The block closes the file before the launch. Linux refuses to run a file that is open
        // for writing, and that would give a different error from the one wanted here.
        std::ofstream plain(bin / "python3.12", std::ios::trunc);
        plain << "not a program at all\n";
    }
    std::vector<std::string> logged;
    orvane::platform::SystemLog::setSink([&](orvane::platform::SystemLog::Level, const std::string&,
                                             const std::string&,
                                             const std::string& text) { logged.push_back(text); });
    const EngineLauncher::LaunchOutcome outcome = launch(data.string());
    // The sink refers to a local list, so it is removed before the checks, one of which can leave
    // the test early.
    orvane::platform::SystemLog::setSink({});
    EXPECT_EQ(outcome, EngineLauncher::LaunchOutcome::failed(
                           "Não foi possível iniciar o motor embutido: o arquivo não é um programa "
                           "executável."));
    ASSERT_EQ(logged.size(), 1u);
    // The system's wording is expected in the log only; the message for the user, compared above,
    // does not contain it.
    EXPECT_NE(logged.front().find("Exec format error"), std::string::npos) << logged.front();
}

// The build's own application folder: its interpreter link and its copy of the engine.
TEST(BuildBundleTest, BundledEngineStartsAndAnswersOnTheTestPort) {
    orvane::testing::LauncherSettingsGuard guard;
    QTemporaryDir dir;
    const int port = orvane::testing::freeLocalPort();
    AppIdentity::setSource(std::make_shared<PortSource>(port));
    EngineLauncher::setBundlePath(fs::path(orvane::testing::buildDir()) / "Orvane.app");
    ASSERT_TRUE(EngineLauncher::hasBundledBackend());
    // This folder does not exist yet, so the launcher has to create it and its permissions can be
    // checked further down.
    const std::string data = dir.path().toStdString() + "/engine-data";

    const EngineLauncher::LaunchOutcome outcome =
        offMainThread([&] { return EngineLauncher::launchBundledBackend(data); });
    ASSERT_EQ(outcome.kind(), Kind::starting) << outcome.message();

    std::optional<std::string> answered;
    ASSERT_TRUE(orvane::testing::waitUntil(
        [&] {
            // The engine needs time before it answers, so it is asked again until it names its
            // folder. The last answer is kept for the comparison after the wait.
            answered = offMainThread([port] { return EngineLauncher::bundledHealthDataDir(port); });
            return answered.has_value();
        },
        std::chrono::seconds(30)));
    EXPECT_EQ(*answered, fs::canonical(data).string());

    const auto curl = [port](std::vector<std::string> extra, const std::string& path) {
        orvane::platform::ChildOptions options;
        options.program = "/usr/bin/curl";
        // With -f an HTTP error gives an exit status other than 0, which the shutdown check at the
        // end relies on; the time limit keeps a silent engine from holding up the test.
        options.arguments = {"-fsS", "--max-time", "5"};
        options.arguments.insert(options.arguments.end(), extra.begin(), extra.end());
        options.arguments.push_back("http://127.0.0.1:" + std::to_string(port) + "/api/v1" + path);
        return orvane::platform::ChildProcess::runCapturingOutput(options, 1 << 20);
    };
    // If the request fails or the answer is not JSON, this gives an empty object and the next
    // check fails without a crash.
    const QJsonObject health = QJsonDocument::fromJson(curl({}, "/health").output).object();
    // The value comes back from ORVANE_SUPERVISOR, which the launcher sets for the engine it
    // starts.
    EXPECT_EQ(health.value("supervisor").toString(), "app");

    // A second launch finds it and starts nothing.
    EXPECT_EQ(offMainThread([&] { return EngineLauncher::launchBundledBackend(data); }).kind(),
              Kind::running);

    EXPECT_NE(readFile(fs::path(data) / "logs/engine.out").size(), 0u);
    // After its first start, the folder and all the engine wrote there are its owner's alone.
    struct stat st {};
    ASSERT_EQ(::stat(data.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    int files = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(data)) {
        // Examines the entry itself and does not follow a link to its target.
        ASSERT_EQ(::lstat(entry.path().c_str(), &st), 0);
        // Folders need the execute bit to be entered, hence 0700 for them and 0600 for everything
        // else.
        EXPECT_EQ(st.st_mode & 0777, S_ISDIR(st.st_mode) ? 0700u : 0600u) << entry.path();
        files += S_ISREG(st.st_mode) ? 1 : 0;
    }
    EXPECT_GE(files, 3) << "the catalogue, its journal and the log at least";
    // The engine is a separate process and is told to stop while its data folder still exists; the
    // temporary folder is removed when the test ends.
    EXPECT_EQ(curl({"-X", "POST"}, "/engine/shutdown").exitStatus, 0);
    // The request returns before the engine is necessarily gone, so the port is probed until
    // nothing answers.
    EXPECT_TRUE(orvane::testing::waitUntil(
        [&] { return !offMainThread([port] { return EngineLauncher::probeLocalHealth(port); }).answered; },
        std::chrono::seconds(15)));
    // This test does not use the fixture, so it puts back the usual port itself.
    AppIdentity::setSource(std::make_shared<PortSource>(8765));
}
