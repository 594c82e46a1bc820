#include "connection/RemoteImageStore.h"

#include "connection/APIClient.h"
#include "connection/APIError.h"
#include "connection/KeyframeFile.h"
#include "connection/RemoteImageFile.h"
#include "connection/ThumbnailTransfers.h"
#include "connection/TransportError.h"
#include "platform/Async.h"

#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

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

// The decoded picture with the bytes it came from, on a worker thread.
struct Decoded {
    std::optional<QImage> image;
    QByteArray bytes;
};

Decoded decodeBytes(QByteArray bytes) {
    Decoded decoded;
    decoded.image = RemoteImageFile::decode(bytes);
    decoded.bytes = std::move(bytes);
    return decoded;
}

QCoro::Task<Decoded> fetch(std::shared_ptr<APIClient> api, std::string path, std::stop_token stop) {
    QByteArray bytes =
        co_await RemoteImageStore::downloadBytes(std::move(api), std::move(path), std::move(stop));
    Decoded decoded = co_await QtConcurrent::run(decodeBytes, std::move(bytes));
    if (!decoded.image) {
        throw APIError::invalidImage();
    }
    co_return decoded;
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

RemoteImageStore::~RemoteImageStore() {
    transfers_.reset();
}

QCoro::Task<QByteArray> RemoteImageStore::downloadBytes(std::shared_ptr<APIClient> api, std::string path,
                                                        std::stop_token stop) {
    const KeyframeFile file;
    co_await api->download(std::move(path), file.path(), maxDownloadBytes, std::move(stop));
    QByteArray bytes = file.read(maxDownloadBytes);
    bytes.squeeze(); // the cache keeps these bytes: no room reserved beyond them
    co_return bytes;
}

QCoro::Task<QImage> RemoteImageStore::image(QString key, std::shared_ptr<APIClient> api, QString path,
                                            std::stop_token interest) {
    if (std::optional<EncodedImage> cached = cache_.find(key)) {
        // Decoded again away from the main thread; the same bytes decoded before, so a failure now
        // means only that the entry is of no use.
        const std::weak_ptr<int> alive = alive_;
        Decoded decoded = co_await QtConcurrent::run(decodeBytes, std::move(cached->bytes));
        if (!decoded.image) {
            if (!alive.expired()) {
                cache_.erase(key);
            }
            throw APIError::invalidImage();
        }
        co_return std::move(*decoded.image);
    }
    // A load everybody has left is ending: it is not joined, a new one starts.
    if (const auto running = loads_.constFind(key);
        running != loads_.constEnd() && !running.value().interest->stop.stop_requested()) {
        const RunningLoad load = running.value();
        co_return co_await waitFor(load, std::move(interest));
    }
    const int lane = nextLane_;
    nextLane_ = (nextLane_ + 1) % laneCount;
    auto promises = std::make_shared<LoadPromises>();
    const RunningLoad load{promises->image.future(), std::make_shared<LoadInterest>()};
    const QFuture<void> previous = lanes_[lane];
    loads_.insert(key, load);
    lanes_[lane] = promises->ended.future();
    platform::detach(runLoad(key, std::move(api), std::move(path), previous, promises, load.interest));
    co_return co_await waitFor(load, std::move(interest));
}

QCoro::Task<QImage> RemoteImageStore::waitFor(RunningLoad load, std::stop_token interest) {
    const std::shared_ptr<LoadInterest> shared = load.interest;
    ++shared->waiters;
    const std::stop_callback leave(interest, [shared] {
        if (--shared->waiters == 0) {
            shared->stop.request_stop();
        }
    });
    co_return co_await load.image;
}

QCoro::Task<void> RemoteImageStore::runLoad(QString key, std::shared_ptr<APIClient> api, QString path,
                                            QFuture<void> previous, std::shared_ptr<LoadPromises> promises,
                                            std::shared_ptr<LoadInterest> interest) {
    const std::weak_ptr<int> alive = alive_;
    co_await previous;
    // Only the entry of this load goes: a new load of the key may have replaced one that was left.
    const auto forget = [this, &alive, &key, &interest] {
        if (!alive.expired()) {
            if (const auto entry = loads_.constFind(key);
                entry != loads_.constEnd() && entry.value().interest == interest) {
                loads_.remove(key);
            }
        }
    };
    try {
        if (interest->stop.stop_requested()) {
            throw TransportError::cancelled(); // left while it waited for its lane
        }
        Decoded decoded = co_await fetch(std::move(api), path.toStdString(), interest->stop.get_token());
        if (!alive.expired()) {
            cache_.insert(key, EncodedImage{std::move(decoded.bytes), decoded.image->size()});
        }
        forget();
        promises->image.addResult(std::move(*decoded.image));
    } catch (...) {
        forget();
        promises->image.setException(std::current_exception());
    }
    promises->image.finish();
    promises->ended.finish();
}

} // namespace orvane::connection
