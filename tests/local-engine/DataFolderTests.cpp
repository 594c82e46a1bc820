/*
 * Checks how the data folder is chosen, compared and remembered. The choice is first tested
 * without a disk: a map holds the catalogs, and two callbacks tell `resolve` whether a catalog
 * exists and whether it is empty. The emptiness probe of the launcher then runs the real sqlite3
 * on files built for the test. Last, `publicDataDir` is called with a temporary data home and an
 * in-memory store, to see which folder it returns and whether it writes that folder back. Those
 * fixtures change process-wide settings, so they depend on the guard and on TearDown to undo them.
 */
#include "connection/MemoryKeyValueStore.h"
#include "local-engine/BundledDataLocation.h"
#include "local-engine/EngineLauncher.h"
#include "local-engine/LauncherFixtures.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace fs = std::filesystem;

using orvane::connection::MemoryKeyValueStore;
using orvane::local_engine::BundledDataLocation;
using orvane::local_engine::EngineLauncher;
using Preflight = BundledDataLocation::Preflight;

namespace {

// The file system as `resolve` sees it: which catalogs exist and what each one holds.
struct FakeDisk {
    // A path missing from the map means that there is no file, which differs from a path mapped to
    // nothing: that file exists, but its sources cannot be counted.
    std::map<std::string, std::optional<bool>> catalogs; // path -> empty?, nothing: unreadable
    // Records emptiness questions only; existence checks leave no trace here. It is mutable
    // because `resolve` is const.
    mutable std::vector<std::string> asked;

    BundledDataLocation::Resolution resolve(std::optional<std::string> saved,
                                            std::optional<std::string> preferred,
                                            std::optional<std::string> bundle) const {
        // The emptiness callback looks up with `at`, which throws for a path not in the map, so
        // asking about a catalog that does not exist breaks the test instead of passing unnoticed.
        return BundledDataLocation::resolve(
            saved, "/home/op/.local/share", preferred, bundle,
            [this](const std::string& path) { return catalogs.contains(path); },
            [this](const std::string& path) {
                asked.push_back(path);
                return catalogs.at(path);
            });
    }
};

// Must stay the data home passed in `FakeDisk::resolve` plus "/Orvane"; change both together.
const std::string kDefault = "/home/op/.local/share/Orvane";
const std::string kDefaultCatalog = kDefault + "/catalog.sqlite3";
const std::string kPreferred = "/work/proj";
// The cases hand over a project root such as kPreferred and expect this folder below it as the
// answer.
const std::string kPreferredData = "/work/proj/data/runtime";
const std::string kBundle = "/apps/copy";
const std::string kBundleData = "/apps/copy/data/runtime";

} // namespace

TEST(BundledDataLocationTest, ResolveChoosesSavedDefaultOrProjectFolder) {
    struct Case {
        const char* name;
        std::map<std::string, std::optional<bool>> catalogs;
        std::optional<std::string> saved;
        std::optional<std::string> preferred;
        std::optional<std::string> bundle;
        // The flag is true just for an adopted project folder. A saved folder gives false,
        // although it is not the default either.
        BundledDataLocation::Resolution expected;
    };
    // An empty project catalog counts differently by case. With no default catalog it is adopted.
    // With an empty default one, a project needs sources: preferred holds true (empty) and is
    // passed over, bundle holds false (has sources), so the result is {kBundleData, true}. A
    // default catalog that has sources or cannot be read keeps the default.
    const Case cases[] = {
        {"saved folder wins unprobed",
         {{kDefaultCatalog, false}},
         "  /data/saved \n",
         kPreferred,
         kBundle,
         {"/data/saved", false}},
        {"saved folder of spaces is ignored", {}, "   ", std::nullopt, std::nullopt, {kDefault, false}},
        {"first run: nothing anywhere", {}, std::nullopt, kPreferred, kBundle, {kDefault, false}},
        {"project catalog and no default catalog: adopted even when empty",
         {{kPreferredData + "/catalog.sqlite3", true}},
         std::nullopt,
         kPreferred,
         std::nullopt,
         {kPreferredData, true}},
        {"default catalog with sources beats a project catalog with sources",
         {{kDefaultCatalog, false}, {kPreferredData + "/catalog.sqlite3", false}},
         std::nullopt,
         kPreferred,
         std::nullopt,
         {kDefault, false}},
        {"empty default: first project catalog with sources, preferred empty, bundle full",
         {{kDefaultCatalog, true},
          {kPreferredData + "/catalog.sqlite3", true},
          {kBundleData + "/catalog.sqlite3", false}},
         std::nullopt,
         kPreferred,
         kBundle,
         {kBundleData, true}},
        {"empty default, every project catalog unreadable",
         {{kDefaultCatalog, true}, {kPreferredData + "/catalog.sqlite3", std::nullopt}},
         std::nullopt,
         kPreferred,
         std::nullopt,
         {kDefault, false}},
        {"unreadable default catalog keeps the default",
         {{kDefaultCatalog, std::nullopt}, {kPreferredData + "/catalog.sqlite3", false}},
         std::nullopt,
         kPreferred,
         std::nullopt,
         {kDefault, false}},
        {"project roots are trimmed, blank ones dropped",
         {{kPreferredData + "/catalog.sqlite3", false}},
         std::nullopt,
         " " + kPreferred + "\n",
         "  ",
         {kPreferredData, true}},
    };
    for (const Case& c : cases) {
        FakeDisk disk{c.catalogs, {}};
        EXPECT_EQ(disk.resolve(c.saved, c.preferred, c.bundle), c.expected) << c.name;
    }
}

