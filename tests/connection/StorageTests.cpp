/*
 * Checks the settings-file store and the two in-memory stores for the rules their callers rely on:
 * an absent key reads as nullopt, writing nullopt removes a key, and a failed write leaves the old
 * value. File tests open further stores on the same path to see what another instance would read.
 * Key-value writes answer with a std::error_code, which is false on success, whereas the token
 * store answers true on success.
 */
#include "connection/MemoryKeyValueStore.h"
#include "connection/MemoryTokenStore.h"
#include "connection/UserDefaultsStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>

using namespace orvane::connection;

TEST(UserDefaultsStore, KeepsDataAcrossInstancesAndRemovesItWhenWrittenEmpty) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("defaults.ini");
    const QByteArray profiles = R"([{"id":"prof_local"}])";
    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end. The characters =, [ and ] have a meaning in INI files and must come back
    // unchanged.
    const QByteArray binary("\x00\xff\x01=[]\n", 7);
    {
        UserDefaultsStore store(std::make_unique<QSettings>(path, QSettings::IniFormat));
        EXPECT_FALSE(store.writeData("processors.profiles.v1", profiles));
        EXPECT_FALSE(store.writeData("processors.selected.v1", QByteArray("prof_local")));
        EXPECT_FALSE(store.writeData("blob", binary));
    }
    UserDefaultsStore reopened(std::make_unique<QSettings>(path, QSettings::IniFormat));
    EXPECT_EQ(reopened.readData("processors.profiles.v1"), profiles);
    EXPECT_EQ(reopened.readData("processors.selected.v1"), QByteArray("prof_local"));
    EXPECT_EQ(reopened.readData("blob"), binary);

    EXPECT_FALSE(reopened.writeData("processors.selected.v1", std::nullopt));
    EXPECT_EQ(reopened.readData("processors.selected.v1"), std::nullopt);
    // Opened while `reopened` is still alive, so the removal must be visible to others without
    // closing the store that made it.
    UserDefaultsStore third(std::make_unique<QSettings>(path, QSettings::IniFormat));
    EXPECT_EQ(third.readData("processors.selected.v1"), std::nullopt);
    EXPECT_EQ(third.readData("missing"), std::nullopt);
}

TEST(UserDefaultsStore, AWriteThatCannotReachTheFileAnswersWhyAndKeepsTheValueItHad) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The file's folder is a file: nothing can be written below it.
    const QString blocked = folder.filePath("orvane");
    {
        QFile file(blocked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    UserDefaultsStore store(std::make_unique<QSettings>(blocked + "/defaults.ini", QSettings::IniFormat));
    const std::error_code failed = store.writeData("processors.selected.v1", QByteArray("prof_b"));
    // Error codes are equal only when both number and category match, so the store must answer in
    // the generic category.
    EXPECT_EQ(failed, std::error_code(ENOTDIR, std::generic_category()));
    // QSettings takes a value into memory before it writes the file, so a failed write could
    // otherwise be read back as prof_b.
    EXPECT_EQ(store.readData("processors.selected.v1"), std::nullopt) << "the value not kept is not read";

    // Once the folder can be made, the same store writes again.
    ASSERT_TRUE(QFile::remove(blocked));
    EXPECT_FALSE(store.writeData("processors.selected.v1", QByteArray("prof_c")));
    EXPECT_EQ(UserDefaultsStore(std::make_unique<QSettings>(blocked + "/defaults.ini", QSettings::IniFormat))
                  .readData("processors.selected.v1"),
              QByteArray("prof_c"));

    // A store whose file can be written again answers no error after one that failed.
    const QString path = folder.filePath("defaults.ini");
    UserDefaultsStore writable(std::make_unique<QSettings>(path, QSettings::IniFormat));
    EXPECT_FALSE(writable.writeData("a", QByteArray("1")));
    EXPECT_FALSE(QFile::exists(path + ".previous")) << "the previous file's second name goes";
}

TEST(UserDefaultsStore, AValueThatIsNotDataReadsAsNothing) {
    QTemporaryDir folder;
    const QString path = folder.filePath("defaults.ini");
    {
        QSettings settings(path, QSettings::IniFormat);
        // Written past the store, as text and as a number. Neither is a byte array, so both must
        // read like a missing key.
        settings.setValue("engine.host", "192.168.1.50");
        settings.setValue("engine.port", 8765);
    }
    UserDefaultsStore store(std::make_unique<QSettings>(path, QSettings::IniFormat));
    EXPECT_EQ(store.readData("engine.host"), std::nullopt);
    EXPECT_EQ(store.readData("engine.port"), std::nullopt);
}

TEST(MemoryStores, FollowTheStoreRules) {
    MemoryKeyValueStore values;
    EXPECT_FALSE(values.writeData("a", QByteArray("1")));
    EXPECT_EQ(values.readData("a"), QByteArray("1"));
    EXPECT_FALSE(values.writeData("a", std::nullopt));
    EXPECT_EQ(values.readData("a"), std::nullopt);
    // Removal must erase the entry itself, not leave an empty one under the key.
    EXPECT_TRUE(values.values.empty());

    MemoryTokenStore tokens;
    EXPECT_TRUE(tokens.set("t1", "acc"));
    EXPECT_EQ(tokens.token("acc"), "t1");
    EXPECT_TRUE(tokens.set("", "acc"));
    EXPECT_EQ(tokens.token("acc"), std::nullopt);
    // Removing a token that was never there counts as success.
    EXPECT_TRUE(tokens.set(std::nullopt, "never-stored"));

    // Put straight into the map, so that there is a value to lose when the failing account refuses
    // both a new token and a removal.
    tokens.values["locked"] = "kept";
    tokens.failingAccounts.insert("locked");
    EXPECT_FALSE(tokens.set("new", "locked"));
    EXPECT_FALSE(tokens.set(std::nullopt, "locked"));
    EXPECT_EQ(tokens.token("locked"), "kept");
}
