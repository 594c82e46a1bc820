#pragma once
// Equality and hashing of records, as declarations: include this where records are compared or
// hashed (`a == b`, a `std::unordered_set` of records, `std::equality_comparable`). Each record's
// comparison and hash is defined once, in the records library (records/Comparisons.cpp), from the
// rules in "records/Record.h", so a change to those rules compiles only the few files that define
// them. A record compared or hashed without being listed there fails to link.
//
// Answer and message wrappers (records that only carry a reply or a stream message) say
// `using Wrapper = void;` inside the struct and get neither.

#include "records/Described.h"

#include <cstddef>
#include <functional>

namespace orvane::records {

// Field-by-field equality of records (see "records/Record.h"), found by ADL.
template <ComparableRecord T>
bool operator==(const T& a, const T& b);

// The hash of a record, equal for equal records (see "records/Record.h").
template <ComparableRecord T>
std::size_t hashRecord(const T& record);

} // namespace orvane::records

namespace std {
template <orvane::records::ComparableRecord T>
struct hash<T> {
    std::size_t operator()(const T& record) const { return orvane::records::hashRecord(record); }
};
} // namespace std
