/*
 * Decodes UTF-8 to UTF-16, lets Qt do the character work and encodes the result again; malformed
 * bytes come back as replacement characters.
 */
#include "presentation/UnicodeText.h"

#include <QString>
#include <QTextBoundaryFinder>

namespace orvane::presentation::UnicodeText {

namespace {

QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

std::string trimmed(std::string_view text) {
    return fromUtf8(text).trimmed().toStdString();
}

std::string lowercased(std::string_view text) {
    return fromUtf8(text).toLower().toStdString();
}

std::size_t characterCount(std::string_view text) {
    const QString string = fromUtf8(text);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, string);
    std::size_t count = 0;
    // The finder starts at 0 and returns -1 past the end, so empty text counts 0 and "e" with a
    // combining accent counts 1.
    while (finder.toNextBoundary() > 0) {
        ++count;
    }
    return count;
}

std::string prefix(std::string_view text, std::size_t count) {
    const QString string = fromUtf8(text);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, string);
    qsizetype end = 0;
    for (std::size_t taken = 0; taken < count; ++taken) {
        const qsizetype next = finder.toNextBoundary();
        // A `count` beyond the text's length keeps the whole text.
        if (next < 0) {
            break;
        }
        end = next;
    }
    return string.left(end).toStdString();
}

} // namespace orvane::presentation::UnicodeText
