#pragma once
// The rules of equality and hashing every record follows. Files that compare or hash records
// include "records/Equality.h", which declares them; this header defines them, for the records
// library (records/Comparisons.cpp defines each record's comparison and hash from it) and for the
// tests of the rules themselves, whose records of their own are compared here.
//
// Equality: two records are equal when every field, in declaration order, is equal. Numbers
// compare as IEEE doubles (+0 equals -0, a NaN equals nothing, itself included), absent equals
// absent and never present, lists compare in order and maps by key set and value per key.
// Hashing: every field in declaration order, an optional as a presence mark followed by its value,
// so equal records hash equally. `hashValue` hashes any field value by the same rules.

#include "records/Described.h"
#include "records/Equality.h"
#include "records/JSONValue.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace orvane::records {

template <ComparableRecord T>
bool operator==(const T& a, const T& b) {
    return allMembers<T>([&](auto d) { return a.*d.pointer == b.*d.pointer; });
}

namespace detail {

inline std::size_t mixHash(std::size_t seed, std::size_t value) noexcept {
    // 64-bit variant of the usual combine step, with a final avalanche of the value first.
    std::uint64_t x = value;
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    return seed ^ (static_cast<std::size_t>(x) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

} // namespace detail

template <class T>
std::size_t hashValue(const T& value);

template <ComparableRecord T>
std::size_t hashRecord(const T& record) {
    std::size_t seed = memberCount<T>;
    forEachMember<T>([&](auto d) { seed = detail::mixHash(seed, hashValue(record.*d.pointer)); });
    return seed;
}

// The hash of any field value: records, texts, booleans, integers, numbers, optionals, lists, maps
// and JSON values. Anything else must have a `std::hash` of its own that agrees with its `==`.
template <class T>
std::size_t hashValue(const T& value) {
    if constexpr (ComparableRecord<T>) {
        return hashRecord(value);
    } else if constexpr (std::is_same_v<T, double> || std::is_same_v<T, float>) {
        return hashNumber(static_cast<double>(value));
    } else if constexpr (detail::IsOptional<T>::value) {
        return value ? detail::mixHash(1, hashValue(*value)) : 0;
    } else if constexpr (detail::IsVector<T>::value) {
        std::size_t seed = value.size();
        for (const auto& element : value) {
            seed = detail::mixHash(seed, hashValue(element));
        }
        return seed;
    } else if constexpr (detail::IsMap<T>::value) {
        std::size_t seed = value.size();
        for (const auto& [key, element] : value) {
            seed = detail::mixHash(seed, hashValue(key));
            seed = detail::mixHash(seed, hashValue(element));
        }
        return seed;
    } else {
        return std::hash<T>{}(value);
    }
}

// A hash functor for containers keyed by records (std::hash<Record> works as well).
struct RecordHash {
    template <class T>
    std::size_t operator()(const T& value) const {
        return hashValue(value);
    }
};

} // namespace orvane::records
