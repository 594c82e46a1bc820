#pragma once
// A capsule label: the text in its colour on a faint capsule of the same colour. A chip drawn
// narrower than its text cuts the text with an ellipsis. By default a chip is as wide as its text;
// one that may shrink (`setShrinks`) gives way to its column and shows its whole text in a tooltip
// while it is cut.

#include "widgets/AccessibleView.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

class QPainter;

namespace orvane::widgets {

class Chip : public QWidget, public AccessibleView {
    Q_OBJECT

public:
    explicit Chip(const QString& text = {}, const QColor& color = QColor(), QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return text_; }
    void setColor(const QColor& color);
    const QColor& color() const { return color_; }

    // Lets the chip be narrower than its text (down to the ellipsis alone), never wider.
    void setShrinks(bool shrinks);
    bool shrinks() const { return shrinks_; }
    // The text as drawn at the chip's width.
    QString shownText() const;

    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
    QString accessibleText() const override { return text_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static QFont chipFont();
    // Size of a chip showing `text`.
    static QSize sizeFor(const QString& text);
    // Draws a chip into `rect`, for delegates and canvases.
    static void paint(QPainter& painter, const QRectF& rect, const QString& text, const QColor& color);
    // `text` as it fits a chip `width` wide.
    static QString fitted(const QString& text, qreal width);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateToolTip();

    QString text_;
    QColor color_;
    bool shrinks_ = false;
    // The size of the text in the chip's font, measured once for each text: the view over a
    // playing picture asks for it with every frame.
    mutable QSize hint_;
    // The chip as last drawn, for its size and device pixel ratio: a chip over a playing picture is
    // painted again on every frame.
    QImage drawn_;
};

} // namespace orvane::widgets
