#pragma once
// The small "×" count capsule of a notice that repeated: "×" and the count in the notice's level
// colour, on a faint capsule of the same colour.

#include <QColor>
#include <QWidget>
#include <cstdint>

namespace orvane::widgets {

class PaintedText;

class RepeatBadge : public QWidget {
    Q_OBJECT

public:
    explicit RepeatBadge(std::int64_t count = 2, const QColor& color = QColor(), QWidget* parent = nullptr);

    void setCount(std::int64_t count);
    std::int64_t count() const { return count_; }
    void setColor(const QColor& color);
    const QColor& color() const { return color_; }

    // "×" followed by the count.
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void display(std::int64_t count);

    std::int64_t count_;
    QColor color_;
    PaintedText* label_;
};

} // namespace orvane::widgets
