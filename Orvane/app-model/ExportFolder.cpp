#include "app-model/ExportFolder.h"

#include "platform/FileError.h"

#include <QUuid>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace orvane::app {

namespace {

// Past this many taken names something is wrong with the folder; give up rather than loop.
constexpr int maxSuffixIndex = 10000;

[[noreturn]] void throwErrno(const char* what, const std::filesystem::path& path) {
    throw platform::FileError(what, path, std::error_code(errno, std::generic_category()));
}

// Moves `from` to `to` unless `to` exists; false when it does. Where the file system cannot rename
// without replacing, a hard link does the same (its creation fails when the name is taken).
bool moveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno == EEXIST) {
        return false;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        throwErrno("não foi possível gravar o arquivo exportado", to);
    }
    if (::link(from.c_str(), to.c_str()) != 0) {
        if (errno == EEXIST) {
            return false;
        }
        throwErrno("não foi possível gravar o arquivo exportado", to);
    }
    ::unlink(from.c_str());
    return true;
}

} // namespace

ExportFolder::ExportFolder(std::filesystem::path folder, std::string baseName,
                           std::vector<std::string> extensions)
    : folder_(std::move(folder))
    , baseName_(std::move(baseName))
    , extensions_(std::move(extensions)) {}

std::filesystem::path ExportFolder::temporaryPath() const {
    return folder_ / (".orvane-export-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString());
}

std::string ExportFolder::nameFor(int index, std::string_view extension) const {
    std::string name = baseName_;
    if (index > 1) {
        name += " (" + std::to_string(index) + ")";
    }
    name += extension;
    return name;
}

int ExportFolder::firstFreeIndex(int from) const {
    for (int index = from; index <= maxSuffixIndex; ++index) {
        bool free = true;
        for (const std::string& extension : extensions_) {
            std::error_code ignored;
            if (std::filesystem::symlink_status(folder_ / nameFor(index, extension), ignored).type() !=
                std::filesystem::file_type::not_found) {
                free = false;
                break;
            }
        }
        if (free) {
            return index;
        }
    }
    return maxSuffixIndex + 1;
}

std::filesystem::perms ExportFolder::ordinaryFileMode() {
    // The umask can only be read by setting it, which would race with other threads creating files;
    // the kernel reports it in the process status instead.
    unsigned mask = 022;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            mask = static_cast<unsigned>(std::stoul(line.substr(6), nullptr, 8));
            break;
        }
    }
    return static_cast<std::filesystem::perms>(0666u & ~mask);
}

std::string ExportFolder::commit(const std::filesystem::path& temporary, std::string_view extension) {
    try {
        std::error_code modeError;
        std::filesystem::permissions(temporary, ordinaryFileMode(), std::filesystem::perm_options::replace,
                                     modeError);
        if (modeError) {
            throw platform::FileError("não foi possível gravar o arquivo exportado", temporary, modeError);
        }
        int index = index_ == 0 ? firstFreeIndex(1) : index_;
        while (index <= maxSuffixIndex) {
            const std::string name = nameFor(index, extension);
            if (moveWithoutReplacing(temporary, folder_ / name)) {
                index_ = index;
                return name;
            }
            index = firstFreeIndex(index + 1);
        }
        errno = EEXIST;
        throwErrno("não há nome livre para o arquivo exportado", folder_ / nameFor(1, extension));
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw;
    }
}

std::string ExportFolder::write(const QByteArray& bytes, std::string_view extension) {
    const std::filesystem::path temporary = temporaryPath();
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        throwErrno("não foi possível criar o arquivo exportado", temporary);
    }
    const char* data = bytes.constData();
    auto left = static_cast<std::size_t>(bytes.size());
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0) {
            const int error = errno;
            ::close(fd);
            ::unlink(temporary.c_str());
            errno = error;
            throwErrno("não foi possível gravar o arquivo exportado", temporary);
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        errno = error;
        throwErrno("não foi possível gravar o arquivo exportado", temporary);
    }
    return commit(temporary, extension);
}

} // namespace orvane::app
