/*
 * Runs the private-folder code against real directories, links and files and reads the outcome
 * back from the disk. Each test gets a scratch tree of its own, with a temp_ folder that makeRoot
 * is handed as its fallback place; one test alone asks for the process's own root(). The tests go
 * from choosing a root, through making folders and files under it, to emptying and removing them.
 * Where a call must refuse, they check the exception or the fallback path, and often also that
 * nothing on disk was created, changed or deleted.
 */
#include "platform/PrivateFolder.h"

#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using orvane::platform::PrivateFile;
using orvane::platform::PrivateFolder;
using orvane::platform::PrivateFolderError;

namespace {

// lstat reports on a link itself, not its target. The mask keeps the setuid, setgid and sticky
// bits, so a folder with one of them set does not pass for 0700.
unsigned permissions(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

fs::path makeDir(const fs::path& path, unsigned mode) {
    // The umask cuts the mode create_directories gives, so the chmod after it is what sets exact
    // bits such as 01777 or 0777. It also resets a folder that already exists.
    fs::create_directories(path);
    ::chmod(path.c_str(), mode);
    return path;
}

void touch(const fs::path& path) {
    std::ofstream(path) << "x";
}

class PrivateFolderTest : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running on an empty base path.
        ASSERT_TRUE(scratch_.isValid());
        base_ = fs::path(scratch_.path().toStdString());
        temp_ = makeDir(base_ / "tmp", 01777);
    }
    // Deletes the whole tree when the fixture goes, so paths under base_ hold for one test only.
    QTemporaryDir scratch_;
    fs::path base_;
    fs::path temp_;
};

} // namespace

TEST_F(PrivateFolderTest, UsesAPrivateRuntimeFolderAndKeepsIt) {
    fs::path runtime = makeDir(base_ / "run", 0700);
    fs::path root = PrivateFolder::makeRoot(runtime.string(), temp_);
    EXPECT_EQ(root, runtime / "orvane");
    EXPECT_EQ(permissions(root), 0700u);

    // The marker file would be lost if the second call made the folder anew instead of taking it
    // over.
    touch(root / "kept");
    EXPECT_EQ(PrivateFolder::makeRoot(runtime.string(), temp_), root);
    EXPECT_TRUE(fs::exists(root / "kept"));
}

TEST_F(PrivateFolderTest, FallsBackToAFreshFolderWhenTheRuntimeFolderIsUnusable) {
    fs::path open = makeDir(base_ / "open", 0755);
    // The target is itself 0700, so the "a link" case can be refused only for being a link.
    fs::path target = makeDir(base_ / "target", 0700);
    fs::create_directory_symlink(target, base_ / "linked");
    fs::path plainFile = base_ / "file";
    touch(plainFile);

    struct Case {
        std::string name;
        std::string runtime;
    };
    const std::vector<Case> cases = {
        {"unset", ""},
        {"relative", "run"},
        {"missing", (base_ / "missing").string()},
        {"readable by others", open.string()},
        {"a link", (base_ / "linked").string()},
        {"a file", plainFile.string()},
    };
    std::set<fs::path> made;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path root = PrivateFolder::makeRoot(c.runtime, temp_);
        EXPECT_EQ(root.parent_path(), temp_);
        // rfind from position 0 can match only at the start, so 0 means the name begins with the
        // prefix and npos that it does not.
        EXPECT_EQ(root.filename().string().rfind("orvane-", 0), 0u);
        EXPECT_EQ(permissions(root), 0700u);
        EXPECT_TRUE(made.insert(root).second) << "the fallback name must not repeat";
    }
    // A refused runtime folder must not be left with a new child, neither directly nor through the
    // link to target.
    EXPECT_FALSE(fs::exists(open / "orvane"));
    EXPECT_FALSE(fs::exists(target / "orvane"));
}

