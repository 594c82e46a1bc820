/*
 * Puts the application's look on top of Qt's Fusion style: apply() sets it on the running
 * application, after which Qt calls polish() for widgets and the draw overrides for their parts.
 * For focused push buttons, fields and complex controls the base style paints a copy of the option
 * with the focus flag cleared, and the focus ring then goes over the result. What polish() must
 * remember about a combo box lives in dynamic properties on that box, which tipFollowsChoice()
 * reads back.
 */
#include "widgets/AppStyle.h"

#include "presentation/Theme.h"
#include "widgets/AccessibleView.h"
#include "widgets/ComboReading.h"
#include "widgets/ExpanderReading.h"
#include "widgets/FieldFocusOrder.h"
#include "widgets/FieldReading.h"
#include "widgets/FocusInView.h"
#include "widgets/FocusRing.h"
#include "widgets/ReadingOrder.h"
#include "widgets/WheelGuard.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolButton>
#include <algorithm>

namespace orvane::widgets {

using presentation::Theme;

namespace {

// Marks a combo box whose tooltip is already connected, so that polishing it again does not
// connect it twice.
constexpr const char* kTipFollows = "orvaneTipFollowsChoice";
// The tooltip text the style last gave a combo box; a tooltip that differs from it was set
// elsewhere.
constexpr const char* kTipShown = "orvaneTipShown";

// The option without the focus: the base style outlines a focused control in the accent, as it
// outlines a default button, so that the two could not be told apart; the mark is drawn instead.
template <typename Option>
Option withoutFocus(const Option& option) {
    // Option is the concrete type the caller cast to, so the copy keeps the text, icon and other
    // fields of that type; a copy made as a plain QStyleOption would lose them.
    Option plain = option;
    plain.state &= ~QStyle::State_HasFocus;
    return plain;
}

// Whether the cell of `item` lies on the current row of a table that chooses whole rows and holds
// the focus (the table itself marks only the current cell).
bool onFocusedRow(const QStyleOptionViewItem& item, const QWidget* widget) {
    // A null widget, or one that is not an item view, gives null here and so counts as not
    // focused.
    const auto* view = qobject_cast<const QAbstractItemView*>(widget);
    if (view == nullptr || !view->hasFocus() || view->selectionBehavior() != QAbstractItemView::SelectRows ||
        !item.index.isValid()) {
        return false;
    }
    const QModelIndex current = view->currentIndex();
    // Row numbers repeat under different parents in a tree, so the parents are compared too: row 2
    // of one branch is not row 2 of another.
    return current.isValid() && current.row() == item.index.row() && current.parent() == item.index.parent();
}

} // namespace

AppStyle::AppStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void AppStyle::apply() {
    // The application takes ownership of the style. The palette comes after it because a change of
    // application style can reset the palette.
    QApplication::setStyle(new AppStyle);
    QApplication::setPalette(Theme::darkPalette());
    ReadingOrder::install();
    FocusInView::install();
    FieldFocusOrder::install();
    FieldReading::install();
    AccessibleView::installFactory();
}

bool AppStyle::tipFollowsChoice(const QComboBox* combo) {
    // The property is missing until polish() has given the combo box a tooltip, and the answer is
    // then false even if the tooltip happens to equal the chosen text.
    const QVariant shown = combo->property(kTipShown);
    return shown.isValid() && combo->toolTip() == shown.toString();
}

void AppStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    WheelGuard::guard(widget);
    // A checkable tool button with a disclosure arrow opens and closes the part under it: read as
    // every such control is, a button with its expanded state, not as a check box.
    if (auto* tool = qobject_cast<QToolButton*>(widget);
        tool != nullptr && tool->isCheckable() &&
        (tool->arrowType() == Qt::RightArrow || tool->arrowType() == Qt::DownArrow)) {
        // The arrow and the checkable flag are read as they stand at polish time, so a button
        // given them later is not recognised here until it is polished again. Both arrow
        // directions count, since the part may start open or closed.
        readAsExpander(tool);
    }
    if (auto* combo = qobject_cast<QComboBox*>(widget);
        combo != nullptr && !combo->property(kTipFollows).isValid()) {
        combo->setProperty(kTipFollows, true);
        // The tooltip follows the choice, unless the screen gave the combo box one of its own.
        const auto follow = [combo] {
            // With "A" chosen, the tooltip and the property both hold "A"; on a change to "B" the
            // tooltip still equals the property, so both become "B". A tooltip set elsewhere
            // matches neither test and stays, and clearing it lets the choice be followed again.
            // On the first call the property is missing and reads as an empty string.
            const QVariant shown = combo->property(kTipShown);
            if (combo->toolTip().isEmpty() || combo->toolTip() == shown.toString()) {
                combo->setToolTip(combo->currentText());
                combo->setProperty(kTipShown, combo->currentText());
            }
        };
        // The combo box is also the connection's context, so the connection, and the pointer the
        // lambda holds, end with it.
        QObject::connect(combo, &QComboBox::currentTextChanged, combo, follow);
        follow();
        readComboBox(combo);
    }
}

void AppStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                           const QWidget* widget) const {
    if (element == CE_PushButton && option->state.testFlag(State_HasFocus)) {
        if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option); button != nullptr) {
            const QStyleOptionButton plain = withoutFocus(*button);
            QProxyStyle::drawControl(element, &plain, painter, widget);
            paintFocusRing(*painter, QRectF(option->rect), 5);
            return;
        }
    }
    if (element == CE_ItemViewItem) {
        if (const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option);
            item != nullptr && (item->state.testFlag(State_HasFocus) || onFocusedRow(*item, widget))) {
            // On a focused row the cells are drawn without their own focus, so that no frame
            // appears round the current cell inside the row's mark. A cell that has the focus
            // outside such a row keeps its flag, and the base style then asks for
            // PE_FrameFocusRect, which drawPrimitive() paints.
            const bool row = onFocusedRow(*item, widget);
            const QStyleOptionViewItem plain = withoutFocus(*item);
            QProxyStyle::drawControl(element, row ? &plain : item, painter, widget);
            if (row) {
                // The index is valid here, since onFocusedRow() demands it, so its model can be
                // used. Each cell paints its own part of the mark: of 4 columns, column 0 is
                // passed as the first, column 3 as the last, and 1 and 2 as neither.
                const int columns = item->index.model()->columnCount(item->index.parent());
                paintFocusRowPart(*painter, QRectF(option->rect), item->index.column() == 0,
                                  item->index.column() == columns - 1);
            }
            return;
        }
    }
    if (element == CE_ComboBoxLabel) {
        if (const auto* box = qstyleoption_cast<const QStyleOptionComboBox*>(option); box != nullptr) {
            QStyleOptionComboBox cut = *box;
            QRect field = subControlRect(CC_ComboBox, box, SC_ComboBoxEditField, widget);
            // The room left for text: a field 100 wide with a 16 wide icon leaves 100 - 4 - (16 +
            // 4) = 76. In a very narrow box this can go below zero, hence the clamp before
            // eliding.
            int room = field.width() - 4;
            if (!box->currentIcon.isNull()) {
                room -= box->iconSize.width() + 4;
            }
            cut.currentText =
                box->fontMetrics.elidedText(box->currentText, Qt::ElideRight, std::max(room, 0));
            QProxyStyle::drawControl(element, &cut, painter, widget);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void AppStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                  QPainter* painter, const QWidget* widget) const {
    // Other complex controls, and these four without the focus, go to the base style unchanged.
    const bool marked =
        control == CC_ComboBox || control == CC_SpinBox || control == CC_Slider || control == CC_ToolButton;
    if (!marked || !option->state.testFlag(State_HasFocus)) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    switch (control) {
    case CC_ComboBox:
        if (const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option)) {
            const QStyleOptionComboBox plain = withoutFocus(*combo);
            QProxyStyle::drawComplexControl(control, &plain, painter, widget);
        }
        break;
    case CC_SpinBox:
        if (const auto* spin = qstyleoption_cast<const QStyleOptionSpinBox*>(option)) {
            const QStyleOptionSpinBox plain = withoutFocus(*spin);
            QProxyStyle::drawComplexControl(control, &plain, painter, widget);
        }
        break;
    case CC_Slider:
        if (const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
            const QStyleOptionSlider plain = withoutFocus(*slider);
            QProxyStyle::drawComplexControl(control, &plain, painter, widget);
        }
        break;
    // Only CC_ToolButton gets here, because the test above has already sent every other unlisted
    // control to the base style.
    default:
        if (const auto* tool = qstyleoption_cast<const QStyleOptionToolButton*>(option)) {
            const QStyleOptionToolButton plain = withoutFocus(*tool);
            QProxyStyle::drawComplexControl(control, &plain, painter, widget);
        }
        break;
    }
    paintFocusRing(*painter, QRectF(option->rect), 5);
}

