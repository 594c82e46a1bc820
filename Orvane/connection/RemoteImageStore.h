#pragma once
// The one shared loader of engine images behind every `RemoteImage` view.
//
// Images are kept in a memory cache as the engine sent them, with the cost of their decoded pixels,
// and decoded on a worker thread for each request; simultaneous requests for one key share one download;
// and downloads are spread over four lanes handed out in strict rotation, each lane running its
// loads one after another, so that at most four run at once. A load runs to its end, and its image
// is cached, while someone waits for it; once every waiter has lost interest (its view hidden, gone
// or showing another picture) it ends at once, waiting or downloading, so that its lane moves on to
// the pictures still wanted. A failure is never cached.
//
// Each download goes through the given API client (its token, redirect rule and size cap apply) into
// a temporary file "orvane-keyframe-<uuid>.jpg" in the private folder, which is removed once the
// file is decoded or the load failed. Main thread only.
//
// Thumbnails for long lists are a second road through the same store: a list says which pictures it
// wants now, most wanted first (its visible rows, top to bottom), and that replaces whatever it had
// asked for before, so a row scrolled away drops its queued load. At most four thumbnail loads run at
// once; each is downloaded like an image above, but on a thread of its own (`ThumbnailTransfers`), and
// decoded there at the size shown (the JPEG decoder's own reduction), so the main thread only hands
// the request over and takes the picture back. A running load that nobody wants any more (its rows
// scrolled away, its card gone) is cancelled and its place goes at once to the next one queued, so
// that a slow or silent answer holds no place on behalf of rows no longer shown. Thumbnails are
// cached by key and size, apart from the full images.

#include "connection/EndpointGeneration.h"
#include "connection/RemoteImageCache.h"

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QSize>
#include <QString>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stop_token>
#include <string>
#include <vector>

namespace orvane::connection {

class APIClient;
class LoadPromises;
class ThumbnailTransfers;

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
    ~RemoteImageStore();
    RemoteImageStore(const RemoteImageStore&) = delete;
    RemoteImageStore& operator=(const RemoteImageStore&) = delete;

    // The image of `path` under `key`: from the cache, from the load of that key in progress, or from
    // a new load through `api`. Fails with the download's error, or `APIError` "invalid_image" when
    // the file does not pass `RemoteImageFile::decode`. A stop requested on `interest` says the caller
    // no longer wants the image (see above); its answer then counts for nothing.
    QCoro::Task<QImage> image(QString key, std::shared_ptr<APIClient> api, QString path,
                              std::stop_token interest = std::stop_token());

    const EncodedImageCache& cache() const { return cache_; }

    // The bytes of the picture at `path` (at most `maxDownloadBytes`), downloaded through `api` into a
    // temporary file "orvane-keyframe-<uuid>.jpg" in the private folder that is removed at once.
    static QCoro::Task<QByteArray> downloadBytes(std::shared_ptr<APIClient> api, std::string path,
                                                 std::stop_token stop = std::stop_token());
    int loadsInProgress() const { return static_cast<int>(loads_.size()); }

    // ---- Thumbnails ----------------------------------------------------------------------------
    static constexpr int thumbnailSlots = 4;
    static constexpr int thumbnailCountLimit = 800;
    static constexpr std::int64_t thumbnailCostLimit = 67'108'864;

    struct ThumbnailWant {
        // The image's key (`remoteImageKey`), the size in pixels it is shown at, its path.
        QString key;
        QSize size;
        QString path;
    };
    // Told when a wanted thumbnail is in the cache (`ok`) or could not be had; with its sized key.
    using ThumbnailDone = std::function<void(const QString& sizedKey, bool ok)>;

