#include "connection/ThumbnailTransfers.h"

#include "connection/BoundedDownloader.h"
#include "connection/EphemeralSessionManagers.h"
#include "connection/KeyframeFile.h"
#include "connection/RemoteImageFile.h"
#include "connection/UnderWayListing.h"
#include "platform/Async.h"

#include <QMetaObject>
#include <QThread>
#include <set>
#include <utility>

namespace orvane::connection {

// Its thread keeps the network managers of the sessions made on it while its event loop runs.
class ThumbnailTransfers::Thread final : public QThread {
protected:
    void run() override {
        EphemeralSessionManagers::ThreadKeeping keeping;
        exec();
    }
};

// Lives on the thread; every member is used there only.
class ThumbnailTransfers::Worker final : public QObject {
public:
    using Deliver = std::function<void(std::optional<QImage>)>;

    void start(Fetch job, Deliver deliver) {
        ++fetches_;
        platform::detach(run(std::move(job), std::move(deliver)));
    }

    // Cancels every fetch under way; the thread's event loop ends once the last one has ended.
    void endAll() {
        ending_ = true;
        for (BoundedDownloader* downloader : downloads_) {
            downloader->cancel();
        }
        quitWhenIdle();
    }

private:
    // The worker outlives every fetch it runs: its thread ends only once none is left.
    QCoro::Task<void> run(Fetch job, Deliver deliver) {
        std::optional<QImage> image;
        try {
            const KeyframeFile file;
            BoundedDownloader downloader(job.maxBytes);
            const UnderWayListing listed(downloads_, &downloader);
            // Either stop ends the transfer.
            std::stop_source stop;
            const std::stop_callback clientStops(job.stop, [&stop] { stop.request_stop(); });
            const std::stop_callback dropped(job.dropped, [&stop] { stop.request_stop(); });
            co_await downloader.run(std::move(job.request), file.path(), stop.get_token());
            image = RemoteImageFile::decode(file.read(job.maxBytes), job.size);
        } catch (...) {
            image.reset();
        }
        deliver(std::move(image));
        --fetches_;
        quitWhenIdle();
    }

    void quitWhenIdle() {
        if (ending_ && fetches_ == 0) {
            thread()->quit();
        }
    }

    std::set<BoundedDownloader*> downloads_;
    int fetches_ = 0;
    bool ending_ = false;
};

ThumbnailTransfers::ThumbnailTransfers()
    : ended_(platform::ApplicationTeardown::hasRun())
    , teardown_(platform::ApplicationTeardown::enrol([this] { end(); })) {}

ThumbnailTransfers::~ThumbnailTransfers() {
    end();
}

void ThumbnailTransfers::fetch(Fetch job, Done done) {
    if (ended_) {
        QMetaObject::invokeMethod(
            &replies_, [done = std::move(done)] { done(std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    if (!thread_) {
        thread_ = std::make_unique<Thread>();
        thread_->setObjectName(QStringLiteral("Orvane thumbnails"));
        worker_ = std::make_unique<Worker>();
        worker_->moveToThread(thread_.get());
        thread_->start();
    }
    Worker::Deliver deliver = [replies = &replies_,
                               done = std::move(done)](std::optional<QImage> image) mutable {
        QMetaObject::invokeMethod(
            replies, [done = std::move(done), image = std::move(image)] { done(image); },
            Qt::QueuedConnection);
    };
    Worker* worker = worker_.get();
    QMetaObject::invokeMethod(
        worker,
        [worker, job = std::move(job), deliver = std::move(deliver)]() mutable {
            worker->start(std::move(job), std::move(deliver));
        },
        Qt::QueuedConnection);
}

void ThumbnailTransfers::end() {
    if (std::exchange(ended_, true) || !thread_ || !thread_->isRunning()) {
        return;
    }
    Worker* worker = worker_.get();
    QMetaObject::invokeMethod(
        worker, [worker] { worker->endAll(); }, Qt::BlockingQueuedConnection);
    thread_->wait();
}

} // namespace orvane::connection
