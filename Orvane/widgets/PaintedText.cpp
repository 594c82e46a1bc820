/*
 * Draws a text that may be wrapped, cut or set in equal-width digits, without laying it out anew
 * at each paint. A setter that affects the layout drops the caches through forgetText(),
 * forgetLayout() or changed(), and the const getters fill them again on demand. source() gives the
 * text to show, fit() cuts it to a width, and paintEvent() draws either the glyphs of the one-line
 * layout or a layout made for the current width. setText() first tries to swap digit glyphs in
 * place, and otherwise repaints as little as it can.
 */
#include "widgets/PaintedText.h"

#include "presentation/ShownText.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRawFont>
#include <QToolTip>
#include <cmath>
#include <limits>

namespace orvane::widgets {

namespace {

// The line width layOut() uses when asked for a negative one.
constexpr qreal kUnbounded = 1e6;

} // namespace

PaintedText::PaintedText(QWidget* parent)
    : QWidget(parent)
    , color_(Qt::white) {
    setAttribute(Qt::WA_TranslucentBackground);
    changed();
    adopt(this);
}

PaintedText::PaintedText(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
    : PaintedText(parent) {
    text_ = text;
    color_ = color;
    setFont(font);
    // setFont() reaches changed() through changeEvent() only when the font really differs, so the
    // new text needs this call of its own.
    changed();
}

namespace {

// "1:05" and "1:12" pass; "9" and "10" fail on their length, and "1a" and "11" on a letter facing
// a digit.
bool onlyDigitsDiffer(const QString& before, const QString& after) {
    if (before.size() != after.size()) {
        return false;
    }
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (before.at(i) != after.at(i) && (!isDigit(before.at(i)) || !isDigit(after.at(i)))) {
            return false;
        }
    }
    return true;
}

} // namespace

void PaintedText::setText(const QString& text) {
    if (text == text_) {
        return;
    }
    if (swapDigits(text)) {
        return;
    }
    // Equal digits are each laid out on their own, at one advance: a text whose digits alone change
    // takes the same room at every width, on any number of lines, and asks for no new layout of its
    // neighbours. Nor does a shown one-line text that keeps its size (a number of as many digits).
    const bool keepsRoom = tabular_ && onlyDigitsDiffer(text_, text);
    // The old sizes have to be taken before text_ changes. A hidden text, or one of several lines,
    // is not compared and asks for a new layout unless its room is known to be the same.
    const bool compare = maxLines_ == 1 && isVisible();
    const QSize hint = compare ? sizeHint() : QSize();
    const QSize minimum = compare ? minimumSizeHint() : QSize();
    // A line with equal digits drawn whole whose new text changes only digits paints only those.
    // (Not a layout whose glyphs show other digits than its text.)
    const bool swapped = digitGlyphs_ && digitGlyphs_->swapped;
    // drawsWhole() judges the old text here, so it comes before the assignment below. The layout
    // is moved out because forgetText() would destroy it, and changedDigits() needs it for the old
    // glyphs.
    std::unique_ptr<QTextLayout> before = compare && tabular_ && !swapped && drawsWhole()
                                              ? std::move(natural_)
                                              : std::unique_ptr<QTextLayout>();
    text_ = text;
    forgetText();
    textChanged();
    if (!keepsRoom && (!compare || sizeHint() != hint || minimumSizeHint() != minimum)) {
        updateGeometry();
    } else if (before && drawsWhole()) {
        if (const std::optional<QRegion> changed = changedDigits(*before, natural())) {
            update(*changed & rect());
            return;
        }
    }
    update();
}

// While heldBack_ is set a change is only noted; tellName() then reports it once, however many
// texts came in between.
void PaintedText::textChanged() {
    if (heldBack_) {
        nameUntold_ = true;
    } else {
        nameChanged(this);
    }
}

void PaintedText::tellName() {
    if (nameUntold_) {
        nameUntold_ = false;
        nameChanged(this);
    }
}

bool PaintedText::readDigitGlyphs() const {
    if (digitGlyphsRead_) {
        return digitGlyphs_.has_value();
    }
    // Set before the attempt, so that a failure is remembered too: digitGlyphs_ stays empty and
    // later calls return false at once, until forgetText() clears both.
    digitGlyphsRead_ = true;
    const QTextLayout& layout = natural();
    if (layout.lineCount() != 1) {
        return false;
    }
    DigitGlyphs out;
    out.runs = naturalRuns();
    for (const QGlyphRun& run : out.runs) {
        // The font's own glyph for each digit, kept at the same index as its run, so that a swap
        // can look up the new glyph without shaping.
        const QList<quint32> digits = run.rawFont().glyphIndexesForString(QStringLiteral("0123456789"));
        if (digits.size() != 10) {
            return false;
        }
        std::array<quint32, 10> glyphs{};
        std::copy(digits.begin(), digits.end(), glyphs.begin());
        out.digitsOfRun.push_back(glyphs);
    }
    const QString& text = layout.text();
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) < u'0' || text.at(i) > u'9') {
            continue;
        }
        // The digit's one glyph, found among the line's by its font and place.
        const QList<QGlyphRun> own = layout.glyphRuns(i, 1);
        // A digit drawn with several glyphs, or with none, cannot be swapped one for one.
        if (own.size() != 1 || own.front().glyphIndexes().size() != 1) {
            return false;
        }
        const quint32 glyph = own.front().glyphIndexes().front();
        const QPointF at = own.front().positions().front();
        std::optional<DigitGlyph> found;
        for (qsizetype r = 0; r < out.runs.size() && !found; ++r) {
            if (out.runs[r].rawFont() != own.front().rawFont()) {
                continue;
            }
            const QList<quint32> glyphs = out.runs[r].glyphIndexes();
            const QList<QPointF> positions = out.runs[r].positions();
            for (qsizetype g = 0; g < glyphs.size() && g < positions.size(); ++g) {
                if (glyphs[g] == glyph && positions[g] == at) {
                    found = DigitGlyph{i, int(r), int(g)};
                    break;
                }
            }
        }
        // The glyph drawn has to be the one the table gives for that digit. If shaping chose
        // another form, a swap from the table would mix two forms in one number.
        if (!found ||
            out.digitsOfRun[std::size_t(found->run)][std::size_t(text.at(i).unicode() - u'0')] != glyph) {
            return false;
        }
        out.digits.push_back(*found);
    }
    digitGlyphs_ = std::move(out);
    return true;
}

