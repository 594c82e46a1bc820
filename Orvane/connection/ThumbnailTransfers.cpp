#include "connection/ThumbnailTransfers.h"

#include "connection/APIError.h"
#include "connection/BoundedDownloader.h"
#include "connection/EphemeralSessionManagers.h"
#include "connection/KeyframeFile.h"
#include "connection/RemoteImageFile.h"
#include "connection/TransportError.h"
#include "connection/UnderWayListing.h"
#include "platform/Async.h"
#include "platform/FileError.h"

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
    using Deliver = std::function<void(std::optional<QImage>, QString)>;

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
        QString failure;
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
            if (!image) {
                failure = QStringLiteral("Imagem inválida");
            }
        } catch (const APIError& error) {
            // A picture the engine does not have is simply unavailable.
            if (error.status != 404) {
                failure = QString::fromStdString(error.message);
            }
        } catch (const TransportError&) {
            // Stopped, or the connection broke off: nothing more to say than that it is missing.
        } catch (const std::exception& error) {
            // The temporary file: no private folder, or a disk that took no more.
            failure = QString::fromStdString(
                platform::FileError::describe(error, "não foi possível guardar a miniatura"));
        } catch (...) {
        }
        if (image) {
            failure.clear();
        }
        deliver(std::move(image), std::move(failure));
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
    fetch(std::move(job), Told([done = std::move(done)](std::optional<QImage> image, const QString&) {
              done(std::move(image));
          }));
}

void ThumbnailTransfers::fetch(Fetch job, Told done) {
    if (ended_) {
        QMetaObject::invokeMethod(
            &replies_, [done = std::move(done)] { done(std::nullopt, QString()); }, Qt::QueuedConnection);
        return;
    }
    if (!thread_) {
        thread_ = std::make_unique<Thread>();
        thread_->setObjectName(QStringLiteral("Orvane thumbnails"));
        worker_ = std::make_unique<Worker>();
        worker_->moveToThread(thread_.get());
        thread_->start();
    }
    Worker::Deliver deliver = [replies = &replies_, done = std::move(done)](std::optional<QImage> image,
                                                                            QString failure) mutable {
        QMetaObject::invokeMethod(
            replies,
            [done = std::move(done), image = std::move(image), failure = std::move(failure)] {
                done(image, failure);
            },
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
