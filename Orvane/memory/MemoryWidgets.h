#pragma once
// Small building blocks the memory views share: text runs, link and prominent buttons, the
// switch-style check box, and a container whose children are replaced as a whole.

#include <QColor>
#include <QFont>
#include <QString>

class QAbstractButton;
class QCheckBox;
class QPushButton;
class QWidget;

namespace orvane::widgets {
class PaintedText;
} // namespace orvane::widgets

namespace orvane::memory {

// Plain text in `font` and `color`; `lines` as PaintedText::setMaxLines (0 wraps without limit).
widgets::PaintedText* text(const QString& text, const QFont& font, const QColor& color, QWidget* parent,
                           int lines = 1);
// A borderless button whose title reads as a link (cyan), optionally after a symbol.
QPushButton* linkButton(const QString& title, QWidget* parent, const char* symbol = nullptr);
// The small control size.
void makeSmall(QAbstractButton* button);
// A check box drawn as a switch.
QCheckBox* switchToggle(const QString& title, QWidget* parent);
// A tooltip that shows `text` as it is: Qt reads a tooltip that looks like markup as rich text, so
// such a text is escaped first.
QString plainToolTip(const QString& text);

} // namespace orvane::memory