    // The cache entry of a thumbnail: the key, "@", width, "x", height.
    static QString thumbnailKey(const QString& key, QSize size);
    // The cached thumbnail, which becomes the most recently used.
    std::optional<QImage> thumbnail(const QString& key, QSize size);
    // What `owner` wants now, most wanted first, through `api`: its earlier wants are dropped (a
    // running one it no longer names stops telling it, and ends when nobody else waits for it), these
    // are queued in order ahead of other owners' older ones (cached or running ones are not queued
    // again; a running one still tells this owner).
    void wantThumbnails(const void* owner, std::shared_ptr<APIClient> api, std::vector<ThumbnailWant> wanted,
                        ThumbnailDone done);
    // Drops everything `owner` asked for; it is told nothing more, and a running load nobody else
    // waits for ends.
    void forgetThumbnails(const void* owner);
    int thumbnailsQueued() const { return static_cast<int>(thumbnailQueue_.size()); }
    int thumbnailsRunning() const { return static_cast<int>(thumbnailRuns_.size()); }
    const RemoteImageCache& thumbnailCache() const { return thumbnails_; }
    // Why the last load of a thumbnail that could not be had failed, in the operator's words ("Não foi
    // possível gravar o arquivo baixado em …: não há espaço livre no disco."); empty when nothing
    // more than its absence is known (the engine has no such picture, the load was stopped).
    QString thumbnailFailure(const QString& sizedKey) const { return thumbnailFailures_.value(sizedKey); }

private:
    struct QueuedThumbnail {
        const void* owner;
        std::shared_ptr<APIClient> api;
        ThumbnailWant want;
        QString sizedKey;
    };
    struct ThumbnailListener {
        const void* owner;
        ThumbnailDone done;
    };
    struct ThumbnailRun {
        std::uint64_t id = 0;
        std::vector<ThumbnailListener> listeners;
        // Stops the transfer once nobody waits for it.
        std::shared_ptr<std::stop_source> stop;
    };
    void pumpThumbnails();
    void runThumbnail(QueuedThumbnail job, std::uint64_t id, std::stop_token dropped);
    void finishThumbnail(const QString& sizedKey, std::uint64_t id, std::optional<QImage> image,
                         QString failure = {});
    // `owner` stops waiting for the runs `keep` does not name (all of them without `keep`); a run
    // left with no listener ends, and the queue moves on.
    void leaveThumbnailRuns(const void* owner, const QSet<QString>* keep);

    RemoteImageCache thumbnails_{thumbnailCountLimit, thumbnailCostLimit};
    std::vector<QueuedThumbnail> thumbnailQueue_;
    // Per running sized key, who waits for it.
    QHash<QString, ThumbnailRun> thumbnailRuns_;
    std::uint64_t lastThumbnailRun_ = 0;
    // The reasons of the latest failed loads, at most `thumbnailFailureLimit`, oldest first in
    // `thumbnailFailureOrder_`.
    static constexpr int thumbnailFailureLimit = 256;
    QHash<QString, QString> thumbnailFailures_;
    std::deque<QString> thumbnailFailureOrder_;
    // Per owner, what it is told with.
    QHash<const void*, ThumbnailDone> thumbnailOwners_;
    // Made with the first thumbnail; ended first when the store goes.
    std::unique_ptr<ThumbnailTransfers> transfers_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);

    // Who still waits for a load; the last one to leave stops it.
    struct LoadInterest {
        int waiters = 0;
        std::stop_source stop;
    };
    struct RunningLoad {
        QFuture<QImage> image;
        std::shared_ptr<LoadInterest> interest;
    };
    static QCoro::Task<QImage> waitFor(RunningLoad load, std::stop_token interest);
    QCoro::Task<void> runLoad(QString key, std::shared_ptr<APIClient> api, QString path,
                              QFuture<void> previous, std::shared_ptr<LoadPromises> promises,
                              std::shared_ptr<LoadInterest> interest);

    EncodedImageCache cache_;
    QHash<QString, RunningLoad> loads_;
    std::array<QFuture<void>, laneCount> lanes_;
    int nextLane_ = 0;
};

} // namespace orvane::connection