TEST(BundledDataLocationTest, SavedFolderIsNeverProbed) {
    // An empty default catalog is the state in which the project catalogs would be examined, as
    // the table above shows. If nothing is asked even here, the saved folder ended the search
    // first.
    FakeDisk disk{{{kDefaultCatalog, true}}, {}};
    disk.resolve("/data/saved", kPreferred, kBundle);
    EXPECT_TRUE(disk.asked.empty());
}

TEST(BundledDataLocationTest, PreflightAndPathEquality) {
    const std::string expected = "/Users/op/Orvane";
    EXPECT_EQ(BundledDataLocation::classifyPreflight(expected, std::nullopt), Preflight::notReported());
    // A blank report counts as no report, not as a conflict with an empty path.
    EXPECT_EQ(BundledDataLocation::classifyPreflight(expected, " "), Preflight::notReported());
    EXPECT_EQ(BundledDataLocation::classifyPreflight(expected, "/private/Users/op/Orvane/"),
              Preflight::matches());
    // The doubled slash and "." drop out and "x/.." cancels itself, which leaves /Users/op/Orvane.
    EXPECT_EQ(BundledDataLocation::classifyPreflight(expected, "/Users/op//./x/../Orvane"),
              Preflight::matches());
    // The conflict carries the folder without its surrounding blanks, ready to be put into a
    // message.
    EXPECT_EQ(BundledDataLocation::classifyPreflight(expected, "  /srv/other \n"),
              Preflight::conflict("/srv/other"));

    // The tilde is expanded from HOME, so this value has to be the parent of `expected` for the
    // next check to hold.
    qputenv("HOME", "/Users/op");
    EXPECT_TRUE(BundledDataLocation::samePath("~/Orvane", expected));
    EXPECT_FALSE(BundledDataLocation::samePath("/Users/op/orvane", expected));
    // The root is the edge case of dropping trailing slashes: it must not shrink to an empty path.
    EXPECT_TRUE(BundledDataLocation::samePath("/", "///"));
}

// The first folder is this installation's and the second the other engine's; swapped arguments
// would still give a plausible text, so the whole message is compared.
TEST(BundledDataLocationTest, ConflictMessageNamesBothFoldersAndPort) {
    EXPECT_EQ(BundledDataLocation::conflictMessage("/a/mine", "/b/theirs", 8765),
              "Há um motor saudável respondendo em 127.0.0.1:8765 com outra pasta de dados (/b/theirs); esta "
              "instalação usa /a/mine. Sem iniciar um segundo motor para não duplicar capturas. Feche o "
              "outro motor "
              "ou ajuste a pasta de dados antes de continuar. Nenhum processo foi encerrado.");
}

// The real probe: sqlite3 on catalogs made for the test.
class CatalogProbeTest : public testing::Test {
protected:
    QTemporaryDir dir;
    orvane::testing::LauncherSettingsGuard guard;

    // Runs `sql` on a file below the temporary folder and returns its full path. The parent folder
    // must exist already. The statement is placed between double quotes for the shell, so text
    // values inside it need single quotes.
    std::string catalog(const std::string& name, const std::string& sql) {
        const std::string path = (fs::path(dir.path().toStdString()) / name).string();
        const std::string command = "/usr/bin/sqlite3 '" + path + "' \"" + sql + "\"";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return path;
    }
};

