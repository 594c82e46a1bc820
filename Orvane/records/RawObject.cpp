#include "records/RawObject.h"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

namespace orvane::records {

std::string randomUuidText() {
    boost::uuids::random_generator generator;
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
    boost::json::value json;
    if (auto error = detail::parse(body, {}, json))
        return std::move(*error);
    ReadContext ctx;
    JSONValue value;
    if (!Coder<JSONValue>::read(json, value, ctx))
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
    if (const JSONValue::Array* elements = value->arrayValue()) {
        list.reserve(elements->size());
        for (const JSONValue& element : *elements)
            list.push_back(RawObject::fromValue(element, uuid));
        return list;
    }
    for (const char* key : {"items", "runs"}) {
        const JSONValue* member = value->find(key);
        const JSONValue::Array* elements = member ? member->arrayValue() : nullptr;
        if (elements == nullptr)
            continue;
        for (const JSONValue& element : *elements) {
            if (const JSONValue::Object* members = element.objectValue())
                list.emplace_back(*members, uuid);
        }
        break;
    }
    return list;
}

bool Coder<RawObject>::read(const boost::json::value& json, RawObject& out, ReadContext&) {
    // A context of its own, so that nothing of this reading can touch the failure path of an
    // enclosing one.
    ReadContext own;
    JSONValue value;
    out = Coder<JSONValue>::read(json, value, own) ? RawObject::fromValue(value) : RawObject();
    return true;
}

} // namespace orvane::records
