#include "connection/RemoteImageStore.h"

#include "connection/APIClient.h"
#include "connection/APIError.h"
#include "connection/RemoteImageFile.h"
#include "platform/Async.h"
#include "platform/PrivateFolder.h"

#include <QPromise>
#include <QUuid>
#include <filesystem>
#include <qcoro/qcorofuture.h>
#include <system_error>

namespace orvane::connection {

QString remoteImageKey(const EndpointGeneration& generation, const QString& path, const QString& reloadKey) {
    return QString::fromStdString(generation.profileID) + u'|' + QString::number(generation.counter) + u'|' +
           path + u'|' + reloadKey;
}

// What a load hands out: its image (or failure) to every waiter, and its end to its lane.
class LoadPromises {
public:
    LoadPromises() {
        image.start();
        ended.start();
    }
    QPromise<QImage> image;
    QPromise<void> ended;
};

namespace {

// Removes the temporary file on every way out of a load.
struct RemoveFile {
    std::filesystem::path path;
    ~RemoveFile() {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
};

QCoro::Task<QImage> fetch(std::shared_ptr<APIClient> api, std::string path) {
    const std::string name =
        "orvane-keyframe-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString() + ".jpg";
    RemoveFile file{platform::PrivateFolder::root() / name};
    co_await api->download(std::move(path), file.path, RemoteImageStore::maxDownloadBytes);
    std::optional<QImage> image = RemoteImageFile::decode(file.path);
    if (!image) {
        throw APIError::invalidImage();
    }
    co_return std::move(*image);
}

QFuture<void> finishedLane() {
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

} // namespace

RemoteImageStore& RemoteImageStore::shared() {
    static RemoteImageStore store;
    return store;
}

RemoteImageStore::RemoteImageStore() {
    for (QFuture<void>& lane : lanes_) {
        lane = finishedLane();
    }
}

QCoro::Task<QImage> RemoteImageStore::image(QString key, std::shared_ptr<APIClient> api, QString path) {
    if (std::optional<QImage> cached = cache_.find(key)) {
        co_return std::move(*cached);
    }
    if (const auto running = loads_.constFind(key); running != loads_.constEnd()) {
        const QFuture<QImage> load = running.value();
        co_return co_await load;
    }
    const int lane = nextLane_;
    nextLane_ = (nextLane_ + 1) % laneCount;
    auto promises = std::make_shared<LoadPromises>();
    const QFuture<QImage> load = promises->image.future();
    const QFuture<void> previous = lanes_[lane];
    loads_.insert(key, load);
    lanes_[lane] = promises->ended.future();
    platform::detach(runLoad(key, std::move(api), std::move(path), previous, promises));
    co_return co_await load;
}

QCoro::Task<void> RemoteImageStore::runLoad(QString key, std::shared_ptr<APIClient> api, QString path,
                                            QFuture<void> previous, std::shared_ptr<LoadPromises> promises) {
    co_await previous;
    try {
        QImage image = co_await fetch(std::move(api), path.toStdString());
        cache_.insert(key, image);
        loads_.remove(key);
        promises->image.addResult(std::move(image));
    } catch (...) {
        loads_.remove(key);
        promises->image.setException(std::current_exception());
    }
    promises->image.finish();
    promises->ended.finish();
}

} // namespace orvane::connection
