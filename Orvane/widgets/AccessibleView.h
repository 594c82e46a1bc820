#pragma once
// What a view that paints its own text or state tells assistive technology (a screen reader, through
// Qt's accessibility bridge): its role, its name in words and whether it shows work going on.
//
// A painted view derives from `AccessibleView` beside QWidget and answers these; one interface
// factory, installed with the first such view, gives each of them an accessible interface that asks
// the view at every read, so what it says follows what it shows. The name is the whole text, also
// where the view draws it cut with "…", without the icon font's symbols; an accessible name the
// view's owner gave it comes first.

#include <QAccessible>
#include <QString>
#include <optional>

class QWidget;

namespace orvane::widgets {

class AccessibleView {
public:
    virtual ~AccessibleView() = default;

    virtual QAccessible::Role accessibleRole() const = 0;
    // The view's whole text (symbols of the icon font are dropped from it).
    virtual QString accessibleText() const = 0;
    // What the view draws beside its name (the texts painted inside a picture), read after it.
    virtual QString accessibleDescription() const { return {}; }
    // Whether the view shows work going on (a spinner).
    virtual bool accessibleBusy() const { return false; }
    // Whether the view is the chosen one of a list (a row), when it can be chosen.
    virtual std::optional<bool> accessibleSelected() const { return std::nullopt; }

    // Makes `widget` (a label that shows only a symbol of the icon font) an image without a name,
    // so its code point is never read, also where an interface was made for it before.
    static void markSymbolOnly(QWidget* widget);

    // Reads `widget` (a whole screen, a panel) as a pane named `name`, which a screen reader says as
    // the focus comes into it, before the control that takes it. Given again, the newest name counts.
    static void readAsPane(QWidget* widget, const QString& name);

    // `text` without the icon font's symbols (Unicode's private-use characters), trimmed.
    static QString withoutSymbols(const QString& text);

    // Installs the interface factory of these views, of the symbol labels and of plain widgets that
    // are windows of their own (read as windows), once; later calls do nothing. The application's
    // style does it at start; the first painted view or symbol label does it as well.
    static void installFactory();

protected:
    AccessibleView() = default;

    // Installs the factory and, when the accessibility bridge is on, drops an interface made for
    // `self` while it was still being built (as a plain widget); call at the end of the constructor.
    static void adopt(QWidget* self);
    // Tells the bridge that the view's name changed; costs nothing while it is off.
    static void nameChanged(QWidget* self);
    // Tells the bridge that what the view says beside its name changed.
    static void descriptionChanged(QWidget* self);
};

} // namespace orvane::widgets
