#include "connection/SSEClient.h"

#include "connection/SSEFraming.h"
#include "connection/StreamWorker.h"

#include <QElapsedTimer>
#include <QMetaObject>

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
        for (SSEMessage& message : buffer_.append(bytes)) {
            if (!reads) {
                post(SSEOutbox::Entry::Kind::message, std::move(message.event), std::move(message.data));
                continue;
            }
            const QByteArray name = message.event.toUtf8();
            std::optional<records::ReadStreamMessage> read = records::readStreamMessage(
                std::string_view(name.constData(), std::size_t(name.size())),
                std::string_view(message.data.constData(), std::size_t(message.data.size())));
            message.data = QByteArray();
            if (read) {
                post(SSEOutbox::Entry::Kind::message, std::move(message.event), {},
                     std::make_unique<records::StreamRecord>(std::move(read->record)),
                     qsizetype(read->heldBytes));
            }
        }
    }

    // The connection is retired on the owner's thread, behind the messages it already read, so
    // that a message read just before the end is still delivered.
    void ended() override { post(SSEOutbox::Entry::Kind::ended); }

    void stopped() override { buffer_.clear(); }

private:
    void post(SSEOutbox::Entry::Kind kind, QString event = {}, QByteArray data = {},
              std::unique_ptr<records::StreamRecord> record = nullptr, qsizetype recordBytes = 0) {
        client_.destroyDiscards();
        const SSEOutbox::Pushed pushed = client_.outbox_.push(
            {kind, connection(), std::move(event), std::move(data), std::move(record), recordBytes});
        if (pushed.holdReader) {
            holdBack();
        }
        if (pushed.wakeOwner) {
            client_.wakeOwner();
        }
    }

    SSEClient& client_;
    SSEFrameBuffer buffer_;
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
    do {
        SSEOutbox::Taken taken = outbox_.take();
        if (taken.releaseReader) {
            // The worker reads on while this thread handles what it already has.
            Worker* worker = worker_;
            QMetaObject::invokeMethod(
                worker, [worker] { worker->goOn(); }, Qt::QueuedConnection);
        }
        if (!taken.entry) {
            return; // the next push wakes this thread again
        }
        handled += SSEOutbox::cost(*taken.entry);
        handle(*taken.entry);
    } while (turn.elapsed() < turnBudget.count() && handled < turnBytes);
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
        if (entry.record) {
            if (onRecord) {
                onRecord(entry.event, std::move(*entry.record));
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
