/*
 * Swaps an immutable snapshot in and out of one atomic pointer and builds each stream's request
 * from whichever snapshot is there at that moment. A builder loads its own shared pointer once, so
 * a publish or clear in the meantime can neither change nor free what it reads.
 */
#include "app-model/StreamRequests.h"

#include <QUrlQuery>

namespace orvane::app {

void StreamRequests::publish(Snapshot snapshot) {
    snapshot_.store(std::make_shared<const Snapshot>(std::move(snapshot)));
}

void StreamRequests::clear() {
    snapshot_.store(nullptr);
}

std::optional<QNetworkRequest> StreamRequests::eventStreamRequest() const {
    const std::shared_ptr<const Snapshot> snapshot = current();
    if (!snapshot) {
        return std::nullopt;
    }
    return snapshot->endpoint.request(QString::fromLatin1(eventStreamPath));
}

std::optional<QNetworkRequest> StreamRequests::previewRequest() const {
    const std::shared_ptr<const Snapshot> snapshot = current();
    if (!snapshot) {
        return std::nullopt;
    }
    QUrlQuery query;
    // QUrlQuery keeps the order of insertion: a rate of 5 and a width of 640 become
    // fps=5&max_width=640.
    query.addQueryItem(QStringLiteral("fps"), QString::number(snapshot->previewFPS));
    query.addQueryItem(QStringLiteral("max_width"), QString::number(snapshot->previewMaxWidth));
    return snapshot->endpoint.request(QString::fromLatin1(previewPath), query);
}

} // namespace orvane::app
