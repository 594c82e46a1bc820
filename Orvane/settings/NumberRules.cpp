/*
 * Each check returns no value for an accepted number and a ready message to show otherwise.
 */
#include "settings/NumberRules.h"

#include <cmath>

namespace orvane::settings::NumberRules {

std::optional<std::string> megabytesProblem(const std::string& name, double megabytes) {
    // Infinity and NaN are refused; 0 and 1e9 themselves pass, while 1e9 + 1 does not.
    if (std::isfinite(megabytes) && megabytes >= 0 && megabytes <= maxDiskMb) {
        return std::nullopt;
    }
    return "“" + name + "” deve ficar entre 0 e 1.000.000.000 MB.";
}

std::optional<std::string> providerTimeoutProblem(double seconds) {
    if (std::isfinite(seconds) && seconds > 0 && seconds <= maxProviderTimeoutS) {
        return std::nullopt;
    }
    return "O tempo limite deve ser maior que 0 e de até 3600 s.";
}

} // namespace orvane::settings::NumberRules
