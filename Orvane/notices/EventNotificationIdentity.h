#pragma once
// Which event of which engine connection a notification is about. The notification's request
// identifier, thread, picture identifier and user info all derive from it, and a clicked
// notification's user info gives it back.

#include "connection/EndpointGeneration.h"

#include <QVariantMap>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::notices {

// The standard Base64 of the text's UTF-8 bytes with "/" turned into "_", "+" into "-" and every
// "=" removed: the base64url alphabet without padding.
std::string urlSafeBase64(std::string_view text);

struct EventNotificationIdentity {
    static constexpr std::string_view threadPrefix = "orvane.events-";
    static constexpr std::string_view eventIDKey = "event_id";
    static constexpr std::string_view profileIDKey = "processor_profile_id";
    static constexpr std::string_view originKey = "processor_origin";
    static constexpr std::string_view generationKey = "processor_generation";

    std::string eventID;
    connection::EndpointGeneration generation;

    // "event-", the profile id in URL-safe Base64, "-g", the counter, "-", the event id in URL-safe
    // Base64.
    std::string requestIdentifier() const;
    // "orvane.events-" and the profile id in URL-safe Base64: one thread per processor profile.
    std::string threadIdentifier() const;
    // "keyframe-" and the request identifier.
    std::string attachmentIdentifier() const;
    // "event_id", "processor_profile_id", "processor_origin" (texts) and "processor_generation"
    // (integer).
    QVariantMap userInfo() const;

    // The identity a delivered notification's user info names, or nothing when any of the four
    // entries is missing, a text is empty or not a text, or the counter is not a whole number above 0.
    static std::optional<EventNotificationIdentity> fromUserInfo(const QVariantMap& userInfo);

    friend bool operator==(const EventNotificationIdentity&, const EventNotificationIdentity&) = default;
};

} // namespace orvane::notices

template <>
struct std::hash<orvane::notices::EventNotificationIdentity> {
    std::size_t operator()(const orvane::notices::EventNotificationIdentity& identity) const noexcept {
        const std::size_t a = std::hash<std::string>{}(identity.eventID);
        const std::size_t b = std::hash<orvane::connection::EndpointGeneration>{}(identity.generation);
        return a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
    }
};
