#pragma once
// The thread side of a long-lived stream client: the client's own thread and the worker that lives
// on it, the start/stop hand-off to that worker, and the number of the one connection whose output
// is still wanted.
//
// Deliveries are posted to the owner (the client, on its thread of creation) with the number of the
// connection that made them and run only when, by then, that connection is still the active one.
// Clearing the active number (`stop()`, destruction, a connection's end) drops at once everything
// still on its way. The thread ends with the application (`platform::ApplicationTeardown`) at the
// latest, also when its owner lives on.

#include "platform/ApplicationTeardown.h"

#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace orvane::connection {

class StreamWorker;

class StreamWorkerHost {
public:
    StreamWorkerHost(QObject& owner, const QString& threadName);
    // Shuts the worker down on its own thread and ends the thread before returning.
    ~StreamWorkerHost();
    StreamWorkerHost(const StreamWorkerHost&) = delete;
    StreamWorkerHost& operator=(const StreamWorkerHost&) = delete;

    // Moves `worker` to the host's thread and starts the thread; called once, by the owner's
    // constructor.
    void launch(std::unique_ptr<StreamWorker> worker);

    // Callable from any thread; both return at once.
    void start();
    void stop();

    bool isActive(std::int64_t seq) const;
    void setActive(std::int64_t seq);
    // Clears the active connection if it is still `seq`.
    void retire(std::int64_t seq);

    // Runs `delivery` on the owner's thread if connection `seq` is still the active one by then.
    void deliver(std::int64_t seq, std::function<void()> delivery);
    // Runs `delivery` on the owner's thread whatever connection is active by then.
    void post(std::function<void()> delivery);

private:
    // Shuts the worker down on its own thread and ends the thread; nothing once it has ended.
    void end();

    QObject& owner_;
    QThread thread_;
    std::unique_ptr<StreamWorker> worker_;
    // The connection whose deliveries are still wanted; -1 for none. Shared by the worker thread,
    // the owner's thread (which asks for every message it hands on) and callers of `stop()`.
    std::atomic<std::int64_t> activeSeq_{-1};
    platform::ApplicationTeardown::Enrolment teardown_;
};

} // namespace orvane::connection
