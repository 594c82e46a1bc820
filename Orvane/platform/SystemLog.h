#pragma once
// Leveled lines in the system log, under a subsystem and a category ("app.orvane", "sleep").
//
// Lines go to syslog(3) as "<subsystem>[<category>] <text>" with the level's priority. Tests
// install a sink instead and read the lines back. Safe to use from any thread.

#include <functional>
#include <string>

namespace orvane::platform {

class SystemLog {
public:
    enum class Level { info, error };

    SystemLog(std::string subsystem, std::string category);

    void info(const std::string& text) const { write(Level::info, text); }
    void error(const std::string& text) const { write(Level::error, text); }
    void write(Level level, const std::string& text) const;

    const std::string& subsystem() const { return subsystem_; }
    const std::string& category() const { return category_; }

    // Replaces syslog as the destination of every line; an empty sink puts syslog back.
    using Sink = std::function<void(Level level, const std::string& subsystem, const std::string& category,
                                    const std::string& text)>;
    static void setSink(Sink sink);

private:
    std::string subsystem_;
    std::string category_;
};

} // namespace orvane::platform
