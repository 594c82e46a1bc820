/*
 * Two threads meet over one growing file: the transfer writes a successful answer's body to disk,
 * and the byte count in `ClipArrival` tells the waiting reader how far it may read. `streamClip`
 * drives it by handing the session an `ArrivingFile`, whose `begin` creates the file, announces
 * the length and runs `started` before `append` stores the first chunk. Refusals inside that
 * reader are kept in its fields and become exceptions once the session returns. Every way out of
 * the coroutine finishes the arrival, so a blocked reader wakes.
 */
#include "player/StreamedClip.h"

#include "connection/APIError.h"
#include "connection/APIRedirectBlocker.h"
#include "connection/BoundedDownloader.h"
#include "connection/EphemeralSession.h"
#include "connection/TransportError.h"
#include "platform/Failure.h"
#include "platform/FileError.h"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace orvane::player {

void ClipArrival::announce(std::int64_t length) {
    std::lock_guard<std::mutex> held(lock_);
    announced_ = length;
    changed_.notify_all();
}

// `total` is the running count since the start of the file, not the size of the last chunk.
void ClipArrival::arrived(std::int64_t total) {
    std::lock_guard<std::mutex> held(lock_);
    received_ = total;
    changed_.notify_all();
}

std::int64_t ClipArrival::received() const {
    std::lock_guard<std::mutex> held(lock_);
    return received_;
}

bool ClipArrival::ended() const {
    std::lock_guard<std::mutex> held(lock_);
    return complete_ || failed_;
}

// The first outcome sticks: a later call with the other value changes neither flag, so `complete_`
// and `failed_` are never both true.
void ClipArrival::finish(bool complete) {
    std::lock_guard<std::mutex> held(lock_);
    if (!complete_ && !failed_) {
        complete_ = complete;
        failed_ = !complete;
    }
    changed_.notify_all();
}

void ClipArrival::interrupt() {
    std::lock_guard<std::mutex> held(lock_);
    interrupted_ = true;
    changed_.notify_all();
}

ClipArrival::Extent ClipArrival::waitBeyond(std::int64_t offset) const {
    std::unique_lock<std::mutex> held(lock_);
    // The condition is tested under the lock, so news that came before the wait is not missed.
    // With 4096 bytes in, offset 4095 returns at once and offset 4096 blocks. After an end or an
    // interrupt the extent may hold nothing beyond `offset`, so the caller has to look at the
    // flags too.
    changed_.wait(held, [&] { return received_ > offset || complete_ || failed_ || interrupted_; });
    return Extent{received_, complete_, failed_, interrupted_};
}

std::optional<std::int64_t> ClipArrival::length() const {
    std::lock_guard<std::mutex> held(lock_);
    // Zero is a valid announced length; only -1 means unknown. A transfer that failed without an
    // announcement has no length.
    if (announced_ >= 0) {
        return announced_;
    }
    if (complete_) {
        return received_;
    }
    return std::nullopt;
}

namespace {

bool isSuccess(const connection::AnswerHead& head) {
    return head.isHttp && head.status >= 200 && head.status <= 299;
}

// The body of a successful answer, into the clip file as it comes.
class ArrivingFile final : public connection::AnswerReader {
public:
    ArrivingFile(std::filesystem::path destination, std::int64_t maxBytes, ClipArrival& arrival,
                 std::function<void()> started)
        : destination_(std::move(destination))
        , maxBytes_(maxBytes)
        , arrival_(arrival)
        , started_(std::move(started)) {}

    ~ArrivingFile() override {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }

    bool begin(const connection::AnswerHead& head) override {
        if (!isSuccess(head)) {
            return false;
        }
        // An answer without a length carries a negative number and passes here; the running check
        // in `append` then enforces the cap.
        if (head.announcedLength > maxBytes_) {
            overLimit = true;
            return false;
        }
        // `O_EXCL` makes the open fail when the path already exists, so no existing file is
        // overwritten and each transfer needs a fresh destination.
        fd_ = ::open(destination_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            failure = std::make_exception_ptr(
                platform::FileError("não foi possível criar o arquivo do clipe", destination_,
                                    std::error_code(errno, std::generic_category())));
            return false;
        }
        if (head.announcedLength >= 0) {
            arrival_.announce(head.announcedLength);
        }
        // Called after the file exists and the length is announced, so a reader started from it
        // can open the file and ask for the length straight away.
        if (started_) {
            started_();
        }
        return true;
    }

