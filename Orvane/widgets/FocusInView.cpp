#include "widgets/FocusInView.h"

#include <QApplication>
#include <QScrollArea>
#include <QWidget>

namespace orvane::widgets {

namespace {

// Room left around the control, so that its ring shows too.
constexpr int ringRoom = 12;

void bringIntoView(QWidget* focus) {
    // A click moves nothing: what the pointer reached is already in view.
    if (QGuiApplication::mouseButtons() != Qt::NoButton) {
        return;
    }
    // From the innermost scroll area outwards: each brings in what holds the control.
    QWidget* shown = focus;
    for (QWidget* around = focus->parentWidget(); around != nullptr && !around->isWindow();
         around = around->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(around);
        if (area != nullptr && area->widget() != nullptr && area->widget()->isAncestorOf(shown)) {
            area->ensureWidgetVisible(shown, ringRoom, ringRoom);
            shown = area;
        }
    }
}

} // namespace

void FocusInView::install() {
    static QObject* const watch = [] {
        auto* made = new QObject(qApp);
        QObject::connect(qApp, &QApplication::focusChanged, made, [](QWidget*, QWidget* now) {
            if (now != nullptr) {
                bringIntoView(now);
            }
        });
        return made;
    }();
    (void)watch;
}

} // namespace orvane::widgets
