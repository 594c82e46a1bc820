#pragma once
// The requests of the two long-lived streams (the event stream and the live preview), built on the
// streams' own threads at every connection attempt.
//
// Those threads never touch the model or its API client: the main thread publishes one snapshot
// holding the client's endpoint (address, token, generation, read-only flag) and the preview's rate
// and width whenever any of them changes, and a builder reads the latest snapshot whole. So every
// request comes from one current client. Once the model is gone the snapshot is cleared and the
// builders answer nothing, which keeps the streams idle.

#include "connection/StreamEndpoint.h"

#include <QNetworkRequest>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

namespace orvane::app {

class StreamRequests {
public:
    struct Snapshot {
        connection::StreamEndpoint endpoint;
        std::int64_t previewFPS = 0;
        std::int64_t previewMaxWidth = 0;
    };

    static constexpr const char* eventStreamPath = "/events/stream";
    static constexpr const char* previewPath = "/preview.mjpeg";

    void publish(Snapshot snapshot);
    void clear();
    std::shared_ptr<const Snapshot> current() const { return snapshot_.load(); }

    // GET "/events/stream" without a query; nothing while no snapshot is published.
    std::optional<QNetworkRequest> eventStreamRequest() const;
    // GET "/preview.mjpeg" with "fps" and then "max_width"; nothing while no snapshot is published.
    std::optional<QNetworkRequest> previewRequest() const;

private:
    std::atomic<std::shared_ptr<const Snapshot>> snapshot_;
};

} // namespace orvane::app
