/*
 * Runs the update service against fake gh and updater scripts and checks what the user would see
 * and what is left behind. A test sets the identity and writes its scripts first, then builds a
 * service, awaits check and sometimes install, and reads the message, release, busy, installed and
 * logURL values. The scripts leave their arguments, environment or process ID as files in the
 * scratch folder, which is how a test learns what ran. The service's time limits follow a manual
 * clock, while the scripts and the waits for them run in real time.
 */
#include "app-model/AwaitTask.h"
#include "local-engine/UpdateCommand.h"
#include "local-engine/UpdateFixtures.h"
#include "support/WaitUntil.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>

using orvane::app::testing::awaitDone;
using orvane::app::testing::start;
using orvane::local_engine::AppIdentity;
using orvane::local_engine::UpdateCommand;
using orvane::local_engine::UpdateService;
using orvane::testing::IdentityChoice;
using orvane::testing::readFile;
using orvane::testing::spinFor;
using orvane::testing::UpdateScratch;
using orvane::testing::useIdentity;
using orvane::testing::waitUntil;
using orvane::testing::writeScript;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// These texts are compared whole with the service's message, so a change of wording there has to
// be made here too.
const std::string kCheckFailed = "Não foi possível consultar as versões. Confira sua conexão e o acesso ao "
                                 "repositório no GitHub CLI. A vigilância continua funcionando.";
const std::string kTagNotStable =
    "A versão publicada não usa o formato estável vN.N.N e não pode ser instalada.";
const std::string kAppVersionUnknown =
    "A versão deste app não pôde ser confirmada. A atualização foi bloqueada para evitar downgrade.";
const std::string kNewer = "Versão disponível para esta instalação do computador.";
const std::string kSame = "Você está na versão publicada mais recente.";
const std::string kAhead = "Este computador já possui uma versão mais recente que a publicada.";

// A final newline adds no empty entry, but blank lines in between are kept: "a\n\nb\n" gives "a",
// "" and "b".
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        result.push_back(line);
    }
    return result;
}

std::string envValue(const std::string& envDump, const std::string& name) {
    for (const std::string& line : lines(envDump)) {
        // The match must start the line and include the "=", so asking for PATH finds neither
        // "GOPATH=..." nor "PATHEXT=...".
        if (line.rfind(name + "=", 0) == 0) {
            return line.substr(name.size() + 1);
        }
    }
    // A marker instead of an empty string keeps a variable that is missing apart from one that is
    // set to nothing.
    return "<unset>";
}

bool processGone(pid_t pid) {
    // Signal 0 delivers nothing and merely asks whether the process exists. A child that has ended
    // but was not waited for still exists, so a true answer also means that it was reaped. Other
    // errors, such as a lack of permission, do not count as gone.
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

class UpdateServiceTest : public testing::Test {
protected:
    void SetUp() override { useIdentity({}); }
    // The identity source belongs to the whole process, so a default one replaces the test's
    // choice before the next test runs.
    void TearDown() override { AppIdentity::setSource(std::make_shared<orvane::testing::UpdateIdentity>()); }

    // Each call builds a new service with no result of an earlier check, over the same scratch
    // folder and clock.
    std::shared_ptr<UpdateService> service() { return UpdateService::create(scratch.settings()); }

    // The settings hold a pointer to this object's clock, so a service must be gone before the
    // fixture is destroyed.
    UpdateScratch scratch;
};

} // namespace

