#pragma once
// A loopback HTTP server that floods: it answers every request with a head, then the same filler
// bytes again and again up to a total, then a tail, and keeps the connection open. It writes only
// as fast as the peer reads (little ever waits in its own buffer), so a test can send hundreds of
// megabytes while the memory of its own process stays flat. Runs on the thread that created it.

#include <QByteArray>
#include <QObject>
#include <QUrl>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace orvane::testing {

class FloodServer : public QObject {
public:
    struct Script {
        QByteArray head;    // status line, headers, the empty line and anything before the filler
        QByteArray filler;  // sent again and again
        qint64 fillerBytes; // how much of it in all
        QByteArray tail;    // after the filler
    };

    explicit FloodServer(Script script, QObject* parent = nullptr);
    ~FloodServer() override;

    // Listens on a free port of 127.0.0.1; returns the port.
    int start();
    // "http://127.0.0.1:<port>" followed by `path`.
    QUrl url(const QString& path) const;

    int requestCount() const { return requests_; }
    // Filler bytes handed to the system so far, over every connection.
    qint64 fillerSent() const { return fillerSent_; }
    // Whether some connection has had its whole answer written.
    bool tailSent() const { return tailSent_; }

private:
    struct Connection;
    void accept();
    void readFrom(Connection& connection);
    void pump(Connection& connection);

    const Script script_;
    QTcpServer* server_;
    std::vector<Connection*> connections_;
    int requests_ = 0;
    qint64 fillerSent_ = 0;
    bool tailSent_ = false;
};

// The process's resident memory (VmRSS) and its peak (VmHWM), in bytes, from /proc/self/status.
qint64 residentBytes();
qint64 peakResidentBytes();
// Starts the peak over from the present resident size; false when the system does not allow it.
bool resetPeakResident();

} // namespace orvane::testing
