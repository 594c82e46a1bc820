#pragma once
// Collects what Qt logs (qWarning and the like, from any thread) while it lives, and still passes
// every message on to the handler before it.

#include <QString>
#include <QtGlobal>
#include <mutex>
#include <vector>

namespace orvane::testing {

class QtMessages {
public:
    QtMessages() {
        current() = this;
        previous_ = qInstallMessageHandler(&QtMessages::handle);
    }
    ~QtMessages() {
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    QtMessages(const QtMessages&) = delete;
    QtMessages& operator=(const QtMessages&) = delete;

    // How many messages so far contain `text`.
    int count(const QString& text) const {
        std::lock_guard lock(lock_);
        int found = 0;
        for (const QString& message : messages_) {
            found += message.contains(text) ? 1 : 0;
        }
        return found;
    }

private:
    static QtMessages*& current() {
        static QtMessages* collecting = nullptr;
        return collecting;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (QtMessages* self = current()) {
            {
                std::lock_guard lock(self->lock_);
                self->messages_.push_back(message);
            }
            if (self->previous_) {
                self->previous_(type, context, message);
            }
        }
    }

    QtMessageHandler previous_ = nullptr;
    mutable std::mutex lock_;
    std::vector<QString> messages_;
};

} // namespace orvane::testing