void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
    // Wherever the base style asks for a focus frame (a check box's label, a tab, a list's item).
    if (element == PE_FrameFocusRect) {
        // The base style's frame is replaced, not painted over, so the ring is the only mark.
        paintFocusRing(*painter, QRectF(option->rect), 4);
        return;
    }
    // A field: its frame as when it has no focus, and the mark over it.
    if (element == PE_FrameLineEdit && option->state.testFlag(State_HasFocus)) {
        if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option); frame != nullptr) {
            const QStyleOptionFrame plain = withoutFocus(*frame);
            QProxyStyle::drawPrimitive(element, &plain, painter, widget);
            paintFocusRing(*painter, QRectF(option->rect), 4);
            return;
        }
    }
    // Check boxes on their own and those inside item views share one painter and so look the same.
    if (element == PE_IndicatorCheckBox || element == PE_IndicatorItemViewItemCheck) {
        drawCheckBox(option, painter);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void AppStyle::drawCheckBox(const QStyleOption* option, QPainter* painter) {
    const bool enabled = option->state.testFlag(State_Enabled);
    const bool on = option->state.testFlag(State_On);
    const bool partial = option->state.testFlag(State_NoChange);
    const qreal dim = enabled ? 1.0 : 0.45;
    // The inset leaves space for the outline, whose 1.2 wide pen reaches 0.6 beyond the path. An
    // indicator of 16 by 16 gives a box of 13 by 13.
    const QRectF box = QRectF(option->rect).adjusted(1.5, 1.5, -1.5, -1.5);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(box, 3, 3);
    if (on || partial) {
        painter->fillPath(path, Theme::withOpacity(Theme::cyan(), dim));
    } else {
        painter->fillPath(path, Theme::withOpacity(Theme::panelRaised(), dim));
        QColor edge = option->state.testFlag(State_MouseOver) && enabled ? Theme::textSecondary()
                                                                         : Theme::textTertiary();
        painter->setPen(QPen(Theme::withOpacity(edge, dim), 1.2));
        painter->drawPath(path);
    }
    const QColor mark = Theme::withOpacity(Theme::background(), dim);
    // The stroke grows with the box but is never thinner than 1.5: a box 13 high gives 13 / 7,
    // about 1.86. An unchecked box sets this pen but draws nothing with it.
    painter->setPen(QPen(mark, std::max(1.5, box.height() / 7), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The partial state is tested first, so an option carrying both flags shows the dash.
    if (partial) {
        painter->drawLine(QPointF(box.left() + box.width() * 0.25, box.center().y()),
                          QPointF(box.right() - box.width() * 0.25, box.center().y()));
    } else if (on) {
        QPainterPath tick;
        // The points are fractions of the box, so the tick scales with it: in a 13 by 13 box it
        // starts 3.12 from the left and 6.76 down, turns at 5.59 and 9.36, and ends at 10.01 and
        // 3.9.
        tick.moveTo(box.left() + box.width() * 0.24, box.top() + box.height() * 0.52);
        tick.lineTo(box.left() + box.width() * 0.43, box.top() + box.height() * 0.72);
        tick.lineTo(box.left() + box.width() * 0.77, box.top() + box.height() * 0.3);
        painter->drawPath(tick);
    }
    painter->restore();
}

} // namespace orvane::widgets
