#pragma once
// Identifiers and names that come from an engine go into request paths only as one percent-encoded
// path segment each, so that a "/", "?", "#" or "%" inside one can never change which path is
// addressed. "", "." and ".." cannot stand as a segment at all.

#include <string>
#include <string_view>

namespace orvane::connection {

// `value` percent-encoded as one path segment: every byte but the unreserved characters
// (A-Z a-z 0-9 - . _ ~) becomes "%XX". Throws `APIError` ("invalid_path_segment") for "", "." and "..".
std::string pathSegment(std::string_view value);

} // namespace orvane::connection
