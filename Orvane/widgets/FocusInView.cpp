#include "widgets/FocusInView.h"

#include <QApplication>
#include <QScrollArea>
#include <QWidget>

namespace orvane::widgets::FocusInView {

namespace {

constexpr const char* kInstalled = "orvaneFocusInView";
constexpr int kMargin = 16;

void showFocused(QWidget* focused) {
    if (focused == nullptr || QGuiApplication::mouseButtons() != Qt::NoButton) {
        return;
    }
    // From the innermost scroll area out: each shows the part of its contents that holds the focus.
    for (QWidget* above = focused->parentWidget(); above != nullptr && !above->isWindow();
         above = above->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(above);
        if (area != nullptr && area->widget() != nullptr && area->widget()->isAncestorOf(focused)) {
            area->ensureWidgetVisible(focused, kMargin, kMargin);
        }
    }
}

} // namespace

void install() {
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (application == nullptr || application->property(kInstalled).toBool()) {
        return;
    }
    application->setProperty(kInstalled, true);
    QObject::connect(application, &QApplication::focusChanged, application,
                     [](QWidget*, QWidget* now) { showFocused(now); });
}

} // namespace orvane::widgets::FocusInView
