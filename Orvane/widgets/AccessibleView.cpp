#include "widgets/AccessibleView.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace orvane::widgets {

namespace {

class AccessibleViewInterface final : public QAccessibleWidget {
public:
    AccessibleViewInterface(QWidget* widget, const AccessibleView* view)
        : QAccessibleWidget(widget, view->accessibleRole())
        , view_(view) {}

    QAccessible::Role role() const override {
        const QAccessible::Role role = view_->accessibleRole();
        // A text that is only a symbol is an image without a name.
        if (role == QAccessible::StaticText && text(QAccessible::Name).isEmpty()) {
            return QAccessible::Graphic;
        }
        return role;
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.busy = view_->accessibleBusy();
        if (const std::optional<bool> selected = view_->accessibleSelected()) {
            state.selectable = true;
            state.selected = *selected;
        }
        // A symbol that only decorates (a chevron, an icon beside its text) is kept from the
        // reader: an image without a name says nothing but "image".
        if (role() == QAccessible::Graphic && text(QAccessible::Name).isEmpty() &&
            text(QAccessible::Description).isEmpty()) {
            state.invisible = true;
        }
        return state;
    }

    QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name: {
            const QString given = widget()->accessibleName();
            return given.isEmpty() ? AccessibleView::withoutSymbols(view_->accessibleText()) : given;
        }
        case QAccessible::Description: {
            const QString given = widget()->accessibleDescription();
            return given.isEmpty() ? AccessibleView::withoutSymbols(view_->accessibleDescription()) : given;
        }
        default:
            return QAccessibleWidget::text(t);
        }
    }

private:
    const AccessibleView* view_;
};

// A label that shows only a symbol of the icon font: an image without a name.
class SymbolInterface final : public QAccessibleWidget {
public:
    explicit SymbolInterface(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::Graphic) {}

    // It only decorates: kept from the reader, unless its owner named it.
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (widget()->accessibleName().isEmpty()) {
            state.invisible = true;
        }
        return state;
    }
};

constexpr const char* kSymbolOnly = "orvaneSymbolOnly";
constexpr const char* kPane = "orvanePane";

QAccessibleInterface* accessibleViewFactory(const QString& className, QObject* object) {
    if (object == nullptr || !object->isWidgetType()) {
        return nullptr;
    }
    auto* widget = static_cast<QWidget*>(object);
    if (object->property(kSymbolOnly).toBool()) {
        return new SymbolInterface(widget);
    }
    if (object->property(kPane).toBool()) {
        return new QAccessibleWidget(widget, QAccessible::Pane);
    }
    if (const auto* view = dynamic_cast<const AccessibleView*>(object)) {
        return new AccessibleViewInterface(widget, view);
    }
    // Asked for the plain widget class, so nothing more fitting was found for its own classes: a
    // window of its own (the settings window) is a window to assistive technology, not a group.
    if (className == QLatin1String("QWidget") && widget->isWindow()) {
        return new QAccessibleWidget(widget, QAccessible::Window);
    }
    return nullptr;
}

bool isSymbol(QChar c) {
    const char16_t code = c.unicode();
    return code >= 0xE000 && code <= 0xF8FF;
}

} // namespace

QString AccessibleView::withoutSymbols(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (!isSymbol(c)) {
            out.append(c);
        }
    }
    return out.trimmed();
}

void AccessibleView::installFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(accessibleViewFactory);
        return true;
    }();
    (void)installed;
}

void AccessibleView::markSymbolOnly(QWidget* widget) {
    installFactory();
    widget->setProperty(kSymbolOnly, true);
    // A label is given its interface (Qt's own, which reads its text) while it is being built: the
    // name change its constructor announces makes and keeps one, whether or not the bridge is on
    // yet, and a bridge that comes on later (a screen reader started after the application) asks
    // that one. So the one made before the mark is dropped at once; the next is made anew by the
    // factory, which now sees the mark.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget);
        made != nullptr && dynamic_cast<SymbolInterface*>(made) == nullptr) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

void AccessibleView::readAsPane(QWidget* widget, const QString& name) {
    installFactory();
    if (!widget->property(kPane).toBool()) {
        widget->setProperty(kPane, true);
        // Made before the mark (as a plain group): made anew by the factory, which now sees it.
        if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget);
            made != nullptr && made->role() != QAccessible::Pane) {
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
        }
    }
    if (widget->accessibleName() != name) {
        widget->setAccessibleName(name);
    }
}

void AccessibleView::adopt(QWidget* self) {
    installFactory();
    if (!QAccessible::isActive()) {
        return;
    }
    // Made while the view was still a plain widget (its parent was set then): ask again.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(self);
    if (made != nullptr && dynamic_cast<AccessibleViewInterface*>(made) == nullptr) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

void AccessibleView::nameChanged(QWidget* self) {
    if (QAccessible::isActive()) {
        QAccessibleEvent event(self, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void AccessibleView::descriptionChanged(QWidget* self) {
    if (QAccessible::isActive()) {
        QAccessibleEvent event(self, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace orvane::widgets
