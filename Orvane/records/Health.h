#pragma once
// The engine's answer to GET /health: its versions, instance, data folder, process, build stamp and who
// supervises it. Any answer that reads as a `Health` counts as a healthy engine, whatever `ok` says.

#include <boost/describe/class.hpp>
#include <cstdint>
#include <optional>
#include <string>

namespace orvane::records {

struct EngineBuildInfo {
    std::optional<std::string> version;
    std::optional<std::string> commit;
    std::optional<std::string> buildDate;
    std::optional<bool> dirty;
    // "unknown" when the engine could not identify its own version.
    std::optional<std::string> source;
};
BOOST_DESCRIBE_STRUCT(EngineBuildInfo, (), (version, commit, buildDate, dirty, source))

// Never compared or hashed.
struct Health {
    std::optional<bool> ok;
    std::optional<std::string> apiVersion;
    std::optional<std::string> engineVersion;
    std::optional<std::string> instanceId;
    std::optional<std::string> dataDir;
    std::optional<std::int64_t> pid;
    std::optional<EngineBuildInfo> build;
    // "app" or "none": the application may shut the engine down; "launchd": the service manager keeps it.
    std::optional<std::string> supervisor;

    using Wrapper = void;
};
BOOST_DESCRIBE_STRUCT(Health, (),
                      (ok, apiVersion, engineVersion, instanceId, dataDir, pid, build, supervisor))

// The comparison of the engine's build stamp with the application's own commit.
enum class BuildStampVerdict {
    undecided,           // no health, no build stamp or no stamp source: nothing to say
    versionUnidentified, // the engine failed to identify its own version
    commitsDiffer,       // engine and application were built from different commits
    consistent,          // no warning (equal commits, or a commit missing on either side)
};

// Decided in this order: stamp source absent, source "unknown", a commit missing, commits compared as text.
BuildStampVerdict buildStampVerdict(const std::optional<Health>& health,
                                    const std::optional<std::string>& applicationCommit);

} // namespace orvane::records
