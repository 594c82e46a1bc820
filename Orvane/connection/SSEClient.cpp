#include "connection/SSEClient.h"

#include "connection/SSEFraming.h"
#include "connection/StreamWorker.h"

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

protected:
    void begin(QNetworkRequest& request) override {
        request.setRawHeader("Accept", "text/event-stream");
        request.setRawHeader("Cache-Control", "no-cache");
        buffer_.clear();
    }

    void accepted(const StreamAnswer&) override { reportConnected(); }

    void received(QByteArrayView bytes) override {
        SSEClient* client = &client_;
        for (SSEMessage& message : buffer_.append(bytes)) {
            host().deliver(connection(),
                           [client, event = std::move(message.event), data = std::move(message.data)] {
                               if (client->onMessage) {
                                   client->onMessage(event, data);
                               }
                           });
        }
    }

    // The connection is retired on the main thread, behind the messages it already posted, so that
    // a message read just before the end is still delivered.
    void ended() override { reportDisconnected(); }

    void stopped() override { buffer_.clear(); }

private:
    SSEClient& client_;
    SSEFrameBuffer buffer_;
};

SSEClient::SSEClient(platform::Clock& clock, QObject* parent)
    : QObject(parent)
    , host_(*this, QStringLiteral("local.orvane.sse")) {
    host_.launch(std::make_unique<Worker>(*this, clock));
}

SSEClient::~SSEClient() = default;

void SSEClient::start() {
    host_.start();
}

void SSEClient::stop() {
    host_.stop();
}

} // namespace orvane::connection