// Shows a new text by replacing glyph indexes in the runs already laid out, and returns false,
// with the text unchanged, when that cannot be done. From "12:45" to "12:46" only the last glyph
// is replaced and only its ink repainted. It relies on equal digit advances: positions, width and
// size hints all stay valid.
bool PaintedText::swapDigits(const QString& text) {
    if (!tabular_ || maxLines_ != 1 || !natural_ || text.size() != text_.size() ||
        text.size() > presentation::ShownText::lineCharacters || !drawsWhole() || !readDigitGlyphs()) {
        return false;
    }
    // After earlier swaps the layout still holds the text it was built from. That is enough here,
    // since the digits may differ anywhere and only the other characters have to match.
    const QString& laidOut = natural_->text();
    const QString shown = upperCase_ ? text.toUpper() : text;
    if (!onlyDigitsDiffer(laidOut, shown)) {
        return false;
    }
    DigitGlyphs& glyphs = *digitGlyphs_;
    QRegion changed;
    for (const DigitGlyph& digit : glyphs.digits) {
        QGlyphRun& run = glyphs.runs[digit.run];
        QList<quint32> indexes = run.glyphIndexes();
        // Taken from the run, which holds the digits now on screen, and not from the layout, which
        // may show older ones.
        const quint32 before = indexes[digit.glyph];
        const quint32 after =
            glyphs
                .digitsOfRun[std::size_t(digit.run)][std::size_t(shown.at(digit.character).unicode() - u'0')];
        if (before == after) {
            continue;
        }
        indexes[digit.glyph] = after;
        run.setGlyphIndexes(indexes);
        // The ink of both glyphs, a pixel more on each side for their antialiased edges.
        const QPointF at = run.positions()[digit.glyph];
        const QRawFont font = run.rawFont();
        const QRectF ink = font.boundingRect(before).translated(at) | font.boundingRect(after).translated(at);
        changed += ink.toAlignedRect().adjusted(-1, -1, 1, 1);
    }
    glyphs.swapped = true;
    text_ = text;
    // Left with the old text, this would differ from source(), and isCut() would report a cut that
    // is not there.
    if (fitted_) {
        fitted_->second = shown; // drawn whole before, drawn whole now: its width is the same
    }
    // This layout still holds the old text and would be drawn if the widget later became too
    // narrow for the whole line.
    painted_.reset();
    paintedWidth_ = -1;
    textChanged();
    if (!changed.isEmpty()) {
        update(changed & rect());
    }
    return true;
}

