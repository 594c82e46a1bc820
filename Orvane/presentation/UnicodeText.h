#pragma once
// UTF-8 text operations that respect characters: trimming white space and line breaks, lower-casing
// and cutting after a number of characters (user-perceived characters, so an accent is never cut
// from its letter).

#include <cstddef>
#include <string>
#include <string_view>

namespace orvane::presentation::UnicodeText {

// Without white space and line breaks at both ends.
std::string trimmed(std::string_view text);
std::string lowercased(std::string_view text);
// The number of user-perceived characters.
std::size_t characterCount(std::string_view text);
// The first `count` user-perceived characters.
std::string prefix(std::string_view text, std::size_t count);

} // namespace orvane::presentation::UnicodeText
