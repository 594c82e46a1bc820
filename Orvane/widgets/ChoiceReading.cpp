/*
 * Makes assistive technology read marked rows and buttons as tab lists with tabs, or as groups
 * with radio buttons. Marking stores the kind in a dynamic property, and the accessibility factory
 * looks for that property when Qt asks for an interface. Whether a choice is chosen is read live
 * through choiceChosen(), and setChoiceChosen() also moves the row's Tab stop and announces the
 * change.
 */
#include "widgets/ChoiceReading.h"

#include "widgets/ChoiceStops.h"
#include "widgets/PressableReading.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace orvane::widgets {

namespace {

constexpr const char* kChoiceRow = "orvaneChoiceRow";
constexpr const char* kChoice = "orvaneChoice";
constexpr const char* kChosen = "orvaneChosen";

ChoiceKind kindOf(const QObject* object, const char* property) {
    // Kinds are stored one higher than their value, tabs as 1 and options as 2, so a stored kind
    // is never the 0 that a missing property reads as.
    return static_cast<ChoiceKind>(object->property(property).toInt() - 1);
}

// One choice: a page tab (selected while chosen) or a radio button (checked while chosen), that a
// screen reader presses as it presses a button.
class ChoiceInterface final : public PressableReading {
public:
    ChoiceInterface(QAbstractButton* button, ChoiceKind kind)
        : PressableReading(button, kind == ChoiceKind::tabs ? QAccessible::PageTab : QAccessible::RadioButton)
        , kind_(kind) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        // Asked anew at each query, so the interface holds no copy that could fall behind the
        // button.
        const bool on = choiceChosen(button());
        if (kind_ == ChoiceKind::tabs) {
            state.selectable = true;
            state.selected = on;
        } else {
            state.checkable = true;
            state.checked = on;
        }
        return state;
    }

private:
    ChoiceKind kind_;
};

QAccessibleInterface* choiceFactory(const QString&, QObject* object) {
    if (object == nullptr || !object->isWidgetType()) {
        return nullptr;
    }
    if (object->property(kChoice).isValid()) {
        if (auto* button = qobject_cast<QAbstractButton*>(object)) {
            return new ChoiceInterface(button, kindOf(object, kChoice));
        }
    }
    if (object->property(kChoiceRow).isValid()) {
        return new QAccessibleWidget(static_cast<QWidget*>(object),
                                     kindOf(object, kChoiceRow) == ChoiceKind::tabs ? QAccessible::PageTabList
                                                                                    : QAccessible::Grouping);
    }
    // Null leaves the object to the other factories and to Qt's own interfaces.
    return nullptr;
}

void installChoiceFactory() {
    // A function-local static runs its initialiser once, so marking many buttons installs one
    // factory.
    static const bool installed = [] {
        QAccessible::installFactory(choiceFactory);
        return true;
    }();
    (void)installed;
}

// Drops an interface made for `widget` before it was marked, so the next one is made by the factory.
void forgetMadeInterface(QWidget* widget) {
    // The query itself makes an interface if there is none, and with the property already set the
    // factory makes the right one, which is kept. An interface made before the marking is deleted,
    // and the next query builds its replacement; this is why callers set the property first.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget); made != nullptr) {
        const bool ours =
            widget->property(kChoice).isValid()
                ? dynamic_cast<ChoiceInterface*>(made) != nullptr
                : made->role() == QAccessible::PageTabList || made->role() == QAccessible::Grouping;
        if (!ours) {
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
        }
    }
}

} // namespace

void readAsChoices(QWidget* row, ChoiceKind kind, const QString& name) {
    installChoiceFactory();
    row->setProperty(kChoiceRow, static_cast<int>(kind) + 1);
    row->setAccessibleName(name);
    forgetMadeInterface(row);
}

void readAsChoice(QAbstractButton* button, ChoiceKind kind) {
    installChoiceFactory();
    button->setProperty(kChoice, static_cast<int>(kind) + 1);
    forgetMadeInterface(button);
}

bool isChoice(const QObject* object) {
    return object->property(kChoice).isValid();
}

bool choiceChosen(const QAbstractButton* button) {
    // A checkable button answers by its check state alone; the property counts only for the
    // others, and a missing one means not chosen.
    return button->isCheckable() ? button->isChecked() : button->property(kChosen).toBool();
}

void setChoiceChosen(QAbstractButton* button, bool chosen) {
    if (button->property(kChosen).toBool() == chosen) {
        return;
    }
    // Stored before the Tab stop is placed, because placing reads it through choiceChosen(). Other
    // choices are not cleared here: going from one to another takes a call for each.
    button->setProperty(kChosen, chosen);
    ChoiceStops::place(button->parentWidget());
    if (QAccessible::isActive()) {
        // The flag names which state changed, not its new value, so it is set for unchoosing too;
        // the new value comes from state().
        QAccessible::State changed;
        if (kindOf(button, kChoice) == ChoiceKind::tabs) {
            changed.selected = true;
        } else {
            changed.checked = true;
        }
        QAccessibleStateChangeEvent event(button, changed);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace orvane::widgets
