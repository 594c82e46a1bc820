#pragma once
// Sets what assistive technology reads of a widget only when it changes. Qt tells the bridge of
// every name or description it is given, changed or not, and a screen reader takes each such event
// as news: a view that sets its texts at every refresh would flood it with the same words.

#include <QString>

class QWidget;

namespace orvane::widgets {

// Gives `widget` the accessible name `name` unless it has it already.
void setAccessibleName(QWidget* widget, const QString& name);
// Gives `widget` the accessible description `description` unless it has it already.
void setAccessibleDescription(QWidget* widget, const QString& description);

} // namespace orvane::widgets
