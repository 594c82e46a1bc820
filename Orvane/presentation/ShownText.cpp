#include "presentation/ShownText.h"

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

} // namespace orvane::presentation::ShownText
