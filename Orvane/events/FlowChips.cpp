/*
 * Places its chips by hand, without a QLayout: the constructor makes one child chip per string,
 * and place() sets their geometry then and again on every resize. heightForWidth() walks the same
 * rows to tell a parent layout how tall the result is, so a change to the row arithmetic in one
 * has to be made in the other.
 */
#include "events/FlowChips.h"

#include "widgets/Chip.h"

#include <QResizeEvent>
#include <algorithm>

namespace orvane::events {

FlowChips::FlowChips(const QStringList& items, const QColor& color, QWidget* parent)
    : QWidget(parent)
    , items_(items) {
    setObjectName("flowChips");
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (const QString& item : items_) {
        auto* chip = new widgets::Chip(item, color, this);
        chip->setShrinks(true);
        chips_.push_back(chip);
    }
    place();
}

int FlowChips::columnsFor(int width) {
    // A row of n columns needs 110n + 6(n - 1) points, so one gap is added before dividing: 226
    // gives 232 / 116 = 2 columns, 225 gives 1.
    return std::max(1, (width + spacing) / (minimumCellWidth + spacing));
}

int FlowChips::heightForWidth(int width) const {
    if (chips_.empty()) {
        return 0;
    }
    const int columns = columnsFor(width);
    int height = 0;
    for (std::size_t start = 0; start < chips_.size(); start += static_cast<std::size_t>(columns)) {
        int row = 0;
        for (std::size_t i = start; i < std::min(chips_.size(), start + static_cast<std::size_t>(columns));
             ++i) {
            row = std::max(row, chips_[i]->sizeHint().height());
        }
        height += row + (start > 0 ? spacing : 0);
    }
    return height;
}

QSize FlowChips::sizeHint() const {
    const int width = std::max(this->width(), minimumCellWidth);
    return QSize(width, heightForWidth(width));
}

QSize FlowChips::minimumSizeHint() const {
    return QSize(0, heightForWidth(std::max(width(), 1)));
}

void FlowChips::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void FlowChips::place() {
    const int columns = columnsFor(width());
    // At width 300, two columns share 300 - 6 = 294, so a cell is 147 wide.
    const int cell = std::max(1, (width() - spacing * (columns - 1)) / columns);
    int y = 0;
    for (std::size_t start = 0; start < chips_.size(); start += static_cast<std::size_t>(columns)) {
        int row = 0;
        const std::size_t end = std::min(chips_.size(), start + static_cast<std::size_t>(columns));
        for (std::size_t i = start; i < end; ++i) {
            const QSize hint = chips_[i]->sizeHint();
            const int column = static_cast<int>(i - start);
            chips_[i]->setGeometry(column * (cell + spacing), y, std::min(hint.width(), cell), hint.height());
            row = std::max(row, hint.height());
        }
        y += row + spacing;
    }
    // Both size hints depend on the current width, so the parent layout has to ask for them again.
    updateGeometry();
}

} // namespace orvane::events
