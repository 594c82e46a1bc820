#pragma once
// A filled status dot with a soft glow of its own colour.

#include <QColor>
#include <QWidget>

class QPainter;

namespace orvane::widgets {

class StatusDot : public QWidget {
    Q_OBJECT

public:
    explicit StatusDot(const QColor& color = QColor(), qreal size = 8, QWidget* parent = nullptr);

    void setColor(const QColor& color);
    const QColor& color() const { return color_; }
    void setDotSize(qreal size);
    qreal dotSize() const { return size_; }

    QSize sizeHint() const override;

    // Draws a dot of `size` centred on `centre`, with its glow, for delegates and canvases.
    static void paint(QPainter& painter, const QPointF& centre, qreal size, const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void resized();

    QColor color_;
    qreal size_;
};

} // namespace orvane::widgets