// Whether the natural layout can stand for what the widget shows. Other alignments depend on the
// widget's width, which that layout does not know, and a right-to-left text need not start at its
// left edge.
bool PaintedText::drawsWhole() const {
    const bool left = !(alignment_ & (Qt::AlignRight | Qt::AlignHCenter | Qt::AlignJustify));
    return maxLines_ == 1 && left && !text_.isRightToLeft() && !isCut();
}

// Gives the area to repaint between two one-line layouts, or nothing when more than digits changed
// or moved, in which case setText() repaints the whole widget.
std::optional<QRegion> PaintedText::changedDigits(const QTextLayout& before, const QTextLayout& after) {
    const QString& from = before.text();
    const QString& to = after.text();
    if (from.size() != to.size() || before.lineCount() != 1 || after.lineCount() != 1) {
        return std::nullopt;
    }
    const QTextLine first = before.lineAt(0);
    const QTextLine second = after.lineAt(0);
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    QRegion region;
    // Goes one past the last character, so that the end of the line is compared too and a change
    // in the last character's width is noticed.
    for (int i = 0; i <= from.size(); ++i) {
        // Every glyph but the changed digits stays where it was.
        if (std::abs(first.cursorToX(i) - second.cursorToX(i)) > 0.001) {
            return std::nullopt;
        }
        if (i == from.size() || from.at(i) == to.at(i)) {
            continue;
        }
        if (!isDigit(from.at(i)) || !isDigit(to.at(i))) {
            return std::nullopt;
        }
        // The ink of the digit's glyphs in both texts.
        QRectF glyphs;
        for (const QGlyphRun& run : before.glyphRuns(i, 1) + after.glyphRuns(i, 1)) {
            const QRawFont font = run.rawFont();
            const QList<quint32> indexes = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype g = 0; g < indexes.size() && g < positions.size(); ++g) {
                glyphs |= font.boundingRect(indexes[g]).translated(positions[g]);
            }
        }
        // A pixel more on each side for the glyphs' antialiased edges.
        region += glyphs.toAlignedRect().adjusted(-1, -1, 1, 1);
    }
    return region;
}
void PaintedText::setColor(const QColor& color) {
    if (color != color_) {
        color_ = color;
        update();
    }
}

void PaintedText::setUpperCase(bool upperCase) {
    if (upperCase != upperCase_) {
        upperCase_ = upperCase;
        changed();
    }
}

void PaintedText::setTabularDigits(bool tabular) {
    if (tabular != tabular_) {
        tabular_ = tabular;
        changed();
    }
}

void PaintedText::setMaxLines(int lines) {
    lines = std::max(0, lines);
    if (lines != maxLines_) {
        maxLines_ = lines;
        changed();
    }
}

void PaintedText::setTextAlignment(Qt::Alignment alignment) {
    if ((alignment & Qt::AlignHorizontal_Mask) != alignment_) {
        alignment_ = alignment & Qt::AlignHorizontal_Mask;
        // Alignment moves the lines but changes neither width nor height, so no new geometry is
        // asked for.
        forgetLayout();
    }
    update();
}

// Layouts, fit() and isCut() all work on this string, not on text_. Upper case comes after the
// bound and can lengthen the text, as "ß" becomes "SS".
QString PaintedText::source() const {
    // A text kept to some lines is laid out no further than those lines can show.
    const QString shown =
        maxLines_ > 0
            ? presentation::ShownText::bounded(text_, maxLines_ * presentation::ShownText::lineCharacters)
            : text_;
    return upperCase_ ? shown.toUpper() : shown;
}

void PaintedText::applyFormats(QTextLayout& layout, const QString& text) const {
    if (!tabular_) {
        layout.clearFormats();
        return;
    }
    // Every digit gets the advance of the widest one: the difference goes into its letter spacing.
    const QFontMetricsF metrics(font());
    qreal advances[10];
    qreal widest = 0;
    for (int digit = 0; digit < 10; ++digit) {
        advances[digit] = metrics.horizontalAdvance(QChar(u'0' + digit));
        widest = std::max(widest, advances[digit]);
    }
    // The format's letter spacing replaces the font's, so an absolute spacing set on the font is
    // added back in.
    const qreal base = font().letterSpacingType() == QFont::AbsoluteSpacing ? font().letterSpacing() : 0;
    QList<QTextLayout::FormatRange> formats;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c >= u'0' && c <= u'9') {
            QTextLayout::FormatRange range;
            range.start = i;
            range.length = 1;
            range.format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
            // With a widest digit of 9 and a "1" of 6, the "1" gets 3 more and also takes 9; the
            // widest digit gets only the base.
            range.format.setFontLetterSpacing(base + widest - advances[c.unicode() - u'0']);
            formats.append(range);
        }
    }
    layout.setFormats(formats);
}

