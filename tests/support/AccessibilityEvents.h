#pragma once
// Every accessibility event the application sends while a recorder lives, as a screen reader's
// bridge would receive it: Qt hands each one to the recorder's update handler instead of the
// bridge. A test counts them (no event where nothing changed) and reads what was announced (the
// notifications that showed) and where the focus went.

#include "widgets/Announcement.h"

#include <QAccessible>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <map>
#include <vector>

namespace orvane::testing {

class AccessibilityEvents {
public:
    struct Event {
        QAccessible::Event type = QAccessible::InvalidEvent;
        QPointer<QObject> object;
        // Read when the event was sent.
        QAccessible::Role role = QAccessible::NoRole;
        QString name;
        QString description;
        QString value;
        QString className;
    };

    // Whether the bridge to assistive technology is on: only then does Qt send events at all.
    static bool bridgeActive() { return QAccessible::isActive(); }

    // Keeps what every accessible object below `root` says now, so that a later event can be told
    // apart from one that says the same again.
    void remember(QWidget* root) {
        std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
            if (node == nullptr || !node->isValid()) {
                return;
            }
            if (QObject* object = node->object()) {
                known_[object] = {object, node->text(QAccessible::Name), node->text(QAccessible::Description),
                                  node->text(QAccessible::Value)};
            }
            for (int i = 0; i < node->childCount(); ++i) {
                walk(node->child(i));
            }
        };
        walk(QAccessible::queryAccessibleInterface(root));
    }

    // The name, description and value events that said what the object already said (before, or
    // when `remember` read it), as "class 'object name' name: text" lines.
    QStringList repeats() const { return repeats_; }

    AccessibilityEvents() {
        current() = this;
        previous_ = QAccessible::installUpdateHandler(&AccessibilityEvents::record);
    }
    ~AccessibilityEvents() {
        QAccessible::installUpdateHandler(previous_);
        current() = nullptr;
    }
    AccessibilityEvents(const AccessibilityEvents&) = delete;
    AccessibilityEvents& operator=(const AccessibilityEvents&) = delete;

    const std::vector<Event>& events() const { return events_; }
    void clear() { events_.clear(); }

    // The texts of the notifications that showed, in order: what a screen reader spoke on sight.
    // What still waits for the application to settle is shown first.
    QStringList announced() const {
        widgets::Announcement::sayWaitingNow();
        QStringList said;
        for (const Event& event : events_) {
            if (event.type == QAccessible::ObjectShow && event.role == QAccessible::Notification) {
                said.append(event.name);
            }
        }
        return said;
    }

    // The events that tell of a change (names, descriptions, values, states, text, focus), not the
    // building of views or a notification showing.
    std::vector<Event> changes() const {
        std::vector<Event> found;
        for (const Event& event : events_) {
            switch (event.type) {
            case QAccessible::NameChanged:
            case QAccessible::DescriptionChanged:
            case QAccessible::ValueChanged:
            case QAccessible::StateChanged:
            case QAccessible::TextUpdated:
            case QAccessible::TextInserted:
            case QAccessible::TextRemoved:
            case QAccessible::Focus:
                found.push_back(event);
                break;
            default:
                break;
            }
        }
        return found;
    }

private:
    static AccessibilityEvents*& current() {
        static AccessibilityEvents* recorder = nullptr;
        return recorder;
    }

    static void record(QAccessibleEvent* event) {
        AccessibilityEvents* self = current();
        if (self == nullptr) {
            return;
        }
        Event seen;
        seen.type = event->type();
        seen.object = event->object();
        if (QAccessibleInterface* iface = event->accessibleInterface();
            iface != nullptr && iface->isValid()) {
            seen.role = iface->role();
            seen.name = iface->text(QAccessible::Name);
            seen.description = iface->text(QAccessible::Description);
            seen.value = iface->text(QAccessible::Value);
        }
        if (event->object() != nullptr) {
            seen.className = QString::fromLatin1(event->object()->metaObject()->className());
            self->check(seen);
        }
        self->events_.push_back(std::move(seen));
    }

    struct Said {
        // Null once the object is gone: another object made at its address is not the same one.
        QPointer<QObject> alive;
        QString name;
        QString description;
        QString value;
    };

    void check(const Event& event) {
        QObject* object = event.object.data();
        const auto known = known_.find(object);
        const auto note = [&](const char* what, const QString& text) {
            repeats_.append(QStringLiteral("%1 '%2' %3: %4")
                                .arg(event.className, object->objectName(), QLatin1String(what), text));
        };
        if (known != known_.end() && known->second.alive == object) {
            switch (event.type) {
            case QAccessible::NameChanged:
                if (known->second.name == event.name) {
                    note("name", event.name);
                }
                break;
            case QAccessible::DescriptionChanged:
                if (known->second.description == event.description) {
                    note("description", event.description);
                }
                break;
            case QAccessible::ValueChanged:
                if (known->second.value == event.value) {
                    note("value", event.value);
                }
                break;
            default:
                break;
            }
        }
        // A change event says its own text only: the description a value change carries (read
        // as it was sent) is not yet told, and the event that tells it is not a repeat.
        Said& said = known_[object];
        if (said.alive != object) {
            said = {object, event.name, event.description, event.value};
        } else if (event.type == QAccessible::NameChanged) {
            said.name = event.name;
        } else if (event.type == QAccessible::DescriptionChanged) {
            said.description = event.description;
        } else if (event.type == QAccessible::ValueChanged) {
            said.value = event.value;
        } else {
            said = {object, event.name, event.description, event.value};
        }
    }

    QAccessible::UpdateHandler previous_ = nullptr;
    std::vector<Event> events_;
    std::map<QObject*, Said> known_;
    QStringList repeats_;
};

// What the notifications shown in `window` say, oldest first: what a screen reader spoke there (a
// window keeps its latest few), read from their accessible interfaces, so without a bridge too.
// What still waits for the application to settle is shown first.
inline QStringList announcementsIn(QWidget* window) {
    widgets::Announcement::sayWaitingNow();
    QStringList said;
    for (QObject* child : window->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget == nullptr || !widget->isVisible()) {
            continue;
        }
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
        if (iface != nullptr && iface->role() == QAccessible::Notification) {
            said.append(iface->text(QAccessible::Name));
        }
    }
    return said;
}

} // namespace orvane::testing
