/*
 * Builds a tile from child widgets that paint their own text and dot, while the tile itself paints
 * only the panel behind them. The label and value setters pass straight through to the children,
 * which hold that state; the optional dot and help are also kept here, because the child view and
 * the tooltip cannot tell "none" from an empty value. The constructor ends with the same setters
 * that later changes use.
 */
#include "widgets/StatTile.h"

#include "presentation/Theme.h"
#include "widgets/PaintedText.h"
#include "widgets/PanelModifier.h"
#include "widgets/StatusDot.h"
#include "widgets/Typography.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace orvane::widgets {

using presentation::Theme;

StatTile::StatTile(const QString& label, const QString& value, const QColor& color,
                   const std::optional<QColor>& dot, const std::optional<QString>& help, QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    label_ = new PaintedText(label, Typography::systemFont(9, QFont::Bold, 0.8), Theme::textTertiary(), this);
    label_->setObjectName("label");
    label_->setUpperCase(true);
    label_->setMaxLines(1);

    value_ = new PaintedText(value, Typography::systemFont(13, QFont::Medium), color, this);
    value_->setObjectName("value");
    value_->setTabularDigits(true);
    value_->setMaxLines(2);

    // The dot widget exists even without a colour, so that setDot() can show it later without
    // rebuilding the row.
    dotView_ = new StatusDot(dot.value_or(QColor()), 6, this);
    dotView_->setObjectName("dot");

    auto* valueRow = new QHBoxLayout;
    valueRow->setContentsMargins(0, 0, 0, 0);
    valueRow->setSpacing(5);
    valueRow->addWidget(dotView_, 0, Qt::AlignVCenter);
    valueRow->addWidget(value_, 1, Qt::AlignVCenter);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(9, 8, 9, 8);
    stack->setSpacing(3);
    stack->addWidget(label_);
    stack->addLayout(valueRow);

    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The value may wrap to a second line, so the policy tells the parent layout that the height
    // depends on the width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    setDot(dot);
    setHelp(help);
}

void StatTile::setLabel(const QString& label) {
    label_->setText(label);
}

QString StatTile::label() const {
    return label_->text();
}

void StatTile::setValue(const QString& value) {
    value_->setText(value);
}

QString StatTile::value() const {
    return value_->text();
}

void StatTile::setColor(const QColor& color) {
    value_->setColor(color);
}

QColor StatTile::color() const {
    return value_->color();
}

// Without a colour the view keeps its previous one but is hidden. The row layout leaves out hidden
// widgets, so the value moves to the left edge and the 5 pixel gap goes too.
void StatTile::setDot(const std::optional<QColor>& dot) {
    dot_ = dot;
    if (dot) {
        dotView_->setColor(*dot);
    }
    dotView_->setVisible(dot.has_value());
}

void StatTile::setHelp(const std::optional<QString>& help) {
    help_ = help;
    // An empty tooltip text makes Qt show no tooltip, which is how absent help is expressed.
    setToolTip(help.value_or(QString()));
}

void StatTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PanelModifier::paint(painter, QRectF(rect()), false);
}

} // namespace orvane::widgets
