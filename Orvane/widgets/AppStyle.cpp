#include "widgets/AppStyle.h"

#include "presentation/Theme.h"
#include "widgets/AccessibleView.h"
#include "widgets/ComboReading.h"
#include "widgets/FieldFocusOrder.h"
#include "widgets/FieldReading.h"
#include "widgets/FocusInView.h"
#include "widgets/ReadingOrder.h"
#include "widgets/WheelGuard.h"

#include <QApplication>
#include <QComboBox>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>
#include <algorithm>

namespace orvane::widgets {

using presentation::Theme;

namespace {

constexpr const char* kTipFollows = "orvaneTipFollowsChoice";
constexpr const char* kTipShown = "orvaneTipShown";

} // namespace

AppStyle::AppStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void AppStyle::apply() {
    QApplication::setStyle(new AppStyle);
    QApplication::setPalette(Theme::darkPalette());
    ReadingOrder::install();
    FocusInView::install();
    FieldFocusOrder::install();
    FieldReading::install();
    AccessibleView::installFactory();
}

bool AppStyle::tipFollowsChoice(const QComboBox* combo) {
    const QVariant shown = combo->property(kTipShown);
    return shown.isValid() && combo->toolTip() == shown.toString();
}

void AppStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    WheelGuard::guard(widget);
    if (auto* combo = qobject_cast<QComboBox*>(widget);
        combo != nullptr && !combo->property(kTipFollows).isValid()) {
        combo->setProperty(kTipFollows, true);
        // The tooltip follows the choice, unless the screen gave the combo box one of its own.
        const auto follow = [combo] {
            const QVariant shown = combo->property(kTipShown);
            if (combo->toolTip().isEmpty() || combo->toolTip() == shown.toString()) {
                combo->setToolTip(combo->currentText());
                combo->setProperty(kTipShown, combo->currentText());
            }
        };
        QObject::connect(combo, &QComboBox::currentTextChanged, combo, follow);
        follow();
        readComboBox(combo);
    }
}

void AppStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                           const QWidget* widget) const {
    if (element == CE_ComboBoxLabel) {
        if (const auto* box = qstyleoption_cast<const QStyleOptionComboBox*>(option); box != nullptr) {
            QStyleOptionComboBox cut = *box;
            QRect field = subControlRect(CC_ComboBox, box, SC_ComboBoxEditField, widget);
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

void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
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
    if (option->state.testFlag(State_HasFocus) && enabled) {
        painter->setPen(QPen(Theme::withOpacity(Theme::cyan(), 0.6), 1.0));
        painter->drawRoundedRect(box.adjusted(-1.5, -1.5, 1.5, 1.5), 4, 4);
    }
    const QColor mark = Theme::withOpacity(Theme::background(), dim);
    painter->setPen(QPen(mark, std::max(1.5, box.height() / 7), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (partial) {
        painter->drawLine(QPointF(box.left() + box.width() * 0.25, box.center().y()),
                          QPointF(box.right() - box.width() * 0.25, box.center().y()));
    } else if (on) {
        QPainterPath tick;
        tick.moveTo(box.left() + box.width() * 0.24, box.top() + box.height() * 0.52);
        tick.lineTo(box.left() + box.width() * 0.43, box.top() + box.height() * 0.72);
        tick.lineTo(box.left() + box.width() * 0.77, box.top() + box.height() * 0.3);
        painter->drawPath(tick);
    }
    painter->restore();
}

} // namespace orvane::widgets
