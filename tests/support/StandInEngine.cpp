/*
 * Runs the engine as a child Python process and talks to it with blocking HTTP requests over
 * loopback. `start` launches it and then polls: the output is read until it names a port, and the
 * health path is asked until it answers 200. The port and the data folder belong to the object,
 * not to the process, so a stop followed by a start comes back at the same address with the same
 * data. Requests and pauses run an event loop on the calling thread: a Qt application object must
 * exist, and other events of the test may be handled meanwhile.
 */
#include "StandInEngine.h"

#include "TestPaths.h"
#include "WaitUntil.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTimer>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace orvane::testing {

StandInEngine::StandInEngine()
    : StandInEngine(Options{}) {}

StandInEngine::StandInEngine(Options options)
    : options_(std::move(options))
    , port_(options_.port) {}

StandInEngine::~StandInEngine() {
    // The engine ends here, before the members go, so its data folder is not removed under a
    // running process.
    stop();
}

QString StandInEngine::python() {
    return QString::fromStdString(pythonPath());
}

QString StandInEngine::packageRoot() {
    return QString::fromStdString(sourceDir()) + QStringLiteral("/engine");
}

QUrl StandInEngine::apiUrl(const QString& path) const {
    return QUrl(origin() + QStringLiteral("/api/v1") + path);
}

bool StandInEngine::running() const {
    return process_ && process_->state() != QProcess::NotRunning;
}

QByteArray StandInEngine::output() {
    readOutput();
    return log_;
}

void StandInEngine::readOutput() {
    if (!process_) {
        return;
    }
    log_ += process_->readAll();
    if (port_ != 0) {
        return;
    }
    static const QRegularExpression listening(QStringLiteral("engine listening on [^ :]+:(\\d+)"));
    const QRegularExpressionMatch match = listening.match(QString::fromUtf8(log_));
    if (match.hasMatch()) {
        port_ = match.captured(1).toInt();
    }
}

bool StandInEngine::start() {
    if (running()) {
        return true;
    }
    log_.clear();
    process_ = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PYTHONPATH", packageRoot());
    env.insert("PYTHONDONTWRITEBYTECODE", "1");
    process_->setProcessEnvironment(env);
    // Standard error joins standard output, so `readAll` gets the port line and any error text,
    // whichever stream carries them.
    process_->setProcessChannelMode(QProcess::MergedChannels);
    // The engine ends with the test process, however that ends (a crash, a kill, a time-out of
    // ctest): the kernel kills it when the thread that started it goes.
    const pid_t starter = getpid();
    process_->setChildProcessModifier([starter] {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The starter may already have died before the death signal was set, and then no signal
        // would come. A changed parent process shows that case, and the child leaves before it
        // becomes the engine.
        if (getppid() != starter) {
            _exit(127);
        }
    });
    QStringList arguments{
        "-m", "orvane", "serve", "--data-dir", dataDir_.path(), "--port", QString::number(port_)};
    if (options_.testControl) {
        arguments << "--test-control";
    }
    if (!options_.token.isEmpty()) {
        arguments << "--token" << options_.token;
    }
    arguments << options_.extraArguments;
    process_->start(python(), arguments);
    if (!process_->waitForStarted(5000)) {
        failure_ = QStringLiteral("could not start %1: %2").arg(python(), process_->errorString());
        return false;
    }
    return waitForHealth();
}

bool StandInEngine::waitForHealth() {
    QDeadlineTimer deadline(options_.startTimeout);
    while (!deadline.hasExpired()) {
        // Output is read before the state is looked at, so the failure text holds what the engine
        // wrote up to its end.
        readOutput();
        if (!running()) {
            failure_ = QStringLiteral("engine exited: ") + QString::fromUtf8(log_);
            return false;
        }
        if (port_ == 0) {
            // The engine prints its port when it listens: a pause before its output is read again.
            spinFor(std::chrono::milliseconds(50));
            continue;
        }
        QList<QPair<QByteArray, QByteArray>> headers;
        if (!options_.token.isEmpty()) {
            headers.append({"Authorization", "Bearer " + options_.token.toUtf8()});
        }
        if (request("GET", "/api/v1/health", {}, headers).status == 200) {
            return true;
        }
        // A pause between health requests while the engine starts up.
        spinFor(std::chrono::milliseconds(50));
    }
    failure_ = QStringLiteral("no health answer within the time-out");
    return false;
}

QByteArray StandInEngine::administratorKey() const {
    if (!options_.token.isEmpty()) {
        return options_.token.toUtf8();
    }
    QFile kept(dataDir_.filePath(QStringLiteral("admin.key")));
    // Trimmed, so that a line break at the end of the file does not get into the Authorization
    // header.
    return kept.open(QIODevice::ReadOnly) ? kept.readAll().trimmed() : QByteArray();
}

QList<QPair<QByteArray, QByteArray>> StandInEngine::asAdministrator() const {
    return {{"Authorization", "Bearer " + administratorKey()}};
}

void StandInEngine::stop() {
    if (!process_) {
        return;
    }
    if (process_->state() != QProcess::NotRunning) {
        resume(); // a frozen process would not end on its own
        process_->terminate();
        // Up to 3 seconds for an orderly end, then up to 3 more after the kill.
        if (!process_->waitForFinished(3000)) {
            process_->kill();
            process_->waitForFinished(3000);
        }
    }
    process_.reset();
}

// The check for a positive id matters: `kill` with 0 would signal the whole process group, the
// test included.
bool StandInEngine::suspend() {
    return process_ && process_->processId() > 0 && ::kill(pid_t(process_->processId()), SIGSTOP) == 0;
}

bool StandInEngine::resume() {
    return process_ && process_->processId() > 0 && ::kill(pid_t(process_->processId()), SIGCONT) == 0;
}

bool StandInEngine::restart() {
    stop();
    return start();
}

bool StandInEngine::answered(const QByteArray& method, const QString& path) const {
    const Reply reply = request("GET", "/_test/requests");
    const QJsonArray items = QJsonDocument::fromJson(reply.body).object().value("items").toArray();
    bool found = false;
    for (const QJsonValue& item : items) {
        const QJsonObject entry = item.toObject();
        if (entry.value("method").toString().toUtf8() == method && entry.value("path").toString() == path) {
            found = true;
            // One unfinished entry decides: with two matching requests, one done and one not, the
            // result is false. It is also false when none matched.
            if (!entry.value("done").toBool()) {
                return false;
            }
        }
    }
    return found;
}

// A request that gets no HTTP answer returns status 0, which `waitForHealth` takes as "not yet". A
// redirect is returned as it is, not followed.
StandInEngine::Reply StandInEngine::request(const QByteArray& method, const QString& pathAndQuery,
                                            const QByteArray& body,
                                            const QList<QPair<QByteArray, QByteArray>>& headers) const {
    QNetworkAccessManager manager;
    manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    QNetworkRequest req(QUrl(origin() + pathAndQuery));
    req.setTransferTimeout(10000);
    for (const auto& [name, value] : headers) {
        req.setRawHeader(name, value);
    }
    if (!body.isEmpty()) {
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    }
    QNetworkReply* reply = manager.sendCustomRequest(req, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A second limit, above the 10 seconds of the transfer time-out, so the loop ends even if
    // `finished` does not come.
    QTimer::singleShot(12000, &loop, &QEventLoop::quit);
    loop.exec();
    Reply out;
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.body = reply->readAll();
    reply->deleteLater();
    return out;
}

} // namespace orvane::testing
