/*
 * Gives marked, non-editable combo boxes an accessible interface of their own and announces
 * entries reached by keys. readComboBox sets a mark on the combo box, attaches a KeyedChange
 * filter and drops an interface of another class; the next query runs through comboFactory, which
 * checks the mark and builds a ComboInterface. The marks are dynamic properties of the combo box
 * itself, so factory, filter and sayKeyedChangesElsewhere share them without a table to keep in
 * step.
 */
#include "widgets/ComboReading.h"

#include "widgets/Announcement.h"
#include "widgets/AppStyle.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QTimer>
#include <algorithm>

namespace orvane::widgets {

namespace {

constexpr const char* kRead = "orvaneComboRead";
constexpr const char* kKeyedSaidElsewhere = "orvaneComboKeyedSaidElsewhere";

bool isRead(const QObject* object) {
    const auto* combo = qobject_cast<const QComboBox*>(object);
    // Editability is tested at each call, not only when the mark was set, so a marked combo box
    // made editable later gets no ComboInterface from the factory.
    return combo != nullptr && !combo->isEditable() && combo->property(kRead).toBool();
}

// Qt's own reading, with the shown entry as a read-only text.
class ComboInterface final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ComboInterface(QComboBox* combo)
        : QAccessibleWidget(combo, QAccessible::ComboBox) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) {
            // The caller casts the void pointer back to the text interface, so it must point at
            // that base part of the object; returning plain `this` would give the wrong address.
            return static_cast<QAccessibleTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    // The list, as Qt's own reading has it.
    int childCount() const override { return combo()->view() != nullptr ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 && combo()->view() != nullptr
                   ? QAccessible::queryAccessibleInterface(combo()->view())
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child != nullptr && combo()->view() != nullptr && child->object() == combo()->view() ? 0 : -1;
    }

    QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name: {
            const QString given = combo()->accessibleName();
            // Without a given accessible name the shown entry stands in, so name and value are
            // then the same text.
            return given.isEmpty() ? combo()->currentText() : given;
        }
        case QAccessible::Value:
            return combo()->currentText();
        case QAccessible::Description: {
            // A help text that only repeats the entry (the tooltip that follows the choice, which may
            // lag behind it) says nothing more than the value.
            const QString given = QAccessibleWidget::text(t);
            return given == combo()->currentText() || AppStyle::tipFollowsChoice(combo()) ? QString() : given;
        }
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QStringList actionNames() const override {
        return {QAccessibleActionInterface::showMenuAction(), QAccessibleActionInterface::pressAction()};
    }
    void doAction(const QString& action) override {
        if (action == QAccessibleActionInterface::showMenuAction() ||
            action == QAccessibleActionInterface::pressAction()) {
            // Both actions toggle: with the list open, either one closes it.
            if (combo()->view() != nullptr && combo()->view()->isVisible()) {
                combo()->hidePopup();
            } else {
                combo()->showPopup();
            }
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    // The shown entry, read only.
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override {
        const QString shown = combo()->currentText();
        const int from = std::clamp(startOffset, 0, static_cast<int>(shown.size()));
        // A negative end means the end of the text. The end is clamped from `from` upwards, so the
        // length is never negative: for a five-character entry, (2, -1) gives the last three
        // characters and (4, 1) gives none.
        const int to = endOffset < 0 ? static_cast<int>(shown.size())
                                     : std::clamp(endOffset, from, static_cast<int>(shown.size()));
        return shown.mid(from, to - from);
    }
    int characterCount() const override { return static_cast<int>(combo()->currentText().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

private:
    QComboBox* combo() const { return static_cast<QComboBox*>(object()); }
};

QAccessibleInterface* comboFactory(const QString&, QObject* object) {
    // Null leaves the object to the other factories and in the end to Qt's own interface.
    return isRead(object) ? new ComboInterface(static_cast<QComboBox*>(object)) : nullptr;
}

// Notes the keys the combo box gets, so that the change of entry they make is said.
class KeyedChange final : public QObject {
public:
    explicit KeyedChange(QComboBox* combo)
        : QObject(combo)
        , combo_(combo) {
        combo->installEventFilter(this);
        // The signal also comes for changes made by the program; the flag and the focus test keep
        // those silent unless they fall within the handling of a key.
        QObject::connect(combo, &QComboBox::currentIndexChanged, this, [this] {
            if (keyed_ && combo_->hasFocus() && !combo_->isEditable() &&
                !combo_->property(kKeyedSaidElsewhere).toBool()) {
                Announcement::say(combo_, combo_->currentText());
            }
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == combo_ && event->type() == QEvent::KeyPress) {
            // The filter runs before the combo box sees the key, so the flag is already up when
            // the index changes; the zero timer lowers it once control is back in the event loop.
            keyed_ = true;
            // The change the key makes comes while it is handled.
            QTimer::singleShot(0, this, [this] { keyed_ = false; });
        }
        return false;
    }

private:
    QComboBox* combo_;
    bool keyed_ = false;
};

} // namespace

void sayKeyedChangesElsewhere(QComboBox* combo) {
    // Read at each change, so this may be called before or after readComboBox.
    combo->setProperty(kKeyedSaidElsewhere, true);
}

void readComboBox(QComboBox* combo) {
    // Factories are global to the process, so the static installs this one on the first call only.
    static const bool installed = [] {
        QAccessible::installFactory(comboFactory);
        return true;
    }();
    (void)installed;
    // A second call stops here; otherwise a second KeyedChange would say each entry twice.
    if (combo->isEditable() || combo->property(kRead).toBool()) {
        return;
    }
    // Must come before the query below: the factory reads this mark, and without it that query
    // would build Qt's own interface again.
    combo->setProperty(kRead, true);
    new KeyedChange(combo);
    // An interface made before (Qt's own) is dropped: the next one asked for is made here.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(combo);
        made != nullptr && dynamic_cast<ComboInterface*>(made) == nullptr) {
        // Qt caches one interface per object and does not ask the factories while it is there, so
        // the old one has to go.
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

} // namespace orvane::widgets
