#pragma once
// One saved engine the application can work with: the engine on this machine, a remote engine
// reached directly, or a remote engine reached read-only through another engine (a gateway
// profile, with `gatewayPeerID` or `gatewayProfileID` set).
//
// Stored by the processor store as JSON whose keys are the field names exactly as written here
// ("connection/PlainCoding.h"). Profiles are values: a change is made by building a changed copy and
// handing it to the store.

#include "connection/ProcessorKind.h"
#include "platform/Clock.h"

#include <QUrl>
#include <boost/describe/class.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::connection {

struct ProcessorProfile {
    // "prof_local" for the local profile; "prof_" and 12 characters of a new UUID for one added by
    // the operator or the legacy import; "gateway_" + gateway profile id + "_" + peer id for a gateway
    // profile.
    std::string id;
    std::string name;
    ProcessorKind kind = ProcessorKind::remote;
    // As produced by `ProcessorEndpoint::origin`; may be empty or invalid while the operator has not
    // entered a valid address yet.
    std::string origin;
    // The operator's consent to plain HTTP for this address on a private network.
    bool allowsInsecureHTTP = false;
    // The engine identity confirmed for this profile.
    std::optional<std::string> confirmedProcessorID;
    std::optional<std::string> confirmedName;
    // When it was confirmed, in seconds since 2001-01-01 00:00:00 UTC.
    std::optional<double> confirmedAt;
    // Gateway profiles only: the linked engine's id inside the gateway engine, and the profile of the
    // engine through which it is reached.
    std::optional<std::string> gatewayPeerID;
    std::optional<std::string> gatewayProfileID;

    static constexpr std::string_view localID = "prof_local";
    static constexpr std::string_view localName = "Este computador";
    // The name the built-in local profile had in earlier versions; a profile saved with it is shown
    // with `localName`.
    static constexpr std::string_view earlierLocalName = "Este Mac";

    // The built-in local profile at the given origin (the default local engine origin).
    static ProcessorProfile builtInLocal(std::string defaultLocalOrigin);
    // "prof_" followed by the first 12 characters of a new UUID without its dashes.
    static std::string newID();

    bool isGateway() const { return gatewayPeerID.has_value() || gatewayProfileID.has_value(); }

    // The root of every request to this profile's engine: the origin followed by "/api/v1", and for a
    // gateway profile "/peers/", the peer id and "/proxy". Nothing when the origin is not a valid
    // address. A peer id that fails `validGatewayID`, or a missing one, is replaced by "invalid_peer".
    std::optional<QUrl> apiBaseURL() const;

    // A local, non-gateway profile whose origin is a valid address on a loopback host.
    bool isTrustedLocal() const;

    // Not empty, at most 160 characters, only ASCII letters, digits, "_" and "-".
    static bool validGatewayID(std::string_view text);

    // The confirmation time as a wall-clock time, and the stored form of one.
    std::optional<platform::WallTime> confirmedTime() const;
    static double secondsSinceReferenceDate(platform::WallTime time);

    friend bool operator==(const ProcessorProfile&, const ProcessorProfile&) = default;
};
BOOST_DESCRIBE_STRUCT(ProcessorProfile, (),
                      (id, name, kind, origin, allowsInsecureHTTP, confirmedProcessorID, confirmedName,
                       confirmedAt, gatewayPeerID, gatewayProfileID))

} // namespace orvane::connection
