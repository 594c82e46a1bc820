#include "widgets/SelectableText.h"

#include "presentation/ShownText.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QTextLayout>
#include <cmath>

namespace orvane::widgets {

namespace {

const QString kSelectionEllipsis = QStringLiteral("\u2026");

// The lines of `text` wrapped at `width` in `font` (paragraph breaks kept).
QStringList wrapped(const QString& text, const QFont& font, qreal width) {
    QStringList lines;
    const QStringList paragraphs = text.split(u'\n');
    for (const QString& paragraph : paragraphs) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        int made = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            lines.append(paragraph.mid(line.textStart(), line.textLength()));
            ++made;
        }
        layout.endLayout();
        if (made == 0) {
            lines.append(QString());
        }
    }
    return lines;
}

} // namespace

SelectableText::SelectableText(QWidget* parent)
    : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setCursor(Qt::IBeamCursor);
}

SelectableText::SelectableText(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
    : SelectableText(parent) {
    setFont(font);
    setColor(color);
    setFullText(text);
}

void SelectableText::setFullText(const QString& text) {
    if (text != fullText_ || QLabel::text().isEmpty() != text.isEmpty()) {
        fullText_ = text;
        fit();
        updateGeometry();
    }
}

void SelectableText::setMaxLines(int lines) {
    lines = std::max(0, lines);
    if (lines != maxLines_) {
        maxLines_ = lines;
        fit();
        updateGeometry();
    }
}

void SelectableText::setColor(const QColor& color) {
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    setPalette(palette);
}

int SelectableText::naturalLineCount(int width) const {
    return static_cast<int>(wrapped(fullText_, font(), std::max(1, width)).size());
}

int SelectableText::shownLineCount() const {
    return static_cast<int>(linesAt(contentsRect().width()).size());
}

QStringList SelectableText::linesAt(int width, bool* cut) const {
    const qreal available = std::max(1, width);
    // Laid out no further than the lines it is kept to can show.
    const QString text =
        maxLines_ > 0
            ? presentation::ShownText::bounded(fullText_, maxLines_ * presentation::ShownText::lineCharacters)
            : fullText_;
    QStringList lines = wrapped(text, font(), available);
    const bool cutting = maxLines_ > 0 && lines.size() > maxLines_;
    if (cut != nullptr) {
        *cut = cutting;
    }
    if (!cutting) {
        return lines;
    }
    // Keep the first lines; the last kept one takes the rest of the text, cut to fit with "…".
    QStringList kept = lines.mid(0, maxLines_ - 1);
    QString rest = lines.mid(maxLines_ - 1).join(u' ').simplified();
    const QFontMetricsF metrics(font());
    kept.append(metrics.elidedText(rest + kSelectionEllipsis, Qt::ElideRight, available));
    if (!kept.last().endsWith(kSelectionEllipsis)) {
        kept.last() = metrics.elidedText(rest, Qt::ElideRight,
                                         available - metrics.horizontalAdvance(kSelectionEllipsis)) +
                      kSelectionEllipsis;
    }
    return kept;
}

void SelectableText::fit() {
    if (maxLines_ == 0) {
        cut_ = false;
        setWordWrap(true);
        if (QLabel::text() != fullText_) {
            QLabel::setText(fullText_);
        }
        return;
    }
    // The lines are laid out here, so the label shows them as they are.
    const QStringList lines = linesAt(contentsRect().width(), &cut_);
    setWordWrap(!cut_);
    const QString shown = cut_ ? lines.join(u'\n') : fullText_;
    if (QLabel::text() != shown) {
        QLabel::setText(shown);
    }
}

QSize SelectableText::sizeHint() const {
    const QFontMetricsF metrics(font());
    const QMargins margins = contentsMargins();
    // As wide as the longest paragraph, up to a comfortable reading width.
    qreal widest = 0;
    for (const QString& paragraph : fullText_.split(u'\n')) {
        widest = std::max(widest, metrics.horizontalAdvance(paragraph));
    }
    const int width =
        static_cast<int>(std::ceil(std::min<qreal>(widest, 360))) + margins.left() + margins.right();
    return QSize(width, heightForWidth(width));
}

QSize SelectableText::minimumSizeHint() const {
    return QSize(0, heightForWidth(sizeHint().width()));
}

int SelectableText::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    const int inner = width - margins.left() - margins.right();
    const int lines = static_cast<int>(linesAt(inner).size());
    return static_cast<int>(std::ceil(lines * lineHeight())) + margins.top() + margins.bottom();
}

bool SelectableText::hasHeightForWidth() const {
    return true;
}

qreal SelectableText::lineHeight() const {
    QTextLayout layout(QStringLiteral(" "), font());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(100);
    layout.endLayout();
    return line.height();
}

void SelectableText::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    fit();
}

void SelectableText::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        fit();
        updateGeometry();
    }
}

} // namespace orvane::widgets
