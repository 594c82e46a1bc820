#pragma once
// Paints one row of the event catalog from its event record: the thumbnail and the summary block,
// the time with its caption, the camera, the duration and the verdict, in the table's columns. Every
// row has the same height. Main thread only.

#include <QStyledItemDelegate>
#include <functional>

namespace orvane::app {
class AppModel;
}

namespace orvane::events {

class EventThumbnailLoader;

class EventCatalogDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int rowHeight = 84;
    static constexpr int thumbnailWidth = 132;
    static constexpr int thumbnailHeight = 74;

    EventCatalogDelegate(app::AppModel& model, EventThumbnailLoader& thumbnails, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    app::AppModel& model_;
    EventThumbnailLoader& thumbnails_;
};

} // namespace orvane::events
