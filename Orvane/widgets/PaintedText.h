#pragma once
// A run of plain text drawn in one font and colour, the building block of the small views.
//
// Beyond a label it can show its text in upper case, give digits equal widths (numbers that change
// then do not jitter), keep to one line and cut the end with "…", or wrap onto at most a given
// number of lines and cut after the last; a one-line text may instead be cut in the middle, so both
// its start and its end stay readable. Where the text is cut, its tooltip shows it whole (unless the
// view has a tooltip of its own). Its height always fits the lines it draws. The text is never read
// as markup. Assistive technology reads the whole text, as static text unless its owner gives it
// another role.

#include "widgets/AccessibleView.h"
#include "widgets/LineElider.h"

#include <QColor>
#include <QGlyphRun>
#include <QRegion>
#include <QString>
#include <QTextLayout>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace orvane::widgets {

class PaintedText : public QWidget, public AccessibleView {
    Q_OBJECT

public:
    explicit PaintedText(QWidget* parent = nullptr);
    PaintedText(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return text_; }
    // The text as drawn (upper-cased when asked, cut where it does not fit at the current width).
    QString displayedText() const;

    void setColor(const QColor& color);
    const QColor& color() const { return color_; }

    void setUpperCase(bool upperCase);
    bool upperCase() const { return upperCase_; }

    void setTabularDigits(bool tabular);
    bool tabularDigits() const { return tabular_; }

    // 1: one line, cut at the end. More: wraps onto that many lines at most. 0: wraps without limit.
    void setMaxLines(int lines);
    int maxLines() const { return maxLines_; }

    // One line only: cut in the middle ("início…fim") instead of at the end.
    void setElideMiddle(bool middle);
    bool elideMiddle() const { return elideMiddle_; }
    // Whether the text drawn at the current width is cut.
    bool isCut() const;

    // Horizontal alignment of each line (left, centre or right).
    void setTextAlignment(Qt::Alignment alignment);

    // Number of lines drawn at `width`.
    int lineCount(int width) const;

    // A readout that changes at every frame is told to assistive technology at a pace a listener
    // can follow: while its changes are held back none is sent (a reader that asks reads the text
    // as it is), and `tellName` sends the one held, when there is one.
    void setNameChangesHeldBack(bool heldBack) { heldBack_ = heldBack; }
    void tellName();

    // The role assistive technology announces the text with (static text unless set).
    void setAccessibleRole(QAccessible::Role role) { role_ = role; }
    QAccessible::Role accessibleRole() const override { return role_; }
    QString accessibleText() const override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString source() const;
    void applyFormats(QTextLayout& layout, const QString& text) const;
    // Lays `text` out at `width` (no limit when negative) with at most `lines` lines (0: any).
    qreal layOut(QTextLayout& layout, const QString& text, qreal width, int lines) const;
    qreal naturalWidth(const QString& text) const;
    // The text as shown laid out on one line of unbounded width, and its width.
    const QTextLayout& natural() const;
    // The glyphs of `natural()`, as it draws them.
    const QList<QGlyphRun>& naturalRuns() const;
    qreal sourceWidth() const;
    // Whether the text is drawn whole on one line, as its own layout draws it.
    bool drawsWhole() const;
    // Where the glyphs of `after` differ from those of `before`, two layouts of texts that differ
    // only in some digits and place every other glyph alike; nothing when they differ otherwise.
    static std::optional<QRegion> changedDigits(const QTextLayout& before, const QTextLayout& after);
    // Shows `text` with the glyphs laid out for the text shown now, its changed digits' glyphs
    // swapped, when the line is drawn whole, has equal digits and `text` differs from it only in
    // digits; false, with nothing changed, otherwise.
    bool swapDigits(const QString& text);
    // The glyphs of the text's layout and where its digits lie among them; false when a digit's
    // glyph is not the font's own (another font, or shaped into something else).
    bool readDigitGlyphs() const;
    QString fitted(qreal width) const;
    QString fit(qreal width) const;
    qreal lineHeight() const;
    void changed();
    // Tells assistive technology that the text changed, or keeps it for `tellName`.
    void textChanged();
    // Forgets what was laid out of the text; with its look (font, style), also what depends on that.
    void forgetText();
    void forgetLayout();

    QString text_;
    QColor color_;
    bool upperCase_ = false;
    bool tabular_ = false;
    bool elideMiddle_ = false;
    int maxLines_ = 1;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    QAccessible::Role role_ = QAccessible::StaticText;
    bool heldBack_ = false;
    bool nameUntold_ = false;

    // What the text's layout gave last, kept until the text, its look or the width changes: a view
    // whose neighbours repaint is painted again with the same text, and laying a text out (shaping
    // it) costs far more than drawing it.
    mutable std::unique_ptr<QTextLayout> natural_;
    mutable std::optional<QList<QGlyphRun>> naturalRuns_;
    mutable std::optional<qreal> sourceWidth_;
    mutable std::optional<qreal> lineHeight_;
    mutable std::optional<qreal> ellipsisWidth_;
    mutable std::optional<std::pair<qreal, QString>> fitted_; // width, text as drawn
    std::unique_ptr<QTextLayout> painted_;
    // The glyphs of `natural_`, with the digits of the text shown since swapped in (laying a text
    // out again for each new number costs more than all the rest of its frame's work).
    struct DigitGlyph {
        int character; // in the text laid out
        int run;
        int glyph;
    };
    struct DigitGlyphs {
        QList<QGlyphRun> runs;
        std::vector<DigitGlyph> digits;
        std::vector<std::array<quint32, 10>> digitsOfRun; // each run's font's glyphs for 0 to 9
        bool swapped = false;
    };
    mutable std::optional<DigitGlyphs> digitGlyphs_;
    mutable bool digitGlyphsRead_ = false;
    int paintedWidth_ = -1;
    // Kept until the look changes: a number that changes with each frame is shaped once per shape.
    LineElider elider_{[this](QTextLayout& layout, const QString& text, qreal width, int lines) {
        layOut(layout, text, width, lines);
    }};
};

} // namespace orvane::widgets