    bool append(QByteArrayView bytes) override {
        // Tested before writing, so the file never grows past the cap. With a cap of 1000 and 900
        // bytes in, a chunk of 100 is stored and one of 101 is refused whole.
        if (received_ + bytes.size() > maxBytes_) {
            overLimit = true;
            return false;
        }
        const char* data = bytes.data();
        auto left = static_cast<std::size_t>(bytes.size());
        while (left > 0) {
            // `write` may take only part of the chunk, so the loop advances by what was written;
            // an interrupted call wrote nothing and is simply repeated.
            const ssize_t written = ::write(fd_, data, left);
            if (written < 0) {
                if (errno == EINTR) {
                    continue;
                }
                failure = std::make_exception_ptr(
                    platform::FileError("não foi possível gravar o arquivo do clipe", destination_,
                                        std::error_code(errno, std::generic_category())));
                return false;
            }
            data += written;
            left -= static_cast<std::size_t>(written);
        }
        // Published only once the whole chunk is written, so the reader is never told of bytes the
        // file lacks.
        received_ += bytes.size();
        arrival_.arrived(received_);
        return true;
    }

    bool overLimit = false;
    std::exception_ptr failure;

private:
    std::filesystem::path destination_;
    std::int64_t maxBytes_;
    ClipArrival& arrival_;
    std::function<void()> started_;
    int fd_ = -1;
    std::int64_t received_ = 0;
};

} // namespace

QCoro::Task<void> streamClip(QNetworkRequest request, std::filesystem::path destination,
                             std::int64_t maxBytes, std::shared_ptr<ClipArrival> arrival,
                             std::function<void()> started, std::stop_token stop, platform::Clock& clock) {
    // Whatever ends the transfer, the reader learns that no more bytes come.
    struct Finish {
        std::shared_ptr<ClipArrival> arrival;
        // Stays false until the last line of the coroutine, so any exception counts as a failed
        // transfer. The guard is declared before `reader` and therefore destroyed after it: the
        // file is closed by the time the end is told.
        bool complete = false;
        ~Finish() { arrival->finish(complete); }
    } finish{arrival};
    if (stop.stop_requested()) {
        throw connection::TransportError::cancelled();
    }
    connection::EphemeralSession session(
        connection::BoundedDownloader::limits,
        [](const QNetworkRequest& initial, const QNetworkRequest& proposed) {
            return connection::APIRedirectBlocker().willPerformHTTPRedirection(initial, proposed);
        },
        clock);
    ArrivingFile reader(destination, maxBytes, *arrival, std::move(started));
    connection::OutgoingRequest outgoing;
    outgoing.request = std::move(request);
    outgoing.method = "GET";
    const connection::EphemeralSession::Result result =
        co_await session.send(std::move(outgoing), reader, stop);
    // The reader's own reasons come before the status: a 200 answer that broke the cap would pass
    // the checks below and count as a complete clip.
    if (reader.overLimit) {
        throw connection::APIError::tooLarge(maxBytes);
    }
    if (reader.failure) {
        platform::throwOn(reader.failure);
    }
    const connection::AnswerHead& head = result.head;
    if (head.isHttp && head.status >= 300 && head.status <= 399) {
        throw connection::APIError::redirectRefused(head.status);
    }
    if (!isSuccess(head)) {
        const int status = head.isHttp ? head.status : 0;
        throw connection::APIError(status, std::nullopt,
                                   "HTTP " + std::to_string(status) + " ao baixar a mídia do processador.");
    }
    // A stop that comes after the last byte still cancels, and the arrival then ends as failed.
    if (stop.stop_requested()) {
        throw connection::TransportError::cancelled();
    }
    finish.complete = true;
}

} // namespace orvane::player
