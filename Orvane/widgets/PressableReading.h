#pragma once
// The part every button read in its own words shares: its name is its accessible name, or its text
// without the mnemonic's ampersand, and a screen reader presses it as the operator clicks it (not
// while it is disabled). A role of its own, and its states, are the reading's to give.

#include <QAbstractButton>
#include <QAccessibleWidget>

namespace orvane::widgets {

class PressableReading : public QAccessibleWidget {
public:
    PressableReading(QAbstractButton* button, QAccessible::Role role)
        : QAccessibleWidget(button, role) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            const QString given = button()->accessibleName();
            return given.isEmpty() ? QString(button()->text()).remove(u'&') : given;
        }
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override {
        if (name != pressAction()) {
            QAccessibleWidget::doAction(name);
        } else if (button()->isEnabled()) {
            button()->click();
        }
    }

protected:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(object()); }
};

} // namespace orvane::widgets
