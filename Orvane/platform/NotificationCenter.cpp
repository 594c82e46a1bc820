/*
 * Builds a notification's attachment only after opening the file and matching its first bytes
 * against the JPEG and PNG signatures; the file's extension plays no part.
 */
#include "platform/NotificationCenter.h"

#include <array>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane::platform {

namespace {

bool hasPictureSignature(const unsigned char* head, std::size_t size) {
    static constexpr std::array<unsigned char, 3> jpeg{0xFF, 0xD8, 0xFF};
    static constexpr std::array<unsigned char, 8> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size >= jpeg.size() && std::memcmp(head, jpeg.data(), jpeg.size()) == 0) {
        return true;
    }
    return size >= png.size() && std::memcmp(head, png.data(), png.size()) == 0;
}

} // namespace

std::optional<NotificationAttachment> NotificationAttachment::make(std::string identifier,
                                                                   const std::filesystem::path& file) {
    // `O_NONBLOCK` keeps the open from waiting for a writer when the path is a FIFO, which the
    // type check then turns down.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat st {};
    std::array<unsigned char, 8> head{};
    ssize_t read = -1;
    // Checking the open descriptor, not the path, means the type and the bytes read belong to the
    // same file.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        read = ::read(fd, head.data(), head.size());
    }
    ::close(fd);
    if (read <= 0 || !hasPictureSignature(head.data(), std::size_t(read))) {
        return std::nullopt;
    }
    return NotificationAttachment{std::move(identifier), file};
}

} // namespace orvane::platform
