#include "app-model/CameraWizardDraft.h"

#include <QChar>
#include <QString>
#include <QStringList>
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

// A whole decimal integer with an optional sign, nothing else.
std::optional<std::int64_t> wholeNumber(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
            return std::nullopt;
        }
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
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

bool isBlank(QChar c) {
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QString trimmedText(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && isBlank(text.at(first))) {
        ++first;
    }
    while (last > first && isBlank(text.at(last - 1))) {
        --last;
    }
    return text.mid(first, last - first);
}

// A plain host with an optional port, or a bracketed address with an optional port.
bool looksLikeHost(const QString& text) {
    if (text.isEmpty() || text.contains(QLatin1Char(' '))) {
        return false;
    }
    const auto allDigits = [](const QString& piece) {
        for (QChar c : piece) {
            if (!c.isDigit()) {
                return false;
            }
        }
        return true;
    };
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        if (close < 0) {
            return false;
        }
        const QString rest = text.mid(close + 1);
        return rest.isEmpty() ||
               (rest.startsWith(QLatin1Char(':')) && rest.size() > 1 && allDigits(rest.mid(1)));
    }
    const QStringList pieces = text.split(QLatin1Char(':'), Qt::KeepEmptyParts);
    if (pieces.size() > 2 || pieces.front().isEmpty()) {
        return false;
    }
    for (QChar c : pieces.front()) {
        if (!c.isLetterOrNumber() && c != QLatin1Char('.') && c != QLatin1Char('-') &&
            c != QLatin1Char('_')) {
            return false;
        }
    }
    return pieces.size() == 1 || (!pieces.back().isEmpty() && allDigits(pieces.back()));
}

struct Span {
    qsizetype begin;
    qsizetype end;
};

// Where the user part of an address is: from the start of the authority to the last "@" of the
// text, so that a password holding "/", "?", "#" or "@" is still found whole.
std::optional<Span> userInfoRange(const QString& text) {
    const qsizetype scheme = text.indexOf(QStringLiteral("://"));
    const qsizetype start = scheme >= 0 ? scheme + 3 : 0;
    if (start >= text.size()) {
        return std::nullopt;
    }
    qsizetype end = text.size();
    for (qsizetype i = start; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('/') || c == QLatin1Char('?') || c == QLatin1Char('#')) {
            end = i;
            break;
        }
    }
    const QString authority = text.mid(start, end - start);
    if (!authority.contains(QLatin1Char('@'))) {
        if (looksLikeHost(authority)) {
            return std::nullopt;
        }
        if (scheme < 0 && !authority.contains(QLatin1Char(':'))) {
            return std::nullopt;
        }
    }
    const qsizetype at = text.lastIndexOf(QLatin1Char('@'));
    if (at < 0 || at <= start) {
        return std::nullopt;
    }
    return Span{start, at};
}

} // namespace

std::optional<records::CameraOptions> CameraWizardDraft::cameraOptions() const {
    records::CameraOptions options;
    bool any = false;
    if (format.find('x') != std::string::npos) {
        std::vector<std::int64_t> numbers;
        std::string_view rest = format;
        while (true) {
            const std::size_t cut = rest.find('x');
            const std::string_view piece = rest.substr(0, cut);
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
    for (char& c : rate) {
        if (c == ',') {
            c = '.';
        }
    }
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
    const std::optional<Span> user = userInfoRange(text);
    if (!user || text.mid(user->begin, user->end - user->begin).contains(QLatin1Char(':'))) {
        return text.toStdString();
    }
    QString composed = text;
    composed.insert(user->end, QLatin1Char(':') + QString::fromUtf8(password.data(),
                                                                    static_cast<qsizetype>(password.size())));
    return composed.toStdString();
}

bool CameraWizardRules::composedCarriesPassword(std::string_view address) {
    const QString text =
        trimmedText(QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size())));
    const std::optional<Span> user = userInfoRange(text);
    return user && text.mid(user->begin, user->end - user->begin).contains(QLatin1Char(':'));
}

} // namespace orvane::app
