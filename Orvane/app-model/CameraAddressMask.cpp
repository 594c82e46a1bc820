/*
 * Hides the secret parts of a camera address by locating its user part in the text and masking the
 * rest separately. Both `masked` overloads share one path, and `shownLocation` applies it to a
 * source that has an address but no path.
 */
#include "app-model/CameraAddressMask.h"

#include "app-model/CameraAddressParts.h"
#include "records/Source.h"

namespace orvane::app::camera_address {

namespace {

QString maskText() {
    return QString::fromUtf8(mask.data(), static_cast<qsizetype>(mask.size()));
}

// The text up to and including its first "?" or "#", then the mask; unchanged without either or
// when nothing follows it.
QString maskQueryAndFragment(const QString& text) {
    qsizetype cut = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('?') || text.at(i) == QLatin1Char('#')) {
            cut = i;
            break;
        }
    }
    // Nothing follows a closing "?", so "cam/live?" (cut 8, size 9) stays as it is.
    if (cut < 0 || cut + 1 >= text.size()) {
        return text;
    }
    return text.left(cut + 1) + maskText();
}

} // namespace

QString masked(const QString& address) {
    const QString text = trimmed(address);
    const std::optional<UserInfoSpan> user = userInfoSpan(text);
    if (!user) {
        return maskQueryAndFragment(text);
    }
    const QString part = text.mid(user->begin, user->end - user->begin);
    // The first colon ends the user name, so further colons are hidden as part of the password:
    // "ana:b:c" becomes "ana:•••••".
    const qsizetype colon = part.indexOf(QLatin1Char(':'));
    const QString hidden = colon >= 0 ? part.left(colon) + QLatin1Char(':') + maskText() : maskText();
    // The query is searched for only from the closing "@" on, because the password may itself hold
    // a "?" or "#".
    return text.left(user->begin) + hidden + maskQueryAndFragment(text.mid(user->end));
}

std::string masked(std::string_view address) {
    return masked(QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size()))).toStdString();
}

std::string shownLocation(const records::Source& source) {
    if (!source.path && source.urlMasked) {
        return masked(std::string_view(*source.urlMasked));
    }
    return source.locationText();
}

} // namespace orvane::app::camera_address
