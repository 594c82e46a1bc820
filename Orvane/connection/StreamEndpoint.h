#pragma once
// What a stream thread may know of the engine connection in use. The main thread publishes a fresh
// snapshot whenever it replaces its API client; stream threads read the latest one and never touch
// the model or the client themselves.

#include "connection/EndpointGeneration.h"

#include <QNetworkRequest>
#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <atomic>
#include <memory>

namespace orvane::connection {

class APIClient;

struct StreamEndpoint {
    QUrl baseURL;  // ends in "/api/v1" (a trailing "/" is allowed)
    QString token; // empty: no token
    // The generation of the API client the snapshot was taken from.
    EndpointGeneration generation;
    bool readOnly = false;

    // The snapshot of `client` as it is now.
    static StreamEndpoint of(const APIClient& client);

    // The URL of `path` (with or without its leading "/") under the base URL, with the query, built
    // as the API client builds it: on a read-only connection a path that may not be read becomes
    // "/invalid_path".
    QUrl url(const QString& path, const QUrlQuery& query = {}) const;
    // A GET of that URL as the engine's long-lived streams send it: time-out 60 s, "Accept" set to
    // "application/json" and, with a token, "Authorization" set to "Bearer " and the token.
    QNetworkRequest request(const QString& path, const QUrlQuery& query = {}) const;
};

// The latest published snapshot; safe to publish and read from any thread.
class PublishedStreamEndpoint {
public:
    void publish(StreamEndpoint endpoint);
    void clear();
    // The latest snapshot, or null when none is published.
    std::shared_ptr<const StreamEndpoint> current() const;

private:
    std::atomic<std::shared_ptr<const StreamEndpoint>> value_;
};

} // namespace orvane::connection
