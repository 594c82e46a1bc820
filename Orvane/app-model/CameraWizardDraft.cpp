/*
 * Turns the wizard's typed text into what a request can carry: camera options from the format and
 * rate fields, and an address with its password put in. The number readers accept a field only
 * when all of it parses, and unusable input leaves an option unset instead of raising an error.
 * The address rules trim first and then find the user part through the shared address parser, so
 * `composedURL` and `composedCarriesPassword` judge the same span.
 */
#include "app-model/CameraWizardDraft.h"

#include "app-model/CameraAddressParts.h"
#include "records/Source.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

namespace orvane::app {

std::string_view rawValue(WizardSourceKind kind) {
    switch (kind) {
    case WizardSourceKind::usb:
        return "usb";
    case WizardSourceKind::network:
        return "network";
    case WizardSourceKind::online:
        return "online";
    case WizardSourceKind::file:
        return "file";
    }
    return "usb";
}

// Differs from `rawValue` only for a network camera, which the engine knows as "rtsp"; the two
// must not be swapped.
std::string_view engineKind(WizardSourceKind kind) {
    switch (kind) {
    case WizardSourceKind::usb:
        return "usb";
    case WizardSourceKind::network:
        return "rtsp";
    case WizardSourceKind::online:
        return "online";
    case WizardSourceKind::file:
        return "file";
    }
    return "usb";
}

namespace {

// The user name percent-encoded for the user part of an address: a "%" followed by two hex digits
// is an escape the operator typed and stays; every other byte outside the unreserved characters and
// the sub-delimiters is encoded ("@", ":", "/", a lone "%", spaces, non-ASCII letters).
QByteArray encodedKeepingEscapes(const QString& user) {
    const QByteArray bytes = user.toUtf8();
    const auto isHex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    QByteArray out;
    // Start of the bytes not yet written out. For "a%40b c" the escape at 1 flushes "a", is copied
    // as it is and moves `plain` to 4; the tail then gives "a%40b%20c". Encoding the whole name at
    // once would turn "%40" into "%2540".
    qsizetype plain = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '%' && i + 2 < bytes.size() && isHex(bytes[i + 1]) && isHex(bytes[i + 2])) {
            out += bytes.mid(plain, i - plain).toPercentEncoding("!$&'()*+,;=");
            out += bytes.mid(i, 3);
            i += 2;
            plain = i + 1;
        }
    }
    out += bytes.mid(plain).toPercentEncoding("!$&'()*+,;=");
    return out;
}

// A whole decimal integer with an optional sign, nothing else.
std::optional<std::int64_t> wholeNumber(std::string_view text) {
    // `std::from_chars` takes a leading minus but no plus, so the plus is removed here. A second
    // sign is refused, or "+-5" would be read as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
            return std::nullopt;
        }
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Parsing stops at the first character that does not fit, so the end is compared as well:
    // "720p" is refused. A number too large for 64 bits comes back as an error.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

// A floating-point number written as a whole, in the C notation (an exponent is allowed).
std::optional<double> wholeDecimal(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
            return std::nullopt;
        }
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

QString trimmedText(const QString& text) {
    return camera_address::trimmed(text);
}

std::optional<camera_address::UserInfoSpan> userInfoRange(const QString& text) {
    return camera_address::userInfoSpan(text);
}

} // namespace

std::optional<records::CameraOptions> CameraWizardDraft::cameraOptions() const {
    records::CameraOptions options;
    bool any = false;
    // The default "device" holds no "x" and so asks for no size.
    if (format.find('x') != std::string::npos) {
        std::vector<std::int64_t> numbers;
        std::string_view rest = format;
        while (true) {
            const std::size_t cut = rest.find('x');
            const std::string_view piece = rest.substr(0, cut);
            // Empty or unreadable pieces are dropped, not counted: "1280x720" yields 1280 and 720,
            // while "1280x" yields one number and sets no size.
            if (!piece.empty()) {
                if (std::optional<std::int64_t> number = wholeNumber(piece)) {
                    numbers.push_back(*number);
                }
            }
            if (cut == std::string_view::npos) {
                break;
            }
            rest.remove_prefix(cut + 1);
        }
        if (numbers.size() == 2) {
            options.width = numbers[0];
            options.height = numbers[1];
            any = true;
        }
    }
    std::string rate = fps;
    // `std::from_chars` knows only the point, whatever the locale: "29,97" is read as 29.97. The
    // change is made on a copy, so the draft keeps what was typed.
    for (char& c : rate) {
        if (c == ',') {
            c = '.';
        }
    }
    // The parser also accepts "inf" and "nan", hence the finite test. A rate that fails leaves a
    // size found above in force.
    if (std::optional<double> value = wholeDecimal(rate); value && std::isfinite(*value) && *value > 0) {
        options.fps = *value;
        any = true;
    }
    return any ? std::optional<records::CameraOptions>(options) : std::nullopt;
}

std::string CameraWizardRules::trimmed(std::string_view text) {
    return trimmedText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))).toStdString();
}

std::string CameraWizardRules::composedURL(std::string_view address, std::string_view password) {
    const QString text =
        trimmedText(QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size())));
    if (password.empty()) {
        return text.toStdString();
    }
    const std::optional<camera_address::UserInfoSpan> user = userInfoRange(text);
    // A password already in the address wins, and the one typed apart is then ignored.
    if (!user || text.mid(user->begin, user->end - user->begin).contains(QLatin1Char(':'))) {
        return text.toStdString();
    }
    // Both parts are percent-encoded, so that a password holding "@", ":", "/", "?", "#" or a space
    // stays one password instead of making another address. The user keeps the escapes it was
    // typed with; the password is taken as typed, a "%" included.
    const QByteArray userPart = encodedKeepingEscapes(text.mid(user->begin, user->end - user->begin));
    const QByteArray passwordPart =
        QUrl::toPercentEncoding(QString::fromUtf8(password.data(), static_cast<qsizetype>(password.size())));
    const QString composed = text.left(user->begin) + QString::fromLatin1(userPart) + QLatin1Char(':') +
                             QString::fromLatin1(passwordPart) + text.mid(user->end);
    return composed.toStdString();
}

// Makes the same colon test by which `composedURL` leaves an address alone. The colon is enough:
// "ana:@cam" counts even though nothing follows it.
bool CameraWizardRules::composedCarriesPassword(std::string_view address) {
    const QString text =
        trimmedText(QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size())));
    const std::optional<camera_address::UserInfoSpan> user = userInfoRange(text);
    return user && text.mid(user->begin, user->end - user->begin).contains(QLatin1Char(':'));
}

} // namespace orvane::app
