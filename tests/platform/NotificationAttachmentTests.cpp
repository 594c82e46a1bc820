/*
 * Writes small files into a temporary directory and checks which of them become a notification
 * attachment, and that an accepted one keeps the identifier and path it was made with. Content,
 * kind and existence vary under picture-like names, so a name alone does not win acceptance.
 */
#include "platform/NotificationCenter.h"

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace fs = std::filesystem;
using orvane::platform::NotificationAttachment;

namespace {

fs::path write(const fs::path& path, const std::string& bytes) {
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

} // namespace

TEST(NotificationAttachment, TakesOnlyRegularJpegAndPngFiles) {
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const fs::path dir(scratch.path().toStdString());
    const fs::path jpeg = write(dir / "a.jpg", std::string("\xFF\xD8\xFF\xE0rest", 8));
    const fs::path png = write(dir / "b.png", std::string("\x89PNG\r\n\x1A\nrest", 12));
    const fs::path text = write(dir / "c.jpg", "not a picture");
    const fs::path empty = write(dir / "d.jpg", "");
    // Points to the accepted JPEG, so its refusal comes from being a link, not from its content.
    fs::create_symlink(jpeg, dir / "link.jpg");
    fs::create_directory(dir / "folder.jpg");

    const struct {
        fs::path file;
        bool accepted;
    } cases[] = {
        {jpeg, true},
        {png, true},
        {text, false},
        {empty, false},
        {dir / "link.jpg", false},
        {dir / "folder.jpg", false},
        {dir / "missing.jpg", false},
    };
    for (const auto& c : cases) {
        const auto attachment = NotificationAttachment::make("keyframe-x", c.file);
        EXPECT_EQ(attachment.has_value(), c.accepted) << c.file;
        if (attachment) {
            EXPECT_EQ(attachment->identifier, "keyframe-x");
            EXPECT_EQ(attachment->file, c.file);
        }
    }
}
