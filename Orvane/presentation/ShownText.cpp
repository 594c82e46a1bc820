#include "presentation/ShownText.h"

#include <algorithm>

namespace orvane::presentation::ShownText {

QString bounded(const QString& text, qsizetype characters) {
    if (text.size() <= characters) {
        return text;
    }
    qsizetype keep = std::max<qsizetype>(characters, 1);
    if (text.at(keep - 1).isHighSurrogate()) {
        --keep;
    }
    return text.left(keep) + QChar(0x2026);
}

std::string boundedUtf8(std::string_view text, qsizetype characters) {
    // Each character takes four bytes at most: these hold more characters than are kept, once the
    // cut is moved back to where a character begins.
    std::size_t read = std::size_t(std::max<qsizetype>(characters, 0) + 1) * 4;
    if (read < text.size()) {
        for (int back = 0; back < 3 && (static_cast<unsigned char>(text[read]) & 0xC0) == 0x80; ++back) {
            --read;
        }
        text = text.substr(0, read);
    }
    return bounded(QString::fromUtf8(text.data(), qsizetype(text.size())), characters).toStdString();
}

} // namespace orvane::presentation::ShownText
