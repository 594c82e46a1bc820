/*
 * Both setters compare the new text with the one the widget holds and call Qt only when they
 * differ; `widget` must not be null.
 */
#include "widgets/AccessibleText.h"

#include <QWidget>

namespace orvane::widgets {

void setAccessibleName(QWidget* widget, const QString& name) {
    if (widget->accessibleName() != name) {
        widget->setAccessibleName(name);
    }
}

void setAccessibleDescription(QWidget* widget, const QString& description) {
    if (widget->accessibleDescription() != description) {
        widget->setAccessibleDescription(description);
    }
}

} // namespace orvane::widgets
