#include "memory/PatternParams.h"

#include "records/Formatters.h"

#include <algorithm>
#include <cmath>

namespace orvane::memory::PatternParams {

const std::set<std::string>& zoneKinds() {
    static const std::set<std::string> kinds{"fixed_light_zone", "reflection_zone", "ignore_zone"};
    return kinds;
}

std::string value(const std::string& key, const records::JSONValue& value) {
    const std::optional<double> number = value.numberValue();
    if (number && key == "period_s") {
        if (!std::isfinite(*number)) {
            return "—";
        }
        return records::Formatters::number(*number, 2) + " s";
    }
    if (number && (key == "x" || key == "y" || key == "radius")) {
        return records::Formatters::number(*number, 3);
    }
    return value.display();
}

std::string name(const std::string& key) {
    if (key == "period_s") {
        return "Período";
    }
    if (key == "radius") {
        return "Raio";
    }
    if (key == "note") {
        return "Nota";
    }
    std::string shown = key;
    std::replace(shown.begin(), shown.end(), '_', ' ');
    return shown;
}

} // namespace orvane::memory::PatternParams
