/*
 * Builds form rows of a title, a slider and a value label, and lines up the titles of rows given
 * the same LabelColumn. labeledSlider() returns a row without a parent, so the caller has to place
 * it or delete it; the label, slider and value belong to the row.
 */
#include "widgets/LabeledSlider.h"

#include "widgets/Typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <algorithm>

namespace orvane::widgets {

LabelColumn::LabelColumn(QObject* parent)
    : QObject(parent) {}

// Titles wanting 40, 70 and 55 give a column of 40, then 70 for both, and the third is raised to
// 70. The column grows but never shrinks.
void LabelColumn::add(QLabel* label) {
    labels_.emplace_back(label);
    const int wanted = label->sizeHint().width();
    if (wanted > width_) {
        width_ = wanted;
        for (const QPointer<QLabel>& each : labels_) {
            // A label deleted along with its row leaves a null pointer here.
            if (each) {
                each->setMinimumWidth(width_);
            }
        }
    } else {
        label->setMinimumWidth(width_);
    }
}

LabeledSlider labeledSlider(const QString& title, int valueWidth, LabelColumn& column, const QString& name) {
    auto* row = new QWidget();
    row->setObjectName(name + QStringLiteral("Row"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* label = new QLabel(title, row);
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    column.add(label);
    auto* slider = new QSlider(Qt::Horizontal, row);
    slider->setObjectName(name);
    slider->setAccessibleName(title);
    label->setBuddy(slider);
    layout->addWidget(slider, 1);
    auto* value = new QLabel(row);
    value->setObjectName(name + QStringLiteral("Value"));
    value->setTextFormat(Qt::PlainText);
    value->setFixedWidth(valueWidth);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value->setFont(Typography::body());
    layout->addWidget(value);
    return {row, slider, value};
}

} // namespace orvane::widgets
