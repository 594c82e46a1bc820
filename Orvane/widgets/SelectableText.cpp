/*
 * Keeps the whole text apart from what the label shows, and works out the shown lines itself when
 * a line limit is set. A change of text, limit, width or font leads to fit(), which takes the
 * lines from linesAt() and hands the label either the whole text or the cut lines. The size hints
 * count lines through the same linesAt(), so the height asked for matches the lines shown.
 * LineElider does the cutting and calls back into layOut(), so cut and uncut texts are broken by
 * the same rules.
 */
#include "widgets/SelectableText.h"

#include "presentation/ShownText.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QStringTokenizer>
#include <cmath>

namespace orvane::widgets {

namespace {

// The widest a text asks to be laid out, in points.
constexpr qreal readingWidth = 360;

// A paragraph break as the text layout reads it.
QString withLineSeparators(const QString& text) {
    // QTextLayout breaks a line at a line separator, not at '\n'. One character replaces one, so
    // positions in the layout still match the original text.
    QString out = text;
    out.replace(u'\n', QChar::LineSeparator);
    return out;
}

// A shown line without the space and break it ends in.
QString shownLine(const QString& line) {
    qsizetype end = line.size();
    while (end > 0 && (line.at(end - 1).isSpace() || line.at(end - 1) == QChar::LineSeparator)) {
        --end;
    }
    return line.left(end);
}

} // namespace

SelectableText::SelectableText(QWidget* parent)
    : QLabel(parent)
    , elider_([this](QTextLayout& layout, const QString& text, qreal width, int lines) {
        layOut(layout, text, width, lines);
    }) {
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setCursor(Qt::IBeamCursor);
    adopt(this);
}

SelectableText::SelectableText(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
    : SelectableText(parent) {
    // Font and colour come before the text, so the first fit of the text already measures in the
    // given font.
    setFont(font);
    setColor(color);
    setFullText(text);
}

void SelectableText::setFullText(const QString& text) {
    // The second test refits even an unchanged text when the label is empty and the text is not,
    // or the reverse.
    if (text != fullText_ || QLabel::text().isEmpty() != text.isEmpty()) {
        fullText_ = text;
        fit();
        nameChanged(this);
        updateGeometry();
    }
}

void SelectableText::setMaxLines(int lines) {
    // A negative limit counts as 0, which means no limit.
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

// Breaks `text` into at most `lines` lines, or as many as it needs when `lines` is 0. A negative
// width means no wrapping, so only line separators end a line.
void SelectableText::layOut(QTextLayout& layout, const QString& text, qreal width, int lines) const {
    layout.setText(withLineSeparators(text));
    layout.setFont(font());
    QTextOption option;
    option.setWrapMode(width < 0 ? QTextOption::NoWrap : QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    for (int count = 0; lines == 0 || count < lines; ++count) {
        QTextLine line = layout.createLine();
        // An invalid line means the text is used up before the limit is reached.
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width < 0 ? 1e6 : width);
    }
    layout.endLayout();
}

int SelectableText::naturalLineCount(int width) const {
    QTextLayout layout;
    // The width is kept at 1 or more, since layOut() would read a negative one as a request not to
    // wrap.
    layOut(layout, fullText_, std::max(1, width), 0);
    return std::max(1, layout.lineCount());
}

int SelectableText::shownLineCount() const {
    return static_cast<int>(linesAt(contentsRect().width()).size());
}

QStringList SelectableText::linesAt(int width, bool* cut) const {
    // Laid out no further than the lines it is kept to can show.
    const QString text =
        maxLines_ > 0
            ? presentation::ShownText::bounded(fullText_, maxLines_ * presentation::ShownText::lineCharacters)
            : fullText_;
    QStringList lines;
    bool cutting = false;
    if (maxLines_ == 0) {
        QTextLayout layout;
        layOut(layout, text, std::max(1, width), 0);
        const QString laid = layout.text();
        for (int i = 0; i < layout.lineCount(); ++i) {
            // Positions refer to the layout's own text. With "ab cd" broken after the space, the
            // first line starts at 0 with length 3, "ab ", and shownLine() later trims it to "ab".
            lines.append(laid.mid(layout.lineAt(i).textStart(), layout.lineAt(i).textLength()));
        }
    } else {
        const LineElider::Fitted fitted = elider_.fit(text, std::max(1, width), maxLines_);
        lines = fitted.lines;
        cutting = fitted.cut;
    }
    // An empty text still gives one empty line, so the widget keeps the height of one line.
    if (lines.isEmpty()) {
        lines.append(QString());
    }
    if (cut != nullptr) {
        *cut = cutting;
    }
    for (QString& line : lines) {
        line = shownLine(line);
    }
    return lines;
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
    // Cut lines carry their own breaks, and wrapping them again could add lines beyond the limit.
    // An uncut text is handed over whole and wrapped by the label, so copying it brings in no
    // breaks of the layout's making.
    setWordWrap(!cut_);
    const QString shown = cut_ ? lines.join(u'\n') : fullText_;
    if (QLabel::text() != shown) {
        QLabel::setText(shown);
    }
}

QString SelectableText::accessibleText() const {
    return presentation::ShownText::bounded(fullText_, presentation::ShownText::tooltipCharacters);
}

QSize SelectableText::sizeHint() const {
    const QFontMetricsF metrics(font());
    const QMargins margins = contentsMargins();
    // As wide as the longest paragraph, up to a comfortable reading width. A paragraph is measured
    // no further than a line can show, and the measuring stops once one reaches that width: a text
    // from an engine may be of any length, and the hint is asked for at every layout.
    qreal widest = 0;
    for (const QStringView paragraph : qTokenize(fullText_, u'\n')) {
        QStringView measured = paragraph.left(presentation::ShownText::lineCharacters);
        // The limit may fall between the two halves of a surrogate pair; the lone first half is
        // dropped and not measured.
        if (measured.size() < paragraph.size() && measured.back().isHighSurrogate()) {
            measured.chop(1);
        }
        widest = std::max(widest, metrics.horizontalAdvance(measured.toString()));
        if (widest >= readingWidth) {
            break;
        }
    }
    // Rounded up so the widest paragraph is not wrapped for a fraction of a pixel: 120.4 gives
    // 121, and 900 is held to 360, each plus the side margins.
    const int width =
        static_cast<int>(std::ceil(std::min<qreal>(widest, readingWidth))) + margins.left() + margins.right();
    return QSize(width, heightForWidth(width));
}

QSize SelectableText::minimumSizeHint() const {
    // Zero width lets a layout squeeze the text freely, while the height stays that of the
    // preferred width.
    return QSize(0, heightForWidth(sizeHint().width()));
}

int SelectableText::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    const int inner = width - margins.left() - margins.right();
    const int lines = static_cast<int>(linesAt(inner).size());
    // Rounded once, after multiplying: 3 lines of 15.5 make 46.5, so 47, where rounding each line
    // first would give 48.
    return static_cast<int>(std::ceil(lines * lineHeight())) + margins.top() + margins.bottom();
}

bool SelectableText::hasHeightForWidth() const {
    // Holds for a cut text too, although fit() turns the label's word wrap off for it: its line
    // count still depends on the width.
    return true;
}

qreal SelectableText::lineHeight() const {
    // Measured with a one-space layout, so the height comes from the same engine that breaks the
    // lines; the width of 100 has no bearing on it.
    QTextLayout layout(QStringLiteral(" "), font());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(100);
    layout.endLayout();
    return line.height();
}

void SelectableText::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    // A new width moves the line breaks, and with them the place of the cut.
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
