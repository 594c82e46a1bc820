#pragma once
// Thumbnails for the rows of the event catalog, through the shared image store: a row's painting asks
// here for its picture; what is missing is asked of the store for the rows on screen, top to bottom,
// and a few below them, which replaces the earlier asks, so rows scrolled away drop their queued
// loads. A picture that arrives repaints the list.
//
// What a row draws is ready before its paint: the picture decoded at the row's size (by the store),
// put once into its rounded shape with its tag and kept as a pixmap here, so a paint only copies it.
// The kept pixmaps are bounded (`composedCostLimit`); the loading, failure and placeholder looks are
// made once per tag and size. Main thread only.

#include "connection/RemoteImageStore.h"
#include "events/EventThumbnail.h"
#include "platform/Observed.h"
#include "records/Event.h"

#include <QCache>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QString>
#include <deque>
#include <optional>

class QAbstractItemView;

namespace orvane::app {
class LinkOperations;
struct LinkState;
} // namespace orvane::app
namespace orvane::connection {
class RemoteImageStore;
}

namespace orvane::events {

class EventThumbnailLoader : public QObject {
    Q_OBJECT
public:
    // The link with the engine: the client the rows' pictures are loaded with and the generation they
    // belong to.
    struct Parts {
        const app::LinkState& link;
        app::LinkOperations& linkOps;
    };

    // Rows below the visible ones whose pictures are asked for too, after the visible ones.
    static constexpr int prefetchRows = 4;
    // The composed pictures kept, in kilobytes of pixels (about 200 rows at 132 x 74).
    static constexpr int composedCostLimit = 8192;
    // Pictures the store failed to load, remembered so that a row scrolled back into view is not
    // asked for again; past this many the oldest is forgotten.
    static constexpr qsizetype keptFailures = 32768;

    EventThumbnailLoader(Parts model, QAbstractItemView& view, connection::RemoteImageStore& store,
                         QObject* parent = nullptr);
    ~EventThumbnailLoader() override;

    // The identity of a row's thumbnail at one size in pixels, under the current connection: the
    // image's key and path and its sized key in the store, and the tag (all empty when the event has
    // no keyframe to show: the placeholder).
    struct Want {
        QString key;
        QString sizedKey;
        QString path;
        QString tag;
        QSize pixels;
        bool placeholder() const { return tag.isEmpty(); }
    };
    Want want(const records::Event& event, QSize pixels) const;
    // The thumbnail to draw for `want` at `ratio` device pixels per point; a missing picture is asked
    // for soon.
    QPixmap picture(const Want& want, qreal ratio);

    // Asks the store now for the rows on screen (normally done soon after a paint misses a picture).
    void askNow();
    int asks() const { return asks_; }
    int composedCount() const { return composed_.count(); }

private:
    void askSoon();
    void noteFailure(const QString& sizedKey);
    // Repaints the rows on screen that show the picture of `sizedKey` (none for a row fetched ahead).
    void repaintRowsShowing(const QString& sizedKey);
    QPixmap compose(const QString& cacheKey, const Want& want, EventThumbnail::Look look, const QImage* image,
                    qreal ratio);

    const Parts model_;
    QPointer<QAbstractItemView> view_;
    connection::RemoteImageStore& store_;
    QSet<QString> failed_;
    std::deque<QString> failedOrder_;
    QSize lastPixels_;
    bool askPending_ = false;
    int asks_ = 0;
    QCache<QString, QPixmap> composed_{composedCostLimit};
    // The engine came back: what failed while it was away is asked for again.
    platform::Subscription returnsWatch_;
};

} // namespace orvane::events
