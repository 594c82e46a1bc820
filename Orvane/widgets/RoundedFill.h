#pragma once
// A plain rounded rectangle filled with one colour, drawn behind whatever is laid out in it: the
// ground of cards, rows, placeholders and badges.

#include <QColor>
#include <QWidget>

namespace orvane::widgets {

class RoundedFill : public QWidget {
public:
    RoundedFill(const QColor& fill, qreal radius, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fill_;
    qreal radius_;
};

} // namespace orvane::widgets
