/*
 * Turns a hand-built JSON object into request bytes in two passes: a recursive walk looks for a
 * number that JSON cannot carry, and only when it finds none is the whole tree serialized.
 */
#include "connection/JSONBody.h"

#include "records/CodingError.h"

#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>
#include <cmath>
#include <string>

namespace orvane::connection {

namespace {

// The place of the first number that is not finite ("a.b[2]"), or nothing.
std::optional<std::string> nonFinitePlace(const boost::json::value& value, const std::string& place) {
    switch (value.kind()) {
    case boost::json::kind::double_:
        if (!std::isfinite(value.get_double())) {
            return place;
        }
        return std::nullopt;
    case boost::json::kind::array: {
        const boost::json::array& array = value.get_array();
        for (std::size_t i = 0; i < array.size(); ++i) {
            // Depth first and in order, the place growing on the way down: for a = {b: [1, 2,
            // infinity]} the walk passes "a" and "a.b" and returns "a.b[2]".
            if (auto found = nonFinitePlace(array[i], place + "[" + std::to_string(i) + "]")) {
                return found;
            }
        }
        return std::nullopt;
    }
    case boost::json::kind::object:
        for (const auto& member : value.get_object()) {
            const std::string key(member.key());
            // The root's place is empty, so a top-level key goes without a leading dot.
            if (auto found = nonFinitePlace(member.value(), place.empty() ? key : place + "." + key)) {
                return found;
            }
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

} // namespace

QByteArray jsonBody(const boost::json::object& body) {
    // Copied into a value so that the walk can start at the root like at any nested value.
    const boost::json::value whole(body);
    if (std::optional<std::string> place = nonFinitePlace(whole, "")) {
        throw records::EncodeError(*place);
    }
    const std::string text = boost::json::serialize(whole);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace orvane::connection
