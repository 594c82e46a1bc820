#include "app-model/CameraAddressParts.h"

#include <QStringList>

namespace orvane::app::camera_address {

namespace {

bool isBlank(QChar c) {
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

bool isDelimiter(QChar c) {
    return c == QLatin1Char('/') || c == QLatin1Char('?') || c == QLatin1Char('#');
}

bool allDigits(const QString& piece) {
    for (QChar c : piece) {
        if (!c.isDigit()) {
            return false;
        }
    }
    return true;
}

// The end of the authority that starts at `from`: the first "/", "?" or "#", or the end.
qsizetype authorityEnd(const QString& text, qsizetype from) {
    for (qsizetype i = from; i < text.size(); ++i) {
        if (isDelimiter(text.at(i))) {
            return i;
        }
    }
    return text.size();
}

} // namespace

QString trimmed(const QString& text) {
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

bool looksLikeHost(const QString& text) {
    if (text.isEmpty() || text.contains(QLatin1Char(' '))) {
        return false;
    }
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

std::optional<UserInfoSpan> userInfoSpan(const QString& text) {
    const qsizetype scheme = text.indexOf(QStringLiteral("://"));
    const qsizetype start = scheme >= 0 ? scheme + 3 : 0;
    if (start >= text.size()) {
        return std::nullopt;
    }
    const qsizetype end = authorityEnd(text, start);
    const QString authority = text.mid(start, end - start);
    qsizetype at = -1;
    if (authority.contains(QLatin1Char('@'))) {
        // The authority holds the user part whole: an "@" of the path, query or fragment belongs
        // to them, not to the user.
        at = text.lastIndexOf(QLatin1Char('@'), end - 1);
    } else {
        if (looksLikeHost(authority)) {
            return std::nullopt;
        }
        if (scheme < 0 && !authority.contains(QLatin1Char(':'))) {
            return std::nullopt;
        }
        // The password holds a "/", "?" or "#": the user part ends at the first "@" that a plain
        // host follows, so that an "@" further on (in the query, say) does not move it.
        for (qsizetype i = text.indexOf(QLatin1Char('@'), end); i >= 0;
             i = text.indexOf(QLatin1Char('@'), i + 1)) {
            const qsizetype hostEnd = authorityEnd(text, i + 1);
            if (looksLikeHost(text.mid(i + 1, hostEnd - i - 1))) {
                at = i;
                break;
            }
        }
        if (at < 0) {
            at = text.lastIndexOf(QLatin1Char('@'));
        }
    }
    if (at < 0 || at <= start) {
        return std::nullopt;
    }
    return UserInfoSpan{start, at};
}

} // namespace orvane::app::camera_address
