/*
 * Draws and arranges the small parts of the observe screen's rows. The row of readouts does its
 * own layout: a changed wish, a new size or a child's layout request all lead to one placing pass,
 * which works from the children's size hints. The chip paints itself from its checked state, and
 * the button helper compares a rule with what the button already holds before it writes.
 */
#include "observe/ObserveBars.h"

#include "presentation/Theme.h"
#include "widgets/AccessibleText.h"
#include "widgets/FocusHandoff.h"
#include "widgets/FocusRing.h"
#include "widgets/ProminentButton.h"
#include "widgets/Symbols.h"
#include "widgets/Typography.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace orvane::observe {

using presentation::Theme;
using widgets::Symbols;
using widgets::Typography;

FittingRow::FittingRow(int spacing, QWidget* parent)
    : QWidget(parent)
    , spacing_(spacing) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void FittingRow::add(QWidget* item) {
    item->setParent(this);
    // A new item starts unwanted and hidden; the placing pass shows it once it is wanted and fits.
    item->hide();
    items_.push_back(Item{item});
}

void FittingRow::setWanted(QWidget* item, bool wanted) {
    for (Item& entry : items_) {
        // Setting the same wish again costs no new layout, and a widget that was not added here is
        // ignored.
        if (entry.widget == item && entry.wanted != wanted) {
            entry.wanted = wanted;
            updateGeometry();
            place();
        }
    }
}

QSize FittingRow::sizeHint() const {
    int width = 0;
    int height = 0;
    for (const Item& entry : items_) {
        if (entry.wanted) {
            const QSize hint = entry.widget->sizeHint();
            // The gap is counted from the second item on: widths 40 and 60 with a spacing of 8
            // give 40, then 40 + 8 + 60 = 108.
            width += (width > 0 ? spacing_ : 0) + hint.width();
            height = std::max(height, hint.height());
        }
    }
    return {width, height};
}

QSize FittingRow::minimumSizeHint() const {
    // A least width of 0 lets the parent's layout squeeze the row below its hint; items are then
    // left out instead of widening the window.
    return {0, sizeHint().height()};
}

bool FittingRow::event(QEvent* event) {
    // A readout's new text changes its width: the row asks for room again and places them anew.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        place();
    }
    return QWidget::event(event);
}

void FittingRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

// Places the wanted items from the left until one does not fit; from there on none is shown, even
// a narrower one. In a row 150 wide with spacing 8 and hints of 60, 90 and 20, the second would
// end at 68 + 90 = 158, so it is left out and so is the third, though it would end at 88.
void FittingRow::place() {
    int x = 0;
    bool full = false;
    for (const Item& entry : items_) {
        const QSize hint = entry.widget->sizeHint();
        const int left = x > 0 ? x + spacing_ : 0;
        if (entry.wanted && left + hint.width() > width()) {
            full = true;
        }
        const bool shown = entry.wanted && !full;
        if (shown) {
            entry.widget->setGeometry(left, (height() - hint.height()) / 2, hint.width(), hint.height());
            x = left + hint.width();
        }
        // Asked relative to the row, so the answer holds while the row itself is hidden. Changing
        // visibility only where it differs keeps this pass from causing further layout requests
        // without end.
        if (entry.widget->isVisibleTo(this) != shown) {
            entry.widget->setVisible(shown);
        }
    }
}

RoundedBar::RoundedBar(const QColor& fill, qreal opacity, QWidget* parent)
    : widgets::RoundedFill(Theme::withOpacity(fill, opacity), 8, parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setOutline(Theme::border());
}

HudChip::HudChip(const QString& title, const QString& help, QWidget* parent)
    : QAbstractButton(parent)
    , title_(title) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setToolTip(help);
    setAccessibleName(title);
    QFont font = Typography::caption2();
    font.setWeight(QFont::DemiBold);
    setFont(font);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::toggled, this, [this] { accessibilityChanged(); });
    accessibilityChanged();
}

void HudChip::accessibilityChanged() {
    widgets::setAccessibleDescription(this,
                                      isChecked() ? QStringLiteral("ativado") : QStringLiteral("desativado"));
    update();
}

QSize HudChip::sizeHint() const {
    const QFontMetrics metrics(font());
    // Measured in upper case, as it is painted, with 8 spare on each side and 5 above and below.
    return {metrics.horizontalAdvance(title_.toUpper()) + 16, metrics.height() + 10};
}

void HudChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool on = isChecked();
    const QRectF capsule = QRectF(rect());
    QPainterPath path;
    path.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    painter.fillPath(path, on ? Theme::withOpacity(Theme::cyan(), 0.13)
                              : Theme::withOpacity(Theme::textTertiary(), 0.1));
    painter.setPen(on ? Theme::cyan() : Theme::textTertiary());
    painter.setFont(font());
    painter.drawText(capsule, Qt::AlignCenter, title_.toUpper());
    widgets::paintFocusRing(painter, *this, capsule, capsule.height() / 2);
}

void applyButton(QPushButton& button, const TransportRules::Button& rule, bool forAWhile) {
    const QString label = QString::fromStdString(rule.label);
    if (button.text() != label) {
        button.setText(label);
    }
    const QString symbol = QString::fromStdString(rule.symbol);
    // An icon cannot be compared by its look, so the symbol and prominence it was made from are
    // kept as properties of the button. Both matter, as prominence also picks the icon's colour.
    if (button.property("symbol").toString() != symbol ||
        button.property("prominentIcon").toBool() != rule.prominent) {
        button.setProperty("symbol", symbol);
        button.setProperty("prominentIcon", rule.prominent);
        button.setIcon(Symbols::icon(widgets::SymbolName(rule.symbol),
                                     rule.prominent ? Theme::background() : Theme::textPrimary(), 14));
    }
    widgets::setProminent(&button, rule.prominent);
    widgets::FocusHandoff::setEnabled(&button, rule.enabled, forAWhile);
    const QString help = QString::fromStdString(rule.help);
    if (button.toolTip() != help) {
        button.setToolTip(help);
    }
    widgets::setAccessibleName(&button, QString::fromStdString(rule.accessibility));
}

} // namespace orvane::observe
