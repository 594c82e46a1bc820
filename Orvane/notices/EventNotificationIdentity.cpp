/*
 * Turns an event identity into the strings and the map that a notification carries, and rebuilds
 * the identity from that map. Both directions use the same key constants, so a change to an
 * entry's name or type in userInfo() must be matched in fromUserInfo(). Reading back is strict:
 * one bad entry gives no identity at all, never a partly filled one.
 */
#include "notices/EventNotificationIdentity.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <cmath>
#include <limits>

namespace orvane::notices {

namespace {

QString key(std::string_view name) {
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

// Checks the stored type instead of converting, because toString() would turn the number 42 into
// the text "42". A missing key yields an invalid QVariant, which fails the same check.
std::optional<std::string> nonEmptyText(const QVariantMap& userInfo, std::string_view name) {
    const QVariant value = userInfo.value(key(name));
    if (value.metaType().id() != QMetaType::QString) {
        return std::nullopt;
    }
    std::string text = value.toString().toStdString();
    if (text.empty()) {
        return std::nullopt;
    }
    return text;
}

// A native integer, or a floating-point number that holds a whole value; flags and texts are not
// numbers here.
std::optional<std::int64_t> wholeNumber(const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return value.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort: {
        const qulonglong unsignedValue = value.toULongLong();
        // A larger value would turn negative in the signed result.
        if (unsignedValue > qulonglong(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return std::int64_t(unsignedValue);
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        // Below 9.0e15 a double still holds each whole number exactly. So 3.0 gives 3, while 3.5
        // and 1.0e16 give nothing.
        if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > 9.0e15) {
            return std::nullopt;
        }
        return std::int64_t(number);
    }
    default:
        return std::nullopt;
    }
}

} // namespace

std::string urlSafeBase64(std::string_view text) {
    const QByteArray bytes(text.data(), qsizetype(text.size()));
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals).toStdString();
}

// Profile "ab", counter 3 and event "e1" give "event-YWI-g3-ZTE". The origin is not part of it.
std::string EventNotificationIdentity::requestIdentifier() const {
    return "event-" + urlSafeBase64(generation.profileID) + "-g" + std::to_string(generation.counter) + "-" +
           urlSafeBase64(eventID);
}

std::string EventNotificationIdentity::threadIdentifier() const {
    return std::string(threadPrefix) + urlSafeBase64(generation.profileID);
}

std::string EventNotificationIdentity::attachmentIdentifier() const {
    return "keyframe-" + requestIdentifier();
}

QVariantMap EventNotificationIdentity::userInfo() const {
    // The counter is stored as qlonglong, which wholeNumber() accepts when the map is read back.
    return {
        {key(eventIDKey), QString::fromStdString(eventID)},
        {key(profileIDKey), QString::fromStdString(generation.profileID)},
        {key(originKey), QString::fromStdString(generation.origin)},
        {key(generationKey), qlonglong(generation.counter)},
    };
}

std::optional<EventNotificationIdentity>
EventNotificationIdentity::fromUserInfo(const QVariantMap& userInfo) {
    const auto eventID = nonEmptyText(userInfo, eventIDKey);
    const auto profileID = nonEmptyText(userInfo, profileIDKey);
    const auto origin = nonEmptyText(userInfo, originKey);
    const auto counter = wholeNumber(userInfo.value(key(generationKey)));
    if (!eventID || !profileID || !origin || !counter || *counter <= 0) {
        return std::nullopt;
    }
    return EventNotificationIdentity{*eventID, connection::EndpointGeneration{*profileID, *origin, *counter}};
}

} // namespace orvane::notices
