#pragma once
// A button that is only a symbol: no border and no fill, the symbol in its colour, dimmed while
// pressed, ringed while it has the keyboard focus. It is named in words for assistive technology
// (the symbol's code point means nothing to a screen reader), so every button is made with its name.

#include "widgets/Symbols.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>

namespace orvane::widgets {

class PlainSymbolButton : public QAbstractButton {
    Q_OBJECT

public:
    // `name` says in words what the button does; `font` is the font the symbol takes its size from.
    PlainSymbolButton(const SymbolName& symbol, const QString& name, const QFont& font, const QColor& color,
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
