/*
 * Turns a snapshot of the API client's connection into the URLs and GET requests that streams
 * send. The client's state is copied once, and later calls work from that copy alone. On a
 * read-only connection a path is put to the policy first, and a refused one is replaced rather
 * than reported as an error. Snapshots pass between threads as immutable objects behind an atomic
 * pointer.
 */
#include "connection/StreamEndpoint.h"

#include "connection/APIClient.h"
#include "connection/GatewayRequestPolicy.h"

namespace orvane::connection {

namespace {

QString basePath(const QUrl& baseURL) {
    QString base = baseURL.path(QUrl::FullyEncoded);
    // "/api/v1" and "/api/v1/" both give "/api/v1", so the "/" in front of the joined path is not
    // doubled.
    if (base.endsWith(u'/')) {
        base.chop(1);
    }
    return base;
}

QUrl compose(const QUrl& baseURL, QString path, const QUrlQuery& query) {
    QUrl url = baseURL;
    if (!path.startsWith(u'/')) {
        path.prepend(u'/');
    }
    url.setPath(basePath(baseURL) + path, QUrl::TolerantMode);
    if (query.isEmpty()) {
        // A null query also drops any query the base URL itself carries.
        url.setQuery(QString());
    } else {
        url.setQuery(query);
    }
    return url;
}

// The read-only question, on the path as given and on the path as it goes out.
bool permitted(const QUrl& baseURL, const QString& path) {
    if (!GatewayRequestPolicy::allows("GET", path.toStdString())) {
        return false;
    }
    const QString base = basePath(baseURL);
    // Composing may change the path's encoding, so the policy is asked again about the outgoing
    // form without its base: "/api/v1/events" is judged as "/events".
    const QString sent = compose(baseURL, path, {}).path(QUrl::FullyEncoded);
    return sent.startsWith(base) && GatewayRequestPolicy::allows("GET", sent.mid(base.size()).toStdString());
}

} // namespace

StreamEndpoint StreamEndpoint::of(const APIClient& client) {
    return StreamEndpoint{client.baseURL(), QString::fromStdString(client.token().value_or(std::string())),
                          client.generation(), client.isReadOnly()};
}

QUrl StreamEndpoint::url(const QString& path, const QUrlQuery& query) const {
    if (readOnly && !permitted(baseURL, path)) {
        return compose(
            baseURL, QString::fromUtf8(APIClient::refusedPath.data(), APIClient::refusedPath.size()), query);
    }
    return compose(baseURL, path, query);
}

QNetworkRequest StreamEndpoint::request(const QString& path, const QUrlQuery& query) const {
    QNetworkRequest request(url(path, query));
    request.setTransferTimeout(60'000);
    request.setRawHeader("Accept", "application/json");
    if (!token.isEmpty()) {
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    }
    return request;
}

void PublishedStreamEndpoint::publish(StreamEndpoint endpoint) {
    // A reader still holding the previous snapshot keeps it alive through its own pointer.
    value_.store(std::make_shared<const StreamEndpoint>(std::move(endpoint)));
}

void PublishedStreamEndpoint::clear() {
    value_.store(nullptr);
}

std::shared_ptr<const StreamEndpoint> PublishedStreamEndpoint::current() const {
    return value_.load();
}

} // namespace orvane::connection
