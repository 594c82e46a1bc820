#include "widgets/ExpanderReading.h"

#include "widgets/PressableReading.h"

#include <QAbstractButton>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace orvane::widgets {

namespace {

constexpr const char* kExpander = "orvaneExpander";
constexpr const char* kOpen = "orvaneExpanderOpen";

// Where an event comes from on the accessibility bus: the application's service and its root.
struct BusReference {
    QString service;
    QDBusObjectPath path;
};

} // namespace
} // namespace orvane::widgets

Q_DECLARE_METATYPE(orvane::widgets::BusReference)

namespace orvane::widgets {

namespace {

QDBusArgument& operator<<(QDBusArgument& out, const BusReference& reference) {
    out.beginStructure();
    out << reference.service << reference.path;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, BusReference& reference) {
    in.beginStructure();
    in >> reference.service >> reference.path;
    in.endStructure();
    return in;
}

// A push button that is expandable, and expanded while open. It carries no "collapsed" state: a
// reader that keeps the states it was told would otherwise hold both after the first change.
class ExpanderInterface final : public PressableReading {
public:
    explicit ExpanderInterface(QAbstractButton* button)
        : PressableReading(button, QAccessible::Button) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = expanderOpen(button());
        return state;
    }
};

QAccessibleInterface* expanderFactory(const QString&, QObject* object) {
    if (object != nullptr && object->property(kExpander).toBool()) {
        if (auto* button = qobject_cast<QAbstractButton*>(object)) {
            return new ExpanderInterface(button);
        }
    }
    return nullptr;
}

void installExpanderFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(expanderFactory);
        qDBusRegisterMetaType<BusReference>();
        return true;
    }();
    (void)installed;
}

// Qt's bridge to the accessibility bus passes on a change of the checked, enabled and focused
// states only, so a reader would hear of an opening only when it reads the control again. The change
// is told on the bridge's own connection ("a11y"), where the reader finds the object it names; with
// no such connection (no bridge, or one of another make) nothing is sent.
void tellBusExpanded(QAccessibleInterface* made, bool open) {
    QDBusConnection bus(QStringLiteral("a11y"));
    if (!bus.isConnected()) {
        return;
    }
    const QString path =
        QStringLiteral("/org/a11y/atspi/accessible/") + QString::number(QAccessible::uniqueId(made));
    QDBusMessage signal = QDBusMessage::createSignal(path, QStringLiteral("org.a11y.atspi.Event.Object"),
                                                     QStringLiteral("StateChanged"));
    signal << QStringLiteral("expanded") << int(open) << 0 << QVariant::fromValue(QDBusVariant(QVariant(0)))
           << QVariant::fromValue(BusReference{
                  bus.baseService(), QDBusObjectPath(QStringLiteral("/org/a11y/atspi/accessible/root"))});
    bus.send(signal);
}

void tellExpanded(QAbstractButton* button) {
    if (!QAccessible::isActive()) {
        return;
    }
    QAccessible::State changed;
    changed.expanded = true;
    QAccessibleStateChangeEvent event(button, changed);
    QAccessible::updateAccessibility(&event);
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(button); made != nullptr) {
        tellBusExpanded(made, expanderOpen(button));
    }
}

} // namespace

void readAsExpander(QAbstractButton* button) {
    installExpanderFactory();
    if (button->property(kExpander).toBool()) {
        return;
    }
    button->setProperty(kExpander, true);
    // An interface made before the mark (Qt makes one as the widget is built) gives way to ours.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(button);
        made != nullptr && dynamic_cast<ExpanderInterface*>(made) == nullptr) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
    if (button->isCheckable()) {
        QObject::connect(button, &QAbstractButton::toggled, button, [button] { tellExpanded(button); });
    }
}

void setExpanderOpen(QAbstractButton* button, bool open) {
    if (button->property(kOpen).toBool() == open) {
        return;
    }
    button->setProperty(kOpen, open);
    tellExpanded(button);
}

bool expanderOpen(const QAbstractButton* button) {
    return button->isCheckable() ? button->isChecked() : button->property(kOpen).toBool();
}

} // namespace orvane::widgets
