#pragma once
// The small widgets the processors tab, the profile editor and the sharing screens are built from.

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>
#include <QVBoxLayout>

class QHBoxLayout;
class QLayout;
class QPushButton;

namespace orvane::settings {

// A plain-text label in `font` and `color`, wrapped when `wraps`; added to `into` when given.
QLabel* textLine(const QString& text, const QFont& font, const QColor& color, QLayout* into = nullptr,
                 const char* name = nullptr, bool wraps = true);
void setTextColor(QWidget* widget, const QColor& color);

// A titled section in the settings look (title over a panel), added to `into`; answers the panel's
// column. The section widget is named `name`.
QVBoxLayout* titledSection(const QString& title, QVBoxLayout* into, const char* name = nullptr,
                           QLabel** titleLabel = nullptr);

// An empty list of rows named `name`, added to `into`; answers the column that holds its rows.
QVBoxLayout* rowList(QVBoxLayout* into, const char* name);

// The look of a button whose action destroys something (red text while enabled); it carries the
// property "destructive".
void makeDestructive(QPushButton* button);

// Makes a wrapped label at least as tall as its text needs at `width`: a window sizes itself from
// minimum heights, not from the height a wrapped text takes at the window's width.
void fitWrapped(QLabel* label, int width);

// Runs the layouts of `widget` and of every widget in it now, innermost first. A nested widget
// passes its new height to the layout around it only once its own layout has run, which Qt leaves
// to later turns of the event loop (and skips while it is hidden).
void runNestedLayouts(QWidget* widget);

// Lets a sheet of fixed width grow to the height its content needs now (a fixed width keeps the
// layout from setting the window's minimum height by itself).
void fitSheetHeight(QWidget* sheet);

} // namespace orvane::settings
