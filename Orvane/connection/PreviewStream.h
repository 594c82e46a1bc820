#pragma once
// The client of the engine's live preview (GET "/preview.mjpeg", an MJPEG multipart stream).
//
// While running it holds one connection open, cuts the answer into parts, turns each part into a
// `PreviewFrame` (decoding the picture) and hands frames and a connection flag to its owner on the
// thread the stream was created on (the main thread). Reading, cutting and decoding happen on the
// stream's own thread with its own network manager.
//
// Every connection attempt takes the next number; only the one connection that is current may
// reach the owner. A frame, or a connected flag, that was posted by a connection that has since
// ended, been replaced or been stopped is dropped by one locked comparison before the owner sees it.
// Frames do not queue up: a frame that arrives while the previous one still waits for the main
// thread takes its place, so a busy main thread always gets the newest picture. Likewise, of the
// parts that arrive together only the newest is decoded, and a reader that falls behind holds the
// engine back through the connection instead of buffering its bytes.
//
// After a connection ends for any reason (a refused status, a transport failure, the end of the
// body, silence longer than the request's time-out) the stream reconnects by itself after 1, 2, 4,
// 8 and then every 15 s until stopped; `start()` and the first 2xx answer of a connection set the
// wait back to 1 s. The waits run on the injected clock.
//
// A multipart answer is cut by `PreviewPartParser`; any other 2xx answer is one part whose headers
// are the answer's own. Redirects are followed only as `RedirectRule` allows.

#include "connection/PreviewFrame.h"
#include "connection/StreamWorkerHost.h"
#include "platform/Clock.h"

#include <QNetworkRequest>
#include <QObject>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

namespace orvane::connection {

class PreviewStream : public QObject {
    Q_OBJECT
public:
    // Builds the request of each connection attempt; called on the stream's own thread, so whatever
    // it reads must be safe to read from there. Nothing: no connection and no retry until `start()`.
    using RequestMaker = std::function<std::optional<QNetworkRequest>()>;
    using FrameHandler = std::function<void(const PreviewFrame& frame)>;
    using ConnectedHandler = std::function<void(bool connected)>;

    // Silence after which a connection is given up when its request sets no time-out of its own.
    static constexpr platform::Duration defaultIdleLimit = std::chrono::seconds(30);
    static constexpr platform::Duration longestDelay = std::chrono::seconds(15);
    // The largest body of a part that the engine answers as a response of its own.
    static constexpr qsizetype partCap = 8'000'000;
    // Bytes of an answer held before the stream's thread has read them.
    static constexpr qint64 readBufferCap = 2'000'000;
    // Redirect hops followed within one connection attempt.
    static constexpr int maxRedirects = 16;

    explicit PreviewStream(platform::Clock& clock = platform::Clock::system(), QObject* parent = nullptr);
    ~PreviewStream() override;

    // Set by the owner once, before the first `start()`.
    RequestMaker makeRequest;
    // Every current frame, on the thread of creation.
    FrameHandler onFrame;
    // True once per connection at its first 2xx answer; false whenever a connection ends.
    ConnectedHandler onConnected;

    // Callable from any thread; both return at once. `start()` while a connection is open only
    // resets the wait. `stop()` at once drops everything still on its way to the owner and reports
    // nothing itself.
    void start();
    void stop();

private:
    class Worker;
    friend class Worker;

    void postFrame(std::int64_t seq, PreviewFrame frame);
    void deliverFrame();

    // The newest frame not yet taken by the main thread, with the connection that read it.
    struct Pending {
        std::int64_t seq;
        PreviewFrame frame;
    };
    std::mutex mailboxLock_;
    std::optional<Pending> mailbox_;
    // Last, so that the worker has ended before anything it reads goes away.
    StreamWorkerHost host_;
};

} // namespace orvane::connection
