/*
 * Builds a toast, fills it from a notice and paints the card behind its children. The constructor
 * lays out the children and display fills them, again through setItem whenever a changed copy
 * arrives. The fill, the stripe and the border are drawn in paintEvent, which takes the level's
 * colour from item_, so item_ has to be current before a repaint is asked for. The width is fixed
 * and the height follows from the layout at that width.
 */
#include "shell/NoticeToast.h"

#include "app-model/NoticesState.h"
#include "presentation/Theme.h"
#include "shell/NoticeLevelStyle.h"
#include "widgets/PaintedText.h"
#include "widgets/PlainSymbolButton.h"
#include "widgets/RepeatBadge.h"
#include "widgets/SelectableText.h"
#include "widgets/Typography.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace orvane::shell {

using namespace widgets::symbol_literals;

using presentation::Theme;

namespace {

constexpr qreal kToastFillOpacity = 0.92;
constexpr qreal kToastBorderOpacity = 0.35;
constexpr qreal kStripeWidth = 3;

// A rectangle with rounded leading (left) corners and square trailing ones.
QPainterPath leadingRounded(const QRectF& rect, qreal radius) {
    // The radius is capped at half the shorter side, so the two arcs never overlap: a rectangle 3
    // wide gets at most 1.5. The outline runs clockwise from the top; Qt measures angles
    // counter-clockwise, so the sweeps are negative, 270 to 180 at the bottom left and 180 to 90
    // at the top left. Each arc starts where the line before it ends.
    QPainterPath path;
    const qreal r = std::min(radius, std::min(rect.width(), rect.height()) / 2);
    path.moveTo(rect.left() + r, rect.top());
    path.lineTo(rect.right(), rect.top());
    path.lineTo(rect.right(), rect.bottom());
    path.lineTo(rect.left() + r, rect.bottom());
    path.arcTo(QRectF(rect.left(), rect.bottom() - 2 * r, 2 * r, 2 * r), 270, -90);
    path.lineTo(rect.left(), rect.top() + r);
    path.arcTo(QRectF(rect.left(), rect.top(), 2 * r, 2 * r), 180, -90);
    path.closeSubpath();
    return path;
}

} // namespace

NoticeToast::NoticeToast(app::NoticesOperations& notices, const notices::NoticeItem& item, QWidget* parent)
    : QWidget(parent)
    , notices_(notices)
    , item_(item) {
    setObjectName("noticeToast");
    // The card does not paint the area outside its rounded corners, so no background may be filled
    // there.
    setAttribute(Qt::WA_TranslucentBackground);
    // A click elsewhere on a toast ends there; it never reaches the content below.
    setAttribute(Qt::WA_NoMousePropagation);
    setFixedWidth(fixedWidth);

    icon_ = new widgets::PaintedText(QString(), widgets::Symbols::font(13), QColor(), this);
    icon_->setObjectName("icon");
    level_ = new widgets::PaintedText(QString(), widgets::Typography::systemFont(9, QFont::Bold, 0.8),
                                      QColor(), this);
    level_->setObjectName("level");
    level_->setUpperCase(true);
    badge_ = new widgets::RepeatBadge(2, QColor(), this);
    badge_->setObjectName("repeatBadge");
    text_ =
        new widgets::SelectableText(QString(), widgets::Typography::callout(), Theme::textPrimary(), this);
    text_->setObjectName("text");
    text_->setMaxLines(3);
    close_ = new widgets::PlainSymbolButton("xmark"_sym, QStringLiteral("Ocultar"),
                                            widgets::Typography::systemFont(9, QFont::Bold),
                                            Theme::textTertiary(), this);
    close_->setObjectName("close");
    close_->setToolTip(QStringLiteral("Ocultar. A mensagem continua no histórico."));
    // The toast does not close itself: it asks the operations to hide its notice, and the toast
    // layer deletes the widget once the id is gone from the list it mirrors.
    connect(close_, &widgets::PlainSymbolButton::clicked, this, [this] { notices_.hideToast(item_.id); });

    auto* titleLine = new QHBoxLayout;
    titleLine->setContentsMargins(0, 0, 0, 0);
    titleLine->setSpacing(6);
    titleLine->addWidget(level_, 0, Qt::AlignVCenter);
    titleLine->addWidget(badge_, 0, Qt::AlignVCenter);
    titleLine->addStretch(1);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    column->addLayout(titleLine);
    column->addWidget(text_);

    auto* iconBox = new QVBoxLayout;
    iconBox->setContentsMargins(0, 1, 0, 0);
    iconBox->addWidget(icon_);
    iconBox->addStretch(1);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    row->addLayout(iconBox);
    // The column takes the spare width: 340 less 24 of margins and 20 of spacing leaves 296 for
    // icon, text and button together.
    row->addLayout(column, 1);
    row->addWidget(close_, 0, Qt::AlignTop);

    display(item);
}

// Replaces item_ before display, because the repaint reads the level from it. The toast layer
// compares the old count, through item(), with the new one before calling this, to tell a repeat
// from a mere update.
void NoticeToast::setItem(const notices::NoticeItem& item) {
    if (!(item == item_)) {
        item_ = item;
        display(item);
    }
}

void NoticeToast::display(const notices::NoticeItem& item) {
    const NoticeLevelStyle style = NoticeLevelStyle::of(item.level);
    icon_->setText(widgets::Symbols::glyph(style.symbol));
    icon_->setColor(style.color);
    level_->setText(style.word);
    level_->setColor(style.color);
    // A first occurrence, count 1, shows no badge; from 2 on it appears in the level's colour.
    badge_->setVisible(item.count >= 2);
    badge_->setCount(item.count);
    badge_->setColor(style.color);
    text_->setFullText(QString::fromStdString(item.text));
    // The stripe and the border belong to this widget, not to a child, so a changed level needs a
    // repaint of its own.
    update();
}

// Ignores the width it is given, as the toast is always fixedWidth wide. A layout with no
// height-for-width item answers -1, and then its size hint supplies the height. The toast layer
// stacks toasts by this result.
int NoticeToast::heightForWidth(int) const {
    const int height = layout()->heightForWidth(fixedWidth);
    return height > 0 ? height : layout()->sizeHint().height();
}

QSize NoticeToast::sizeHint() const {
    return QSize(fixedWidth, heightForWidth(fixedWidth));
}

void NoticeToast::paintEvent(QPaintEvent*) {
    const QColor levelColor = NoticeLevelStyle::of(item_.level).color;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card(rect());

    QPainterPath fill;
    fill.addRoundedRect(card, cornerRadius, cornerRadius);
    painter.fillPath(fill, Theme::withOpacity(Theme::panelRaised(), kToastFillOpacity));

    // The accent stripe along the leading edge, following the rounded leading corners.
    const QPainterPath edge = leadingRounded(card, cornerRadius);
    // Cut from the card's own outline: a rounded rectangle only 3 wide would have its radius
    // capped at 1.5 and miss the card's curve of 11.
    QPainterPath stripe;
    stripe.addRect(QRectF(card.left(), card.top(), kStripeWidth, card.height()));
    painter.fillPath(stripe.intersected(edge), levelColor);

    painter.setPen(QPen(Theme::withOpacity(levelColor, kToastBorderOpacity), 1));
    painter.setBrush(Qt::NoBrush);
    // A 1 px pen is centred on its path, so the half-pixel inset keeps the whole line inside: on a
    // 340 wide card it runs from 0.5 to 339.5 and covers 0 to 340. The radius shrinks by the same
    // half, to 10.5, to stay concentric with the fill.
    painter.drawPath(leadingRounded(card.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5));
}

} // namespace orvane::shell
