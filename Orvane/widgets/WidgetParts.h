#pragma once
// Small builders the screens share: UTF-8 text for a widget, a wrapping or selectable text, a
// one-point divider,
// a margin-less column and emptying a layout.

#include <QString>
#include <optional>
#include <string>

class QBoxLayout;
class QColor;
class QFont;
class QLayout;
class QVBoxLayout;
class QWidget;

namespace orvane::widgets {

class PaintedText;
class SelectableText;

// A UTF-8 text (an engine's or a record's) as a widget's text.
inline QString qs(const std::string& text) {
    return QString::fromStdString(text);
}
// An optional UTF-8 text as an optional widget text.
inline std::optional<QString> qs(const std::optional<std::string>& text) {
    return text ? std::optional<QString>(QString::fromStdString(*text)) : std::nullopt;
}

// A text that wraps onto as many lines as it needs; named `name` when one is given.
PaintedText* wrappedText(const QString& text, const QFont& font, const QColor& color, QWidget* parent,
                         const char* name = nullptr);
// A selectable text (an engine's text, shown plain); named `name` when one is given.
SelectableText* selectableText(const QString& text, const QFont& font, const QColor& color, QWidget* parent,
                               const char* name = nullptr);
// A one-point horizontal line in the border colour.
QWidget* divider(QWidget* parent);
// A vertical column on `owner` without margins.
QVBoxLayout* stack(QWidget* owner, int spacing);
// Takes every item out of `layout` and deletes it; the widgets in it (and in the layouts nested in
// it) are hidden and deleted once control returns to the event loop.
void clearLayout(QBoxLayout* layout);
// Takes every item out of `layout` and deletes it at once, with its widgets and those of the layouts
// nested in it. Not from a slot of one of those widgets: clearLayout waits for the event loop.
void deleteLayoutItems(QLayout* layout);

} // namespace orvane::widgets