// Lays the text out and returns the height of its lines. A negative width means one unbounded line
// when `lines` is 1, and `lines` of 0 means no limit. Text beyond the last line allowed is left
// without a line, which is how the elider sees that it must cut.
qreal PaintedText::layOut(QTextLayout& layout, const QString& text, qreal width, int lines) const {
    layout.setText(text);
    layout.setFont(font());
    QTextOption option;
    option.setWrapMode(lines == 1 || width < 0 ? QTextOption::NoWrap
                                               : QTextOption::WrapAtWordBoundaryOrAnywhere);
    // In an unbounded line a right alignment would put the text near x = 1,000,000; on the left it
    // starts at 0, where paintEvent() draws it.
    option.setAlignment(width < 0 ? Qt::AlignLeft : alignment_);
    layout.setTextOption(option);
    applyFormats(layout, text);
    layout.beginLayout();
    qreal y = 0;
    for (int count = 0; lines == 0 || count < lines; ++count) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width < 0 ? kUnbounded : width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

qreal PaintedText::naturalWidth(const QString& text) const {
    return elider_.naturalWidth(text);
}

const QTextLayout& PaintedText::natural() const {
    if (!natural_) {
        natural_ = std::make_unique<QTextLayout>();
        // Kept whole after the layout, so that drawing it shapes nothing again.
        natural_->setCacheEnabled(true);
        layOut(*natural_, source(), -1, 1);
    }
    return *natural_;
}

const QList<QGlyphRun>& PaintedText::naturalRuns() const {
    if (!naturalRuns_) {
        naturalRuns_ = natural().glyphRuns();
    }
    return *naturalRuns_;
}

qreal PaintedText::sourceWidth() const {
    if (!sourceWidth_) {
        const QTextLayout& layout = natural();
        sourceWidth_ = layout.lineCount() > 0 ? layout.lineAt(0).naturalTextWidth() : 0;
    }
    return *sourceWidth_;
}

qreal PaintedText::lineHeight() const {
    if (!lineHeight_) {
        QTextLayout layout;
        // A space is measured so that an empty text has a line height as well.
        layOut(layout, QStringLiteral(" "), -1, 1);
        lineHeight_ = layout.lineCount() > 0 ? layout.lineAt(0).height() : QFontMetricsF(font()).height();
    }
    return *lineHeight_;
}

QString PaintedText::fitted(qreal width) const {
    // Only the last width is kept: a call for another width, from heightForWidth() for example,
    // replaces it, and the next paint fits the text again.
    if (fitted_ && fitted_->first == width) {
        return fitted_->second;
    }
    QString out = fit(width);
    fitted_ = std::pair(width, out);
    return out;
}

// Returns source() itself whenever nothing is cut, which isCut() depends on. A width of zero or
// less, as before the first layout, counts as holding the whole text.
QString PaintedText::fit(qreal width) const {
    const QString text = source();
    if (maxLines_ == 0 || width <= 0) {
        return text;
    }
    // One line fits when the text's own width does.
    if (maxLines_ == 1 && sourceWidth() <= width + 0.01) {
        return text;
    }
    const LineElider::Fitted fitted = elider_.fit(text, width, maxLines_);
    if (!fitted.cut) {
        return text;
    }
    // The middle cut starts again from the whole text and applies to a single line only; several
    // lines are cut at their end.
    if (maxLines_ == 1 && elideMiddle_) {
        return elider_.fitInTheMiddle(text, width);
    }
    return fitted.joined();
}

QString PaintedText::displayedText() const {
    return fitted(width());
}

int PaintedText::lineCount(int width) const {
    QTextLayout layout;
    layOut(layout, fitted(width), width, maxLines_);
    return layout.lineCount();
}

QSize PaintedText::sizeHint() const {
    const qreal width = sourceWidth();
    const qreal height = std::max(lineHeight(), 0.0);
    // Rounded up because a width of 80.3 given only 80 pixels would exceed the 80.01 that fit()
    // allows, and the text would be cut at its own preferred size.
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
}

QSize PaintedText::minimumSizeHint() const {
    if (maxLines_ == 1) {
        if (!ellipsisWidth_) {
            ellipsisWidth_ = naturalWidth(LineElider::ellipsis());
        }
        // A line can shrink to its ellipsis, or to its own width if that is less: with an ellipsis
        // of 12, a text of 200 asks for 12 and a text of 5 for 5.
        return QSize(static_cast<int>(std::ceil(std::min(sourceWidth(), *ellipsisWidth_))),
                     static_cast<int>(std::ceil(lineHeight())));
    }
    return QSize(0, static_cast<int>(std::ceil(lineHeight())));
}

bool PaintedText::hasHeightForWidth() const {
    return maxLines_ != 1;
}

int PaintedText::heightForWidth(int width) const {
    if (maxLines_ == 1) {
        return static_cast<int>(std::ceil(lineHeight()));
    }
    QTextLayout layout;
    const qreal height = layOut(layout, fitted(width), width, maxLines_);
    // Never less than one line, the same floor that the size hints give.
    return static_cast<int>(std::ceil(std::max(height, lineHeight())));
}

void PaintedText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(color_);
    // One left-aligned line drawn whole: as the text's own layout draws it.
    if (drawsWhole()) {
        // From its glyphs (with the digits of the text shown swapped in): drawing the layout
        // itself walks its items and formats (each equal digit is a format of its own) every time.
        const bool swapped = digitGlyphs_ && digitGlyphs_->swapped;
        for (const QGlyphRun& run : swapped ? digitGlyphs_->runs : naturalRuns()) {
            painter.drawGlyphRun(QPointF(0, 0), run);
        }
        return;
    }
    // Reached by a text that is cut, wrapped or not plainly left-aligned. Its layout depends on
    // the width, so a resize rebuilds it, while a change of colour draws the same one again.
    if (!painted_ || paintedWidth_ != width()) {
        painted_ = std::make_unique<QTextLayout>();
        // Kept whole after the layout, so that drawing it again shapes nothing.
        painted_->setCacheEnabled(true);
        layOut(*painted_, fitted(width()), width(), maxLines_);
        paintedWidth_ = width();
    }
    painted_->draw(&painter, QPointF(0, 0));
}

