#pragma once
// Thumbnails for the rows of the event catalog, through the shared image store: a row's painting asks
// here for its picture; what is missing is asked of the store for the rows on screen, top to bottom,
// and a few below them, which replaces the earlier asks, so rows scrolled away drop their queued
// loads. A picture that arrives repaints the list. Main thread only.

#include "connection/RemoteImageStore.h"
#include "events/EventThumbnail.h"
#include "records/Event.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QString>
#include <optional>

class QAbstractItemView;

namespace orvane::app {
class AppModel;
}
namespace orvane::connection {
class RemoteImageStore;
}

namespace orvane::events {

class EventThumbnailLoader : public QObject {
    Q_OBJECT
public:
    // Rows below the visible ones whose pictures are asked for too, after the visible ones.
    static constexpr int prefetchRows = 4;

    EventThumbnailLoader(app::AppModel& model, QAbstractItemView& view, connection::RemoteImageStore& store,
                         QObject* parent = nullptr);
    ~EventThumbnailLoader() override;

    struct Shown {
        QString tag; // empty: the event has no keyframe to show
        EventThumbnail::Look look = EventThumbnail::Look::loading;
        std::optional<QImage> image;
    };
    // What a row of `event` shows in a thumbnail of `pixels` (device pixels); a missing picture is
    // asked for soon.
    Shown shown(const records::Event& event, QSize pixels);

    // Asks the store now for the rows on screen (normally done soon after a paint misses a picture).
    void askNow();
    int asks() const { return asks_; }

private:
    void askSoon();
    std::optional<connection::RemoteImageStore::ThumbnailWant> want(const records::Event& event,
                                                                    QSize pixels) const;

    app::AppModel& model_;
    QPointer<QAbstractItemView> view_;
    connection::RemoteImageStore& store_;
    QSet<QString> failed_;
    QSize lastPixels_;
    bool askPending_ = false;
    int asks_ = 0;
};

} // namespace orvane::events
