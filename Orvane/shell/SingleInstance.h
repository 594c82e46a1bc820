#pragma once
// One running application per user. The first start listens on a local socket in the user's
// private runtime folder; a later start finds it there, asks it to bring its main window forward,
// and ends. Only this user can reach the socket, and what a peer sends is read in small bounded
// pieces: one short request line, anything else is dropped.

#include <QObject>
#include <QString>
#include <chrono>
#include <filesystem>
#include <functional>

class QLocalServer;
class QLocalSocket;

namespace orvane::shell {

class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Claim {
        // This process is the running instance now.
        primary,
        // Another instance runs and was asked to come forward.
        forwarded,
        // Neither: the socket could not be made (the application still runs, alone).
        failed,
    };

    // `folder` is the private runtime folder the socket lives in.
    explicit SingleInstance(std::filesystem::path folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The folder of the current user: "orvane" in the runtime folder.
    static std::filesystem::path defaultFolder();

    Claim claim(std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));

    QString socketPath() const;

signals:
    // A later start asked this instance to come forward.
    void activationRequested();

private:
    void accept();
    void read(QLocalSocket* socket);

    std::filesystem::path folder_;
    QLocalServer* server_ = nullptr;
};

} // namespace orvane::shell
