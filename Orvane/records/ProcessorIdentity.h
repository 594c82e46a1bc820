#pragma once
// Who an engine is: the answer of its identity call, with what it can capture and what the
// calling key may do. Only read from the engine.

#include "records/Coding.h"

#include <boost/describe/class.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane::records {

struct ProcessorCapabilities {
    std::optional<std::int64_t> maxActiveSources;
    std::optional<bool> usb;
    std::optional<bool> network;
    std::optional<bool> online;
    std::optional<bool> file;
    // Sent as a boolean, or as the list of discovery methods: a non-empty list is true, an empty
    // one false. Any other shape leaves it absent.
    std::optional<bool> discovery;
    // A value that is not a list of strings leaves it absent.
    std::optional<std::vector<std::string>> sourceKinds;
};
BOOST_DESCRIBE_STRUCT(ProcessorCapabilities, (),
                      (maxActiveSources, usb, network, online, file, discovery, sourceKinds))

struct ProcessorAccess {
    std::optional<bool> readOnly; // the calling key may only read
    std::optional<std::vector<std::string>> scopes;
};
BOOST_DESCRIBE_STRUCT(ProcessorAccess, (), (readOnly, scopes))

struct ProcessorIdentity {
    std::optional<std::string> id; // a profile is paired with this value; an empty one cannot be paired
    std::optional<std::string> name;
    std::optional<std::string> platform;
    std::optional<std::string> apiVersion;
    std::optional<std::string> engineVersion;
    std::optional<bool> authRequired;
    std::optional<ProcessorCapabilities> capabilities;
    std::optional<std::string> instanceId;
    std::optional<std::string> dataDir;
    std::optional<std::string> startedAt;
    std::optional<ProcessorAccess> access;
};
BOOST_DESCRIBE_STRUCT(ProcessorIdentity, (),
                      (id, name, platform, apiVersion, engineVersion, authRequired, capabilities, instanceId,
                       dataDir, startedAt, access))

// The engine's name to show: `name` when present and not empty, else `id` when present (even
// empty), else "Processador".
std::string displayName(const ProcessorIdentity& identity);

// The capabilities as they travel: the strict fields as they are, the two lenient ones as whatever
// JSON value came. Same field names, so the same keys.
struct ProcessorCapabilitiesWire {
    using Wrapper = void;

    std::optional<std::int64_t> maxActiveSources;
    std::optional<bool> usb;
    std::optional<bool> network;
    std::optional<bool> online;
    std::optional<bool> file;
    std::optional<JSONValue> discovery;
    std::optional<JSONValue> sourceKinds;
};
BOOST_DESCRIBE_STRUCT(ProcessorCapabilitiesWire, (),
                      (maxActiveSources, usb, network, online, file, discovery, sourceKinds))

ProcessorCapabilities capabilitiesFromWire(const ProcessorCapabilitiesWire& wire);
ProcessorCapabilitiesWire capabilitiesToWire(const ProcessorCapabilities& capabilities);

// Capabilities are read through their wire form, so that the strict fields keep every rule of
// the coder and only `discovery` and `sourceKinds` are lenient.
template <>
struct Coder<ProcessorCapabilities> {
    static bool read(const boost::json::value& json, ProcessorCapabilities& out, ReadContext& ctx) {
        ProcessorCapabilitiesWire wire;
        if (!Coder<ProcessorCapabilitiesWire>::read(json, wire, ctx))
            return false;
        out = capabilitiesFromWire(wire);
        return true;
    }
    static bool write(const ProcessorCapabilities& value, boost::json::value& out, WriteContext& ctx) {
        return Coder<ProcessorCapabilitiesWire>::write(capabilitiesToWire(value), out, ctx);
    }
};

} // namespace orvane::records
