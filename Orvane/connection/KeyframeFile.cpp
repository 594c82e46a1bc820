/*
 * Gives one download a path of its own, reads the result back with a limit and deletes the file on
 * destruction.
 */
#include "connection/KeyframeFile.h"

#include "connection/BoundedDownloader.h"
#include "platform/PrivateFolder.h"

#include <QFile>
#include <QUuid>
#include <string>
#include <system_error>

namespace orvane::connection {

// Only a name is made here, not a file; the fresh UUID keeps simultaneous downloads apart.
KeyframeFile::KeyframeFile()
    : path_(
          platform::PrivateFolder::root() /
          ("orvane-keyframe-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString() + ".jpg")) {}

int KeyframeFile::removeLeftovers(const std::filesystem::path& folder) {
    // Prefix and suffix must match the name built in the constructor, or leftovers stay behind.
    return platform::PrivateFolder::removeFilesNamed(folder, "orvane-keyframe-", ".jpg") +
           platform::PrivateFolder::removeFilesNamed(folder, BoundedDownloader::temporaryPrefix, "");
}

KeyframeFile::~KeyframeFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}

QByteArray KeyframeFile::read(std::int64_t maxBytes) const {
    QFile downloaded(QString::fromStdString(path_.string()));
    if (!downloaded.open(QIODevice::ReadOnly)) {
        return QByteArray();
    }
    return downloaded.read(maxBytes + 1);
}

} // namespace orvane::connection
