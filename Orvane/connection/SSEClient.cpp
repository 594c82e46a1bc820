#include "connection/SSEClient.h"

#include "connection/SSEFraming.h"
#include "connection/StreamWorker.h"
#include "records/StreamMessages.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <array>
#include <string_view>

namespace orvane::connection {

using namespace std::chrono_literals;

// The framing of a connection, on the client's own thread.
class SSEClient::Worker final : public StreamWorker {
public:
    Worker(SSEClient& client, platform::Clock& clock)
        : StreamWorker(client.host_, clock,
                       Settings{.delays = {1s, 2s, 4s, 8s, 16s, 30s},
                                .defaultIdleLimit = 60s,
                                .maxRedirects = std::nullopt,
                                .readBufferCap = readBufferCap},
                       client.makeRequest, client.onConnected)
        , client_(client) {}

    // The owner has caught up with what waited.
    void goOn() { releaseHold(); }

protected:
    void begin(QNetworkRequest& request) override {
        request.setRawHeader("Accept", "text/event-stream");
        request.setRawHeader("Cache-Control", "no-cache");
        buffer_.clear();
    }

    void accepted(const StreamAnswer&) override { post(SSEOutbox::Entry::Kind::connected); }

    void received(QByteArrayView bytes) override {
        const bool reads = static_cast<bool>(client_.onRecord);
        buffer_.append(bytes, [this, reads](QByteArrayView event, QByteArrayView data) {
            if (!reads) {
                queue(
                    {SSEOutbox::Entry::Kind::message, connection(), sseFieldText(event), data.toByteArray()});
                return;
            }
            const std::string_view name(event.data(), std::size_t(event.size()));
            const std::optional<records::StreamMessageKind> kind = records::streamMessageKind(name);
            if (!kind) {
                return; // not a message the application reads
            }
            std::optional<records::ReadStreamMessage> read =
                records::readStreamMessage(*kind, std::string_view(data.data(), std::size_t(data.size())));
            if (read) {
                queue(SSEOutbox::Entry::read(connection(), eventName(*kind), std::move(*read)));
            }
        });
        handOver();
    }

    // The connection is retired on the owner's thread, behind the messages it already read, so
    // that a message read just before the end is still delivered.
    void ended() override { post(SSEOutbox::Entry::Kind::ended); }

    void stopped() override {
        buffer_.clear();
        batch_.clear();
        batchBytes_ = 0;
    }

private:
    // The name of a message the application reads: one shared text per kind, made once, so that a
    // message's name costs no block of its own.
    static QString eventName(records::StreamMessageKind kind) {
        static const std::array<QString, 7> names = [] {
            std::array<QString, 7> made;
            for (std::size_t i = 0; i < made.size(); ++i) {
                const std::string_view name =
                    records::streamMessageName(static_cast<records::StreamMessageKind>(i));
                made[i] = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
            }
            return made;
        }();
        return names[static_cast<std::size_t>(kind)];
    }

    void post(SSEOutbox::Entry::Kind kind) {
        queue({kind, connection(), {}, {}});
        handOver();
    }

    // Adds a message to the batch on its way to the owner, handed over once it is full.
    void queue(SSEOutbox::Entry entry) {
        batchBytes_ += SSEOutbox::cost(entry);
        batch_.push_back(std::move(entry));
        if (batch_.size() >= handOverEntries || batchBytes_ >= handOverBytes) {
            handOver();
        }
    }

    void handOver() {
        if (batch_.empty()) {
            return;
        }
        client_.destroyDiscards();
        const SSEOutbox::Pushed pushed = client_.outbox_.push(batch_);
        batchBytes_ = 0;
        if (pushed.holdReader) {
            holdBack();
        }
        if (pushed.wakeOwner) {
            client_.wakeOwner();
        }
    }

    // What the reader hands over at a time: a few dozen small messages, or one large one.
    static constexpr std::size_t handOverEntries = 64;
    static constexpr qsizetype handOverBytes = 64 << 10;

