/*
 * Paints a tab by hand from a section, a selected flag and an optional badge. `setState` stores
 * the last two and asks for both a new layout and a repaint, since either one can change the tab's
 * width. `sizeHint` and `paintEvent` walk the same sequence of symbol, title and badge with the
 * same fonts and spacings, so a change to one of them has to be made in the other too.
 */
#include "shell/HeaderSectionTab.h"

#include "presentation/Theme.h"
#include "shell/SectionInfo.h"
#include "widgets/ChoiceReading.h"
#include "widgets/FocusRing.h"
#include "widgets/Symbols.h"
#include "widgets/Typography.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace orvane::shell {

using presentation::Theme;

namespace {

// Shared by measuring and painting. `kUnderlineDrop` is extra height under the filled rectangle,
// not padding inside it.
constexpr qreal kPaddingH = 12;
constexpr qreal kPaddingV = 7;
constexpr qreal kTabSpacing = 7;
constexpr qreal kTabSymbolSize = 12;
constexpr qreal kBadgePaddingH = 5;
constexpr qreal kBadgePaddingV = 1;
constexpr qreal kCorner = 7;
constexpr qreal kUnderlineHeight = 2;
constexpr qreal kUnderlineDrop = 5;

} // namespace

HeaderSectionTab::HeaderSectionTab(app::Section section, QWidget* parent)
    : QAbstractButton(parent)
    , section_(section) {
    setObjectName(QStringLiteral("tab.") + QString::fromUtf8(app::rawValue(section).data()));
    setAccessibleName(SectionInfo::title(section));
    setToolTip(SectionInfo::help(section));
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::TabFocus);
    // A fixed policy makes the layout give the tab exactly its size hint, which is why a state
    // change has to call `updateGeometry`.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    widgets::readAsChoice(this, widgets::ChoiceKind::tabs);
}

void HeaderSectionTab::setState(bool selected, const std::optional<QString>& badge) {
    // The header sets the state on every refresh; an unchanged one ends here without a layout pass
    // or a repaint.
    if (selected == selected_ && badge == badge_) {
        return;
    }
    selected_ = selected;
    widgets::setChoiceChosen(this, selected);
    // Compares with the old badge, so this has to come before `badge_` is overwritten below.
    if (badge != badge_) {
        // The badge is read in words with the help, as the tab's title is its name.
        const QString help = SectionInfo::help(section_);
        const QString words = SectionInfo::badgeWords(section_, badge);
        setAccessibleDescription(words.isEmpty() ? help : words + QStringLiteral(". ") + help);
    }
    badge_ = badge;
    updateGeometry();
    update();
}

// The weight follows the selection, so the same title is measured wider or narrower as the tab is
// chosen or left.
QFont HeaderSectionTab::titleFont() const {
    QFont font = widgets::Typography::callout();
    font.setWeight(selected_ ? QFont::DemiBold : QFont::Normal);
    return font;
}

QFont HeaderSectionTab::badgeFont() const {
    QFont font = widgets::Typography::caption2();
    font.setWeight(QFont::DemiBold);
    return font;
}

// Example: a symbol 12 wide and a title 50 wide give 12 + 7 + 50 = 69, plus 24 of side padding =
// 93. A badge text 8 wide adds 7 + 8 + 10 = 25, for 118. Text 16 high gives 16 + 14 + 5 = 35.
// Fractions are rounded up so that nothing is cut off.
QSize HeaderSectionTab::sizeHint() const {
    const QFontMetricsF symbol(widgets::Symbols::font(kTabSymbolSize));
    const QFontMetricsF title(titleFont());
    qreal width =
        symbol.horizontalAdvance(widgets::Symbols::glyph(SectionInfo::symbol(section_, selected_))) +
        kTabSpacing + title.horizontalAdvance(SectionInfo::title(section_));
    qreal height = std::max(symbol.height(), title.height());
    // The presence of a badge counts, not its text: an empty string still takes the spacing and
    // the capsule's padding, here and in the painting.
    if (badge_) {
        const QFontMetricsF badge(badgeFont());
        width += kTabSpacing + badge.horizontalAdvance(*badge_) + 2 * kBadgePaddingH;
        height = std::max(height, badge.height() + 2 * kBadgePaddingV);
    }
    // The underline hangs below the filled rectangle; the widget reaches down to hold it.
    return QSize(static_cast<int>(std::ceil(width + 2 * kPaddingH)),
                 static_cast<int>(std::ceil(height + 2 * kPaddingV + kUnderlineDrop)));
}