TEST(StableVersion, ParsesOnlyThreePlainComponentsAndOrdersByLengthThenDigits) {
    struct Parse {
        std::string text;
        bool tag;
        bool valid;
    };
    // The tag flag decides about the "v": required when true, refused when false. The other
    // refusals cover a wrong number of parts, empty parts, leading zeros, suffixes, spaces and a
    // full-width digit. The 23-digit part is valid although it does not fit in 64 bits, so parts
    // cannot be stored as ordinary integers.
    const Parse parses[] = {
        {"v1.2.3", true, true},      {"v2.0.0", true, true},   {"v0.0.0", true, true},
        {"1.2.3", true, false},      {"V1.2.3", true, false},  {"v1.2", true, false},
        {"v1.2.3.4", true, false},   {"v01.2.3", true, false}, {"v1..3", true, false},
        {"v1.2.3-rc1", true, false}, {"v", true, false},       {"", true, false},
        {"v1.2.", true, false},      {"v.1.2", true, false},   {"v1.2.3 ", true, false},
        {"v１.2.3", true, false},    {"1.2.3", false, true},   {"v1.2.3", false, false},
        {"1.0.0.1", false, false},   {"1.00.0", false, false}, {"99999999999999999999999.0.0", false, true},
    };
    for (const Parse& p : parses) {
        SCOPED_TRACE(p.text + (p.tag ? " (tag)" : " (plain)"));
        EXPECT_EQ(UpdateService::StableVersion::parse(p.text, p.tag).has_value(), p.valid);
    }

    // Dereferences the result unchecked, so it may be given nothing but valid plain versions.
    const auto v = [](const char* text) { return *UpdateService::StableVersion::parse(text, false); };
    // The first parts are equal, then 9 is less than 10 because it has fewer digits. Comparing the
    // text alone would put "10" before "9". Length is a fair measure because leading zeros are
    // refused.
    EXPECT_TRUE(v("1.9.9") < v("1.10.0"));
    EXPECT_FALSE(v("1.10.0") < v("1.9.9"));
    EXPECT_TRUE(v("9.9.9") < v("10.0.0"));
    EXPECT_TRUE(v("1.2.3") < v("1.2.4"));
    EXPECT_TRUE(v("1.2.9") < v("1.3.0"));
    // Both first parts have 23 digits, so the digits decide, and here the last one does: 8 before
    // 9.
    EXPECT_TRUE(v("99999999999999999999998.0.0") < v("99999999999999999999999.0.0"));
    EXPECT_FALSE(v("1.2.3") < v("1.2.3"));
    // The "v" is no part of the value, which lets a release tag be compared with the app's plain
    // version.
    EXPECT_EQ(*UpdateService::StableVersion::parse("v1.2.3", true), v("1.2.3"));
}

TEST(UpdateCommandEnvironment, PrefixesTheSearchPathAndAddsAColonOnlyBeforeAnInheritedOne) {
    const std::string prefix = "/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin";
    const auto with =
        orvane::local_engine::updateEnvironment({{"PATH", "/home/op/bin"}, {"LANG", "pt_BR.UTF-8"}});
    EXPECT_EQ(with.at("PATH"), prefix + ":/home/op/bin");
    EXPECT_EQ(with.at("LANG"), "pt_BR.UTF-8");
    EXPECT_EQ(with.at("GH_PROMPT_DISABLED"), "1");
    // Without an inherited search path the current folder must not join it through a trailing ":".
    EXPECT_EQ(orvane::local_engine::updateEnvironment({}).at("PATH"), prefix);
    // A search path that is set but empty is treated like a missing one.
    EXPECT_EQ(orvane::local_engine::updateEnvironment({{"PATH", ""}}).at("PATH"), prefix);
}

TEST(UpdateServiceTool, IsLookedForAtTheFixedPlacesAndNeverOnTheSearchPath) {
    const std::vector<fs::path> expected = {"/usr/local/bin/gh", "/usr/bin/gh"};
    EXPECT_EQ(UpdateService::Settings{}.toolCandidates, expected);

    UpdateScratch scratch;
    UpdateService::Settings settings = scratch.settings();
    // Written without the executable bit, so this candidate exists but cannot be run.
    const fs::path notExecutable = scratch.file("plain/gh");
    UpdateScratch::writeFile(notExecutable, "#!/bin/sh\n");
    // A folder usually has the executable bit, which there means that it may be entered; a check
    // of that bit alone would take it for the tool.
    fs::create_directories(scratch.file("folder/gh"));
    settings.toolCandidates = {scratch.file("none/gh"), notExecutable, scratch.file("folder/gh"),
                               scratch.gh()};
    // The last candidate has not been written yet, so none of the four is usable. Once it is, the
    // search passes over the three before it.
    EXPECT_EQ(UpdateService::create(settings)->tool(), std::nullopt);
    scratch.writeGh("exit 0\n");
    EXPECT_EQ(UpdateService::create(settings)->tool(), scratch.gh());
}

