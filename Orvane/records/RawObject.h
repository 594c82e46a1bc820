#pragma once
// An untyped engine object: an answer with no fixed shape the application depends on as a whole
// (validation runs, the storage report, the end of a time calibration's suspension). It keeps every
// member exactly as sent, keys included (no snake_case conversion), and has an identity so that lists
// of them can be shown and selected.
//
// It is not a described record: it has a reader of its own that never fails on the content, no
// writer, and compares and hashes by its members alone, never by its identity.

#include "records/Coding.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::records {

// Makes the text of a fresh UUID (36 characters). Injectable so that tests can tell fallback
// identities apart.
using UuidSource = std::function<std::string()>;
std::string randomUuidText();

class RawObject {
public:
    // Every member of the answer, key exactly as sent; empty when the answer was not an object.
    JSONValue::Object raw;

    // An empty object.
    RawObject();
    // The members of an object as they are. The fallback identity is made here, once, and travels with
    // every copy.
    explicit RawObject(JSONValue::Object members, const UuidSource& uuid = randomUuidText);
    // Any JSON value: an object gives its members, every other value an empty object.
    static RawObject fromValue(const JSONValue& value, const UuidSource& uuid = randomUuidText);
    static RawObject fromValue(JSONValue&& value, const UuidSource& uuid = randomUuidText);

    // The first of "id", "run_id", "job_id" and "path" whose value is a JSON string (an empty string
    // counts), else the UUID text made with the object.
    std::string id() const;

    friend bool operator==(const RawObject& a, const RawObject& b) { return a.raw == b.raw; }

private:
    std::string fallbackId_;
};

// One untyped answer. Only a body that is not JSON fails, with the JSON reader's own error.
DecodeResult<RawObject> readRawObject(std::string_view body, const UuidSource& uuid = randomUuidText);

// A list answer (the validation runs):
// - a JSON array: one object per element, an element that is not an object as an empty one;
// - an object: the first of "items" and "runs" that holds an array, keeping only its object elements;
// - any other JSON value, or an object without such a member: an empty list.
// A body that is not JSON fails: it is an unreadable answer, not an empty list.
DecodeResult<std::vector<RawObject>> readRawObjectList(std::string_view body,
                                                       const UuidSource& uuid = randomUuidText);

// Lets a `RawObject` be read wherever the coder reads values (`decode<RawObject>(body)`, a list of
// them). There is deliberately no writer.
template <>
struct Coder<RawObject> {
    static bool read(const boost::json::value& json, RawObject& out, ReadContext& ctx);
};

} // namespace orvane::records

namespace std {
template <>
struct hash<orvane::records::RawObject> {
    std::size_t operator()(const orvane::records::RawObject& object) const;
};
} // namespace std