TEST_F(PrivateFolderTest, NeverAdoptsAForeignFolderUnderTheRuntimeFolder) {
    fs::path runtime = makeDir(base_ / "run", 0700);
    // Mode 0700 makes this folder look acceptable to a check that follows the link, so falling
    // back shows that the link itself was looked at.
    fs::path elsewhere = makeDir(base_ / "elsewhere", 0700);
    touch(elsewhere / "precious");

    // A link planted at the folder's name.
    fs::create_directory_symlink(elsewhere, runtime / "orvane");
    fs::path root = PrivateFolder::makeRoot(runtime.string(), temp_);
    EXPECT_EQ(root.parent_path(), temp_);
    EXPECT_TRUE(fs::exists(elsewhere / "precious"));

    // A folder that others can enter.
    fs::remove(runtime / "orvane");
    // fs::remove took away the link alone and left its target. Now a real folder has the name, and
    // only its mode speaks against it.
    makeDir(runtime / "orvane", 0777);
    root = PrivateFolder::makeRoot(runtime.string(), temp_);
    EXPECT_EQ(root.parent_path(), temp_);
    EXPECT_EQ(permissions(runtime / "orvane"), 0777u) << "a foreign folder is never changed";
}

TEST_F(PrivateFolderTest, ProcessRootIsPrivateAndStable) {
    fs::path root = PrivateFolder::root();
    // The message is evaluated only when the check fails, so problem() is dereferenced only for a
    // root that isPrivate turned down.
    EXPECT_TRUE(PrivateFolder::isPrivate(root)) << *PrivateFolder::problem(root);
    EXPECT_EQ(PrivateFolder::root(), root);
}

TEST_F(PrivateFolderTest, ProblemNamesWhatIsWrong) {
    fs::path good = makeDir(base_ / "good", 0700);
    fs::path open = makeDir(base_ / "open", 0750);
    fs::create_directory_symlink(good, base_ / "link");
    touch(base_ / "file");

    EXPECT_FALSE(PrivateFolder::problem(good));
    EXPECT_EQ(PrivateFolder::problem(open), "has permissions other than 0700");
    // The link leads to a good folder, so this answer can come only from examining the link.
    EXPECT_EQ(PrivateFolder::problem(base_ / "link"), "is a symbolic link");
    EXPECT_EQ(PrivateFolder::problem(base_ / "file"), "is not a directory");
    EXPECT_TRUE(PrivateFolder::problem(base_ / "missing"));
}

TEST_F(PrivateFolderTest, EnsureFolderMakesEachComponentPrivate) {
    fs::path root = makeDir(base_ / "root", 0700);
    ::umask(0022);
    // Under umask 0022 a folder made with the default 0777 would come out as 0755, so 0700 on both
    // levels shows that the mode is set for the parent as well as the last component.
    fs::path clips = PrivateFolder::ensureFolder(root, "Orvane-app.test/clips");
    EXPECT_EQ(clips, root / "Orvane-app.test" / "clips");
    EXPECT_EQ(permissions(root / "Orvane-app.test"), 0700u);
    EXPECT_EQ(permissions(clips), 0700u);
    EXPECT_EQ(PrivateFolder::ensureFolder(root, "Orvane-app.test/clips"), clips);
}

TEST_F(PrivateFolderTest, EnsureFolderRefusesLinksForeignFoldersAndEscapes) {
    fs::path root = makeDir(base_ / "root", 0700);
    fs::path outside = makeDir(base_ / "outside", 0700);
    fs::create_directory_symlink(outside, root / "linked");
    makeDir(root / "open", 0755);

    EXPECT_THROW(PrivateFolder::ensureFolder(root, "linked/clips"), PrivateFolderError);
    EXPECT_FALSE(fs::exists(outside / "clips"));
    EXPECT_THROW(PrivateFolder::ensureFolder(root, "open"), PrivateFolderError);
    EXPECT_THROW(PrivateFolder::ensureFolder(root, "../escape"), PrivateFolderError);
    EXPECT_FALSE(fs::exists(base_ / "escape"));
    // This root was never created: ensureFolder makes what lies below a root, not the root. The
    // next line gives it a root that exists but has the wrong mode.
    EXPECT_THROW(PrivateFolder::ensureFolder(base_ / "outside-link-parent", "x"), PrivateFolderError);
    EXPECT_THROW(PrivateFolder::ensureFolder(makeDir(base_ / "shared", 0755), "x"), PrivateFolderError);
}