TEST_F(CatalogProbeTest, CountsSourcesOrSaysItCannotTell) {
    const std::string empty = catalog("empty.sqlite3", "CREATE TABLE sources (id TEXT);");
    const std::string full =
        catalog("full.sqlite3", "CREATE TABLE sources (id TEXT); INSERT INTO sources VALUES ('a');");
    // A valid database without the `sources` table must give nothing, not "empty": an empty answer
    // could lead to another folder being adopted.
    const std::string noTable = catalog("other.sqlite3", "CREATE TABLE scenes (id TEXT);");
    const std::string damaged = (fs::path(dir.path().toStdString()) / "damaged.sqlite3").string();
    orvane::testing::writeScript(damaged, "not a database at all, just text\n");

    EXPECT_EQ(EngineLauncher::catalogIsEmpty(empty), std::optional<bool>(true));
    EXPECT_EQ(EngineLauncher::catalogIsEmpty(full), std::optional<bool>(false));
    EXPECT_EQ(EngineLauncher::catalogIsEmpty(noTable), std::nullopt);
    EXPECT_EQ(EngineLauncher::catalogIsEmpty(damaged), std::nullopt);

    EngineLauncher::Tools tools = EngineLauncher::tools();
    // The same `full` catalog answered false above, so the change to nothing comes from the
    // missing program alone.
    tools.sqlite3 = dir.path().toStdString() + "/no-such-sqlite3";
    EngineLauncher::setTools(tools);
    EXPECT_EQ(EngineLauncher::catalogIsEmpty(full), std::nullopt);
}

// `publicDataDir` over a temporary data home and in-memory user defaults.
class PublicDataDirTest : public CatalogProbeTest {
protected:
    // Read while the fixture is constructed, before SetUp replaces the variable.
    QByteArray oldDataHome = qgetenv("XDG_DATA_HOME");
    MemoryKeyValueStore defaults;

    void SetUp() override { qputenv("XDG_DATA_HOME", (dir.path() + "/share").toUtf8()); }
    void TearDown() override { qputenv("XDG_DATA_HOME", oldDataHome); }

    std::string root() const { return dir.path().toStdString(); }
    void projectCatalog(const std::string& project, bool withSources) {
        // sqlite3 creates the file but not the folders above it.
        fs::create_directories(root() + "/" + project + "/data/runtime");
        catalog(project + "/data/runtime/catalog.sqlite3",
                withSources ? "CREATE TABLE sources (id TEXT); INSERT INTO sources VALUES ('cam');"
                            : "CREATE TABLE sources (id TEXT);");
    }
};

TEST_F(PublicDataDirTest, DefaultFolderIsNeverSaved) {
    EXPECT_EQ(EngineLauncher::publicDataDir(defaults), root() + "/share/Orvane");
    // A saved folder wins unprobed, so storing the default would stop a project chosen later from
    // being adopted.
    EXPECT_FALSE(defaults.values.contains(EngineLauncher::dataDirectoryKey));
}

TEST_F(PublicDataDirTest, ChosenProjectFolderIsAdoptedAndSavedOnce) {
    projectCatalog("proj", true);
    defaults.values[EngineLauncher::repoRootKey] = QByteArray::fromStdString(root() + "/proj");

    const std::string adopted = root() + "/proj/data/runtime";
    EXPECT_EQ(EngineLauncher::publicDataDir(defaults), adopted);
    EXPECT_EQ(defaults.values[EngineLauncher::dataDirectoryKey].toStdString(), adopted);

    // Once saved it stays, even when the operator later picks another project.
    projectCatalog("other", true);
    defaults.values[EngineLauncher::repoRootKey] = QByteArray::fromStdString(root() + "/other");
    EXPECT_EQ(EngineLauncher::publicDataDir(defaults), adopted);
}

TEST_F(PublicDataDirTest, FolderBesideTheBundleIsNotAdopted) {
    // A project copy two levels above the application, which the operator never chose.
    projectCatalog("beside", true);
    EngineLauncher::setBundlePath(fs::path(root()) / "beside" / "build" / "Orvane.app");

    // `resolve` does adopt a bundle folder when it is given one, as the table above shows;
    // `publicDataDir` must still end at the default here.
    EXPECT_EQ(EngineLauncher::publicDataDir(defaults), root() + "/share/Orvane");
    EXPECT_FALSE(defaults.values.contains(EngineLauncher::dataDirectoryKey));
}
