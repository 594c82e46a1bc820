#pragma once
// A capsule label: the text in its colour on a faint capsule of the same colour.

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

class QPainter;

namespace orvane::widgets {

class Chip : public QWidget {
    Q_OBJECT

public:
    explicit Chip(const QString& text = {}, const QColor& color = QColor(), QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return text_; }
    void setColor(const QColor& color);
    const QColor& color() const { return color_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static QFont chipFont();
    // Size of a chip showing `text`.
    static QSize sizeFor(const QString& text);
    // Draws a chip into `rect`, for delegates and canvases.
    static void paint(QPainter& painter, const QRectF& rect, const QString& text, const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QColor color_;
    // The chip as last drawn, for its size and device pixel ratio: a chip over a playing picture is
    // painted again on every frame.
    QImage drawn_;
};

} // namespace orvane::widgets
