#pragma once
// The temporary file "orvane-keyframe-<uuid>.jpg" in the private folder that one engine picture is
// downloaded into and read back from. It is removed when the object goes, whatever became of the
// download; a failure to remove it is ignored.

#include <QByteArray>
#include <cstdint>
#include <filesystem>

namespace orvane::connection {

class KeyframeFile {
public:
    // Fails with `platform::PrivateFolderError` when there is no private folder to put it in.
    KeyframeFile();
    ~KeyframeFile();
    KeyframeFile(const KeyframeFile&) = delete;
    KeyframeFile& operator=(const KeyframeFile&) = delete;

    // Removes what a run killed during a download left in `folder`: the keyframe files and the
    // partial downloads ("orvane-download-…") beside them. Returns how many went. Never throws.
    static int removeLeftovers(const std::filesystem::path& folder);

    const std::filesystem::path& path() const { return path_; }
    // At most `maxBytes` + 1 bytes of what was downloaded (one more than a cap lets through, so that
    // an overlong file shows); nothing when there is no file to read.
    QByteArray read(std::int64_t maxBytes) const;

private:
    std::filesystem::path path_;
};

} // namespace orvane::connection
