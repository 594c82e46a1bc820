/*
 * Streams one GET answer into a temporary file and renames it over the destination at the end.
 * `run` hands a `FileReader` to the session, which asks it to accept the head and then feeds it
 * the body in pieces. The reader refuses by returning false and leaves the reason in `overLimit_`
 * or `failure`, which `run` turns into exceptions once the session is done. The `TemporaryFile`
 * belongs to the reader, so any exit before the final move removes it.
 */
#include "connection/BoundedDownloader.h"

#include "connection/APIRedirectBlocker.h"
#include "connection/TransportError.h"
#include "platform/Failure.h"
#include "platform/FileError.h"

#include <QUuid>
#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace orvane::connection {

namespace {

// A file created exclusively (never through a link) next to its destination; closed and removed on
// destruction unless it was moved into place.
class TemporaryFile {
public:
    // The file is made in the destination's folder because the later rename replaces in one step
    // only within one file system. If opening fails, the constructor throws and the destructor
    // does not run, so there is nothing to clean up.
    explicit TemporaryFile(const std::filesystem::path& folder) {
        const std::string name = std::string(BoundedDownloader::temporaryPrefix) +
                                 QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
        path_ = folder / name;
        // O_EXCL makes an existing name an error instead of reusing its file, and 0600 limits
        // access to the owner.
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            throw platform::FileError("não foi possível criar o arquivo temporário", path_,
                                      std::error_code(errno, std::generic_category()));
        }
    }
    // An empty `path_` means that the file was moved into place; otherwise it is deleted. Removal
    // errors are swallowed, since a destructor must not throw.
    ~TemporaryFile() {
        closeQuietly();
        if (!path_.empty()) {
            std::error_code ignored;
            std::filesystem::remove(path_, ignored);
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // `write` may take fewer bytes than offered: of 10,000 bytes with 4,096 taken, the next round
    // offers the remaining 5,904. An interruption by a signal took nothing and is simply retried.
    void write(const char* data, std::size_t size) {
        while (size > 0) {
            const ssize_t written = ::write(fd_, data, size);
            if (written < 0) {
                if (errno == EINTR) {
                    continue;
                }
                throw platform::FileError("não foi possível gravar o arquivo baixado", path_,
                                          std::error_code(errno, std::generic_category()));
            }
            data += written;
            size -= static_cast<std::size_t>(written);
        }
    }

    // Closes the file and renames it over `destination` in one step.
    void moveTo(const std::filesystem::path& destination) {
        // The descriptor is given up before closing, so that the destructor does not close it
        // again when `close` reports an error; by then the number could belong to another file.
        const int fd = std::exchange(fd_, -1);
        // Some file systems report a failed write only on closing, so the destination is not
        // touched until this has succeeded.
        if (::close(fd) != 0) {
            throw platform::FileError("não foi possível gravar o arquivo baixado", path_,
                                      std::error_code(errno, std::generic_category()));
        }
        std::error_code moved;
        std::filesystem::rename(path_, destination, moved);
        if (moved) {
            throw platform::FileError("não foi possível gravar o arquivo baixado", destination, moved);
        }
        // Only after a successful rename: clearing earlier would leave the temporary file behind
        // on failure.
        path_.clear();
    }

private:
    void closeQuietly() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

    std::filesystem::path path_;
    int fd_ = -1;
};

bool isSuccess(const AnswerHead& head) {
    return head.isHttp && head.status >= 200 && head.status <= 299;
}

} // namespace

// Takes the final answer: the body of a 2xx answer goes to the temporary file, nothing else is read.
class BoundedDownloader::FileReader final : public AnswerReader {
public:
    FileReader(std::int64_t maxBytes, std::filesystem::path folder, bool& overLimit, ByteCount counted)
        : maxBytes_(maxBytes)
        , folder_(std::move(folder))
        , overLimit_(overLimit)
        , counted_(std::move(counted)) {}

