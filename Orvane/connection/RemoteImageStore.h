#pragma once
// The one shared loader of engine images behind every `RemoteImage` view.
//
// Decoded images are kept in a memory cache; simultaneous requests for one key share one download;
// and downloads are spread over four lanes handed out in strict rotation, each lane running its
// loads one after another, so that at most four run at once. A load, once started, runs to its end
// even when nobody waits for it any more, and its image is still cached. A failure is never cached.
//
// Each download goes through the given API client (its token, redirect rule and size cap apply) into
// a temporary file "orvane-keyframe-<uuid>.jpg" in the private folder, which is removed once the
// file is decoded or the load failed. Main thread only.

#include "connection/EndpointGeneration.h"
#include "connection/RemoteImageCache.h"

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <qcoro/qcorotask.h>

namespace orvane::connection {

class APIClient;
class LoadPromises;

// The identity of one image: profile id, "|", generation counter, "|", path, "|", reload key. Images
// of different processors, connections and reload keys never share an entry.
QString remoteImageKey(const EndpointGeneration& generation, const QString& path, const QString& reloadKey);

class RemoteImageStore {
public:
    static constexpr std::int64_t maxDownloadBytes = 8'388'608;
    static constexpr int laneCount = 4;

    // The application's store, made on first use and kept for the life of the process.
    static RemoteImageStore& shared();

    RemoteImageStore();
    RemoteImageStore(const RemoteImageStore&) = delete;
    RemoteImageStore& operator=(const RemoteImageStore&) = delete;

    // The image of `path` under `key`: from the cache, from the load of that key in progress, or from
    // a new load through `api`. Fails with the download's error, or `APIError` "invalid_image" when
    // the file does not pass `RemoteImageFile::decode`.
    QCoro::Task<QImage> image(QString key, std::shared_ptr<APIClient> api, QString path);

    const RemoteImageCache& cache() const { return cache_; }
    int loadsInProgress() const { return static_cast<int>(loads_.size()); }

private:
    QCoro::Task<void> runLoad(QString key, std::shared_ptr<APIClient> api, QString path,
                              QFuture<void> previous, std::shared_ptr<LoadPromises> promises);

    RemoteImageCache cache_;
    QHash<QString, QFuture<QImage>> loads_;
    std::array<QFuture<void>, laneCount> lanes_;
    int nextLane_ = 0;
};

} // namespace orvane::connection
