/*
 * Encodes one untrusted name byte by byte.
 */
#include "connection/PathSegment.h"

#include "connection/APIError.h"

namespace orvane::connection {

std::string pathSegment(std::string_view value) {
    // Dots are unreserved and would pass through the loop unchanged, so these values have to be
    // refused beforehand.
    if (value.empty() || value == "." || value == "..") {
        throw APIError::invalidPathSegment(std::string(value));
    }
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (const char c : value) {
        // Where char is signed, a byte above 0x7F would be negative and index outside the digit
        // table.
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                                byte == '~';
        if (unreserved) {
            out += c;
        } else {
            out += '%';
            // High half first: "/" is 0x2F, giving digits 2 and 15, so "%2F".
            out += hex[byte >> 4];
            out += hex[byte & 0x0F];
        }
    }
    return out;
}

} // namespace orvane::connection
