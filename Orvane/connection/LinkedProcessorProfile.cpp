/*
 * Builds a gateway profile from a link and the server that holds it.
 */
#include "connection/LinkedProcessorProfile.h"

namespace orvane::connection {

std::optional<ProcessorProfile> profile(const records::LinkedProcessor& link, const ProcessorProfile& via) {
    if (via.isGateway() || !ProcessorProfile::validGatewayID(link.id) || link.processorId.empty()) {
        return std::nullopt;
    }
    ProcessorProfile gateway;
    // Via "home" and link "cam1" give "gateway_home_cam1", so the same link id under another
    // server gets a different profile id.
    gateway.id = "gateway_" + via.id + "_" + link.id;
    gateway.name = link.name;
    gateway.kind = ProcessorKind::remote;
    // Requests go to the via server, so its address settings apply.
    gateway.origin = via.origin;
    gateway.allowsInsecureHTTP = via.allowsInsecureHTTP;
    gateway.confirmedProcessorID = link.processorId;
    gateway.confirmedName = link.processorName;
    gateway.gatewayPeerID = link.id;
    gateway.gatewayProfileID = via.id;
    return gateway;
}

} // namespace orvane::connection
