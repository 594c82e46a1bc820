#pragma once
// What every reading of a document shares: its deepest nesting and its number rule.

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

} // namespace orvane::records
