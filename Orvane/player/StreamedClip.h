#pragma once
// A clip from an engine's http(s) address, played while it arrives: the answer's body goes into
// the player's own copy of the clip as it comes, and the decoding thread reads the copy behind the
// transfer, waiting for bytes that are not in yet. The transfer refuses redirects and stops once
// the announced length or the bytes received pass the cap; the bytes go to disk, so a fast peer
// costs no memory.

#include "platform/Clock.h"

#include <QNetworkRequest>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stop_token>

namespace orvane::player {

// How much of a clip file is in. Told by the transfer on the main thread, waited on by the
// decoding thread.
class ClipArrival {
public:
    struct Extent {
        std::int64_t available = 0; // bytes of the file that may be read
        bool complete = false;      // the whole clip is in
        bool failed = false;        // the transfer ended without it
        bool interrupted = false;
    };

    void announce(std::int64_t length);
    void arrived(std::int64_t total);
    void finish(bool complete);
    // Ends every wait at once, for good. Any thread.
    void interrupt();

    // Waits until more than `offset` bytes are in, or the transfer or the reader is done.
    Extent waitBeyond(std::int64_t offset) const;
    // The clip's whole length: as announced, else as it ended; none while it is not known.
    std::optional<std::int64_t> length() const;
    // The bytes in so far, and whether the transfer has ended (either way).
    std::int64_t received() const;
    bool ended() const;

private:
    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    std::int64_t received_ = 0;
    std::int64_t announced_ = -1;
    bool complete_ = false;
    bool failed_ = false;
    bool interrupted_ = false;
};

// Runs `request` (GET) and writes its body into `destination`, a new file only this user may read,
// telling `arrival` of every byte. `started` runs once, when a successful answer's body begins
// and the file exists. Fails with `APIError` ("too_large", "redirect_refused", "HTTP <status> ao
// baixar a mídia do processador."), with `TransportError` (also when `stop` is requested) or with
// the file system's error; `arrival` is finished either way. The transfer's time limits (those of
// `BoundedDownloader`) run on `clock`.
QCoro::Task<void> streamClip(QNetworkRequest request, std::filesystem::path destination,
                             std::int64_t maxBytes, std::shared_ptr<ClipArrival> arrival,
                             std::function<void()> started, std::stop_token stop,
                             platform::Clock& clock = platform::Clock::system());

} // namespace orvane::player