void HeaderSectionTab::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The filled part of the tab; text, badge and focus ring are placed by this rectangle, not by
    // the full widget height.
    const QRectF area(0, 0, width(), height() - kUnderlineDrop);
    if (selected_) {
        QPainterPath fill;
        fill.addRoundedRect(area, kCorner, kCorner);
        painter.fillPath(fill, Theme::selection());
    }

    const QColor foreground = selected_ ? Theme::textPrimary() : Theme::textSecondary();
    // While the button is held down the pen is dimmed. It stays set for the symbol, the title and
    // the badge text alike.
    const QColor pressed = isDown() ? Theme::withOpacity(foreground, 0.6) : foreground;
    qreal x = kPaddingH;
    const qreal centreY = area.center().y();

    const QFont symbolFont = widgets::Symbols::font(kTabSymbolSize);
    const QString glyph = widgets::Symbols::glyph(SectionInfo::symbol(section_, selected_));
    const QFontMetricsF symbolMetrics(symbolFont);
    painter.setFont(symbolFont);
    painter.setPen(pressed);
    const qreal symbolWidth = symbolMetrics.horizontalAdvance(glyph);
    painter.drawText(QRectF(x, 0, symbolWidth, area.height()), Qt::AlignCenter, glyph);
    x += symbolWidth + kTabSpacing;

    const QFont title = titleFont();
    const QFontMetricsF titleMetrics(title);
    const QString text = SectionInfo::title(section_);
    painter.setFont(title);
    const qreal titleWidth = titleMetrics.horizontalAdvance(text);
    // The extra unit of width gives the last glyph some room; it is not added to `x`, so the badge
    // stays where `sizeHint` counted it.
    painter.drawText(QRectF(x, 0, titleWidth + 1, area.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
    x += titleWidth + kTabSpacing;

    if (badge_) {
        const QFont font = badgeFont();
        const QFontMetricsF metrics(font);
        // Centred on the filled rectangle: with text 12 high the capsule is 14 high and starts 7
        // above the centre. Radii of half its height make the ends round.
        const QRectF capsule(x, centreY - metrics.height() / 2 - kBadgePaddingV,
                             metrics.horizontalAdvance(*badge_) + 2 * kBadgePaddingH,
                             metrics.height() + 2 * kBadgePaddingV);
        QPainterPath path;
        path.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        painter.fillPath(path, QColor::fromRgbF(1, 1, 1, selected_ ? 0.12f : 0.06f));
        painter.setFont(font);
        painter.drawText(capsule, Qt::AlignCenter, *badge_);
    }

    if (selected_) {
        // The underline sits below the tab's bottom edge, inside the header's own padding.
        const QRectF line(kPaddingH, area.bottom() - kUnderlineHeight + kUnderlineDrop,
                          area.width() - 2 * kPaddingH, kUnderlineHeight);
        QPainterPath underline;
        underline.addRoundedRect(line, kUnderlineHeight / 2, kUnderlineHeight / 2);
        painter.fillPath(underline, Theme::cyan());
    }
    // Drawn last so that the fill does not cover it, and around the filled rectangle only, leaving
    // the underline outside.
    widgets::paintFocusRing(painter, *this, area, kCorner);
}

} // namespace orvane::shell
