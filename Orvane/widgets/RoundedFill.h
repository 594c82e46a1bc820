#pragma once
// A plain rounded rectangle filled with one colour, drawn behind whatever is laid out in it: the
// ground of cards, rows, placeholders, badges and bars. It may be outlined too.

#include <QColor>
#include <QWidget>

namespace orvane::widgets {

class RoundedFill : public QWidget {
public:
    RoundedFill(const QColor& fill, qreal radius, QWidget* parent = nullptr);

    // A one-pixel outline inside the edge; none by default.
    void setOutline(const QColor& outline);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fill_;
    qreal radius_;
    QColor outline_;
};

} // namespace orvane::widgets
