/*
 * Implements lookup, one-line display and hashing for a JSON tree. The numbers given to `std::get`
 * are positions in the variant, and `kind` casts the same position to `Kind`, so variant, enum and
 * these numbers must change together. `display` and `hash` call themselves on nested values, so
 * their stack use grows with depth.
 */
#include "records/JSONValue.h"

#include "records/Formatters.h"

namespace orvane::records {

namespace {
// Folds one value into a running hash. The seed enters shifted as well as plain, which makes the
// result depend on the order of the calls.
std::size_t mix(std::size_t seed, std::size_t value) noexcept {
    std::uint64_t x = value;
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    return seed ^ (static_cast<std::size_t>(x) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}
} // namespace

JSONValue::JSONValue(const JSONValue& other) = default;
JSONValue::JSONValue(JSONValue&& other) noexcept = default;
JSONValue& JSONValue::operator=(const JSONValue& other) = default;
JSONValue& JSONValue::operator=(JSONValue&& other) noexcept = default;
JSONValue::~JSONValue() = default;

std::optional<double> JSONValue::numberValue() const noexcept {
    if (const double* number = std::get_if<1>(&value_)) {
        return *number;
    }
    return std::nullopt;
}

std::optional<bool> JSONValue::boolValue() const noexcept {
    if (const bool* flag = std::get_if<2>(&value_)) {
        return *flag;
    }
    return std::nullopt;
}

const JSONValue* JSONValue::find(std::string_view key) const {
    const Object* members = objectValue();
    if (members == nullptr) {
        return nullptr;
    }
    // The map's transparent comparison takes the `string_view` directly, without building a
    // `std::string`.
    const auto it = members->find(key);
    return it == members->end() ? nullptr : &it->second;
}

std::string JSONValue::display(Booleans booleans) const {
    switch (kind()) {
    case Kind::string:
        return std::get<0>(value_);
    case Kind::number:
        return Formatters::number(std::get<1>(value_), 1);
    case Kind::boolean:
        if (booleans == Booleans::capitalised) {
            return std::get<2>(value_) ? "Sim" : "Não";
        }
        return std::get<2>(value_) ? "sim" : "não";
    case Kind::array: {
        std::string out;
        // A flag, not a test for empty output: a list of "" and "a" must read ", a".
        bool first = true;
        for (const JSONValue& element : std::get<3>(value_)) {
            if (!first) {
                out += ", ";
            }
            first = false;
            out += element.display(booleans);
        }
        // An empty list gives an empty text, not the dash of null.
        return out;
    }
    case Kind::object: {
        // std::map keeps its keys in ascending order.
        std::string out;
        bool first = true;
        for (const auto& [key, member] : std::get<4>(value_)) {
            if (!first) {
                out += "; ";
            }
            first = false;
            out += key;
            out += ": ";
            // Nested values get no brackets: a list 1, 2 under "a" and null under "b" read "a: 1,
            // 2; b: —".
            out += member.display(booleans);
        }
        return out;
    }
    case Kind::null:
        break;
    }
    return "—";
}

std::size_t JSONValue::hash() const noexcept {
    // Starting from the case keeps kinds with similar payloads apart, such as an empty list and an
    // empty object.
    const std::size_t seed = value_.index();
    switch (kind()) {
    case Kind::string:
        return mix(seed, std::hash<std::string>{}(std::get<0>(value_)));
    case Kind::number:
        // Needed because +0 and -0 compare equal and so must hash alike.
        return mix(seed, hashNumber(std::get<1>(value_)));
    case Kind::boolean:
        return mix(seed, std::get<2>(value_) ? 1 : 2);
    case Kind::array: {
        std::size_t h = mix(seed, std::get<3>(value_).size());
        for (const JSONValue& element : std::get<3>(value_)) {
            h = mix(h, element.hash());
        }
        return h;
    }
    case Kind::object: {
        // The map is ordered by key, so equal objects are walked in the same order.
        std::size_t h = mix(seed, std::get<4>(value_).size());
        for (const auto& [key, member] : std::get<4>(value_)) {
            h = mix(h, std::hash<std::string>{}(key));
            h = mix(h, member.hash());
        }
        return h;
    }
    case Kind::null:
        break;
    }
    return mix(seed, 0);
}

} // namespace orvane::records
