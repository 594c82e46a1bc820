/*
 * Makes and checks folders that only this user can enter, and creates and removes files inside
 * them. `root` settles the process-wide folder once, under a mutex: `makeRoot` tries the runtime
 * directory and otherwise makes a fresh fallback, which is removed again at exit. Checks by path
 * go through `problem`, while `createFile` applies the same rules to a folder it already holds
 * open. Failed checks and system calls mostly surface as PrivateFolderError with the path and
 * reason, whereas `removeFilesNamed` just reports how many files went.
 */
#include "platform/PrivateFolder.h"

#include <QUuid>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace orvane::platform {

namespace {

constexpr std::string_view kRuntimeFolderName = "orvane";
constexpr std::string_view kFallbackTemplate = "orvane-XXXXXX";
constexpr int kCreateAttempts = 16;

std::string folderErrnoText(int error) {
    return std::strerror(error);
}

// The checks shared by every private folder, on a stat result that did not follow a link.
std::optional<std::string> statProblem(const struct stat& st) {
    // Tested before the directory check only for a more exact reason: lstat describes the link
    // itself, so a link to a folder would fail the next test too.
    if (S_ISLNK(st.st_mode)) {
        return "is a symbolic link";
    }
    if (!S_ISDIR(st.st_mode)) {
        return "is not a directory";
    }
    if (st.st_uid != ::geteuid()) {
        return "belongs to another user";
    }
    // Only the nine permission bits count: 0750 is refused, while 02700 passes because the
    // set-group-ID bit lies outside the mask.
    if ((st.st_mode & 0777) != 0700) {
        return "has permissions other than 0700";
    }
    return std::nullopt;
}

[[noreturn]] void fail(const fs::path& path, const std::string& what) {
    throw PrivateFolderError("private folder " + path.string() + ": " + what);
}

void requirePrivate(const fs::path& folder) {
    if (auto why = PrivateFolder::problem(folder)) {
        fail(folder, *why);
    }
}

// Makes `path` as a private folder, or accepts it when it already is one.
void makeOrAccept(const fs::path& path) {
    if (::mkdir(path.c_str(), 0700) == 0) {
        // The umask may have taken bits away; the folder must be usable by us and nobody else.
        if (::chmod(path.c_str(), 0700) != 0) {
            fail(path, folderErrnoText(errno));
        }
    } else if (errno != EEXIST) {
        fail(path, folderErrnoText(errno));
    }
    // Runs for new and existing folders alike. An existing one is never repaired: a folder of ours
    // with mode 0755 fails here and keeps its mode.
    requirePrivate(path);
}

fs::path makeFallback(const fs::path& tempDir) {
    std::string pattern = (tempDir / std::string(kFallbackTemplate)).string();
    // mkdtemp overwrites the six X characters in place, so it needs a writable copy that ends in a
    // null byte.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) {
        fail(pattern, folderErrnoText(errno));
    }
    fs::path made(buffer.data());
    requirePrivate(made);
    return made;
}

// `root` reads and sets the two values below under this lock. When `makeRoot` throws, `cachedRoot`
// stays empty and the next call tries again.
std::mutex rootMutex;
std::optional<fs::path> cachedRoot;
std::optional<fs::path> fallbackToRemove;

void removeFallbackAtExit() {
    // Checked again because the folder may have been replaced or had its mode changed since it was
    // made. The error-code overload keeps a failed removal from throwing, which in an exit handler
    // would terminate the process.
    if (fallbackToRemove && PrivateFolder::isPrivate(*fallbackToRemove)) {
        std::error_code ignored;
        fs::remove_all(*fallbackToRemove, ignored);
    }
}

} // namespace

// The source is left with -1, so exactly one of the two objects closes the descriptor.
PrivateFile::PrivateFile(PrivateFile&& other) noexcept
    : path_(std::move(other.path_))
    , descriptor_(std::exchange(other.descriptor_, -1)) {}

PrivateFile& PrivateFile::operator=(PrivateFile&& other) noexcept {
    if (this != &other) {
        // Closes the descriptor held so far, which would otherwise leak. The self-assignment test
        // keeps this from closing the very descriptor to be kept.
        close();
        path_ = std::move(other.path_);
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

PrivateFile::~PrivateFile() {
    close();
}

int PrivateFile::releaseDescriptor() {
    return std::exchange(descriptor_, -1);
}

void PrivateFile::close() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
        descriptor_ = -1;
    }
}

fs::path PrivateFolder::root() {
    std::lock_guard lock(rootMutex);
    if (!cachedRoot) {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        std::error_code error;
        fs::path temp = fs::temp_directory_path(error);
        if (error) {
            temp = "/tmp";
        }
        fs::path made = makeRoot(runtime ? runtime : "", temp);
        // The name tells which branch `makeRoot` took: the runtime folder is exactly "orvane", the
        // fallback "orvane-" and six more characters. Only the fallback is removed at exit, and
        // the handler is registered once because `cachedRoot` is set right after.
        if (made.filename() != std::string(kRuntimeFolderName)) {
            fallbackToRemove = made;
            std::atexit(removeFallbackAtExit);
        }
        cachedRoot = made;
    }
    return *cachedRoot;
}

