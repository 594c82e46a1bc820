#include "widgets/FocusInView.h"

#include <QApplication>
#include <QScrollArea>
#include <QWidget>

namespace orvane::widgets {

namespace {

constexpr const char* kLeftInPlace = "orvaneFocusLeftInPlace";

// Room left around the control, so that its ring shows too.
constexpr int ringRoom = 12;

// A part larger than the area's view that already shows in it (a section that holds the focus while
// its pressed button waits) stays put: Qt would centre it, and the page would jump away from the
// operator.
bool outgrowsAndShows(const QScrollArea* area, const QWidget* part) {
    const QWidget* view = area->viewport();
    const QRect placed(part->mapTo(view, QPoint()), part->size());
    const bool outgrows = placed.height() > view->height() || placed.width() > view->width();
    return outgrows && placed.intersects(view->rect());
}

void bringIntoView(QWidget* focus) {
    // A click moves nothing (what the pointer reached is already in view), nor a part that only keeps
    // the focus for a moment.
    if (QGuiApplication::mouseButtons() != Qt::NoButton || focus->property(kLeftInPlace).toBool()) {
        return;
    }
    // From the innermost scroll area outwards: each brings in what holds the control.
    QWidget* shown = focus;
    for (QWidget* around = focus->parentWidget(); around != nullptr && !around->isWindow();
         around = around->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(around);
        if (area != nullptr && area->widget() != nullptr && area->widget()->isAncestorOf(shown)) {
            if (!outgrowsAndShows(area, shown)) {
                area->ensureWidgetVisible(shown, ringRoom, ringRoom);
            }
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

void FocusInView::leaveInPlace(QWidget* part) {
    part->setProperty(kLeftInPlace, true);
}

} // namespace orvane::widgets
