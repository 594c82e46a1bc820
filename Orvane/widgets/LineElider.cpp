#include "widgets/LineElider.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <vector>

namespace orvane::widgets {

namespace {

// Grapheme boundaries of `text`, from 0 to its length.
std::vector<int> elisionBoundaries(const QString& text) {
    std::vector<int> result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    result.push_back(0);
    while (finder.toNextBoundary() > 0) {
        result.push_back(finder.position());
    }
    if (result.back() != text.size()) {
        result.push_back(static_cast<int>(text.size()));
    }
    return result;
}

bool isLineBreak(QChar c) {
    return c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// The rest of a text as one line: its breaks become spaces.
QString oneLine(const QString& text) {
    QString line = text;
    std::replace_if(line.begin(), line.end(), isLineBreak, u' ');
    return line;
}

} // namespace

const QString& LineElider::ellipsis() {
    static const QString value = QStringLiteral("\u2026");
    return value;
}

qreal LineElider::naturalWidth(const QString& text) const {
    QTextLayout layout;
    layOut_(layout, text, -1, 1);
    return layout.lineCount() > 0 ? layout.lineAt(0).naturalTextWidth() : 0;
}

LineElider::Fitted LineElider::fit(const QString& text, qreal width, int lines) const {
    lines = std::max(1, lines);
    QTextLayout layout;
    layOut_(layout, text, width, lines);
    Fitted fitted;
    if (layout.lineCount() == 0) {
        fitted.lines.append(text);
        return fitted;
    }
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        fitted.lines.append(text.mid(line.textStart(), line.textLength()));
    }
    const QTextLine last = layout.lineAt(layout.lineCount() - 1);
    // It fits when its lines hold the whole text and the last is no wider than the line (a word too
    // long for it, which a wrap at word boundaries leaves whole, is cut too).
    const bool fits =
        last.textStart() + last.textLength() >= text.size() && last.naturalTextWidth() <= width + 0.01;
    if (fits) {
        return fitted;
    }
    // The last line takes as many graphemes of the rest as fit before the ellipsis.
    const QString rest = oneLine(text.mid(last.textStart()));
    const std::vector<int> bounds = elisionBoundaries(rest);
    size_t low = 0;
    size_t high = bounds.size() - 1;
    while (low < high) {
        const size_t mid = (low + high + 1) / 2;
        if (naturalWidth(rest.left(bounds[mid]).trimmed() + ellipsis()) <= width + 0.01) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    fitted.lines.last() = rest.left(bounds[low]).trimmed() + ellipsis();
    fitted.cut = true;
    return fitted;
}

QString LineElider::fitInTheMiddle(const QString& text, qreal width) const {
    if (naturalWidth(text) <= width + 0.01) {
        return text;
    }
    const std::vector<int> bounds = elisionBoundaries(text);
    const size_t graphemes = bounds.size() - 1;
    auto candidate = [&](size_t kept) {
        const size_t front = (kept + 1) / 2;
        const size_t back = kept - front;
        return text.left(bounds[front]).trimmed() + ellipsis() + text.mid(bounds[graphemes - back]).trimmed();
    };
    size_t low = 0;
    size_t high = graphemes;
    while (low < high) {
        const size_t mid = (low + high + 1) / 2;
        if (naturalWidth(candidate(mid)) <= width + 0.01) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    return candidate(low);
}

} // namespace orvane::widgets
