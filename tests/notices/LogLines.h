/*
 * Construction hands SystemLog a sink that appends to a vector in arrival order, and destruction
 * installs an empty sink, so two of these objects must not overlap in time.
 */
#pragma once
// Catches the system log's lines for the life of the object, instead of syslog.

#include "platform/SystemLog.h"

#include <string>
#include <vector>

namespace orvane::testing {

struct LoggedLine {
    platform::SystemLog::Level level;
    std::string subsystem;
    std::string category;
    std::string text;
    friend bool operator==(const LoggedLine&, const LoggedLine&) = default;
};

class LogLines {
public:
    LogLines() {
        platform::SystemLog::setSink([this](platform::SystemLog::Level level, const std::string& subsystem,
                                            const std::string& category, const std::string& text) {
            lines.push_back({level, subsystem, category, text});
        });
    }
    ~LogLines() { platform::SystemLog::setSink({}); }
    // The sink captures this, so a copy would hold lines that receive nothing new.
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    std::vector<LoggedLine> lines;
};

} // namespace orvane::testing
