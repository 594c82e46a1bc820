// The project-copy launcher: the status line, and "scripts/run_engine.sh" run for real from a project
// folder made for the test.

#include "local-engine/EngineLauncher.h"
#include "local-engine/LauncherFixtures.h"

#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

using orvane::local_engine::EngineLauncher;
using orvane::testing::offMainThread;
using orvane::testing::readFile;
using orvane::testing::writeScript;
using Outcome = EngineLauncher::LaunchOutcome;
using StatusLine = EngineLauncher::StatusLine;

// Covers which line counts when there are several, and where the folder's text ends. The result
// describes a single line: a folder named on an earlier status line is not carried over to a later
// one.
TEST(StatusLineTest, ParsesTheLastStatusLine) {
    struct Case {
        std::string output;
        // Nothing here means that no usable status line was found; a StatusLine whose folder is
        // nothing means that the line was found but named no folder.
        std::optional<StatusLine> expected;
    };
    const Case cases[] = {
        {"status=running data_dir=/p/data/runtime port=8765", StatusLine{"running", "/p/data/runtime"}},
        {"status=running data_dir=/with space/d", StatusLine{"running", "/with space/d"}},
        {"status=starting data_dir= port=1", StatusLine{"starting", std::nullopt}},
        {" data_dir=/x\n\t status= data_dir=/y", StatusLine{"", "/y"}},
        {"status=running port=8765", StatusLine{"running", std::nullopt}},
        {"status=starting data_dir=/a\nmore\nstatus=failed\r\nlast words",
         StatusLine{"failed", std::nullopt}},
        {"status=running data_dir=/old\u2028status=starting data_dir=/new", StatusLine{"starting", "/new"}},
        {"status=running data_dir=/a\vstatus=", std::nullopt},
        {"Status=running", std::nullopt},
        {"no status here\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EngineLauncher::parseStatusLine(c.output), c.expected) << c.output;
    }
}

namespace {

// A project folder with its script; the script's engine is a `sleep` left running in the background.
class ProjectLauncherTest : public testing::Test {
protected:
    QTemporaryDir dir;
    orvane::testing::LauncherSettingsGuard guard;
    // SetUp only computes these paths. The project folder comes into being with the first call of
    // `script`, so a test can also launch with no project there.
    fs::path root;
    fs::path runtime;
    // Engines started by a script outlive both the script and the launch, so a test lists their
    // ids here for TearDown to kill.
    std::vector<pid_t> leftRunning;

    void SetUp() override {
        root = fs::path(dir.path().toStdString()) / "proj";
        runtime = root / "data/runtime";
        EngineLauncher::Tools tools = EngineLauncher::tools();
        // With a program that does not exist, the service manager cannot report an active engine.
        // The machine's real one could, and then the script under test would not be run.
        tools.systemctl = (fs::path(dir.path().toStdString()) / "no-systemctl").string();
        EngineLauncher::setTools(tools);
    }
    void TearDown() override {
        for (const pid_t pid : leftRunning) {
            ::kill(pid, SIGKILL);
        }
    }

    // Replaces the earlier script, so one test can go through several bodies in the same project.
    void script(const std::string& body) { writeScript(root / "scripts/run_engine.sh", body); }

    // `wait` limits how long the launcher waits for the script, whereas the fixed 45 is passed on
    // to the script as its own "--wait" value. Keep `wait` below the 30 seconds that
    // `offMainThread` allows by default, or that limit fails the test first.
    Outcome launch(double wait = 10, std::optional<std::string> expected = std::nullopt,
                   std::optional<std::string> supervisor = std::nullopt) {
        const std::string project = root.string();
        return offMainThread([=] { return EngineLauncher::launch(project, wait, 45, expected, supervisor); });
    }
};

} // namespace

TEST_F(ProjectLauncherTest, ExitStatusAndStatusLineGiveTheOutcome) {
    const std::string d = "/p/data/runtime";
    struct Case {
        std::string body;
        std::optional<std::string> expected;
        Outcome outcome;
    };
    // With exit code 0 the status line decides: "running" in the expected folder is running, and
    // another folder, another status or no status line is only starting. Codes 1 and 3 mean
    // started but not answering yet, and code 2 is a failure. The message gets the other output
    // lines, stderr included, but not the status lines: "preparing" and "ready" remain in the
    // third case. A folder that matches through "/private" is still reported as the script wrote
    // it.
    const Case cases[] = {
        {"echo 'status=running data_dir=" + d + " port=8765'\n", d,
         Outcome::running("Motor em execução.", d)},
        {"echo 'status=running data_dir=/private" + d + "/ port=8765'\n", d,
         Outcome::running("Motor em execução.", "/private" + d + "/")},
        {"echo 'status=starting data_dir=/early'\necho preparing\necho 'status=running data_dir=" + d +
             "'\necho ready >&2\n",
         d, Outcome::running("preparing\nready", d)},
        {"echo 'status=running data_dir=/other port=1'\n", d,
         Outcome::starting("O motor que respondeu usa outra pasta de dados (/other); verificando a conexão.",
                           "/other")},
        {"echo 'status=waiting data_dir=/w'\n", d,
         Outcome::starting("O script terminou sem confirmar a resposta do motor; verificando /health.",
                           "/w")},
        {"echo just talking\n", d,
         Outcome::starting(
             "O script terminou sem confirmar a resposta do motor; verificando /health.\njust talking",
             std::nullopt)},
        {"echo 'status=starting data_dir=/s'\nexit 1\n", d,
         Outcome::starting("Motor iniciado; ainda sem resposta. "
                           "Continuando a verificar.",
                           "/s")},
        {"exit 3\n", d,
         Outcome::starting("Motor iniciado; ainda sem resposta. Continuando a verificar.", std::nullopt)},
        {"echo 'no python here'\nexit 2\n", d,
         Outcome::failed("O script terminou com código 2.\nno python here")},
        {"printf '\\377\\376 status=running data_dir=/x'\nexit 2\n", d,
         Outcome::failed("O script terminou com código 2.")},
    };
    for (const Case& c : cases) {
        script(c.body);
        EXPECT_EQ(launch(10, c.expected), c.outcome) << c.body;
    }
}

TEST_F(ProjectLauncherTest, RunsBashWithArgumentsFolderAndPath) {
    // Each fact about the process goes to its own file, since the launcher hands back just an
    // outcome. `$0` is written before the arguments to show which path the script was started by.
    script("printf '%s\\n' \"$0\" \"$@\" > \"$HOME_OUT/args\"\npwd > \"$HOME_OUT/cwd\"\necho \"$PATH\" > "
           "\"$HOME_OUT/path\"\nreadlink /proc/self/fd/0 > \"$HOME_OUT/stdin\"\necho status=running\n");
    // Has to be set before the launch, because the script inherits it from this process.
    qputenv("HOME_OUT", dir.path().toUtf8());
    const std::string out = dir.path().toStdString();

    EXPECT_EQ(launch().kind(), Outcome::Kind::running);
    EXPECT_EQ(readFile(out + "/args"),
              (root / "scripts/run_engine.sh").string() + "\n--background\n--wait\n45\n");
    EXPECT_EQ(readFile(out + "/cwd"), root.string() + "\n");
    // `rfind` with position 0 tests for a prefix. The closing colon of the prefix means that more
    // entries may follow the fixed ones.
    EXPECT_EQ(readFile(out + "/path").rfind("/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin:", 0), 0u);
    // With /dev/null as its input, a script that tries to read gets end of file at once and does
    // not hang.
    EXPECT_EQ(readFile(out + "/stdin"), "/dev/null\n");
}

TEST_F(ProjectLauncherTest, BackgroundEngineKeepsNoPipeOfTheApplication) {
    // The script leaves its engine running with the script's own output, as a careless script does.
    // Whether the launch waited for that output to end shows in the engine's own files below, not in
    // how long the launch took.
    script(
        "sleep 300 &\necho $! > \"$(dirname \"$0\")/engine.pid\"\necho 'status=starting data_dir=/d'\nexit "
        "3\n");
    EXPECT_EQ(launch().kind(), Outcome::Kind::starting);

    // The script writes this file before it exits, so it is complete once the launch has returned.
    const pid_t engine = std::stoi(readFile(root / "scripts/engine.pid"));
    // Listed before the first assertion, so that TearDown kills the engine even when an ASSERT
    // leaves the test early.
    leftRunning.push_back(engine);
    // Signal 0 delivers nothing and only checks that the process exists.
    ASSERT_EQ(::kill(engine, 0), 0) << "the background engine should still run";
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(engine) + "/fd")) {
        // With the error code, a descriptor that cannot be read gives an empty target instead of
        // an exception.
        std::error_code error;
        const std::string target = fs::read_symlink(entry.path(), error).string();
        // An inherited pipe would stay open as long as the engine lives, so a reader waiting for
        // its end would wait for the `sleep` too.
        EXPECT_EQ(target.rfind("pipe:", 0), std::string::npos) << entry.path() << " -> " << target;
    }
    // Descriptor 1 is the engine's standard output, inherited from the script: the output goes to
    // the log file, which can stay open without holding up anyone.
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(engine) + "/fd/1"),
              runtime / EngineLauncher::scriptLogRelativePath);
    // It does not share the application's session either.
    EXPECT_NE(::getsid(engine), ::getsid(0));
}