TEST_F(PrivateFolderTest, CreatesFilesExclusivelyWithRandomNames) {
    fs::path root = makeDir(base_ / "root", 0700);
    std::set<std::string> names;
    for (int i = 0; i < 20; ++i) {
        PrivateFile file = PrivateFolder::createFile(root, "orvane-download-", ".jpg");
        EXPECT_GE(file.descriptor(), 0);
        EXPECT_EQ(file.path().parent_path(), root);
        std::string name = file.path().filename().string();
        EXPECT_EQ(name.rfind("orvane-download-", 0), 0u);
        // The prefix has 16 characters and ".jpg" has 4, so with 36 between them a name is 56
        // long.
        EXPECT_EQ(name.size(), std::string("orvane-download-").size() + 36 + 4);
        EXPECT_TRUE(name.ends_with(".jpg"));
        EXPECT_EQ(permissions(file.path()), 0600u);
        EXPECT_TRUE(names.insert(name).second);
    }

    PrivateFile file = PrivateFolder::createFile(root, "orvane-keyframe-");
    ASSERT_EQ(::write(file.descriptor(), "abc", 3), 3);
    // After the release the object reports -1 and closing is up to the caller, while path() still
    // names the file.
    int fd = file.releaseDescriptor();
    EXPECT_EQ(file.descriptor(), -1);
    ::close(fd);
    EXPECT_EQ(fs::file_size(file.path()), 3u);
}

TEST_F(PrivateFolderTest, CreateFileRefusesFoldersThatAreNotPrivate) {
    fs::path good = makeDir(base_ / "good", 0700);
    fs::create_directory_symlink(good, base_ / "link");
    fs::path open = makeDir(base_ / "open", 0755);

    EXPECT_THROW(PrivateFolder::createFile(base_ / "link", "orvane-download-"), PrivateFolderError);
    EXPECT_THROW(PrivateFolder::createFile(open, "orvane-download-"), PrivateFolderError);
    EXPECT_THROW(PrivateFolder::createFile(good, "a/b"), PrivateFolderError);
    // good is also what the link points to, so its being empty covers both the refused link and
    // the refused prefix with a slash.
    EXPECT_TRUE(fs::is_empty(good));
    EXPECT_TRUE(fs::is_empty(open));
}

TEST_F(PrivateFolderTest, RemovingAndClearingNeverReachThroughLinks) {
    fs::path outside = makeDir(base_ / "outside", 0700);
    touch(outside / "precious");

    fs::path cache = makeDir(base_ / "cache", 0700);
    makeDir(cache / "sub", 0700);
    touch(cache / "sub" / "clip.mp4");
    fs::create_directory_symlink(outside, cache / "link");

    PrivateFolder::clearFolder(cache);
    EXPECT_TRUE(fs::exists(cache));
    EXPECT_TRUE(fs::is_empty(cache));
    EXPECT_TRUE(fs::exists(outside / "precious"));

    // Clearing removed the first link along with the rest, so removal needs a new one to be tested
    // against.
    fs::create_directory_symlink(outside, cache / "link");
    PrivateFolder::removeFolder(cache);
    EXPECT_FALSE(fs::exists(cache));
    EXPECT_TRUE(fs::exists(outside / "precious"));

    EXPECT_NO_THROW(PrivateFolder::removeFolder(cache)) << "a missing folder is no error";
}

TEST_F(PrivateFolderTest, RemovingRefusesFoldersThatAreNotPrivate) {
    fs::path outside = makeDir(base_ / "outside", 0700);
    touch(outside / "precious");
    fs::create_directory_symlink(outside, base_ / "link");
    fs::path shared = makeDir(base_ / "shared", 0755);
    touch(shared / "other");

    EXPECT_THROW(PrivateFolder::removeFolder(base_ / "link"), PrivateFolderError);
    EXPECT_THROW(PrivateFolder::clearFolder(base_ / "link"), PrivateFolderError);
    EXPECT_THROW(PrivateFolder::removeFolder(shared), PrivateFolderError);
    EXPECT_THROW(PrivateFolder::clearFolder(shared), PrivateFolderError);
    // A refusal that came only after deleting had begun would show here as a missing file.
    EXPECT_TRUE(fs::exists(outside / "precious"));
    EXPECT_TRUE(fs::exists(shared / "other"));
}
