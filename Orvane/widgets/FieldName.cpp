#include "widgets/FieldName.h"

#include <QLabel>
#include <QWidget>

namespace orvane::widgets {

void nameField(QWidget* field, const QString& name) {
    field->setAccessibleName(name);
    QWidget* parent = field->parentWidget();
    if (parent == nullptr) {
        return; // a label is tied to a field beside it, under the same parent
    }
    // The relation Qt reads looks for the label among the field's siblings, shown or not.
    auto* label = new QLabel(name, parent);
    label->setObjectName(field->objectName() + QStringLiteral("Name"));
    label->hide();
    label->setBuddy(field);
}

} // namespace orvane::widgets
