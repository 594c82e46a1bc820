#pragma once
// A hostile loopback HTTP/1.1 peer for memory tests: it answers every request with a fixed head and
// then a body of one filler block repeated, endlessly or up to a length, as fast as the client's
// socket takes it. It runs on a thread of its own, so that it keeps sending while the test's main
// thread is busy, and holds only a few megabytes of its own however much it sends.

#include <QByteArray>
#include <QThread>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

namespace orvane::testing {

class FloodHttpServer final : public QThread {
public:
    struct Answer {
        // The status line and headers, ending in the blank line, and any bytes before the filler.
        QByteArray head;
        // Repeated after `head`; its length is also the size of each write.
        QByteArray filler = QByteArray(1 << 16, 'x');
        // Bytes of filler in all (the last block cut to fit); -1 for no end.
        std::int64_t fillerBytes = -1;
        // How long the filler goes on at most, counted from the head; nothing for no limit.
        std::optional<std::chrono::milliseconds> fillerTime = std::nullopt;
        // Sent after the filler.
        QByteArray tail = {};
        // Each block goes out as one chunk of a chunked body (and the tail ends it).
        bool chunked = false;
        // Whether the connection closes after the tail; otherwise it stays open and quiet.
        bool closeWhenDone = true;
    };

    explicit FloodHttpServer(Answer answer);
    ~FloodHttpServer() override;

    // "http://127.0.0.1:<port>" followed by `path`.
    QUrl url(const QString& path) const;
    // The body bytes sent so far, all connections together.
    std::int64_t bytesSent() const { return sent_.load(); }

    // Head with status 200, the given content type and no length (the body ends with the connection).
    static QByteArray headWithoutLength(const QByteArray& contentType);
    static QByteArray chunkedHead(const QByteArray& contentType);

protected:
    void run() override;

private:
    const Answer answer_;
    std::atomic<int> port_{0};
    std::atomic<std::int64_t> sent_{0};
};

} // namespace orvane::testing
