/*
 * Weighs the engine's build stamp against the application's commit through early returns, so the
 * last line can rely on both commits being present. The order matters: an "unknown" source
 * outranks even equal commits.
 */
#include "records/Health.h"

namespace orvane::records {

BuildStampVerdict buildStampVerdict(const std::optional<Health>& health,
                                    const std::optional<std::string>& applicationCommit) {
    if (!health || !health->build || !health->build->source)
        return BuildStampVerdict::undecided;
    const EngineBuildInfo& build = *health->build;
    if (*build.source == "unknown")
        return BuildStampVerdict::versionUnidentified;
    if (!applicationCommit || !build.commit)
        return BuildStampVerdict::consistent;
    // A shortened commit differs from its full form.
    return *applicationCommit == *build.commit ? BuildStampVerdict::consistent
                                               : BuildStampVerdict::commitsDiffer;
}

} // namespace orvane::records
