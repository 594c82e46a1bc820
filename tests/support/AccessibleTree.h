#pragma once
// What assistive technology reads of a window: the accessible interfaces Qt gives its visible
// widgets, walked from the window down, set beside the texts the window shows. A test asks which
// shown text no accessible object says (a screen reader would never read it) and which object is
// named by an icon-font symbol (a screen reader would read a code point).

#include "widgets/AccessibleView.h"
#include "widgets/SelectableText.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStringList>
#include <QTabBar>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <vector>

namespace orvane::testing {

struct AccessibleNode {
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    QString description;
    QString value;
    // The text it reads as its contents (a text field's), when it has a text interface.
    QString text;
    bool focusable = false;
    QObject* object = nullptr;

    // Everything the object says.
    QString said() const { return name + u'\n' + description + u'\n' + value; }
};

// Every accessible object below `root` (and `root` itself) that is not hidden, at most `limit`.
inline std::vector<AccessibleNode> accessibleNodes(QWidget* root, std::size_t limit = 20000) {
    std::vector<AccessibleNode> nodes;
    std::set<QAccessibleInterface*> seen;
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        if (node == nullptr || !node->isValid() || nodes.size() >= limit || !seen.insert(node).second) {
            return;
        }
        if (node->state().invisible) {
            return;
        }
        QAccessibleTextInterface* text = node->textInterface();
        nodes.push_back({node->role(), node->text(QAccessible::Name), node->text(QAccessible::Description),
                         node->text(QAccessible::Value),
                         text ? text->text(0, std::min(text->characterCount(), 400)) : QString(),
                         static_cast<bool>(node->state().focusable), node->object()});
        const int count = node->childCount();
        for (int i = 0; i < count && nodes.size() < limit; ++i) {
            walk(node->child(i));
        }
    };
    walk(QAccessible::queryAccessibleInterface(root));
    return nodes;
}

inline bool holdsSymbol(const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0xE000 && c.unicode() <= 0xF8FF; });
}

// Names of accessible objects below `root` that hold an icon-font symbol.
inline QStringList symbolNames(QWidget* root) {
    QStringList found;
    for (const AccessibleNode& node : accessibleNodes(root)) {
        if (holdsSymbol(node.name)) {
            const QObject* object = node.object;
            found.append(QStringLiteral("%1 (%2 %3)")
                             .arg(node.name, object ? object->metaObject()->className() : "",
                                  object ? object->objectName() : QString()));
        }
    }
    return found;
}

// Buttons and other controls below `root` that assistive technology would announce without a name.
inline QStringList unnamedControls(QWidget* root) {
    QStringList found;
    for (const AccessibleNode& node : accessibleNodes(root)) {
        const bool control = node.role == QAccessible::PushButton || node.role == QAccessible::CheckBox ||
                             node.role == QAccessible::RadioButton || node.role == QAccessible::ButtonMenu ||
                             node.role == QAccessible::ButtonDropDown || node.role == QAccessible::Slider;
        if (control && node.name.trimmed().isEmpty()) {
            const QObject* object = node.object;
            found.append(
                object ? QStringLiteral("%1 %2").arg(object->metaObject()->className(), object->objectName())
                       : QStringLiteral("?"));
        }
    }
    return found;
}

// Visible, enabled controls below `root` that the Tab key never reaches.
inline QStringList untabbableControls(QWidget* root) {
    QStringList found;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        const bool control = qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget) ||
                             qobject_cast<QLineEdit*>(widget) || qobject_cast<QAbstractSlider*>(widget) ||
                             qobject_cast<QAbstractSpinBox*>(widget);
        if (control && widget->isVisible() && widget->isEnabled() && widget->window() == root->window() &&
            !(widget->focusPolicy() & Qt::TabFocus) && widget->focusProxy() == nullptr) {
            found.append(
                QStringLiteral("%1 %2").arg(widget->metaObject()->className(), widget->objectName()));
        }
    }
    return found;
}

// Objects below `root` that take the keyboard focus and that assistive technology would announce
// without a name, as the bridge tells them: a container that only hands the focus on, or a scroll
// area that only scrolls, should not take it at all. A text field that reads its contents is named
// by them.
inline QStringList unnamedFocusables(QWidget* root) {
    QStringList found;
    for (const AccessibleNode& node : accessibleNodes(root)) {
        if (node.focusable && node.name.trimmed().isEmpty() && node.text.trimmed().isEmpty()) {
            const QObject* object = node.object;
            found.append(
                object ? QStringLiteral("%1 %2").arg(object->metaObject()->className(), object->objectName())
                       : QStringLiteral("?"));
        }
    }
    return found;
}

