/*
 * Reads single facts out of the free-form JSON of a context lookup. Questions about the whole
 * context go through `detailValue`, those about one match through `JSONValue::find`, and both then
 * check the kind of the value, so an absent key and one of the wrong kind give the same answer.
 * Texts are returned as copies.
 */
#include "records/EventContext.h"

namespace orvane::records {

namespace {

// The pointer leads into `context.details`, so it holds only while the context lives unchanged.
const JSONValue* detailValue(const EventContext& context, const std::string& key) {
    if (!context.details)
        return nullptr;
    auto found = context.details->find(key);
    return found == context.details->end() ? nullptr : &found->second;
}

std::optional<std::string> stringMember(const JSONValue& object, std::string_view key) {
    const JSONValue* value = object.find(key);
    if (!value || !value->stringValue())
        return std::nullopt;
    return *value->stringValue();
}

} // namespace

std::optional<std::string> contextReason(const EventContext& context) {
    const JSONValue* reason = detailValue(context, "reason");
    if (!reason || !reason->stringValue())
        return std::nullopt;
    return *reason->stringValue();
}

bool contextIsApproximate(const EventContext& context) {
    const JSONValue* approximate = detailValue(context, "approximate");
    // An optional compared with true: the text "true" or the number 1 gives false.
    return approximate && approximate->boolValue() == true;
}

std::optional<std::string> matchSummary(const JSONValue& match) {
    return stringMember(match, "summary");
}

std::optional<std::string> matchConfidence(const JSONValue& match) {
    return stringMember(match, "confidence");
}

bool matchIsApproximate(const JSONValue& match) {
    const JSONValue* approximate = match.find("approximate");
    return approximate && approximate->boolValue() == true;
}

} // namespace orvane::records
