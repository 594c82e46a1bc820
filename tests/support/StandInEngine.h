#pragma once
// Starts the stand-in engine (`python3 -m orvane serve`) on a free loopback port with a fresh data
// folder, and waits until it answers GET /api/v1/health. The engine takes the port itself (port 0)
// and says which in its log, so engines started side by side never race for one.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <chrono>
#include <memory>

namespace orvane::testing {

class StandInEngine {
public:
    struct Options {
        bool testControl = true;
        QString token; // empty: no token required
        QStringList extraArguments;
        std::chrono::milliseconds startTimeout{60000};
        // 0: a free port the engine takes itself; else this one (another engine that left it).
        int port = 0;
    };

    StandInEngine();
    explicit StandInEngine(Options options);
    ~StandInEngine();
    StandInEngine(const StandInEngine&) = delete;
    StandInEngine& operator=(const StandInEngine&) = delete;

    // Starts the engine and waits for its health answer; false (with `failure()`) when it did not come up.
    bool start();
    // Stops the process (terminate, then kill).
    void stop();
    // Stops and starts again on the same port and data folder.
    bool restart();
    bool running() const;
    // Freezes the process (SIGSTOP): its connections stay open and nothing more is written on
    // them, as with a hung engine; `resume` (SIGCONT) lets it go on. False without a process.
    bool suspend();
    bool resume();

    int port() const { return port_; }
    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
    // origin + "/api/v1" + path
    QUrl apiUrl(const QString& path = QString()) const;
    QString dataDir() const { return dataDir_.path(); }
    QString failure() const { return failure_; }
    QByteArray output();

    // The administrator's key, which managing read keys and linked servers takes: the token given at
    // start, else the key the engine made in its data folder, read from there as its operator would
    // (empty before the first start).
    QByteArray administratorKey() const;
    // The header that presents the administrator's key.
    QList<QPair<QByteArray, QByteArray>> asAdministrator() const;

    // A blocking request for fixtures and test-control calls (not for the code under test).
    struct Reply {
        int status = 0;
        QByteArray body;
    };
    Reply request(const QByteArray& method, const QString& pathAndQuery, const QByteArray& body = {},
                  const QList<QPair<QByteArray, QByteArray>>& headers = {}) const;

    // Whether the engine logged a `method` request of `path` (without its query, "/api/v1"
    // included) and has written its whole answer to every one it logged: an answer a rule held
    // back is then on its way. Needs the test control.
    bool answered(const QByteArray& method, const QString& path) const;

    // The interpreter and the package folder the fixture uses.
    static QString python();
    static QString packageRoot();

private:
    bool waitForHealth();
    // Reads the engine's output so far into `log_`; takes the port from its "listening" line while
    // none is known.
    void readOutput();

    Options options_;
    QTemporaryDir dataDir_;
    int port_ = 0;
    std::unique_ptr<QProcess> process_;
    QByteArray log_;
    QString failure_;
};

} // namespace orvane::testing
