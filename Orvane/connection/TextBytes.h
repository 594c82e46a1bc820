#pragma once
// Byte-level text checks shared by the request core and the read-only policy.

#include <string_view>

namespace orvane::connection {

// Whether `bytes` are well-formed UTF-8 as a whole (a sequence cut at the end is not).
bool isValidUtf8(std::string_view bytes);

} // namespace orvane::connection