TEST_F(ProjectLauncherTest, OnlyTheEndOfALongOutputIsReadAndOnlyThisRun) {
    fs::create_directories(runtime / "logs");
    // Leaves a log behind as an earlier launch would, with a status line that must not reach this
    // outcome.
    std::ofstream(runtime / EngineLauncher::scriptLogRelativePath)
        << "status=running data_dir=/from-last-run\n";
    // 200 000 bytes of chatter, then the status line.
    script("i=0\nwhile [ $i -lt 2000 ]; do echo "
           "'................................................................................................"
           "......"
           "'; i=$((i+1)); done\necho 'status=running data_dir=/d'\n");
    // The wait is longer than the default because the script has 2000 lines to write before its
    // status line.
    const Outcome outcome = launch(20, std::string("/d"));
    ASSERT_EQ(outcome.kind(), Outcome::Kind::running);
    EXPECT_EQ(outcome.dataDir(), "/d");
    EXPECT_LE(outcome.message().size(), std::size_t(EngineLauncher::maxScriptOutputBytes));
    // The lower bound shows that the tail is really used up to its limit; the 2000 bytes of slack
    // leave room for what is taken out of it, such as the status line.
    EXPECT_GT(outcome.message().size(), std::size_t(EngineLauncher::maxScriptOutputBytes) - 2000);
    EXPECT_EQ(outcome.message().find("from-last-run"), std::string::npos);

    // The log keeps everything the script wrote.
    EXPECT_GT(fs::file_size(runtime / EngineLauncher::scriptLogRelativePath), 200'000u);
}

TEST_F(ProjectLauncherTest, ScriptStillRunningAtTheDeadline) {
    // `exec` turns the script's own process into the `sleep`, so it is certainly still running
    // when the half second is over.
    script("echo 'status=starting data_dir=/slow'\necho 'installing packages'\nexec sleep 30\n");
    const Outcome outcome = launch(0.5);
    // Reaching the deadline is not a failure. What the script has written so far is still used:
    // its status line gives the folder and its other line ends the message.
    EXPECT_EQ(outcome, Outcome::starting(
                           "Motor iniciando em segundo plano (pode estar preparando o ambiente Python na "
                           "primeira execução).\ninstalling packages",
                           "/slow"));
}

TEST_F(ProjectLauncherTest, SupervisorDecidesWhetherTheScriptRuns) {
    script("touch \"$(dirname \"$0\")/ran\"\necho status=running\n");
    // The script creates this file beside itself, so its presence tells whether the script ran.
    const fs::path ran = root / "scripts/ran";

    // The systemctl path still leads nowhere here, so this outcome rests on the supervisor
    // argument alone. The folder in it is the expected one, as no script reported any.
    EXPECT_EQ(launch(10, std::string("/e"), std::string("launchd")),
              Outcome::running(
                  "Motor supervisionado pelo systemd (reinicia sozinho). Conectando, sem iniciar um novo "
                  "processo.",
                  "/e"));
    EXPECT_FALSE(fs::exists(ran));

    // A supervisor job that the service manager keeps active.
    const fs::path systemctl = fs::path(dir.path().toStdString()) / "systemctl";
    writeScript(systemctl, "touch \"$(dirname \"$0\")/asked\"\nexit 0\n");
    EngineLauncher::Tools tools = EngineLauncher::tools();
    tools.systemctl = systemctl.string();
    EngineLauncher::setTools(tools);
    // Without a supervisor argument the launcher has to ask the service manager, and its answer
    // keeps the script from running.
    EXPECT_EQ(launch(10, std::string("/e")),
              Outcome::running(
                  "O motor é supervisionado pelo sistema (systemd); aguardando o serviço do usuário religar "
                  "sozinho, sem iniciar um novo processo.",
                  "/e"));
    EXPECT_FALSE(fs::exists(ran));

    // An engine that said "app" skips the service manager.
    fs::remove(systemctl.parent_path() / "asked");
    EXPECT_EQ(launch(10, std::nullopt, std::string("app")).kind(), Outcome::Kind::running);
    EXPECT_TRUE(fs::exists(ran));
    EXPECT_FALSE(fs::exists(systemctl.parent_path() / "asked"));
}

TEST_F(ProjectLauncherTest, OnlyTheChosenFolderIsUsed) {
    // No script has been written yet, so the launch fails with the message that names the searched
    // folder.
    EXPECT_EQ(launch(), Outcome::failed(EngineLauncher::notFoundMessage(root.string())));

    script("echo status=running\n");
    EXPECT_TRUE(EngineLauncher::hasScript(root.string()));
    EXPECT_FALSE(EngineLauncher::hasScript(""));
    EXPECT_EQ(EngineLauncher::resolveRepoRoot("  " + root.string() + "\n"), root.string());
    // A folder inside the project is refused: the search does not climb to the parent that holds
    // the script.
    EXPECT_EQ(EngineLauncher::resolveRepoRoot((root / "scripts").string()), std::nullopt);

    // The application lies in a build folder inside the project: that is no choice of the operator's.
    EngineLauncher::setBundlePath(root / "build" / "Orvane.app");
    EXPECT_EQ(EngineLauncher::resolveRepoRoot(std::nullopt), std::nullopt);
    // An empty saved choice counts as no choice, just like nothing at all.
    EXPECT_EQ(EngineLauncher::resolveRepoRoot(std::string("")), std::nullopt);
}

TEST(ProjectFolderTextTest, NotFoundMessageNamesTheSearchedFolder) {
    // The folder is quoted exactly as given, with its trailing space, so that a stray blank in the
    // choice can be seen.
    EXPECT_EQ(
        EngineLauncher::notFoundMessage(std::string("/home/op/proj ")),
        "Pasta do projeto não encontrada (procurado scripts/run_engine.sh em: /home/op/proj ). Este app não "
        "inclui "
        "o motor: ele é executado a partir da cópia do projeto Orvane com o ambiente Python preparado por "
        "scripts/setup_engine.sh. Escolha a pasta do projeto para continuar.");
    EXPECT_EQ(
        EngineLauncher::notFoundMessage(std::nullopt),
        "Pasta do projeto não encontrada (nenhuma pasta escolhida com scripts/run_engine.sh). Este app não "
        "inclui "
        "o motor: ele é executado a partir da cópia do projeto Orvane com o ambiente Python preparado por "
        "scripts/setup_engine.sh. Escolha a pasta do projeto para continuar.");
}

TEST(LauncherPathTest, SamePathOfDataFolders) {
    EXPECT_TRUE(EngineLauncher::samePath("/private/var/d/", "/var/d"));
    // "." and the doubled slash vanish and "c/.." cancels itself, which leaves /a/b.
    EXPECT_TRUE(EngineLauncher::samePath("/a/./b//c/..", "/a/b"));
    EXPECT_FALSE(EngineLauncher::samePath("/a/b", "/a/B"));
    // A relative path is taken from the current folder, so the expected side is built from it at
    // run time.
    const std::string here = fs::current_path().string();
    EXPECT_TRUE(EngineLauncher::samePath("rel/dir", here + "/rel/dir"));
}
