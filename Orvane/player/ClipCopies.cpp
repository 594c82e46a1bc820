/*
 * Names clip copies and finds leftovers by that same name pattern, so the naming and the check
 * have to change together.
 */
#include "player/ClipCopies.h"

#include <QString>
#include <QUuid>
#include <string>
#include <string_view>
#include <system_error>

namespace orvane::player {

namespace {

constexpr std::string_view prefix = "clip-";
constexpr std::string_view suffix = ".mp4";

} // namespace

std::filesystem::path newClipCopyPath(const std::filesystem::path& folder) {
    return folder / (std::string(prefix) + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString() +
                     std::string(suffix));
}

bool isClipCopyName(const std::string& name) {
    // The length test comes first and rejects "clip-.mp4", whose middle is empty; it also keeps
    // the substr length below above zero.
    if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) ||
        !name.ends_with(suffix)) {
        return false;
    }
    const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    const QUuid uuid = QUuid::fromString(QString::fromStdString(middle));
    // Parsing alone accepts other spellings, such as capitals; writing the UUID back and comparing
    // admits only the form newClipCopyPath writes.
    return !uuid.isNull() && uuid.toString(QUuid::WithoutBraces).toStdString() == middle;
}

int removeStaleClipCopies(const std::filesystem::path& folder) {
    int removed = 0;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) {
        return 0;
    }
    for (const std::filesystem::directory_entry& entry : entries) {
        if (!isClipCopyName(entry.path().filename().string())) {
            continue;
        }
        std::error_code kind;
        // Asks about the entry itself and not a link's target, so a dangling link still counts as
        // a link.
        const std::filesystem::file_status status = entry.symlink_status(kind);
        if (kind || !(std::filesystem::is_regular_file(status) || std::filesystem::is_symlink(status))) {
            continue;
        }
        std::error_code ignored;
        // A failed removal is not counted and the loop goes on.
        removed += std::filesystem::remove(entry.path(), ignored) ? 1 : 0;
    }
    return removed;
}

} // namespace orvane::player
