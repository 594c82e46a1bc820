#pragma once
// A view of an image served by the engine (an event keyframe and the like), loaded through the
// shared image store: a progress indicator first, then the image fitted into the view, or a small
// failure look with the reason. The view keeps the picture at the size it shows it (in device
// pixels, never larger than the image), made on a worker thread; grown past that size, it makes the
// picture again from the store, showing the one it has meanwhile.
//
// The view reads its model's current API client inside an observation scope, so a new client (a
// processor switch or reconnect) redraws it and starts a fresh load; so does a new path or reload
// key. Loading runs while the view is shown and is dropped when it is hidden; each start begins from
// no image and no failure. A load that failed starts again when the engine comes back. A result is
// applied only while the client it came through is still the model's current connection.

#include "connection/EndpointGeneration.h"

#include <QImage>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stop_token>

class QProgressBar;

namespace orvane::connection {
class APIClient;
class RemoteImageStore;
} // namespace orvane::connection

namespace orvane::platform {
class ObservationTracker;
}

namespace orvane::widgets {

class PaintedText;

// What the view reads of the application model.
struct RemoteImageModel {
    // The model's current API client; an observed read, so a replaced client redraws the view.
    std::function<std::shared_ptr<connection::APIClient>()> api;
    // The model's current endpoint generation.
    std::function<connection::EndpointGeneration()> currentGeneration;
    // The model's count of the engine's returns (`AppModel::engineReturns`); an observed read, so
    // a load that failed while the engine was away starts again when it comes back.
    std::function<std::uint64_t()> engineReturns;
};

class RemoteImage : public QWidget {
    Q_OBJECT
public:
    RemoteImage(RemoteImageModel model, QString path, QString reloadKey, QWidget* parent = nullptr);
    // With another store than the shared one (tests).
    RemoteImage(RemoteImageModel model, QString path, QString reloadKey, connection::RemoteImageStore& store,
                QWidget* parent = nullptr);
    ~RemoteImage() override;

    void setPath(QString path);
    void setReloadKey(QString reloadKey);
    const QString& path() const { return path_; }
    const QString& reloadKey() const { return reloadKey_; }

    // The key the current load runs under (see `remoteImageKey`); empty while there is no client.
    const QString& imageKey() const { return key_; }
    // The picture kept, at the size shown (see above).
    const std::optional<QImage>& image() const { return image_; }
    const std::optional<QString>& failure() const { return failure_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    // `keepPicture`: the picture shown stays until the new one comes (a larger one of the same image).
    void startLoading(bool keepPicture = false);
    void cancelLoading();
    void showState();
    std::uint64_t currentReturns() const;
    // The size, in device pixels, at which the view shows an image of `source` pixels: fitted into the
    // view, keeping its proportions, never larger than `source`.
    QSize shownSize(QSize source) const;
    QCoro::Task<void> load(std::uint64_t run, QString key, std::shared_ptr<connection::APIClient> api,
                           QString path);

    RemoteImageModel model_;
    QString path_;
    QString reloadKey_;
    connection::RemoteImageStore& store_;

    QString key_;
    std::shared_ptr<connection::APIClient> client_;
    // Numbers each start of the loading task; a result of an earlier run changes nothing.
    std::uint64_t run_ = 0;
    // Told when the run's picture is no longer wanted, so that its load can end and free its lane.
    std::stop_source interest_;
    bool loading_ = false;
    std::optional<QImage> image_;
    // The size of the image `image_` was made from.
    QSize imageSize_;
    std::optional<QString> failure_;
    // The count of the engine's returns when the current load started.
    std::uint64_t returns_ = 0;

    platform::ObservationTracker* tracker_;
    QProgressBar* progress_;
    QWidget* failureView_;
    PaintedText* failureText_;
};

} // namespace orvane::widgets