    SSEClient& client_;
    SSEFrameBuffer buffer_;
    std::vector<SSEOutbox::Entry> batch_;
    qsizetype batchBytes_ = 0;
};

SSEClient::SSEClient(platform::Clock& clock, QObject* parent)
    : QObject(parent)
    , host_(*this, QStringLiteral("local.orvane.sse")) {
    auto worker = std::make_unique<Worker>(*this, clock);
    worker_ = worker.get();
    host_.launch(std::move(worker));
}

SSEClient::~SSEClient() = default;

void SSEClient::start() {
    host_.start();
}

void SSEClient::stop() {
    host_.stop();
}

void SSEClient::wakeOwner() {
    QMetaObject::invokeMethod(
        this, [this] { drain(); }, Qt::QueuedConnection);
}

void SSEClient::discardErased(std::shared_ptr<void> value) {
    bool wake = false;
    {
        const std::lock_guard guard(discardLock_);
        if (discards_.size() >= std::size_t(discardBacklog)) {
            return; // destroyed here, once the lock is given back
        }
        wake = discards_.empty();
        discards_.push_back(std::move(value));
    }
    if (wake) {
        QMetaObject::invokeMethod(
            worker_, [this] { destroyDiscards(); }, Qt::QueuedConnection);
    }
}

void SSEClient::destroyDiscards() {
    std::vector<std::shared_ptr<void>> taken;
    {
        const std::lock_guard guard(discardLock_);
        taken.swap(discards_);
    }
}

qsizetype SSEClient::waitingBytes() const {
    return outbox_.bytes();
}

int SSEClient::discardsWaiting() const {
    const std::lock_guard guard(discardLock_);
    return int(discards_.size());
}

void SSEClient::drain() {
    QElapsedTimer turn;
    turn.start();
    ++turns_;
    qsizetype handled = 0;
    for (;;) {
        if (nextTaken_ == taken_.size()) {
            taken_.clear();
            nextTaken_ = 0;
            if (outbox_.take(taken_, turnBatch, std::max<qsizetype>(1, turnBytes - handled))) {
                // The worker reads on while this thread handles what it already has.
                Worker* worker = worker_;
                QMetaObject::invokeMethod(
                    worker, [worker] { worker->goOn(); }, Qt::QueuedConnection);
            }
            if (taken_.empty()) {
                return; // the next push wakes this thread again
            }
        }
        // Out of the batch before it is handled: a handler may run this again.
        SSEOutbox::Entry entry = std::move(taken_[nextTaken_++]);
        handled += SSEOutbox::payload(entry);
        handle(entry);
        if (turn.elapsed() >= turnBudget.count() || handled >= turnBytes) {
            break;
        }
    }
    // The event loop runs (timers, input, painting) before the rest is handled.
    wakeOwner();
}

void SSEClient::handle(SSEOutbox::Entry& entry) {
    switch (entry.kind) {
    case SSEOutbox::Entry::Kind::connected:
        if (host_.isActive(entry.seq) && onConnected) {
            onConnected(true);
        }
        break;
    case SSEOutbox::Entry::Kind::message:
        if (!host_.isActive(entry.seq)) {
            break;
        }
        if (entry.holdsRecord()) {
            if (!onRecord) {
                break;
            }
            if (entry.record) {
                onRecord(entry.event, std::move(*entry.record));
            } else if (auto* alert = std::get_if<records::AlertMessage>(&entry.small)) {
                onRecord(entry.event, records::StreamRecord(std::move(*alert)));
            } else if (auto* line = std::get_if<records::NarratorMessage>(&entry.small)) {
                onRecord(entry.event, records::StreamRecord(std::move(*line)));
            }
        } else if (onMessage) {
            onMessage(entry.event, entry.data);
        }
        break;
    case SSEOutbox::Entry::Kind::ended:
        host_.retire(entry.seq);
        if (onConnected) {
            onConnected(false);
        }
        break;
    }
}

} // namespace orvane::connection
