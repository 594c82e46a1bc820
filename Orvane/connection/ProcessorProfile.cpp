/*
 * Builds the derived values of a saved profile: its id, request root, local trust and confirmation
 * time. The stored origin is parsed afresh on each use, because it may be empty or invalid, and a
 * failed parse gives no URL and no local trust.
 */
#include "connection/ProcessorProfile.h"

#include "connection/ProcessorEndpoint.h"

#include <QUuid>

namespace orvane::connection {

namespace {

// 2001-01-01 00:00:00 UTC in seconds since the Unix epoch.
constexpr double referenceDateUnixSeconds = 978307200.0;

} // namespace

ProcessorProfile ProcessorProfile::builtInLocal(std::string defaultLocalOrigin) {
    ProcessorProfile profile;
    profile.id = std::string(localID);
    profile.name = std::string(localName);
    profile.kind = ProcessorKind::local;
    profile.origin = std::move(defaultLocalOrigin);
    profile.allowsInsecureHTTP = false;
    return profile;
}

std::string ProcessorProfile::newID() {
    // `Id128` gives 32 hex digits without dashes or braces, so the cut at 12 keeps 48 bits of the
    // UUID.
    const std::string hex = QUuid::createUuid().toString(QUuid::Id128).toUpper().toStdString();
    return "prof_" + hex.substr(0, 12);
}

std::optional<QUrl> ProcessorProfile::apiBaseURL() const {
    // Consent is passed as true, so `allowsInsecureHTTP` has no effect on the URL built here.
    const auto parsed = ProcessorEndpoint::parse(origin, true);
    if (!parsed) {
        return std::nullopt;
    }
    std::string url = parsed->origin() + "/api/v1";
    if (isGateway()) {
        // The check keeps an id such as "a/b" from adding path segments; it becomes
        // "/peers/invalid_peer/proxy", which still differs from the gateway's own root.
        const bool validPeer = gatewayPeerID && validGatewayID(*gatewayPeerID);
        url += "/peers/" + (validPeer ? *gatewayPeerID : std::string("invalid_peer")) + "/proxy";
    }
    return QUrl(QString::fromStdString(url), QUrl::StrictMode);
}

bool ProcessorProfile::isTrustedLocal() const {
    if (isGateway() || kind == ProcessorKind::remote) {
        return false;
    }
    const auto parsed = ProcessorEndpoint::parse(origin, true);
    // The kind alone is not enough: a local profile whose origin names another host is refused.
    return parsed && ProcessorEndpoint::isLoopbackHost(parsed->host);
}

bool ProcessorProfile::validGatewayID(std::string_view text) {
    constexpr std::string_view allowed = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-";
    return !text.empty() && text.size() <= 160 && text.find_first_not_of(allowed) == std::string_view::npos;
}

std::optional<platform::WallTime> ProcessorProfile::confirmedTime() const {
    if (!confirmedAt) {
        return std::nullopt;
    }
    // A stored 60 becomes Unix second 978307260, one minute past the reference date;
    // `secondsSinceReferenceDate` subtracts the same offset.
    const std::chrono::duration<double> sinceEpoch(*confirmedAt + referenceDateUnixSeconds);
    return platform::WallTime(std::chrono::duration_cast<platform::WallTime::duration>(sinceEpoch));
}

double ProcessorProfile::secondsSinceReferenceDate(platform::WallTime time) {
    return std::chrono::duration<double>(time.time_since_epoch()).count() - referenceDateUnixSeconds;
}

} // namespace orvane::connection
