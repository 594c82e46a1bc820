#pragma once
// The files one event export puts into the folder the operator chose.
//
// A file is first written under a hidden temporary name in that folder, then moved to its own name
// in one step that never replaces a file already there: when the name is taken, a suffix " (2)",
// " (3)", … is added before the extension. The files of one export share their suffix where they
// can, so a clip and its sidecar stay recognisable as a pair. Each file gets the mode an ordinary
// new file of the user gets (0666 less the process's umask).
//
// Main thread or any one thread at a time.

#include <QByteArray>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::app {

class ExportFolder {
public:
    // `extensions` are all the extensions this export may write (".mp4", ".sidecar.json"); a
    // suffix is chosen so that none of them is taken.
    ExportFolder(std::filesystem::path folder, std::string baseName, std::vector<std::string> extensions);

    // A fresh hidden name in the folder for a file to be written and then committed.
    std::filesystem::path temporaryPath() const;

    // Moves `temporary` to base name, suffix and `extension` without replacing any file; answers
    // the file name used. On failure the temporary file is removed and a platform::FileError (a
    // Portuguese sentence) thrown.
    std::string commit(const std::filesystem::path& temporary, std::string_view extension);

    // Writes `bytes` as a new file the same way; answers the file name used.
    std::string write(const QByteArray& bytes, std::string_view extension);

    const std::filesystem::path& folder() const { return folder_; }

    // The mode an ordinary new file of this process gets.
    static std::filesystem::perms ordinaryFileMode();

private:
    std::string nameFor(int index, std::string_view extension) const;
    // The first suffix index, from `from` on, whose names are all free.
    int firstFreeIndex(int from) const;

    std::filesystem::path folder_;
    std::string baseName_;
    std::vector<std::string> extensions_;
    // The suffix index the next commit tries first; 0 until the first commit chose one.
    int index_ = 0;
};

} // namespace orvane::app
