#include "connection/StreamEndpoint.h"

namespace orvane::connection {

QUrl StreamEndpoint::url(const QString& path, const QUrlQuery& query) const {
    QUrl url = baseURL;
    QString base = url.path();
    if (base.endsWith(u'/')) {
        base.chop(1);
    }
    url.setPath(base + (path.startsWith(u'/') ? path : u'/' + path));
    if (query.isEmpty()) {
        url.setQuery(QString());
    } else {
        url.setQuery(query);
    }
    return url;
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
    value_.store(std::make_shared<const StreamEndpoint>(std::move(endpoint)));
}

void PublishedStreamEndpoint::clear() {
    value_.store(nullptr);
}

std::shared_ptr<const StreamEndpoint> PublishedStreamEndpoint::current() const {
    return value_.load();
}

} // namespace orvane::connection
