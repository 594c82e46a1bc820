/*
 * Pins down the stored form of the client preferences and the handling of the clip cache folder.
 * The preference tests fill a key-value store, in memory or in an INI file, pass it through
 * ClientPrefs::load and save, and compare fields or the raw stored texts; one table of boolean
 * fields drives the default and round-trip checks. The cache tests check what ClipCache creates,
 * removes and leaves alone, mostly below a temporary folder made for each test. The test of
 * preparing and clearing works on the real ClipCache::root() instead.
 */
#include "connection/MemoryKeyValueStore.h"
#include "connection/UserDefaultsStore.h"
#include "local-engine/AppIdentity.h"
#include "platform/PrivateFolder.h"
#include "shell/ClientPrefs.h"
#include "shell/ClipCache.h"

#include <QSettings>
#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using orvane::connection::MemoryKeyValueStore;
using orvane::connection::UserDefaultsStore;
using orvane::shell::ClientPrefs;
using orvane::shell::ClipCache;

namespace {

using Keys = ClientPrefs::Keys;

// The member pointer lets one loop read or write any of the fields as prefs.*f.field. The key only
// labels failures here; the stored names are pinned by the test that spells out the whole map.
struct BoolField {
    const char* key;
    bool ClientPrefs::*field;
    bool byDefault;
};

// Twelve booleans, which with the repository root and the two preview numbers make the fifteen
// stored keys. A new boolean preference is covered by the loops below only once it has a row here.
const BoolField kBoolFields[] = {
    {Keys::showSidebar, &ClientPrefs::showSidebar, false},
    {Keys::menuBarEnabled, &ClientPrefs::menuBarEnabled, true},
    {Keys::notificationsOn, &ClientPrefs::notificationsOn, true},
    {Keys::soundOn, &ClientPrefs::soundOn, false},
    {Keys::showTrails, &ClientPrefs::showTrails, true},
    {Keys::showContours, &ClientPrefs::showContours, true},
    {Keys::showRegions, &ClientPrefs::showRegions, true},
    {Keys::showStars, &ClientPrefs::showStars, false},
    {Keys::showRawCandidates, &ClientPrefs::showRawCandidates, false},
    {Keys::showEventMarker, &ClientPrefs::showEventMarker, true},
    {Keys::showEventTrail, &ClientPrefs::showEventTrail, true},
    {Keys::showEventFullPath, &ClientPrefs::showEventFullPath, false},
};

} // namespace

TEST(ClientPrefs, FirstLaunchGivesTheDefaults) {
    MemoryKeyValueStore defaults;
    const ClientPrefs prefs = ClientPrefs::load(defaults);
    for (const BoolField& f : kBoolFields) {
        EXPECT_EQ(prefs.*f.field, f.byDefault) << f.key;
    }
    EXPECT_EQ(prefs.previewFPS, 15);
    EXPECT_EQ(prefs.previewMaxWidth, 1280);
    EXPECT_EQ(prefs.repoRoot, "");
    // If load stored the defaults, an absent key could no longer be told from a chosen value.
    EXPECT_TRUE(defaults.values.empty()) << "loading writes nothing";
}

TEST(ClientPrefs, AStoredFalseOrZeroIsKeptApartFromAnAbsentKey) {
    for (const BoolField& f : kBoolFields) {
        SCOPED_TRACE(f.key);
        // Both values are needed: where the default is true, only a stored false shows that load
        // does not take false for absent, and where it is false, only a stored true shows that the
        // value was read.
        for (bool stored : {false, true}) {
            MemoryKeyValueStore defaults;
            ClientPrefs written;
            written.*f.field = stored;
            written.save(defaults);
            EXPECT_EQ(ClientPrefs::load(defaults).*f.field, stored);
        }
    }
    // Written straight into the store, so only load is under test. A 0 taken for absent would come
    // back as 15, and a clamped -3 or 240 would differ from the stored number.
    for (std::int64_t fps : {0, -3, 240}) {
        MemoryKeyValueStore defaults;
        defaults.values[Keys::previewFPS] = QByteArray::number(qlonglong(fps));
        defaults.values[Keys::previewMaxWidth] = "0";
        const ClientPrefs prefs = ClientPrefs::load(defaults);
        EXPECT_EQ(prefs.previewFPS, fps) << "stored integers are used as stored";
        EXPECT_EQ(prefs.previewMaxWidth, 0);
    }
}

TEST(ClientPrefs, SavingWritesAllFifteenKeysWithTheLoadedSidebar) {
    MemoryKeyValueStore defaults;
    defaults.values[Keys::showSidebar] = "true";
    // A key that belongs to another part of the program; save must leave it in place.
    defaults.values["processors.selected.v1"] = "prof_local";
    ClientPrefs prefs = ClientPrefs::load(defaults);
    prefs.showStars = true;
    prefs.save(defaults);

    // The keys are spelled out instead of taken from Keys, so renaming a constant fails here
    // before it cuts users off from their stored settings. Sixteen entries: the fifteen
    // preferences and the foreign key.
    const std::map<std::string, QByteArray> expected = {
        {"engine.repoRoot", ""},      {"ui.sidebar", "true"},
        {"ui.menuBar", "true"},       {"ui.notifications", "true"},
        {"ui.sound", "false"},        {"ui.trails", "true"},
        {"ui.contours", "true"},      {"ui.regions", "true"},
        {"ui.stars", "true"},         {"ui.rawCandidates", "false"},
        {"preview.fps", "15"},        {"preview.maxWidth", "1280"},
        {"review.marker", "true"},    {"review.trail", "true"},
        {"review.fullPath", "false"}, {"processors.selected.v1", "prof_local"},
    };
    EXPECT_EQ(defaults.values, expected) << "fifteen keys written, nothing else touched";
    EXPECT_EQ(ClientPrefs::load(defaults), prefs);
}

