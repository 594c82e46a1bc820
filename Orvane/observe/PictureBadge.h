#pragma once
// A small text badge laid over the live picture: the caption font with digits of equal width (a
// frame number that changes does not jitter), an optional symbol before the text, on a dark capsule
// that keeps it readable over any picture.

#include "widgets/Symbols.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>
#include <optional>

namespace orvane::widgets {
class PaintedText;
} // namespace orvane::widgets

namespace orvane::observe {

class PictureBadge : public QWidget {
    Q_OBJECT

public:
    explicit PictureBadge(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;
    // As the text's own (widgets::PaintedText): a badge that changes at every frame is told to a
    // screen reader at a slower pace.
    void setNameChangesHeldBack(bool heldBack);
    void tellName();
    void setColor(const QColor& color);
    QColor color() const;
    void setSymbol(const std::optional<widgets::SymbolName>& symbol);
    const std::optional<widgets::SymbolName>& symbol() const { return symbol_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The capsule, filled once for the badge's size and pixel ratio and laid over at each paint
    // (the frame badge is painted with every frame).
    QImage capsule_;
    std::optional<widgets::SymbolName> symbol_;
    widgets::PaintedText* glyph_;
    widgets::PaintedText* text_;
};

} // namespace orvane::observe