TEST_F(UpdateServiceTest, TheTagAgainstTheAppVersionDecidesTheMessageAndTheInstall) {
    struct Case {
        std::string tag;
        std::optional<std::string> version;
        std::string message;
        bool canInstall;
    };
    // The tag is judged before the app's version: "v1.2.3-rc1" with no version gives the text
    // about the tag. For "v1.9.10" against "1.10.0" the middle parts decide, 9 before 10, and the
    // larger last part does not count. App versions with two or four parts are unknown rather than
    // guessed, and block the install.
    const Case cases[] = {
        {"v1.10.0", "1.9.9", kNewer, true},
        {"v2.0.0", "1.9.9", kNewer, true},
        {"v1.2.3", "1.2.3", kSame, false},
        {"v1.2.3", "1.3.0", kAhead, false},
        {"v1.9.10", "1.10.0", kAhead, false},
        {"1.2.3", "1.0.0", kTagNotStable, false},
        {"V1.2.3", "1.0.0", kTagNotStable, false},
        {"v1.2", "1.0.0", kTagNotStable, false},
        {"v1.2.3.4", "1.0.0", kTagNotStable, false},
        {"v01.2.3", "1.0.0", kTagNotStable, false},
        {"v1..3", "1.0.0", kTagNotStable, false},
        {"v1.2.3-rc1", "1.0.0", kTagNotStable, false},
        {"v1.2.3-rc1", std::nullopt, kTagNotStable, false},
        {"v1.0.0", "1.0.0.1", kAppVersionUnknown, false},
        {"v1.0.0", std::nullopt, kAppVersionUnknown, false},
        {"v1.0.0", "0.9", kAppVersionUnknown, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag + " against " + c.version.value_or("no version"));
        IdentityChoice identity;
        identity.version = c.version;
        // The identity and the fake tool's answer must be in place before the check, and the new
        // service keeps a message of the previous case from passing for this one.
        useIdentity(identity);
        scratch.writeGhAnswer(UpdateScratch::releaseJSON(c.tag, "Orvane " + c.tag));
        const auto updater = service();
        ASSERT_TRUE(awaitDone(updater->check()));
        EXPECT_EQ(updater->message.peek(), c.message);
        // The release is kept even when its tag or the app's version rules out an install, so it
        // can still be shown.
        ASSERT_TRUE(updater->release.peek().has_value());
        EXPECT_EQ(updater->release.peek()->tagName, c.tag);
        EXPECT_EQ(updater->release.peek()->name, "Orvane " + c.tag);
        EXPECT_EQ(updater->release.peek()->publishedAt, "2026-11-02T10:00:00Z");
        EXPECT_FALSE(updater->busy.peek());
        EXPECT_EQ(updater->canInstall(), c.canInstall);
    }
}

