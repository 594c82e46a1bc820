#pragma once
// One reconnecting connection to the engine's server-sent event stream ("text/event-stream").
//
// The connection is read and framed on the client's own thread, with its own network manager. Each
// complete message is handed, as its event name and data bytes, to `onMessage` on the thread the
// client was created on (the main thread). With `onRecord` set, each message is read into its
// record on the client's own thread instead, and only the records reach the owner's: a message the
// application does not recognise or whose data does not read goes no further. Deliveries carry the number of
// the connection that read them and are dropped when, by the time they run, that connection is no longer the
// wanted one: after `stop()` or once a newer connection began. What a connection read before it ended is
// still delivered, ahead of the report of its end.
//
// What is read waits for the owner in an outbox of bounded size (`SSEOutbox`): past its bound the
// connection is no longer read until the owner has caught up, so a peer that sends faster than the
// owner handles messages is held back by the transport. Of the "state" and "tracks" messages only
// the newest copy waits, and of the "event" records only the newest copy of each event; every other
// message is delivered, in order. The owner handles what waits
// for at most `turnBudget` and `turnBytes` at a time and then lets its event loop run.
//
// After a connection ends (cleanly, by a failure, 60 s without data or a non-2xx answer) the client
// reconnects by itself after 1, 2, 4, 8, 16 and then every 30 s; a 2xx answer or `start()` sets the
// wait back to 1 s. The waits and the silence limit run on the injected clock. A redirect is followed
// only as the redirect rule allows it (never while the request carries "Authorization").

#include "connection/SSEOutbox.h"
#include "connection/StreamWorkerHost.h"
#include "platform/Clock.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace orvane::connection {

class SSEClient : public QObject {
    Q_OBJECT
public:
    // Builds the request of each new connection; called on the client's own thread, so whatever it
    // reads must be safe to read from there. Nothing: no connection and no retry until `start()`.
    using RequestMaker = std::function<std::optional<QNetworkRequest>()>;
    using MessageHandler = std::function<void(const QString& event, const QByteArray& data)>;
    using RecordHandler = std::function<void(const QString& event, records::StreamRecord&& record)>;
    using ConnectedHandler = std::function<void(bool connected)>;

    // Bytes of the answer taken from the network ahead of the framing: a peer that sends faster
    // than the stream is framed is held back by the transport instead of filling memory.
    static constexpr qint64 readBufferCap = 1 << 20;
    // The longest the owner's thread spends on waiting messages before it turns to other work (one
    // message more at most; at least one message per turn).
    static constexpr std::chrono::milliseconds turnBudget{10};
    // The most of what the waiting messages hold beyond their slots (their texts and records, in the
    // outbox's counting) that the owner's thread handles in one turn (at least one message): a
    // heavy message is the only one of its turn, however fast the machine, while thousands of tiny
    // ones share a turn, which their time bounds.
    static constexpr qsizetype turnBytes = 256 << 10;
    // The most waiting messages the owner's thread takes from the outbox at a time; the turn may
    // end inside them, and the rest are handled first on the next.
    static constexpr std::size_t turnBatch = 256;

    explicit SSEClient(platform::Clock& clock = platform::Clock::system(), QObject* parent = nullptr);
    ~SSEClient() override;

    // Set by the owner once, before the first `start()`.
    RequestMaker makeRequest;
    // Each message, on the client's thread of creation.
    MessageHandler onMessage;
    // Set by the owner before the first `start()`: each message read into its record, in place of
    // `onMessage`, on the client's thread of creation.
    RecordHandler onRecord;
    // True when a connection is answered with a 2xx status, false when a connection ends.
    ConnectedHandler onConnected;

    // Callable from any thread; both return at once. `start()` while connected only resets the wait.
    // `stop()` drops every delivery still on its way and does not report a disconnection.
    void start();
    void stop();

    // The most values handed to `discard` that wait at once to be destroyed on the client's thread;
    // past it, a value is destroyed at once on the caller's.
    static constexpr int discardBacklog = 4;

    // Destroys `value` (a record, or part of one, that the owner no longer holds) on the client's own
    // thread, where its parts were made: the thousands of parts of a large record are freed there
    // instead of holding the owner's thread. The client's thread destroys what waits before it hands
    // over its next message, and once it is free when nothing comes. On the owner's thread.
    template <class T>
    void discard(T&& value) {
        discardErased(std::make_shared<std::decay_t<T>>(std::forward<T>(value)));
    }
    // Values handed to `discard` and not yet destroyed.
    int discardsWaiting() const;
    // What waits for the owner, as the outbox counts it; past `SSEOutbox::byteCap` the connection
    // is no longer read. From any thread.
    qsizetype waitingBytes() const;

    // The turns the owner's thread has taken on what waited so far; a message handled in a turn
    // sees its number.
    std::uint64_t turnsTaken() const { return turns_; }

private:
    class Worker;

    // Handles what waits, on the owner's thread, for one turn.
    void drain();
    void handle(SSEOutbox::Entry& entry);
    void wakeOwner();
    void discardErased(std::shared_ptr<void> value);
    // On the client's thread.
    void destroyDiscards();

    SSEOutbox outbox_;
    // Taken from the outbox and not handled yet, from `nextTaken_` on; on the owner's thread.
    std::vector<SSEOutbox::Entry> taken_;
    std::size_t nextTaken_ = 0;
    Worker* worker_ = nullptr;
    std::uint64_t turns_ = 0;
    mutable std::mutex discardLock_;
    std::vector<std::shared_ptr<void>> discards_;
    // Last, so that the worker has ended before anything it reads goes away.
    StreamWorkerHost host_;
};

} // namespace orvane::connection
