#pragma once
// SIGTERM (a logout, `kill`) and SIGINT (Ctrl+C in a terminal) ask the application to quit through
// the same flow as Ctrl+Q, instead of ending the process past it. The signal handler only writes a
// byte to a pipe; the main thread reads it through a socket notifier and emits `quitRequested`.
//
// One instance at a time per process; it restores the previous handlers when destroyed.

#include <QObject>

class QSocketNotifier;

namespace orvane::shell {

class QuitSignals : public QObject {
    Q_OBJECT

public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // The handlers are in place.
    bool installed() const { return notifier_ != nullptr; }

signals:
    // A SIGTERM or SIGINT arrived (several close together count once).
    void quitRequested();

private:
    void drain();

    int pipe_[2] = {-1, -1};
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace orvane::shell
