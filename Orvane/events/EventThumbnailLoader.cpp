#include "events/EventThumbnailLoader.h"

#include "app-model/AppModel.h"
#include "connection/RemoteImageStore.h"
#include "events/EventListModel.h"

#include <QAbstractItemView>
#include <QScrollBar>
#include <QTimer>

namespace orvane::events {

EventThumbnailLoader::EventThumbnailLoader(app::AppModel& model, QAbstractItemView& view,
                                           connection::RemoteImageStore& store, QObject* parent)
    : QObject(parent)
    , model_(model)
    , view_(&view)
    , store_(store) {
    connect(view.verticalScrollBar(), &QScrollBar::valueChanged, this, &EventThumbnailLoader::askSoon);
}

EventThumbnailLoader::~EventThumbnailLoader() {
    store_.forgetThumbnails(this);
}

std::optional<connection::RemoteImageStore::ThumbnailWant>
EventThumbnailLoader::want(const records::Event& event, QSize pixels) const {
    const std::optional<std::string> name = EventThumbnail::keyframeName(event);
    if (!name) {
        return std::nullopt;
    }
    const std::optional<std::string> path = EventThumbnail::imagePath(event, *name);
    if (!path) {
        return std::nullopt;
    }
    const QString qpath = QString::fromStdString(*path);
    const QString key = connection::remoteImageKey(model_.epochs.current, qpath,
                                                   QString::fromStdString(EventThumbnail::reloadKey(event)));
    return connection::RemoteImageStore::ThumbnailWant{key, pixels, qpath};
}

EventThumbnailLoader::Shown EventThumbnailLoader::shown(const records::Event& event, QSize pixels) {
    Shown shown;
    const std::optional<std::string> name = EventThumbnail::keyframeName(event);
    if (!name) {
        return shown;
    }
    shown.tag = QString::fromStdString(EventThumbnail::tagText(*name));
    lastPixels_ = pixels;
    const std::optional<connection::RemoteImageStore::ThumbnailWant> wanted = want(event, pixels);
    if (!wanted) {
        shown.look = EventThumbnail::Look::failed;
        return shown;
    }
    if (std::optional<QImage> image = store_.thumbnail(wanted->key, pixels)) {
        shown.look = EventThumbnail::Look::image;
        shown.image = std::move(image);
        return shown;
    }
    if (failed_.contains(connection::RemoteImageStore::thumbnailKey(wanted->key, pixels))) {
        shown.look = EventThumbnail::Look::failed;
        return shown;
    }
    askSoon();
    return shown;
}

void EventThumbnailLoader::askSoon() {
    if (askPending_) {
        return;
    }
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
        store_.wantThumbnails(this, model_.api.peek(), {}, {});
        return;
    }
    const QRect area = view_->viewport()->rect();
    int top = view_->indexAt(area.topLeft()).row();
    int bottom = view_->indexAt(QPoint(area.left(), area.bottom())).row();
    if (top < 0) {
        top = 0;
    }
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
        if (auto wanted = want(*event, lastPixels_)) {
            if (!failed_.contains(connection::RemoteImageStore::thumbnailKey(wanted->key, wanted->size))) {
                wants.push_back(std::move(*wanted));
            }
        }
    }
    ++asks_;
    QPointer<EventThumbnailLoader> self(this);
    store_.wantThumbnails(this, model_.api.peek(), std::move(wants),
                          [self](const QString& sizedKey, bool ok) {
                              if (!self) {
                                  return;
                              }
                              if (!ok) {
                                  if (self->failed_.size() > 4096) {
                                      self->failed_.clear();
                                  }
                                  self->failed_.insert(sizedKey);
                              }
                              if (self->view_) {
                                  self->view_->viewport()->update();
                              }
                          });
}

} // namespace orvane::events