void PaintedText::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        // A new font changes the size as well, so the layout around the widget has to be told; a
        // new style only drops the caches and repaints.
        changed();
    } else if (event->type() == QEvent::StyleChange) {
        forgetLayout();
        update();
    }
    QWidget::changeEvent(event);
}

QString PaintedText::accessibleText() const {
    // The text as it was set, before upper case and cutting, up to the length a tooltip shows.
    return presentation::ShownText::bounded(text_, presentation::ShownText::tooltipCharacters);
}

bool PaintedText::isCut() const {
    return fitted(width()) != source();
}

bool PaintedText::event(QEvent* event) {
    // A tooltip set on the widget goes first. Without one, the text itself is shown, but only
    // while it is cut.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        if (isCut()) {
            QToolTip::showText(
                static_cast<QHelpEvent*>(event)->globalPos(),
                presentation::ShownText::bounded(text_, presentation::ShownText::tooltipCharacters), this);
        } else {
            QToolTip::hideText();
            // An ignored tooltip event goes on to the parent widget, which may show a tooltip of
            // its own.
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

void PaintedText::setElideMiddle(bool middle) {
    if (elideMiddle_ != middle) {
        elideMiddle_ = middle;
        forgetLayout();
        update();
    }
}

// Drops everything derived from the text together, since these values are built from one another:
// runs from the natural layout, digit glyphs from the runs.
void PaintedText::forgetText() {
    natural_.reset();
    naturalRuns_.reset();
    digitGlyphs_.reset();
    digitGlyphsRead_ = false;
    sourceWidth_.reset();
    fitted_.reset();
    painted_.reset();
    paintedWidth_ = -1;
}

// Line height and ellipsis width come from the font and not from the text, so a mere change of
// text keeps them and only this drops them.
void PaintedText::forgetLayout() {
    forgetText();
    lineHeight_.reset();
    ellipsisWidth_.reset();
}

void PaintedText::changed() {
    forgetLayout();
    // Keeps a policy its owner chose (a line that fills the room left, say); only whether the
    // height follows the width changes with the look.
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(maxLines_ != 1);
    setSizePolicy(policy);
    // setSizePolicy() does nothing when the policy is the same, yet the size hints may have
    // changed.
    updateGeometry();
    update();
}

} // namespace orvane::widgets
