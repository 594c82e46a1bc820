#pragma once
// A button that is only a symbol: no border and no fill, the symbol in its colour, dimmed while
// pressed.

#include "widgets/Symbols.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>

namespace orvane::widgets {

class PlainSymbolButton : public QAbstractButton {
    Q_OBJECT

public:
    // `font` is the font the symbol takes its size from.
    PlainSymbolButton(const SymbolName& symbol, const QFont& font, const QColor& color,
                      QWidget* parent = nullptr);

    const SymbolName& symbol() const { return symbol_; }
    const QColor& color() const { return color_; }
    void setColor(const QColor& color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SymbolName symbol_;
    QColor color_;
};

} // namespace orvane::widgets
