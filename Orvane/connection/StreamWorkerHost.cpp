/*
 * Passes calls both ways between a client's thread and its worker's: start and stop are queued to
 * the worker's event loop, output to the owner's. One atomic number decides, when a delivery runs
 * rather than when it is posted, whether its connection is still wanted, so output already queued
 * is dropped without touching the queue.
 */
#include "connection/StreamWorkerHost.h"

#include "connection/StreamWorker.h"

#include <QMetaObject>

namespace orvane::connection {

StreamWorkerHost::StreamWorkerHost(QObject& owner, const QString& threadName)
    : owner_(owner)
    , teardown_(platform::ApplicationTeardown::enrol([this] { end(); })) {
    thread_.setObjectName(threadName);
}

StreamWorkerHost::~StreamWorkerHost() {
    end();
    // The thread has ended by now, so the worker that lived on it can be destroyed from this one.
    worker_.reset();
}

void StreamWorkerHost::end() {
    setActive(-1);
    if (!thread_.isRunning()) {
        return;
    }
    if (StreamWorker* worker = worker_.get()) {
        // Blocks until the worker has deleted its session on its own thread; after quit() no event
        // loop would be left to run the call.
        QMetaObject::invokeMethod(
            worker, [worker] { worker->shutdown(); }, Qt::BlockingQueuedConnection);
    }
    thread_.quit();
    thread_.wait();
}

void StreamWorkerHost::launch(std::unique_ptr<StreamWorker> worker) {
    worker_ = std::move(worker);
    worker_->moveToThread(&thread_);
    if (!platform::ApplicationTeardown::hasRun()) {
        thread_.start();
    }
}

void StreamWorkerHost::start() {
    StreamWorker* worker = worker_.get();
    QMetaObject::invokeMethod(
        worker, [worker] { worker->start(); }, Qt::QueuedConnection);
}

void StreamWorkerHost::stop() {
    setActive(-1);
    StreamWorker* worker = worker_.get();
    QMetaObject::invokeMethod(
        worker, [worker] { worker->stop(); }, Qt::QueuedConnection);
}

bool StreamWorkerHost::isActive(std::int64_t seq) const {
    return activeSeq_.load() == seq;
}

void StreamWorkerHost::setActive(std::int64_t seq) {
    activeSeq_.store(seq);
}

void StreamWorkerHost::retire(std::int64_t seq) {
    // The exchange fails once a newer connection has taken over: retiring 3 while 4 is active
    // leaves 4 in place.
    activeSeq_.compare_exchange_strong(seq, -1);
}

void StreamWorkerHost::deliver(std::int64_t seq, std::function<void()> delivery) {
    QMetaObject::invokeMethod(
        &owner_,
        [this, seq, delivery = std::move(delivery)] {
            if (isActive(seq)) {
                delivery();
            }
        },
        Qt::QueuedConnection);
}

void StreamWorkerHost::post(std::function<void()> delivery) {
    QMetaObject::invokeMethod(&owner_, std::move(delivery), Qt::QueuedConnection);
}

} // namespace orvane::connection
