#pragma once
// The per-user private folder for temporary files.
//
// Downloads, keyframes, clips and other temporary files never go into the shared temporary
// directory under a name that someone else could guess or plant first. They live in one folder
// that only this user can enter: "orvane" under $XDG_RUNTIME_DIR when that folder is usable, else a
// folder made once per process with mkdtemp(3) in the temporary directory.
//
// Every folder is checked before it is used or cleared: a real directory (never a link), owned by
// this user, with permissions 0700. Files are created exclusively (O_CREAT|O_EXCL), never through a
// link (O_NOFOLLOW), with mode 0600 and a random name.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace orvane::platform {

class PrivateFolderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file just created in a private folder. Owns its open descriptor (closed on destruction); the
// file itself stays on disk until someone removes it.
class PrivateFile {
public:
    PrivateFile(std::filesystem::path path, int descriptor)
        : path_(std::move(path))
        , descriptor_(descriptor) {}
    PrivateFile(PrivateFile&& other) noexcept;
    PrivateFile& operator=(PrivateFile&& other) noexcept;
    PrivateFile(const PrivateFile&) = delete;
    PrivateFile& operator=(const PrivateFile&) = delete;
    ~PrivateFile();

    const std::filesystem::path& path() const { return path_; }
    // The open descriptor (read and write), or -1 once closed or released.
    int descriptor() const { return descriptor_; }
    // Hands the descriptor over; the caller closes it.
    int releaseDescriptor();
    void close();

private:
    std::filesystem::path path_;
    int descriptor_ = -1;
};

class PrivateFolder {
public:
    // The process-wide private folder, made on first use. Throws PrivateFolderError when no private
    // folder can be made at all.
    static std::filesystem::path root();

    // The rule behind root(), without caching: `runtimeDir` is the value of $XDG_RUNTIME_DIR (empty
    // when unset), `tempDir` the folder in which the fallback is made.
    static std::filesystem::path makeRoot(const std::string& runtimeDir,
                                          const std::filesystem::path& tempDir);

    // Why `folder` is not a private folder of this user, or nothing when it is one.
    static std::optional<std::string> problem(const std::filesystem::path& folder);
    static bool isPrivate(const std::filesystem::path& folder) { return !problem(folder); }

    // The folder `relative` (one or more components) inside the private folder `parent`. Missing
    // components are made with mode 0700; each one is checked. Throws PrivateFolderError.
    static std::filesystem::path ensureFolder(const std::filesystem::path& parent,
                                              const std::filesystem::path& relative);

    // Creates a new empty file in the private folder `folder`, named `prefix`, a random UUID and
    // `suffix`. Throws PrivateFolderError.
    static PrivateFile createFile(const std::filesystem::path& folder, std::string_view prefix,
                                  std::string_view suffix = {});

    // Removes `folder` with everything in it, after checking that it is private. Links inside are
    // removed, never followed. A missing folder is left as it is. Throws PrivateFolderError when the
    // folder is not private or cannot be removed.
    static void removeFolder(const std::filesystem::path& folder);

    // Removes everything inside the private folder `folder` and keeps the folder itself.
    static void clearFolder(const std::filesystem::path& folder);

    // Removes the files directly in `folder` whose name starts with `prefix` and ends with `suffix`
    // (regular files and links; a link is removed, never followed; anything else stays). Returns how
    // many went. Never throws.
    static int removeFilesNamed(const std::filesystem::path& folder, std::string_view prefix,
                                std::string_view suffix);
};

} // namespace orvane::platform
