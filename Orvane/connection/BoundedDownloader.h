#pragma once
// Fetches one media file from an engine into a destination file with a byte cap. The body streams
// straight to disk, into a temporary file "orvane-download-<uuid>" in the destination's own folder,
// and is renamed over the destination only after a complete, successful transfer; the file being
// replaced is never deleted first. The transfer stops as soon as the announced length or the bytes
// received pass the cap. No temporary file outlives `run`, whatever its outcome.
//
// One instance serves exactly one download.

#include "connection/APIError.h"
#include "connection/EphemeralSession.h"
#include "platform/Clock.h"

#include <QNetworkRequest>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stop_token>
#include <string_view>

namespace orvane::connection {

class BoundedDownloader final {
public:
    // The least a download must bring in each minute from its answer's head on: a picture or a clip
    // that comes slower than this (about 270 bytes a second) has stalled, and ends as if nothing
    // came, so it holds no transfer for the half hour of its total time-out.
    static constexpr ProgressFloor stallFloor{16 * 1024, std::chrono::seconds(60)};
    // 60 s without data, 1800 s in all, and the floor above.
    static constexpr TransferLimits limits{std::chrono::seconds(60), std::chrono::seconds(1800), stallFloor};
    static constexpr std::string_view temporaryPrefix = "orvane-download-";
    // Counts the body's bytes as they arrive, for whoever watches the transfer from another turn or
    // thread.
    using ByteCount = std::shared_ptr<std::atomic<std::int64_t>>;

    explicit BoundedDownloader(std::int64_t maxBytes, platform::Clock& clock = platform::Clock::system());
    ~BoundedDownloader();
    BoundedDownloader(const BoundedDownloader&) = delete;
    BoundedDownloader& operator=(const BoundedDownloader&) = delete;

    // Runs `request` and leaves its body at `destination` (its folder is made when missing). Fails
    // with `APIError` ("too_large", "redirect_refused", "HTTP <status> ao baixar a mídia do
    // processador."), with `TransportError` (also for a requested stop: the transfer is cancelled),
    // or with the file system's own error.
    // `received`, when given, counts the body's bytes as they are written.
    QCoro::Task<void> run(QNetworkRequest request, std::filesystem::path destination,
                          std::stop_token stop = {}, ByteCount received = nullptr);

    std::int64_t maxBytes() const { return maxBytes_; }

    // Ends the transfer under way at once with `TransportError::cancelled()`.
    void cancel() { session_->cancelAll(); }

private:
    class FileReader;

    std::optional<QNetworkRequest> willPerformHTTPRedirection(const QNetworkRequest& initial,
                                                              const QNetworkRequest& proposed) const;
    APIError tooLargeError() const;

    const std::int64_t maxBytes_;
    std::unique_ptr<EphemeralSession> session_;
    bool finished_ = false;
    bool overLimit_ = false;
};

// A clip's failure names one minute for both ways a transfer stalls.
static_assert(BoundedDownloader::stallFloor.window == BoundedDownloader::limits.idle);

} // namespace orvane::connection
