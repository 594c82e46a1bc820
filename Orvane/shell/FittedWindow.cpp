/*
 * Wraps the content in a borderless scroll area that fills the window, then pins the window to one
 * computed size. A helper object, owned by the window, listens to the events of both widgets and
 * recomputes that size through `fit`. The first computation happens in `fitToScreen` itself,
 * before any event arrives, so the window has its size before it is shown.
 */
#include "shell/FittedWindow.h"

#include "shell/ScreenFit.h"

#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

namespace orvane::shell {

namespace {

class WindowFit : public QObject {
public:
    WindowFit(QWidget* window, QScrollArea* area, QWidget* content)
        : QObject(window)
        , window_(window)
        , area_(area)
        , content_(content) {
        window->installEventFilter(this);
        content->installEventFilter(this);
    }

    void fit() {
        // Activating the layout or resizing the window can deliver events that lead back here; the
        // flag turns such a nested call into a no-op. The pointers are null once their widgets are
        // gone.
        if (fitting_ || !window_ || !content_) {
            return;
        }
        fitting_ = true;
        // Applies pending layout changes first, so the size hint read below is the new one and not
        // the one from before the change.
        if (QLayout* layout = content_->layout()) {
            layout->activate();
        }
        const QSize wanted = content_->sizeHint().expandedTo(content_->minimumSizeHint());
        const QScreen* screen = window_->screen();
        const QRect room = screen != nullptr ? screen->availableGeometry() : QRect();
        // The frame is known once the window is on screen; before, a title bar's worth is kept.
        const QMargins frame = window_->isVisible() ? frameOf(*window_) : QMargins(0, 32, 0, 0);
        QSize fitted = ScreenFit::within(wanted, room, frame);
        // Example: content wants 400 x 1200 and the height comes back as 900. With a bar 14 wide,
        // 414 x 900 is then asked for, which leaves the content its 400.
        if (fitted.height() < wanted.height()) {
            // Scrolled: the bar takes its width beside the content.
            const int bar = area_->verticalScrollBar()->sizeHint().width();
            fitted = ScreenFit::within(QSize(wanted.width() + bar, fitted.height()), room, frame);
        }
        // A fixed size is an equal minimum and maximum, so both are compared; an unchanged size
        // causes no further resize.
        if (window_->minimumSize() != fitted || window_->maximumSize() != fitted) {
            window_->setFixedSize(fitted);
        }
        if (window_->isVisible()) {
            const QPoint corner =
                ScreenFit::keptInside(window_->frameGeometry().topLeft(), fitted, room, frame);
            if (corner != window_->frameGeometry().topLeft()) {
                window_->move(corner);
            }
        }
        fitting_ = false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (watched == content_ && type == QEvent::LayoutRequest) {
            // `fit` lays the content out first; the window follows its new size.
            fit();
            return false;
        }
        if (watched == window_ && (type == QEvent::Show || type == QEvent::ScreenChangeInternal)) {
            fit();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static QMargins frameOf(const QWidget& window) {
        const QRect outer = window.frameGeometry();
        const QRect inner = window.geometry();
        // Both rectangles count their right and bottom edges the same way, so plain differences
        // give the widths: an outer left of 100 and an inner left of 108 make a left margin of 8.
        return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                outer.bottom() - inner.bottom()};
    }

    QPointer<QWidget> window_;
    QScrollArea* area_;
    QPointer<QWidget> content_;
    bool fitting_ = false;
};

} // namespace

QScrollArea* fitToScreen(QWidget* window, QWidget* content) {
    auto* frame = new QVBoxLayout(window);
    frame->setContentsMargins(0, 0, 0, 0);
    auto* area = new QScrollArea(window);
    area->setObjectName(window->objectName() + QStringLiteral("Scroll"));
    area->setFrameShape(QFrame::NoFrame);
    // Lets the area stretch the content to its viewport; the content would otherwise stay at its
    // own size inside the window.
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // It only scrolls: not a Tab stop.
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidget(content);
    frame->addWidget(area);
    auto* fit = new WindowFit(window, area, content);
    fit->fit();
    return area;
}

} // namespace orvane::shell