// Fields below `root` (combo boxes, text fields, spin boxes, sliders) that assistive technology
// would announce by their contents alone: the label beside them is not tied to them (as a buddy or
// as their accessible name), so "Todos combo box" says neither what is chosen nor where.
// On Linux a combo box says its current text as its name and is labelled by a relation to its
// label, which is what a screen reader says first.
inline QStringList unlabelledFields(QWidget* root) {
    QStringList found;
    for (const AccessibleNode& node : accessibleNodes(root)) {
        const bool field = node.role == QAccessible::ComboBox || node.role == QAccessible::EditableText ||
                           node.role == QAccessible::SpinBox || node.role == QAccessible::Slider;
        if (!field || !node.focusable || !node.object || !node.object->isWidgetType()) {
            continue;
        }
        auto* widget = static_cast<QWidget*>(node.object);
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(widget);
        // A combo box's own accessible name is not read on Linux: only the relation is.
        const bool named =
            node.role != QAccessible::ComboBox && !widget->accessibleName().trimmed().isEmpty();
        const bool labelled = named || (read && !read->relations(QAccessible::Label).isEmpty());
        if (!labelled) {
            const QObject* object = node.object;
            found.append(
                object ? QStringLiteral("%1 %2").arg(object->metaObject()->className(), object->objectName())
                       : QStringLiteral("?"));
        }
    }
    return found;
}

// Controls below `root` that take the focus and say the same as another (name and description
// alike): rows of a list a screen reader could not tell apart, or buttons named alike.
inline QStringList alikeControls(QWidget* root) {
    std::map<QString, int> said;
    std::vector<QString> order;
    for (const AccessibleNode& node : accessibleNodes(root)) {
        const bool control = node.role == QAccessible::PushButton || node.role == QAccessible::Button ||
                             node.role == QAccessible::ListItem || node.role == QAccessible::RadioButton ||
                             node.role == QAccessible::PageTab || node.role == QAccessible::CheckBox ||
                             node.role == QAccessible::Graphic;
        if (control && node.focusable && !node.name.trimmed().isEmpty()) {
            const QString key = node.name + QStringLiteral(" / ") + node.description;
            if (said[key]++ == 0) {
                order.push_back(key);
            }
        }
    }
    QStringList found;
    for (const QString& key : order) {
        if (said[key] > 1) {
            found.append(QStringLiteral("%1 ×%2").arg(key).arg(said[key]));
        }
    }
    return found;
}

// The texts the visible widgets below `root` show (their whole texts, without symbols).
inline QStringList shownTexts(QWidget* root) {
    QStringList texts;
    const auto add = [&](const QString& text) {
        const QString plain = widgets::AccessibleView::withoutSymbols(text).simplified();
        if (!plain.isEmpty()) {
            texts.append(plain);
        }
    };
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        if (!widget->isVisible() || widget->width() <= 0 || widget->height() <= 0 ||
            widget->window() != root->window()) {
            continue;
        }
        if (const auto* view = dynamic_cast<const widgets::AccessibleView*>(widget)) {
            add(view->accessibleText());
        } else if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            if (label->textFormat() == Qt::PlainText || !Qt::mightBeRichText(label->text())) {
                add(label->text());
            }
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            add(QString(button->text()).remove(u'&'));
        } else if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
            add(combo->currentText());
        } else if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
            add(group->title());
        } else if (const auto* tabs = qobject_cast<const QTabBar*>(widget)) {
            for (int i = 0; i < tabs->count(); ++i) {
                add(QString(tabs->tabText(i)).remove(u'&'));
            }
        }
    }
    return texts;
}

// Whether some accessible object in `nodes` says `text` (as a whole: "3" is not said by "37").
inline bool isSaid(const std::vector<AccessibleNode>& nodes, const QString& text) {
    const QRegularExpression whole(QStringLiteral("(?<![\\p{L}\\p{N}])") + QRegularExpression::escape(text) +
                                       QStringLiteral("(?![\\p{L}\\p{N}])"),
                                   QRegularExpression::CaseInsensitiveOption);
    return std::any_of(nodes.begin(), nodes.end(), [&](const AccessibleNode& node) {
        return whole.match(node.said().simplified()).hasMatch();
    });
}

// The texts shown below `root` that no accessible object below it says.
inline QStringList unheardTexts(QWidget* root) {
    const std::vector<AccessibleNode> nodes = accessibleNodes(root);
    QStringList unheard;
    for (const QString& text : shownTexts(root)) {
        if (!isSaid(nodes, text)) {
            unheard.append(text);
        }
    }
    unheard.removeDuplicates();
    return unheard;
}

} // namespace orvane::testing
