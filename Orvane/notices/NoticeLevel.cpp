/*
 * Maps stored numbers and engine words to notice levels, and levels to toast durations.
 */
#include "notices/NoticeLevel.h"

#include <array>

namespace orvane::notices {

namespace {
// Indexed by the level's number; the error level has no entry.
constexpr std::array<double, 2> toastSeconds{6.0, 12.0};
} // namespace

std::optional<NoticeLevel> NoticeLevel::fromRawValue(std::int64_t raw) {
    // The switch tests the full 64-bit value, so 4294967296 gives no level instead of being
    // narrowed to 0.
    switch (raw) {
    case 0:
        return info;
    case 1:
        return warning;
    case 2:
        return error;
    default:
        return std::nullopt;
    }
}

NoticeLevel NoticeLevel::fromWire(const std::optional<std::string>& wire) {
    if (wire == "error") {
        return error;
    }
    if (wire == "warning") {
        return warning;
    }
    return info;
}

std::optional<double> NoticeLevel::toastTTL() const {
    // An error has index 2, past the two entries, and so gets no duration.
    const auto index = static_cast<std::size_t>(rawValue());
    if (index < toastSeconds.size()) {
        return toastSeconds[index];
    }
    return std::nullopt;
}

} // namespace orvane::notices
