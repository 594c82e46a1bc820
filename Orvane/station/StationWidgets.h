#pragma once
// Small building blocks shared by the station screens: texts in the type styles, buttons in the
// prominent and plain looks, dividers, the labelled number field and the panel box of one member of
// a panel group.

#include "station/StationTexts.h"
#include "widgets/WidgetParts.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <optional>
#include <string>

class QBoxLayout;
class QLayout;
class QLineEdit;
class QPushButton;
class QWidget;

namespace orvane::widgets {
class KeyValueRow;
class PaintedText;
} // namespace orvane::widgets

namespace orvane::station {

using widgets::divider;
using widgets::qs;

// A one-line text; `maxLines` 0 wraps without limit.
widgets::PaintedText* textView(const QString& text, const QFont& font, const QColor& color, QWidget* parent,
                               const char* name = nullptr, int maxLines = 1);
// A wrapping caption that can be selected and copied.
QWidget* selectableText(const QString& text, const QFont& font, const QColor& color, QWidget* parent,
                        const char* name = nullptr);

// A borderless text button in the caption font and cyan.
QPushButton* plainButton(const QString& text, QWidget* parent, const char* name = nullptr);
// A refresh button showing only "arrow.clockwise".
QPushButton* refreshButton(QWidget* parent, const char* name);

// The caption label over a 120-point text field; the field is returned through `field`. With
// `problem`, a hidden orange line under the field says what is wrong with its text (named after the
// field with "Problem" appended); editing the field hides it again.
QWidget* labelledField(const QString& label, QLineEdit** field, QWidget* parent, const char* name,
                       widgets::PaintedText** problem = nullptr);

// One member of a panel group: `content` in its own padded panel box.
QWidget* panelBox(QWidget* content, int padding = 12);

// Sets a key-value row's value and colour, and its caption (none when absent).
void setRow(widgets::KeyValueRow* row, const std::string& value, const QColor& color,
            const std::optional<std::string>& caption = std::nullopt);

// Removes every item of `layout`, deleting its widgets and nested layouts.
void clearLayout(QLayout* layout);

// Sets a text only when it changed.
void setText(widgets::PaintedText* view, const std::string& text);

} // namespace orvane::station
