/*
 * Checks where cached clips are kept, which permissions their folder gets and what clearing
 * removes. The fixture makes a private folder inside a temporary directory, and the cases with a
 * link and with open permissions are staged there. The calls without a folder argument work on the
 * real root of the running process, so the prepare test creates and deletes that folder.
 */
#include "app-model/ClipCache.h"
#include "local-engine/AppIdentity.h"
#include "platform/PrivateFolder.h"

#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using orvane::app::ClipCache;

namespace {

// lstat looks at a link itself, not at its target. The struct starts zeroed, so a failed call
// gives 0 and cannot pass for 0700.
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
        // The umask usually trims a new directory to something like 0755, so the owner-only mode
        // is set explicitly.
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
    // With a file inside, clearing has to remove contents as well as the folder.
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
    // The path resolves through the link to outside/clips, so a clear that followed it would
    // delete the file there.
    ClipCache::clearAll(ClipCache::rootIn(private_, "linked"));
    EXPECT_TRUE(fs::exists(outside / "clips" / "keep"));

    // A clips folder others may enter.
    fs::create_directories(private_ / "Orvane-open" / "clips");
    fs::permissions(private_ / "Orvane-open", fs::perms::owner_all);
    // Set after creation because the umask would trim it. The parent stays at 0700, so the open
    // clips folder is the only reason left to refuse.
    fs::permissions(private_ / "Orvane-open" / "clips", fs::perms::all);
    std::ofstream(private_ / "Orvane-open" / "clips" / "keep") << "x";
    ClipCache::clearAll(ClipCache::rootIn(private_, "open"));
    EXPECT_TRUE(fs::exists(private_ / "Orvane-open" / "clips" / "keep"));
}