TEST_F(UpdateServiceTest, TheToolRunsWithItsArgumentsAndEnvironmentIntoAPrivateFileThatIsDeleted) {
    scratch.writeGhAnswer(UpdateScratch::releaseJSON("v2.0.0"));
    const auto updater = service();
    // Read before the first check: this is the text a new service starts with.
    EXPECT_EQ(updater->message.peek(), "Consulte as versões publicadas no repositório privado do projeto.");
    ASSERT_TRUE(awaitDone(updater->check()));
    EXPECT_EQ(updater->message.peek(), kNewer);

    const std::vector<std::string> expected = {
        "release", "view", "--repo", "orvane/orvane-releases", "--json", "tagName,name,publishedAt"};
    EXPECT_EQ(lines(readFile(scratch.file("gh.args"))), expected);
    const std::string env = readFile(scratch.file("gh.env"));
    const char* inherited = std::getenv("PATH");
    const std::string prefix = "/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin";
    // The tool gets the fixed folders before the search path of the test's own process, whatever
    // that is on the machine, so the expected value is built by the same rule.
    EXPECT_EQ(envValue(env, "PATH"), inherited && *inherited ? prefix + ":" + inherited : prefix);
    EXPECT_EQ(envValue(env, "GH_PROMPT_DISABLED"), "1");

    // Standard output went to "qor-update-<uuid>.log" in the private folder, mode 0600, gone now.
    const fs::path output = lines(readFile(scratch.file("gh.output"))).at(0);
    EXPECT_EQ(output.parent_path(), scratch.temporary());
    EXPECT_TRUE(output.filename().string().starts_with("qor-update-"));
    EXPECT_TRUE(output.filename().string().ends_with(".log"));
    // 11 characters of prefix, 36 of a UUID written with hyphens and 4 of ".log" make 51.
    EXPECT_EQ(output.filename().string().size(), std::string("qor-update-").size() + 36 + 4);
    // The script noted the mode while it ran, since the file no longer exists to be asked.
    EXPECT_EQ(lines(readFile(scratch.file("gh.mode"))).at(0), "600");
    EXPECT_FALSE(fs::exists(output));
    EXPECT_TRUE(fs::is_empty(scratch.temporary()));
}

