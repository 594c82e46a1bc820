/*
 * Sends each line either to the installed sink or, when there is none, to syslog. One process-wide
 * destination, guarded by a mutex, is shared by every SystemLog object.
 */
#include "platform/SystemLog.h"

#include <mutex>
#include <syslog.h>

namespace orvane::platform {

namespace {

struct Destination {
    std::mutex mutex;
    SystemLog::Sink sink;
};

Destination& destination() {
    static Destination shared;
    return shared;
}

} // namespace

SystemLog::SystemLog(std::string subsystem, std::string category)
    : subsystem_(std::move(subsystem))
    , category_(std::move(category)) {}

void SystemLog::setSink(Sink sink) {
    Destination& target = destination();
    std::lock_guard lock(target.mutex);
    target.sink = std::move(sink);
}

void SystemLog::write(Level level, const std::string& text) const {
    Destination& target = destination();
    {
        // The sink runs with the mutex held, so it must not log or call setSink itself: the mutex
        // is not recursive.
        std::lock_guard lock(target.mutex);
        if (target.sink) {
            target.sink(level, subsystem_, category_, text);
            return;
        }
    }
    const int priority = (level == Level::error ? LOG_ERR : LOG_INFO) | LOG_USER;
    ::syslog(priority, "%s[%s] %s", subsystem_.c_str(), category_.c_str(), text.c_str());
}

} // namespace orvane::platform
