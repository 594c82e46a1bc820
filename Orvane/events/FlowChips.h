#pragma once
// Short labels as chips in an adaptive grid: as many columns at least 110 points wide as the width
// allows (always at least one), 6 points apart both ways, the remaining width shared among the
// columns; items fill the cells left to right, row by row, each chip at the leading edge of its cell.

#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <vector>

namespace orvane::widgets {
class Chip;
} // namespace orvane::widgets

namespace orvane::events {

class FlowChips : public QWidget {
    Q_OBJECT
public:
    FlowChips(const QStringList& items, const QColor& color, QWidget* parent = nullptr);

    const QStringList& items() const { return items_; }
    const std::vector<widgets::Chip*>& chips() const { return chips_; }

    // Columns laid out at `width`.
    static int columnsFor(int width);
    static constexpr int minimumCellWidth = 110;
    static constexpr int spacing = 6;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    QStringList items_;
    std::vector<widgets::Chip*> chips_;
};

} // namespace orvane::events
