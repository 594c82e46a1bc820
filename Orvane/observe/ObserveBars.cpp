#include "observe/ObserveBars.h"

#include "presentation/Theme.h"
#include "widgets/FocusRing.h"
#include "widgets/ProminentButton.h"
#include "widgets/Symbols.h"
#include "widgets/Typography.h"

#include <QPainter>
#include <QPainterPath>

namespace orvane::observe {

using presentation::Theme;
using widgets::Symbols;
using widgets::Typography;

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
    setAccessibleDescription(isChecked() ? QStringLiteral("ativado") : QStringLiteral("desativado"));
    update();
}

QSize HudChip::sizeHint() const {
    const QFontMetrics metrics(font());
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

void applyButton(QPushButton& button, const TransportRules::Button& rule) {
    const QString label = QString::fromStdString(rule.label);
    if (button.text() != label) {
        button.setText(label);
    }
    const QString symbol = QString::fromStdString(rule.symbol);
    if (button.property("symbol").toString() != symbol ||
        button.property("prominentIcon").toBool() != rule.prominent) {
        button.setProperty("symbol", symbol);
        button.setProperty("prominentIcon", rule.prominent);
        button.setIcon(Symbols::icon(widgets::SymbolName(rule.symbol),
                                     rule.prominent ? Theme::background() : Theme::textPrimary(), 14));
    }
    widgets::setProminent(&button, rule.prominent);
    button.setEnabled(rule.enabled);
    const QString help = QString::fromStdString(rule.help);
    if (button.toolTip() != help) {
        button.setToolTip(help);
    }
    button.setAccessibleName(QString::fromStdString(rule.accessibility));
}

} // namespace orvane::observe