    // Decides from the head alone whether the body is wanted. The folder and file are created only
    // after the status and the announced length have passed, so a refused answer leaves nothing on
    // disk.
    bool begin(const AnswerHead& head) override {
        if (!isSuccess(head)) {
            return false;
        }
        if (head.announcedLength > maxBytes_) {
            overLimit_ = true;
            return false;
        }
        try {
            if (!folder_.empty()) {
                std::filesystem::create_directories(folder_);
            }
            // A destination such as "clip.mp4" has an empty parent path, which stands for the
            // current folder.
            file.emplace(folder_.empty() ? std::filesystem::path(".") : folder_);
        } catch (...) {
            // The exception is stored instead of passing through the session that called; `run`
            // raises it again after `send` returns.
            failure = std::current_exception();
            return false;
        }
        return true;
    }

    bool append(QByteArrayView bytes) override {
        // Checked before writing, so the file never grows past the cap. With a cap of 100 and 90
        // received, 10 more bytes are accepted and 11 are refused whole. The announced length
        // cannot replace this check, as the body may not keep to it.
        if (received_ + bytes.size() > maxBytes_) {
            overLimit_ = true;
            return false;
        }
        received_ += bytes.size();
        try {
            file->write(bytes.data(), static_cast<std::size_t>(bytes.size()));
        } catch (...) {
            failure = std::current_exception();
            return false;
        }
        // Publishes the running total, not the size of the piece, and only once the bytes are
        // written.
        if (counted_) {
            counted_->store(received_);
        }
        return true;
    }

    std::optional<TemporaryFile> file;
    std::exception_ptr failure;

private:
    std::int64_t maxBytes_;
    std::filesystem::path folder_;
    // Refers to the downloader's own flag, so the downloader must outlive the reader.
    bool& overLimit_;
    ByteCount counted_;
    std::int64_t received_ = 0;
};

// The session's callback captures `this`, which holds because the downloader can be neither copied
// nor moved.
BoundedDownloader::BoundedDownloader(std::int64_t maxBytes, platform::Clock& clock)
    : maxBytes_(maxBytes)
    , session_(std::make_unique<EphemeralSession>(
          limits,
          [this](const QNetworkRequest& initial, const QNetworkRequest& proposed) {
              return willPerformHTTPRedirection(initial, proposed);
          },
          clock)) {}

BoundedDownloader::~BoundedDownloader() = default;

std::optional<QNetworkRequest>
BoundedDownloader::willPerformHTTPRedirection(const QNetworkRequest& initial,
                                              const QNetworkRequest& proposed) const {
    return APIRedirectBlocker().willPerformHTTPRedirection(initial, proposed);
}

APIError BoundedDownloader::tooLargeError() const {
    return APIError::tooLarge(maxBytes_);
}

QCoro::Task<void> BoundedDownloader::run(QNetworkRequest request, std::filesystem::path destination,
                                         std::stop_token stop, ByteCount received) {
    if (finished_) {
        throw std::logic_error("BoundedDownloader serves one download only");
    }
    // Set before the first suspension, so a second call is refused even while the first is still
    // running. A call that was cancelled at the start also uses up the instance.
    finished_ = true;
    if (stop.stop_requested()) {
        throw TransportError::cancelled();
    }

    // Lives in the coroutine's frame for the whole transfer, as the session writes through a
    // reference to it.
    FileReader reader(maxBytes_, destination.parent_path(), overLimit_, std::move(received));
    OutgoingRequest outgoing;
    outgoing.request = std::move(request);
    outgoing.method = "GET";
    const EphemeralSession::Result result = co_await session_->send(std::move(outgoing), reader, stop);

    // The reader's own reasons are tested before the head: a transfer it stopped can still have a
    // 2xx status and would otherwise pass for a success.
    if (overLimit_) {
        throw tooLargeError();
    }
    if (reader.failure) {
        platform::throwOn(reader.failure);
    }
    const AnswerHead& head = result.head;
    // A 3xx status arrives here as the final answer when the redirect rule declined to follow it.
    if (head.isHttp && head.status >= 300 && head.status <= 399) {
        throw APIError::redirectRefused(head.status);
    }
    if (!isSuccess(head)) {
        const int status = head.isHttp ? head.status : 0;
        throw APIError(status, std::nullopt,
                       "HTTP " + std::to_string(status) + " ao baixar a mídia do processador.");
    }
    if (!reader.file) {
        throw std::logic_error("a successful download without its file");
    }
    // A stop requested after the last byte still counts, and this is the last point where the
    // existing destination is untouched.
    if (stop.stop_requested()) {
        throw TransportError::cancelled();
    }
    reader.file->moveTo(destination);
}

} // namespace orvane::connection
