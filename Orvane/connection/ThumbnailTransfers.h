#pragma once
// The worker thread on which the thumbnails of long lists are fetched, so that a list asking for
// pictures while events stream in leaves the main thread nothing of a transfer but its hand-off.
//
// A fetch takes a download request its API client made (its URL, token and read-only rule) and
// sends it on the thread under the rules of every download (`BoundedDownloader`: redirects refused,
// the size cap, the stall and total time-outs) into a temporary file "orvane-keyframe-<uuid>.jpg"
// in the private folder, which is read back and removed at once; the bytes are decoded there at the
// size shown. The picture, or none when it could not be had, is handed to the fetch's function on a
// later turn of the main thread. The thread keeps its network managers, and so their open
// connections, for the fetches after.
//
// The thread starts with the first fetch and ends with its owner or with the application
// (`platform::ApplicationTeardown`), whichever comes first: the fetches under way are cancelled
// and end before it does, and a fetch asked for afterwards fails at once. Made, used and ended on
// the main thread.

#include "platform/ApplicationTeardown.h"

#include <QImage>
#include <QNetworkRequest>
#include <QObject>
#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace orvane::connection {

class ThumbnailTransfers {
public:
    struct Fetch {
        QNetworkRequest request;
        std::int64_t maxBytes = 0;
        QSize size;
        // Stops the transfer when requested, from any thread (an API client's `cancellation`).
        std::stop_token stop;
        // The same, for a fetch nobody waits for any more.
        std::stop_token dropped;
    };
    using Done = std::function<void(std::optional<QImage>)>;
    // The same, with why there is no picture in the operator's words when more than its absence is
    // known (the temporary file could not be written, the engine refused with a message).
    using Told = std::function<void(std::optional<QImage>, QString failure)>;

    ThumbnailTransfers();
    // Ends the thread first (see above); what it had not told yet is told nothing.
    ~ThumbnailTransfers();
    ThumbnailTransfers(const ThumbnailTransfers&) = delete;
    ThumbnailTransfers& operator=(const ThumbnailTransfers&) = delete;

    // Fetches `job` on the thread; `done` runs on a later turn of the main thread's event loop.
    void fetch(Fetch job, Done done);
    void fetch(Fetch job, Told told);

private:
    class Thread;
    class Worker;

    void end();

    bool ended_ = false;
    // Where results come back to on the main thread; what is still on its way when it goes is
    // dropped with it.
    QObject replies_;
    std::unique_ptr<Thread> thread_;
    std::unique_ptr<Worker> worker_;
    platform::ApplicationTeardown::Enrolment teardown_;
};

} // namespace orvane::connection