TEST_F(UpdateServiceTest, AnyUnusableAnswerOfTheToolIsTheOneFailureText) {
    const std::string good = UpdateScratch::releaseJSON("v2.0.0");
    struct Case {
        std::string what;
        std::string output;
        int status;
    };
    // The first row has a perfect answer, so its exit status alone makes it fail. In the last row
    // the release is followed by 1,000,001 spaces, which JSON allows after a value, so it is the
    // size that is refused and not the content.
    const Case cases[] = {
        {"exit status 1 with a release", good, 1},
        {"not signed in", "To get started with GitHub CLI, please run:  gh auth login\n", 4},
        {"error text mixed in", "warning: something\n" + good, 0},
        {"not an object", "[" + good + "]", 0},
        {"a key missing", "{\"tagName\":\"v2.0.0\",\"name\":\"x\"}", 0},
        {"a key of another type", "{\"tagName\":\"v2.0.0\",\"name\":7,\"publishedAt\":\"x\"}", 0},
        {"nothing", "", 0},
        {"over a million bytes", good + std::string(1'000'001, ' '), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scratch.writeGhAnswer(c.output, c.status);
        const auto updater = service();
        ASSERT_TRUE(awaitDone(updater->check()));
        EXPECT_EQ(updater->message.peek(), kCheckFailed);
        // A failed check leaves no release, and without one there is nothing to install.
        EXPECT_EQ(updater->release.peek(), std::nullopt);
        EXPECT_FALSE(updater->busy.peek());
        EXPECT_FALSE(updater->canInstall());
    }

    // Exactly a million bytes is still an answer.
    std::string padded = good;
    // Padding with spaces keeps the JSON valid and brings the output to the limit itself, which
    // shows that the limit is inclusive.
    padded.resize(UpdateCommand::maxOutputBytes, ' ');
    scratch.writeGhAnswer(padded);
    const auto updater = service();
    ASSERT_TRUE(awaitDone(updater->check()));
    EXPECT_EQ(updater->message.peek(), kNewer);
}

TEST_F(UpdateServiceTest, AToolThatCannotBeStartedOrWrittenForFails) {
    // A file with the executable bit that the system cannot run.
    UpdateScratch::writeFile(scratch.gh(), "not a program");
    // The bit gets the file past the search for the tool, so the failure comes from running it; a
    // tool that is not found has a text of its own.
    fs::permissions(scratch.gh(), fs::perms::owner_all);
    auto updater = service();
    ASSERT_TRUE(awaitDone(updater->check()));
    EXPECT_EQ(updater->message.peek(), kCheckFailed);

    // The temporary folder is not private: no output file, no run.
    scratch.writeGhAnswer(UpdateScratch::releaseJSON("v2.0.0"));
    // This replaces the mode with 0750: the group may read and enter the folder, and that is
    // enough to refuse it.
    fs::permissions(scratch.temporary(),
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    updater = service();
    ASSERT_TRUE(awaitDone(updater->check()));
    EXPECT_EQ(updater->message.peek(), kCheckFailed);
    // The fake tool writes this file before anything else, so its absence shows that the tool was
    // not started.
    EXPECT_FALSE(fs::exists(scratch.file("gh.args")));
}

TEST_F(UpdateServiceTest, AHangingToolEndsTheCheckAfterThirtySecondsOfTheClock) {
    // The script leaves its process ID and then loops without end, so the check cannot finish by
    // itself.
    scratch.writeGh("echo $$ > '" + scratch.file("gh.pid").string() + "'\nwhile true; do sleep 0.05; done\n");
    const auto updater = service();
    const auto done = start(updater->check());
    // Busy is already set when start returns, before the tool has had to show any sign of life.
    EXPECT_TRUE(updater->busy.peek());
    // The clock must not move before the tool runs, or the time limit would not be measured
    // against a running process.
    ASSERT_TRUE(waitUntil([&] { return fs::exists(scratch.file("gh.pid")); }));

    // While busy a second check returns at once and changes nothing.
    EXPECT_TRUE(awaitDone(updater->check(), 1000ms));
    EXPECT_TRUE(updater->busy.peek());
    EXPECT_FALSE(updater->canInstall());

    scratch.clock.advance(29s);
    // Time for the check to end before its 30 s are up, which it must not do: the tool's watcher
    // polls the clock on a thread of the pool, and nothing it does tells of a round it made.
    spinFor(400ms);
    EXPECT_FALSE(*done);
    // 29 s and 1 s make exactly the 30 s of the limit, so reaching it is enough to end the check.
    scratch.clock.advance(1s);
    ASSERT_TRUE(waitUntil([&] { return *done; }));
    EXPECT_EQ(updater->message.peek(), kCheckFailed);
    EXPECT_FALSE(updater->busy.peek());
    // The process must be gone and its output file deleted when the check reports its end, also
    // after a timeout.
    EXPECT_TRUE(processGone(std::stoi(readFile(scratch.file("gh.pid")))));
    EXPECT_TRUE(fs::is_empty(scratch.temporary()));
}

TEST_F(UpdateServiceTest, AToolThatIgnoresTheRequestToEndIsKilledAfterTheGracePeriod) {
    const std::string asked = scratch.file("gh.asked").string();
    // The trap notes the TERM signal and lets the loop go on, so the script outlives a polite
    // request to end.
    scratch.writeGh("echo $$ > '" + scratch.file("gh.pid").string() + "'\ntrap 'echo asked > \"" + asked +
                    "\"' TERM\nwhile true; do sleep 0.05; done\n");
    const auto updater = service();
    const auto done = start(updater->check());
    ASSERT_TRUE(waitUntil([&] { return fs::exists(scratch.file("gh.pid")); }));

    // One second past the limit of 30 s: the tool is asked to end, and the grace period starts.
    scratch.clock.advance(31s);
    // This file proves that the signal arrived. Moving the clock on without waiting for it could
    // end the grace period before the script had answered.
    ASSERT_TRUE(waitUntil([&] { return fs::exists(asked); }));
    // Time for the check to end while the tool ignores the request to end, which it must not do: as
    // above, nothing tells of the watcher's rounds.
    spinFor(300ms);
    EXPECT_FALSE(*done) << "the tool was asked to end and ignores it";
    EXPECT_TRUE(updater->busy.peek());

    // The script loops without end and survives TERM, so after these 3 s it takes a signal that
    // cannot be caught to end it.
    scratch.clock.advance(3s);
    ASSERT_TRUE(waitUntil([&] { return *done; }));
    EXPECT_EQ(updater->message.peek(), kCheckFailed);
    EXPECT_FALSE(updater->busy.peek());
    EXPECT_TRUE(processGone(std::stoi(readFile(scratch.file("gh.pid")))));
}

TEST_F(UpdateServiceTest, EditionAndChannelTextsRunNoTool) {
    scratch.writeGhAnswer(UpdateScratch::releaseJSON("v9.0.0"));
    {
        IdentityChoice identity;
        // Upper case on purpose: the edition is recognised whatever its case. The public address
        // then appears in both texts as it was given.
        identity.edition = "FREE";
        identity.publicURL = "https://downloads.orvane.app/orvane/";
        useIdentity(identity);
        const auto updater = service();
        ASSERT_TRUE(awaitDone(updater->check()));
        EXPECT_EQ(updater->message.peek(),
                  "Esta é a edição pública gratuita. Baixe novas versões em "
                  "https://downloads.orvane.app/orvane/ A vigilância continua funcionando.");
        // Install has its own text for this edition and does not simply repeat the one of the
        // check.
        ASSERT_TRUE(awaitDone(updater->install()));
        EXPECT_EQ(updater->message.peek(),
                  "Esta é a edição pública gratuita. A atualização é feita baixando a "
                  "nova versão em https://downloads.orvane.app/orvane/");
        EXPECT_EQ(updater->release.peek(), std::nullopt);
        EXPECT_FALSE(updater->canInstall());
    }
    {
        IdentityChoice identity;
        // A repository name of nothing but spaces counts as not configured.
        identity.repository = "   ";
        useIdentity(identity);
        const auto updater = service();
        ASSERT_TRUE(awaitDone(updater->check()));
        EXPECT_EQ(
            updater->message.peek(),
            "O canal de atualização desta edição não foi configurado. A vigilância continua funcionando.");
    }
    {
        useIdentity({});
        UpdateService::Settings settings = scratch.settings();
        // The edition and the repository are fine again, so the missing tool is the one thing left
        // to report.
        settings.toolCandidates = {scratch.file("none/gh")};
        const auto updater = UpdateService::create(settings);
        ASSERT_TRUE(awaitDone(updater->check()));
        EXPECT_EQ(updater->message.peek(),
                  "Para consultar este repositório privado, instale o GitHub CLI e entre "
                  "na sua conta. Você também pode abrir a página de versões.");
        EXPECT_FALSE(updater->busy.peek());
    }
    // The working fake tool was in place from the start and would have left its arguments here, so
    // in the first two blocks the check stopped before running it.
    EXPECT_FALSE(fs::exists(scratch.file("gh.args")));
}

TEST_F(UpdateServiceTest, InstallRunsTheUpdaterWithTheTagAndAKeptPrivateLog) {
    scratch.writeGhAnswer(UpdateScratch::releaseJSON("v2.0.0"));
    const std::string r = scratch.root().string();
    // The script records its own path and arguments and the mode of its output, writes one line to
    // each output stream, and then waits for the file "go". That wait holds the install open while
    // the test looks at the running state.
    writeScript(scratch.updater(), "printf '%s\\n' \"$0\" \"$@\" > '" + r + "/updater.args'\n" +
                                       "stat -L -c %a /proc/$$/fd/1 > '" + r + "/updater.mode'\n" +
                                       "echo 'etapa 1: baixando'\necho 'etapa 2: aviso' >&2\n" +
                                       "while [ ! -e '" + r + "/go' ]; do sleep 0.05; done\nexit 0\n");
    // An earlier log, and a link planted where the log goes, are replaced and never followed.
    UpdateScratch::writeFile(scratch.file("victim"), "do not touch\n");
    fs::create_symlink(scratch.file("victim"), scratch.log());

    const auto updater = service();
    ASSERT_TRUE(awaitDone(updater->check()));
    ASSERT_TRUE(updater->canInstall());
    // Started without waiting for the end, because the updater cannot finish until the test writes
    // "go".
    const auto done = start(updater->install());

    EXPECT_TRUE(updater->busy.peek());
    EXPECT_EQ(updater->message.peek(),
              "Preparando e verificando a atualização. O motor local reinicia ao final; "
              "os eventos e câmeras são preservados.");
    // The log's address is known while the updater still runs, so its progress can be followed.
    EXPECT_EQ(updater->logURL.peek(), QUrl::fromLocalFile(QString::fromStdString(scratch.log().string())));
    EXPECT_FALSE(updater->canInstall());
    // The mode is recorded after the arguments, so once this file exists the arguments have been
    // written as well.
    ASSERT_TRUE(waitUntil([&] { return fs::exists(scratch.file("updater.mode")); }));
    // A check while the install runs returns at once and changes nothing.
    EXPECT_TRUE(awaitDone(updater->check(), 1000ms));
    EXPECT_TRUE(updater->busy.peek());
    EXPECT_TRUE(updater->release.peek().has_value());

    // The script merely tests whether the file exists, so it may be empty.
    UpdateScratch::writeFile(scratch.file("go"), "");
    ASSERT_TRUE(waitUntil([&] { return *done; }));
    EXPECT_FALSE(updater->busy.peek());
    EXPECT_TRUE(updater->installed.peek());
    EXPECT_EQ(updater->message.peek(),
              "Atualização instalada. Feche e abra o app novamente para carregar a nova interface.");
    // The release is still newer than the running app, 2.0.0 against 1.9.9; having been installed
    // is what blocks another run.
    EXPECT_FALSE(updater->canInstall());

    // bash gets the updater, the tag and the log's path, in this order.
    const std::vector<std::string> expected = {scratch.updater().string(), "v2.0.0", scratch.log().string()};
    EXPECT_EQ(lines(readFile(scratch.file("updater.args"))), expected);
    EXPECT_EQ(lines(readFile(scratch.file("updater.mode"))).at(0), "600");
    EXPECT_FALSE(fs::is_symlink(scratch.log()));
    EXPECT_EQ((fs::status(scratch.log()).permissions() & fs::perms::all),
              fs::perms::owner_read | fs::perms::owner_write);
    // Both output streams go to the same file, so the notice on standard error keeps its place
    // after the first line.
    EXPECT_EQ(readFile(scratch.log()), "etapa 1: baixando\netapa 2: aviso\n");
    // The link was replaced, not written through: its target still has its old text.
    EXPECT_EQ(readFile(scratch.file("victim")), "do not touch\n");

    // Installed stays until the next check, which clears it.
    fs::remove(scratch.file("updater.args"));
    ASSERT_TRUE(awaitDone(updater->install()));
    EXPECT_FALSE(fs::exists(scratch.file("updater.args")));
    ASSERT_TRUE(awaitDone(updater->check()));
    EXPECT_FALSE(updater->installed.peek());
    // The app's version in the identity is still 1.9.9, so after the new check the release can be
    // installed once more.
    EXPECT_TRUE(updater->canInstall());
    // A check does not clear the log's address, so the log of the last install stays within reach.
    EXPECT_TRUE(updater->logURL.peek().has_value());
}

TEST_F(UpdateServiceTest, AFailedInstallKeepsItsLogAndCanBeTriedAgain) {
    scratch.writeGhAnswer(UpdateScratch::releaseJSON("v2.0.0"));
    writeScript(scratch.updater(), "echo 'falhou na etapa 3'\nexit 3\n");
    const auto updater = service();
    ASSERT_TRUE(awaitDone(updater->check()));
    ASSERT_TRUE(awaitDone(updater->install()));
    EXPECT_EQ(updater->message.peek(),
              "A atualização não terminou. Consulte o log para verificar em qual etapa parou.");
    EXPECT_FALSE(updater->installed.peek());
    EXPECT_FALSE(updater->busy.peek());
    // The failure keeps the release and leaves installed false, so another try needs no new check.
    EXPECT_TRUE(updater->canInstall());
    EXPECT_EQ(readFile(scratch.log()), "falhou na etapa 3\n");
    EXPECT_TRUE(updater->logURL.peek().has_value());
}

TEST_F(UpdateServiceTest, WithoutAnUpdaterNothingRuns) {
    scratch.writeGhAnswer(UpdateScratch::releaseJSON("v2.0.0"));
    const auto updater = service();
    ASSERT_TRUE(awaitDone(updater->check()));
    ASSERT_TRUE(awaitDone(updater->install()));
    EXPECT_EQ(updater->message.peek(),
              "Esta instalação ainda não possui o atualizador. Abra a página de versões.");
    EXPECT_FALSE(updater->busy.peek());
    // Without an updater the install stops before it touches the log: no address is published and
    // no file is made.
    EXPECT_EQ(updater->logURL.peek(), std::nullopt);
    EXPECT_FALSE(fs::exists(scratch.log()));
}

TEST_F(UpdateServiceTest, ATestBuildOrABuildWithoutIdentifierNeverInstalls) {
    scratch.writeGhAnswer(UpdateScratch::releaseJSON("v2.0.0"));
    writeScript(scratch.updater(), "touch '" + scratch.file("ran").string() + "'\n");
    // Two identifiers of preview builds, one with a further suffix, and a build with none at all.
    for (const std::optional<std::string>& id :
         {std::optional<std::string>("local.orvane.preview.remote"),
          std::optional<std::string>("local.orvane.preview.remote.ci"), std::optional<std::string>()}) {
        SCOPED_TRACE(id.value_or("no identifier"));
        IdentityChoice identity;
        identity.bundleID = id;
        useIdentity(identity);
        const auto updater = service();
        ASSERT_TRUE(awaitDone(updater->check()));
        // The check itself works as usual for these builds; it is the install that is closed to
        // them.
        EXPECT_EQ(updater->message.peek(), kNewer);
        EXPECT_FALSE(updater->canInstall());
        ASSERT_TRUE(awaitDone(updater->install()));
        // Install does nothing here, not even change the message, so a caller has to ask
        // canInstall to learn that it is blocked.
        EXPECT_EQ(updater->message.peek(), kNewer);
        EXPECT_FALSE(fs::exists(scratch.file("ran")));
    }
}

TEST_F(UpdateServiceTest, ACheckKeepsItsServiceAliveUntilItEnds) {
    const std::string go = scratch.file("go").string();
    // The tool waits for "go", which keeps the check running while the test drops its own
    // reference.
    scratch.writeGh("while [ ! -e '" + go + "' ]; do sleep 0.05; done\ncat '" +
                    scratch.file("answer").string() + "'\n");
    UpdateScratch::writeFile(scratch.file("answer"), UpdateScratch::releaseJSON("v2.0.0"));
    auto updater = service();
    // A weak pointer watches the service without keeping it alive, so the running check alone
    // decides how long it lives.
    const std::weak_ptr<UpdateService> watched = updater;
    const auto done = start(updater->check());
    updater.reset(); // the window that held it is gone
    ASSERT_TRUE(orvane::testing::settle());
    // The test's reference is gone, so the service is now held by its own check.
    ASSERT_FALSE(watched.expired());
    UpdateScratch::writeFile(go, "");
    // Waits for the service to be destroyed and not just for the check to end, since it uses the
    // fixture's clock and must not outlive it.
    ASSERT_TRUE(waitUntil([&] { return *done && watched.expired(); }));
}
