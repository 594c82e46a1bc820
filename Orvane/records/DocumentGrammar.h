#pragma once
// What every reading of a document shares: its deepest nesting and its number rule.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace orvane::records {

// Deep enough for any engine answer.
inline constexpr std::size_t maxDocumentDepth = 512;

// The value of a JSON number's text when it is a whole value within the signed 64-bit range (5,
// 5.0, 5e0, -0.0); nothing for a fraction or a value beyond the range. The text is a valid JSON
// number: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
std::optional<std::int64_t> exactInteger(std::string_view text);
// Whether a number whose nearest double is `d` can be whole, so that its text is worth reading with
// `exactInteger`: a whole value in the signed range is a double's exactly below 2^53 and every double
// above is whole, so a double with a fraction was read from a text with one. Most of the numbers a
// page holds (measures, times, scores) are answered here without a second look at their text.
inline bool mayBeWhole(double d) {
    return !(std::isfinite(d) && std::trunc(d) != d);
}

} // namespace orvane::records
