#include "records/RawObject.h"

#include <boost/json/monotonic_resource.hpp>
#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

namespace orvane::records {

std::string randomUuidText() {
    // One generator per thread, seeded once from the system's random source: a list of many
    // thousand objects must not pay for a fresh one per object.
    thread_local boost::uuids::random_generator_mt19937 generator;
    return boost::uuids::to_string(generator());
}

RawObject::RawObject()
    : RawObject(JSONValue::Object{}) {}

RawObject::RawObject(JSONValue::Object members, const UuidSource& uuid)
    : raw(std::move(members))
    , fallbackId_(uuid()) {}

RawObject RawObject::fromValue(const JSONValue& value, const UuidSource& uuid) {
    if (const JSONValue::Object* members = value.objectValue())
        return RawObject(*members, uuid);
    return RawObject(JSONValue::Object{}, uuid);
}

RawObject RawObject::fromValue(JSONValue&& value, const UuidSource& uuid) {
    if (JSONValue::Object* members = value.objectValue())
        return RawObject(std::move(*members), uuid);
    return RawObject(JSONValue::Object{}, uuid);
}

std::string RawObject::id() const {
    for (const char* key : {"id", "run_id", "job_id", "path"}) {
        const auto member = raw.find(key);
        if (member != raw.end()) {
            if (const std::string* text = member->second.stringValue())
                return *text;
        }
    }
    return fallbackId_;
}

namespace {

// The whole body as one free-form value; only text that is not JSON fails, with the parser's error.
DecodeResult<JSONValue> readBody(std::string_view body) {
    unsigned char buffer[4096];
    boost::json::monotonic_resource resource(buffer, sizeof buffer);
    DecodeResult<boost::json::value> json = parseDocument(body, &resource);
    if (!json)
        return json.error();
    ReadContext ctx(ReadContext::limitForText(body.size()));
    JSONValue value;
    if (!Coder<JSONValue>::read(*json, value, ctx))
        return JSONValue(); // content that reads as no value at all counts as no object
    return value;
}

} // namespace

DecodeResult<RawObject> readRawObject(std::string_view body, const UuidSource& uuid) {
    DecodeResult<JSONValue> value = readBody(body);
    if (!value)
        return value.error();
    return RawObject::fromValue(*value, uuid);
}

DecodeResult<std::vector<RawObject>> readRawObjectList(std::string_view body, const UuidSource& uuid) {
    DecodeResult<JSONValue> value = readBody(body);
    if (!value)
        return value.error();

    std::vector<RawObject> list;
    if (JSONValue::Array* elements = value->arrayValue()) {
        list.reserve(elements->size());
        for (JSONValue& element : *elements)
            list.push_back(RawObject::fromValue(std::move(element), uuid));
        return list;
    }
    for (const char* key : {"items", "runs"}) {
        JSONValue::Object* object = value->objectValue();
        const auto member = object ? object->find(key) : JSONValue::Object::iterator();
        JSONValue::Array* elements =
            object && member != object->end() ? member->second.arrayValue() : nullptr;
        if (elements == nullptr)
            continue;
        for (JSONValue& element : *elements) {
            if (JSONValue::Object* members = element.objectValue())
                list.emplace_back(std::move(*members), uuid);
        }
        break;
    }
    return list;
}

bool Coder<RawObject>::read(const boost::json::value& json, RawObject& out, ReadContext& ctx) {
    // A context of its own, so that nothing of this reading can touch the failure path of an
    // enclosing one; it still counts towards what the whole answer holds. The object keeps the
    // identity it was made with.
    ReadContext own = ctx.detached();
    JSONValue value;
    if (Coder<JSONValue>::read(json, value, own)) {
        JSONValue::Object* members = value.objectValue();
        out.raw = members ? std::move(*members) : JSONValue::Object{};
    } else {
        out.raw.clear();
    }
    ctx.absorb(own);
    return true;
}

} // namespace orvane::records
