#pragma once
// The fixed dark palette of every window.
//
// Screens take every colour from here, at times with an extra opacity applied where they draw.
// Status colours are only green, cyan, yellow, orange, red, gray, textSecondary and textTertiary.
// Each colour is built once, on first use, and only read afterwards.

#include <QColor>
#include <QPalette>
#include <QString>

namespace orvane::presentation {

class Theme {
public:
    Theme() = delete;

    static const QColor& background();
    static const QColor& panel();
    static const QColor& panelRaised();
    static const QColor& header();
    static const QColor& inspector();
    static const QColor& border();
    static const QColor& borderStrong();
    static const QColor& cyan();
    static const QColor& cyanDim();
    static const QColor& selection();
    static const QColor& textPrimary();
    static const QColor& textSecondary();
    static const QColor& textTertiary();
    static const QColor& green();
    static const QColor& red();
    static const QColor& orange();
    static const QColor& yellow();
    static const QColor& gray();

    // `color` with its opacity multiplied by `opacity`.
    static QColor withOpacity(const QColor& color, qreal opacity);
    // `color` as a style sheet colour, its opacity kept: "rgba(r, g, b, a)". QColor::name() drops
    // the opacity, which turns the faint borders into opaque white lines.
    static QString css(const QColor& color);

    // The widget palette of the dark colour scheme, built from the colours above.
    static const QPalette& darkPalette();
};

} // namespace orvane::presentation
