/*
 * Checks how ClientPrefs is loaded from and saved to a key-value store, first in memory and then
 * through an INI file on disk. One table ties boolean members to their defaults, and both the
 * default test and the round-trip test walk it. The save test compares the whole store with
 * literal keys and texts, which pins the stored format. The last test feeds raw texts to the
 * boolean and integer readers without a store. Stores are local to a test, so nothing carries over
 * between them.
 */
#include "app-model/ClientPrefs.h"
#include "connection/MemoryKeyValueStore.h"
#include "connection/UserDefaultsStore.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

using orvane::app::ClientPrefs;
using orvane::connection::MemoryKeyValueStore;
using orvane::connection::UserDefaultsStore;

namespace {

using Keys = ClientPrefs::Keys;

// The pointer to member lets one loop read or write any flag through `prefs.*f.field`. The key
// only labels a failure.
struct BoolField {
    const char* key;
    bool ClientPrefs::*field;
    bool byDefault;
};

// A new boolean preference needs a row here, or the default and round-trip loops pass without
// looking at it.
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
    EXPECT_TRUE(defaults.values.empty()) << "loading writes nothing";
}

TEST(ClientPrefs, AStoredFalseOrZeroIsKeptApartFromAnAbsentKey) {
    for (const BoolField& f : kBoolFields) {
        SCOPED_TRACE(f.key);
        // Both values are needed because one of them equals the default: for soundOn (default
        // false) only a stored true shows that the store was read, for menuBarEnabled (default
        // true) only a stored false does.
        for (bool stored : {false, true}) {
            MemoryKeyValueStore defaults;
            ClientPrefs written;
            written.*f.field = stored;
            written.save(defaults);
            EXPECT_EQ(ClientPrefs::load(defaults).*f.field, stored);
        }
    }
    // 0 must not fall back to the default of 15, and -3 and 240 must come back without clamping.
    for (std::int64_t fps : {0, -3, 240}) {
        MemoryKeyValueStore defaults;
        // The text goes straight into the map, so load is tested without help from save.
        defaults.values[Keys::previewFPS] = QByteArray::number(qlonglong(fps));
        defaults.values[Keys::previewMaxWidth] = "0";
        const ClientPrefs prefs = ClientPrefs::load(defaults);
        EXPECT_EQ(prefs.previewFPS, fps) << "stored integers are used as stored";
        EXPECT_EQ(prefs.previewMaxWidth, 0);
    }
}

TEST(ClientPrefs, SavingWritesAllFifteenKeysWithTheLoadedSidebar) {
    MemoryKeyValueStore defaults;
    // The sidebar defaults to false, so "true" in the saved map can only come from the loaded
    // value.
    defaults.values[Keys::showSidebar] = "true";
    // This key is not a ClientPrefs key; save has to leave it as it was.
    defaults.values["processors.selected.v1"] = "prof_local";
    ClientPrefs prefs = ClientPrefs::load(defaults);
    prefs.showStars = true;
    prefs.save(defaults);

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
        // The inner block destroys this store and its QSettings before the same path is opened
        // again, and QSettings writes pending changes out on destruction at the latest.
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
    EXPECT_TRUE(prefs.notificationsOn);
}

TEST(ClientPrefs, StoredTextsReadAsTheUserDefaultsReadThem) {
    struct Case {
        std::string text;
        bool boolean;
        std::int64_t integer;
    };
    // The two readings are independent: "YES" is true yet reads as 0. The integer skips leading
    // blanks and stops at the first non-digit, so " -12px" gives -12, and an overflowing number
    // gives INT64_MAX.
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