TEST(ClientPrefs, ThroughTheUserDefaultsFile) {
    QTemporaryDir folder;
    const QString file = folder.filePath("defaults.ini");
    {
        // The inner scope destroys this store, and QSettings writes its pending changes at the
        // latest on destruction, so the second store reads what reached the file.
        UserDefaultsStore defaults(std::make_unique<QSettings>(file, QSettings::IniFormat));
        ClientPrefs prefs;
        prefs.repoRoot = "/home/operador/Projetos/céu";
        prefs.menuBarEnabled = false;
        prefs.previewFPS = 0;
        prefs.save(defaults);
    }
    UserDefaultsStore defaults(std::make_unique<QSettings>(file, QSettings::IniFormat));
    const ClientPrefs prefs = ClientPrefs::load(defaults);
    EXPECT_EQ(prefs.repoRoot, "/home/operador/Projetos/céu");
    EXPECT_FALSE(prefs.menuBarEnabled);
    EXPECT_EQ(prefs.previewFPS, 0);
    // Never set in this test, so it was saved and read back with its default of true.
    EXPECT_TRUE(prefs.notificationsOn);
}

TEST(ClientPrefs, StoredTextsReadAsTheUserDefaultsReadThem) {
    struct Case {
        std::string text;
        bool boolean;
        std::int64_t integer;
    };
    // The two readings are independent: "YES" is true but 0 as a number. Integers skip leading
    // spaces and stop at the first character that is no digit, so " -12px" gives -12, and twenty
    // nines saturate at INT64_MAX.
    const Case cases[] = {
        {"true", true, 0}, {"false", false, 0}, {"YES", true, 0}, {"no", false, 0},
        {"1", true, 1},    {"0", false, 0},     {"007", true, 7}, {" -12px", true, -12},
        {"", false, 0},    {"+0", false, 0},    {"15", true, 15}, {"99999999999999999999", true, INT64_MAX},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClientPrefs::booleanValue(c.text), c.boolean) << c.text;
        EXPECT_EQ(ClientPrefs::integerValue(c.text), c.integer) << c.text;
    }
}

namespace {

// lstat reports on a link itself, not its target. If the call fails, the zeroed struct gives 0,
// which cannot pass for 0700.
unsigned permissions(const fs::path& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 0777;
}

class ClipCacheTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch_.isValid());
        private_ = fs::path(scratch_.path().toStdString()) / "private";
        fs::create_directory(private_);
        // The mode create_directory gives depends on the umask, so it is set outright.
        fs::permissions(private_, fs::perms::owner_all);
    }
    QTemporaryDir scratch_;
    fs::path private_;
};

} // namespace

TEST_F(ClipCacheTest, LivesInThePrivateFolderPerBundleIdentifier) {
    EXPECT_EQ(ClipCache::rootIn(private_, "app.orvane.desktop"),
              private_ / "Orvane-app.orvane.desktop" / "clips");
    EXPECT_NE(ClipCache::rootIn(private_, "app.orvane.desktop"),
              ClipCache::rootIn(private_, "local.orvane.preview.remote"));

    const fs::path root = ClipCache::root();
    EXPECT_EQ(root, orvane::platform::PrivateFolder::root() /
                        ("Orvane-" + orvane::local_engine::AppIdentity::bundleID()) / "clips");
    EXPECT_FALSE(root.string().starts_with(fs::temp_directory_path().string() + "/Orvane-"))
        << "never a fixed name in the shared temporary folder";
}

TEST_F(ClipCacheTest, PreparedPrivateAndClearedWhole) {
    const fs::path root = ClipCache::prepareRoot();
    EXPECT_EQ(root, ClipCache::root());
    EXPECT_EQ(permissions(root), 0700u);
    EXPECT_EQ(permissions(root.parent_path()), 0700u);
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // clearing.
    std::ofstream(root / "evt_1.mp4") << "clip";

    ClipCache::clearAll();
    EXPECT_FALSE(fs::exists(root));
    EXPECT_NO_THROW(ClipCache::clearAll()) << "no folder: nothing visible happens";
}

TEST_F(ClipCacheTest, ClearingLeavesWhatIsNotOurs) {
    const fs::path outside = fs::path(scratch_.path().toStdString()) / "outside";
    fs::create_directories(outside / "clips");
    std::ofstream(outside / "clips" / "keep") << "x";

    // A bundle folder that is a link to elsewhere.
    fs::create_directory_symlink(outside, private_ / "Orvane-linked");
    // The root resolves through the link to outside/clips, so a plain recursive removal would
    // delete the file there.
    ClipCache::clearAll(ClipCache::rootIn(private_, "linked"));
    EXPECT_TRUE(fs::exists(outside / "clips" / "keep"));

    // A clips folder others may enter.
    fs::create_directories(private_ / "Orvane-open" / "clips");
    // The parent stays private to the owner, which leaves the mode of clips as the only reason to
    // refuse.
    fs::permissions(private_ / "Orvane-open", fs::perms::owner_all);
    fs::permissions(private_ / "Orvane-open" / "clips", fs::perms::all);
    std::ofstream(private_ / "Orvane-open" / "clips" / "keep") << "x";
    ClipCache::clearAll(ClipCache::rootIn(private_, "open"));
    EXPECT_TRUE(fs::exists(private_ / "Orvane-open" / "clips" / "keep"));
}