fs::path PrivateFolder::makeRoot(const std::string& runtimeDir, const fs::path& tempDir) {
    // $XDG_RUNTIME_DIR must itself be an absolute folder of ours with mode 0700; anything less and
    // the fallback is used instead.
    if (!runtimeDir.empty() && fs::path(runtimeDir).is_absolute() && isPrivate(runtimeDir)) {
        try {
            fs::path folder = fs::path(runtimeDir) / std::string(kRuntimeFolderName);
            makeOrAccept(folder);
            return folder;
        } catch (const PrivateFolderError&) {
            // Something that is not ours sits at that name: never use it, never touch it.
        }
    }
    // Outside the try block, so a failure to make the fallback reaches the caller.
    return makeFallback(tempDir);
}

std::optional<std::string> PrivateFolder::problem(const fs::path& folder) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) {
        return folderErrnoText(errno);
    }
    return statProblem(st);
}

fs::path PrivateFolder::ensureFolder(const fs::path& parent, const fs::path& relative) {
    requirePrivate(parent);
    fs::path current = parent;
    // Works downwards, so each level is checked before anything is made inside it: "a/b" makes and
    // checks "a", then "a/b". An empty `relative` returns `parent`. An invalid component throws,
    // but levels made before it remain.
    for (const fs::path& component : relative) {
        if (component.empty() || component == "." || component == ".." || component == "/") {
            fail(parent / relative, "invalid folder name");
        }
        current /= component;
        makeOrAccept(current);
    }
    return current;
}

PrivateFile PrivateFolder::createFile(const fs::path& folder, std::string_view prefix,
                                      std::string_view suffix) {
    // Hold the folder open and check what was opened, so the check and the creation see the same
    // folder.
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) {
        fail(folder, folderErrnoText(errno));
    }
    struct stat st {};
    if (::fstat(dir, &st) != 0) {
        // Saved first, because close may overwrite errno.
        int error = errno;
        ::close(dir);
        fail(folder, folderErrnoText(error));
    }
    if (auto why = statProblem(st)) {
        ::close(dir);
        fail(folder, *why);
    }
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        std::string name(prefix);
        name += QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
        name += suffix;
        // A slash from `prefix` or `suffix` would let the file land outside the checked folder.
        if (name.find('/') != std::string::npos) {
            ::close(dir);
            fail(folder, "invalid file name");
        }
        // Resolved against the open descriptor, not the path, so renaming or replacing the folder
        // after the check cannot redirect the new file.
        int fd = ::openat(dir, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(dir);
            return PrivateFile(folder / name, fd);
        }
        // Only a name already taken is worth another attempt with a new UUID; other errors end the
        // loop at once.
        if (errno != EEXIST) {
            int error = errno;
            ::close(dir);
            fail(folder / name, folderErrnoText(error));
        }
    }
    ::close(dir);
    fail(folder, "no free file name");
}

void PrivateFolder::removeFolder(const fs::path& folder) {
    struct stat st {};
    // Only a missing folder returns quietly. Other lstat failures go on to `requirePrivate`, which
    // looks again and reports them.
    if (::lstat(folder.c_str(), &st) != 0 && errno == ENOENT) {
        return;
    }
    requirePrivate(folder);
    std::error_code error;
    fs::remove_all(folder, error);
    if (error) {
        fail(folder, error.message());
    }
}

void PrivateFolder::clearFolder(const fs::path& folder) {
    requirePrivate(folder);
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        fs::remove_all(it->path(), error);
    }
    if (error) {
        fail(folder, error.message());
    }
}

int PrivateFolder::removeFilesNamed(const fs::path& folder, std::string_view prefix,
                                    std::string_view suffix) {
    int removed = 0;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // The length test keeps prefix and suffix from sharing characters: with "ab" and "bc", the
        // name "abc" has 3 characters, fewer than 4, and is skipped.
        if (name.size() < prefix.size() + suffix.size() || !name.starts_with(prefix) ||
            !name.ends_with(suffix)) {
            continue;
        }
        std::error_code kind;
        // Looks at the link itself, so a link to a directory counts as a link and is removed,
        // while a real directory stays.
        const fs::file_status status = it->symlink_status(kind);
        if (kind || !(fs::is_regular_file(status) || fs::is_symlink(status))) {
            continue;
        }
        std::error_code ignored;
        // A file that cannot be removed is not counted and does not stop the loop.
        removed += fs::remove(it->path(), ignored) ? 1 : 0;
    }
    return removed;
}

} // namespace orvane::platform
