/*
 * Converts capabilities between the form the program uses and the form that travels, and picks an
 * engine's display name. The coder calls capabilitiesFromWire after reading the wire form and
 * capabilitiesToWire before writing it. Both copy the strict fields unchanged. The round trip is
 * not exact: a list of discovery methods is reduced to a flag and goes back as that flag.
 */
#include "records/ProcessorIdentity.h"

namespace orvane::records {

namespace {

// The value as a list of strings, or nothing when it is not an array of strings only.
std::optional<std::vector<std::string>> stringList(const JSONValue& value) {
    const JSONValue::Array* array = value.arrayValue();
    if (!array)
        return std::nullopt;
    std::vector<std::string> texts;
    texts.reserve(array->size());
    for (const auto& element : *array) {
        const std::string* text = element.stringValue();
        // One element that is not a string rejects the whole list; no partial list is returned.
        if (!text)
            return std::nullopt;
        texts.push_back(*text);
    }
    return texts;
}

} // namespace

std::string displayName(const ProcessorIdentity& identity) {
    if (identity.name && !identity.name->empty())
        return *identity.name;
    if (identity.id)
        return *identity.id;
    return "Processador";
}

ProcessorCapabilities capabilitiesFromWire(const ProcessorCapabilitiesWire& wire) {
    ProcessorCapabilities capabilities;
    capabilities.maxActiveSources = wire.maxActiveSources;
    capabilities.usb = wire.usb;
    capabilities.network = wire.network;
    capabilities.online = wire.online;
    capabilities.file = wire.file;
    if (wire.sourceKinds)
        capabilities.sourceKinds = stringList(*wire.sourceKinds);
    if (wire.discovery) {
        // The list is tried only when the value is not a boolean. ["a", "b"] gives true, [] gives
        // false, and ["a", 3] leaves the field absent.
        if (auto flag = wire.discovery->boolValue())
            capabilities.discovery = *flag;
        else if (auto methods = stringList(*wire.discovery))
            capabilities.discovery = !methods->empty();
    }
    return capabilities;
}

ProcessorCapabilitiesWire capabilitiesToWire(const ProcessorCapabilities& capabilities) {
    ProcessorCapabilitiesWire wire;
    wire.maxActiveSources = capabilities.maxActiveSources;
    wire.usb = capabilities.usb;
    wire.network = capabilities.network;
    wire.online = capabilities.online;
    wire.file = capabilities.file;
    if (capabilities.discovery)
        wire.discovery = JSONValue(*capabilities.discovery);
    // An empty list is written as an empty array and an absent one stays absent, so reading back
    // keeps them apart.
    if (capabilities.sourceKinds) {
        JSONValue::Array kinds(capabilities.sourceKinds->begin(), capabilities.sourceKinds->end());
        wire.sourceKinds = JSONValue(std::move(kinds));
    }
    return wire;
}

} // namespace orvane::records
