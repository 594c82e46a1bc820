/*
 * Turns SIGTERM and SIGINT into a Qt signal emitted from the event loop. The handler writes one
 * byte to a non-blocking pipe, the notifier on the read end wakes `drain`, and `drain` empties the
 * pipe before it emits. Handler and instance share only `writeEnd`, so the constructor sets it
 * before the handlers go in, and the destructor clears it after the earlier ones are back.
 */
#include "shell/QuitSignals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace orvane::shell {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT};

// The write end of the pipe of the instance in place; -1 without one. Read by the handler.
volatile sig_atomic_t writeEnd = -1;
struct sigaction previous[std::size(kSignals)];

extern "C" void onQuitSignal(int) {
    // `write` can change errno while the interrupted code is about to read its own value, so it is
    // put back on the way out.
    const int saved = errno;
    const int fd = writeEnd;
    if (fd >= 0) {
        const char byte = 'q';
        // A full pipe already holds a request; nothing is lost by dropping this one.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

} // namespace

QuitSignals::QuitSignals(QObject* parent)
    : QObject(parent) {
    // With another instance in place, or without a pipe, `notifier_` stays null: `installed()` is
    // false and the destructor leaves handlers and `writeEnd` alone.
    if (writeEnd >= 0 || ::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        pipe_[0] = pipe_[1] = -1;
        return;
    }
    writeEnd = pipe_[1];
    notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QuitSignals::drain);

    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        ::sigaction(kSignals[i], &action, &previous[i]);
    }
}

QuitSignals::~QuitSignals() {
    if (!installed()) {
        return;
    }
    // The handlers go back before the pipe closes; otherwise a signal could write to a closed,
    // perhaps reused, descriptor.
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        ::sigaction(kSignals[i], &previous[i], nullptr);
    }
    writeEnd = -1;
    delete notifier_;
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}

void QuitSignals::drain() {
    char bytes[64];
    bool received = false;
    // Reads until the empty pipe makes `read` fail, so three waiting bytes lead to one
    // `quitRequested`.
    for (;;) {
        const ssize_t count = ::read(pipe_[0], bytes, sizeof bytes);
        if (count > 0) {
            received = true;
            continue;
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        break;
    }
    if (received) {
        emit quitRequested();
    }
}

} // namespace orvane::shell
