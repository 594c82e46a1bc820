#pragma once
// Compares two JSON documents as data: numbers by value whatever their written form (30 and 30.0 are
// the same), objects by key set, arrays in order.

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>
#include <string>
#include <string_view>

namespace orvane::records::testing {

inline bool sameJSON(const boost::json::value& a, const boost::json::value& b) {
    if (a.is_number() && b.is_number())
        return a.to_number<double>() == b.to_number<double>();
    if (a.kind() != b.kind())
        return false;
    if (a.is_object()) {
        const auto& x = a.get_object();
        const auto& y = b.get_object();
        if (x.size() != y.size())
            return false;
        for (const auto& member : x) {
            const auto* other = y.if_contains(member.key());
            if (other == nullptr || !sameJSON(member.value(), *other))
                return false;
        }
        return true;
    }
    if (a.is_array()) {
        const auto& x = a.get_array();
        const auto& y = b.get_array();
        if (x.size() != y.size())
            return false;
        for (std::size_t i = 0; i < x.size(); ++i) {
            if (!sameJSON(x[i], y[i]))
                return false;
        }
        return true;
    }
    return a == b;
}

inline bool sameJSON(std::string_view a, std::string_view b) {
    return sameJSON(boost::json::parse(a), boost::json::parse(b));
}

} // namespace orvane::records::testing
