#include "events/EventThumbnailLoader.h"

#include "app-model/LinkState.h"
#include "connection/RemoteImageStore.h"
#include "events/EventListModel.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

namespace orvane::events {

// Scrolling schedules an ask even when no paint misses a picture, so the store's list follows the
// viewport. `store` is held by reference and used again in the destructor, so it must outlive the
// loader; the view may go first, as it is held through a QPointer.
EventThumbnailLoader::EventThumbnailLoader(Parts model, QAbstractItemView& view,
                                           connection::RemoteImageStore& store, QObject* parent)
    : QObject(parent)
    , model_(model)
    , view_(&view)
    , store_(store) {
    connect(view.verticalScrollBar(), &QScrollBar::valueChanged, this, &EventThumbnailLoader::askSoon);
    returnsWatch_ = model_.link.engineReturns.onChange([this] {
        if (failed_.isEmpty()) {
            return;
        }
        failed_.clear();
        // The repaint is what restarts loading: rows whose key is no longer in `failed_` miss in
        // `picture`, which then schedules an ask.
        if (view_) {
            view_->viewport()->update();
        }
    });
}

EventThumbnailLoader::~EventThumbnailLoader() {
    // The loader's own address is the name its asks go under, so they are withdrawn before that
    // address stops being valid.
    store_.forgetThumbnails(this);
}

EventThumbnailLoader::Want EventThumbnailLoader::want(const records::Event& event, QSize pixels) const {
    Want wanted;
    wanted.pixels = pixels;
    const std::optional<std::string> name = EventThumbnail::keyframeName(event);
    if (!name) {
        return wanted;
    }
    // The tag is set before the path is known to be usable. An event with a keyframe but no valid
    // path therefore has a tag and an empty `sizedKey`, which `picture` draws as a failure rather
    // than as the placeholder.
    wanted.tag = QString::fromStdString(EventThumbnail::tagText(*name));
    if (const std::optional<std::string> path = EventThumbnail::imagePath(event, *name)) {
        wanted.path = QString::fromStdString(*path);
        wanted.key = connection::remoteImageKey(model_.linkOps.currentGeneration(), wanted.path,
                                                QString::fromStdString(EventThumbnail::reloadKey(event)));
        wanted.sizedKey = connection::RemoteImageStore::thumbnailKey(wanted.key, pixels);
    }
    return wanted;
}

// `want.pixels` counts device pixels while the painter works in points: 264 x 148 at a ratio of 2
// is painted as 132 x 74. The ratio has to be set before the painter opens on the pixmap, and the
// inner block closes the painter before the pixmap is copied into the cache.
QPixmap EventThumbnailLoader::compose(const QString& cacheKey, const Want& want, EventThumbnail::Look look,
                                      const QImage* image, qreal ratio) {
    QPixmap made(want.pixels);
    made.fill(Qt::transparent);
    made.setDevicePixelRatio(ratio);
    {
        QPainter painter(&made);
        EventThumbnail::paint(painter, QRectF(QPointF(0, 0), QSizeF(want.pixels) / ratio), want.tag, look,
                              image);
    }
    // Shared with the kept copy; a picture larger than the whole budget is drawn but not kept.
    const int cost = std::max(1, want.pixels.width() * want.pixels.height() * 4 / 1024);
    composed_.insert(cacheKey, new QPixmap(made), cost);
    // The local pixmap is returned, not the inserted pointer, because QCache may delete the object
    // during `insert` when its cost exceeds the limit.
    return made;
}

QPixmap EventThumbnailLoader::picture(const Want& want, qreal ratio) {
    // Remembered for `askNow`, which has no paint option to take a size from and does nothing
    // until a first row has been painted.
    lastPixels_ = want.pixels;
    const QString size = QString::number(want.pixels.width()) + u'x' + QString::number(want.pixels.height());
    if (want.placeholder()) {
        const QString key = QStringLiteral("none@") + size;
        if (QPixmap* kept = composed_.object(key)) {
            return *kept;
        }
        // The look passed here has no effect, since an empty tag makes the painter draw the
        // placeholder.
        return compose(key, want, EventThumbnail::Look::loading, nullptr, ratio);
    }
    if (!want.sizedKey.isEmpty()) {
        if (QPixmap* kept = composed_.object(want.sizedKey)) {
            return *kept;
        }
        if (std::optional<QImage> image = store_.thumbnail(want.key, want.pixels)) {
            return compose(want.sizedKey, want, EventThumbnail::Look::image, &*image, ratio);
        }
    }
    // An empty `sizedKey` means there is no address to load, so it counts as failed and is never
    // asked for. Without the check on `failed_`, each paint of a broken picture would schedule
    // another ask.
    const bool failed = want.sizedKey.isEmpty() || failed_.contains(want.sizedKey);
    if (!failed) {
        askSoon();
    }
    // The key holds the tag and the size but nothing of the event, so rows waiting with the same
    // tag share one pixmap.
    const QString key =
        (failed ? QStringLiteral("failed|") : QStringLiteral("loading|")) + want.tag + u'@' + size;
    if (QPixmap* kept = composed_.object(key)) {
        return *kept;
    }
    return compose(key, want, failed ? EventThumbnail::Look::failed : EventThumbnail::Look::loading, nullptr,
                   ratio);
}

void EventThumbnailLoader::noteFailure(const QString& sizedKey) {
    if (failed_.contains(sizedKey)) {
        return;
    }
    if (failed_.size() >= keptFailures) {
        failed_.remove(failedOrder_.front());
        failedOrder_.pop_front();
    }
    failed_.insert(sizedKey);
    failedOrder_.push_back(sizedKey);
}

void EventThumbnailLoader::askSoon() {
    if (askPending_) {
        return;
    }
    // A paint that misses ten pictures leads to one ask, run when control returns to the event
    // loop. The flag is cleared before `askNow` runs, so a miss during it can schedule the next
    // ask.
    askPending_ = true;
    QTimer::singleShot(0, this, [this] {
        askPending_ = false;
        askNow();
    });
}

void EventThumbnailLoader::askNow() {
    if (!view_ || !view_->model() || !lastPixels_.isValid()) {
        return;
    }
    QAbstractItemModel* rows = view_->model();
    const int count = rows->rowCount();
    if (count == 0) {
        // An empty list still has to be sent, as it replaces the earlier one and drops loads
        // queued for rows that are gone.
        store_.wantThumbnails(this, model_.link.api.peek(), {}, {});
        return;
    }
    const QRect area = view_->viewport()->rect();
    int top = view_->indexAt(area.topLeft()).row();
    int bottom = view_->indexAt(QPoint(area.left(), area.bottom())).row();
    if (top < 0) {
        top = 0;
    }
    // No row lies under the bottom edge when the list ends above it, so the last row is taken.
    // Otherwise, with row 7 at the bottom, rows up to 11 are asked for, capped at the last one.
    if (bottom < 0) {
        bottom = count - 1;
    }
    bottom = std::min(count - 1, bottom + prefetchRows);
    std::vector<connection::RemoteImageStore::ThumbnailWant> wants;
    for (int row = top; row <= bottom; ++row) {
        const records::Event* event = EventListModel::event(rows->index(row, 0));
        if (!event) {
            continue;
        }
        const Want wanted = want(*event, lastPixels_);
        if (wanted.sizedKey.isEmpty() || failed_.contains(wanted.sizedKey) ||
            composed_.contains(wanted.sizedKey)) {
            continue;
        }
        wants.push_back({wanted.key, wanted.pixels, wanted.path});
    }
    ++asks_;
    QPointer<EventThumbnailLoader> self(this);
    store_.wantThumbnails(this, model_.link.api.peek(), std::move(wants),
                          [self](const QString& sizedKey, bool ok) {
                              if (!self) {
                                  return;
                              }
                              // The failure is noted before the repaint; in the other order the
                              // row would draw as loading and ask again.
                              if (!ok) {
                                  self->noteFailure(sizedKey);
                              }
                              self->repaintRowsShowing(sizedKey);
                          });
}

void EventThumbnailLoader::repaintRowsShowing(const QString& sizedKey) {
    if (!view_ || !view_->model()) {
        return;
    }
    QAbstractItemModel* rows = view_->model();
    QWidget* area = view_->viewport();
    const int top = view_->indexAt(QPoint(0, 0)).row();
    if (top < 0) {
        return;
    }
    // Keys are worked out anew from the model because rows may have moved since the ask. The walk
    // goes on after a match, since several rows can show the same picture, and stops at the first
    // row below the viewport.
    for (int row = top; row < rows->rowCount(); ++row) {
        const QModelIndex index = rows->index(row, 0);
        const QRect shown = view_->visualRect(index);
        if (shown.top() > area->height()) {
            break;
        }
        const records::Event* event = EventListModel::event(index);
        if (event && want(*event, lastPixels_).sizedKey == sizedKey) {
            area->update(shown);
        }
    }
}

} // namespace orvane::events
