// The leftover clip copies of an earlier run: what a start removes from the private folder and
// what it leaves alone.

#include "player/ClipCopies.h"

#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace orvane::player;

namespace {

// Fills a folder with one entry per table row, runs the removal once, then checks each row's entry
// for presence. A name must match the copy pattern exactly, and the kind of entry matters too: a
// folder stays even when its name matches.
TEST(ClipCopies, AStartRemovesOnlyLeftoverCopies) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const fs::path root = folder.path().toStdString();
    const fs::path elsewhere = root / "elsewhere";
    fs::create_directory(elsewhere);
    const fs::path target = elsewhere / "keep.mp4";
    std::ofstream(target) << "not ours to remove";

    // Taking this name from the function that names new copies ties the two together: if the
    // naming changes and the removal pattern does not, the first row fails.
    const fs::path fresh = newClipCopyPath(root);
    const std::string uuid = "0f8fad5b-d9cb-469f-a165-70867728950e";
    struct Case {
        std::string name;
        enum class Kind { file, link, folder } kind;
        bool removed;
    };
    const Case cases[] = {
        {fresh.filename().string(), Case::Kind::file, true},
        {"clip-" + uuid + ".mp4", Case::Kind::file, true},
        {"clip-" + uuid + ".mp4.part", Case::Kind::file, false},
        {"clip-not-a-uuid.mp4", Case::Kind::file, false},
        {"clip-{" + uuid + "}.mp4", Case::Kind::file, false},
        {"orvane-keyframe-" + uuid + ".jpg", Case::Kind::file, false},
        {"clip-1b4e28ba-2fa1-11d2-883f-0016d3cca427.mp4", Case::Kind::link, true},
        {"clip-6fa459ea-ee8a-3ca4-894e-db77e160355e.mp4", Case::Kind::folder, false},
    };
    for (const Case& c : cases) {
        const fs::path path = root / c.name;
        switch (c.kind) {
        case Case::Kind::file:
            std::ofstream(path) << "bytes";
            break;
        case Case::Kind::link:
            fs::create_symlink(target, path);
            break;
        case Case::Kind::folder:
            fs::create_directory(path);
            break;
        }
    }

    // Three rows are marked removed: the fresh name, the plain UUID name and the link. A new row
    // marked removed must raise this number.
    EXPECT_EQ(removeStaleClipCopies(root), 3);
    for (const Case& c : cases) {
        // symlink_status looks at the link itself; following it would report a leftover link as
        // gone if its target had been deleted.
        EXPECT_EQ(fs::exists(fs::symlink_status(root / c.name)), !c.removed) << c.name;
    }
    // A link goes, never what it points to.
    EXPECT_TRUE(fs::exists(target));
    EXPECT_EQ(removeStaleClipCopies(root), 0);
    // A folder that does not exist counts as nothing to remove, not as an error.
    EXPECT_EQ(removeStaleClipCopies(root / "missing"), 0);
}

} // namespace
