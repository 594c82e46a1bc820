#include "records/RawObject.h"

#include "records/HeldMemory.h"
#include "records/Record.h"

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

// Parses the whole body and hands the document to `use`, the memory of both counted against
// `ctx`. Only text that is not JSON fails, with the parser's error; a document too large to hold
// is handed on as no value at all.
template <class Use>
std::optional<DecodeError> readBody(std::string_view body, ReadContext& ctx, Use use) {
    detail::HeldMemory held(ctx);
    unsigned char buffer[4096];
    boost::json::monotonic_resource resource(buffer, sizeof buffer, boost::json::storage_ptr(&held));
    try {
        const DecodeResult<boost::json::value> json =
            parseDocument(body, &resource, boost::json::storage_ptr(&held));
        if (!json)
            return json.error();
        use(*json);
    } catch (const detail::HeldMemory::LimitPassed&) {
        use(boost::json::value());
    }
    return std::nullopt;
}

// What each element of a list answer costs beyond its members: the object and its identity.
constexpr std::size_t elementCost = sizeof(RawObject) + detail::textCost(36);

// Reads the elements of a list answer into `list`: each object element as its members. With
// `keepOthers` (a bare list) every other element, and an object whose members do not read (a number
// too large for a double in it), stays in its place as an empty object; otherwise both are dropped.
// More than the answer may hold gives no list.
void readElements(const boost::json::array& elements, bool keepOthers, ReadContext& ctx,
                  const UuidSource& uuid, std::vector<RawObject>& list) {
    if (elements.size() <= ctx.remaining() / elementCost)
        list.reserve(elements.size());
    for (const boost::json::value& element : elements) {
        if (!element.is_object() && !keepOthers)
            continue;
        ReadContext own = ctx.detached();
        JSONValue value;
        if (element.is_object() && !Coder<JSONValue>::read(element, value, own)) {
            if (own.takeError().kind == DecodeError::Kind::corrupted) {
                list.clear();
                return;
            }
            if (!keepOthers)
                continue;
            own = ctx.detached();
            value = JSONValue();
        }
        if (!own.hold(elementCost)) {
            list.clear();
            return;
        }
        ctx.absorb(own);
        list.push_back(RawObject::fromValue(std::move(value), uuid));
    }
}

} // namespace

DecodeResult<RawObject> readRawObject(std::string_view body, const UuidSource& uuid) {
    ReadContext ctx;
    JSONValue value;
    if (std::optional<DecodeError> error = readBody(body, ctx, [&](const boost::json::value& json) {
            // Content that reads as no value at all counts as no object.
            if (!Coder<JSONValue>::read(json, value, ctx))
                value = JSONValue();
        }))
        return std::move(*error);
    return RawObject::fromValue(std::move(value), uuid);
}

DecodeResult<std::vector<RawObject>> readRawObjectList(std::string_view body, const UuidSource& uuid) {
    ReadContext ctx;
    std::vector<RawObject> list;
    if (std::optional<DecodeError> error = readBody(body, ctx, [&](const boost::json::value& json) {
            if (const boost::json::array* elements = json.if_array()) {
                readElements(*elements, true, ctx, uuid, list);
                return;
            }
            const boost::json::object* object = json.if_object();
            for (const char* key : {"items", "runs"}) {
                const boost::json::value* member = object ? object->if_contains(key) : nullptr;
                if (member != nullptr && member->is_array()) {
                    readElements(member->get_array(), false, ctx, uuid, list);
                    return;
                }
            }
        }))
        return std::move(*error);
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

std::size_t
std::hash<orvane::records::RawObject>::operator()(const orvane::records::RawObject& object) const {
    return orvane::records::hashValue(object.raw);
}
