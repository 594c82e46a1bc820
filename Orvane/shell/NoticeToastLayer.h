#pragma once
// The stack of toasts over a window's content: one toast per id of the model's toast list that
// still names a notice, in that order (the newest at the bottom), in the trailing column: in the
// bottom corner, or higher where the corner holds a control, so that no toast covers the controls
// the operator may need to answer it.
//
// The main window has one layer and each auxiliary window (settings) may have its own. A toast
// appears in one of them only: the layer of the window that is active when the toast first shows
// (where the operator acted), else the main window's. An auxiliary window that is hidden takes its
// toasts off the screen with it (their notices stay in the history).
//
// The layer covers its parent (the content area) and follows its size. It has no background and
// takes pointer input only on its toasts: with no toast every click reaches the content below, and
// around the toasts clicks reach it too. A toast that arrives moves in from the bottom edge while it
// fades in; one that goes fades out while it shrinks a little about its top centre; the others move
// to their new places.

#include "notices/NoticeItem.h"
#include "shell/ParentCoverLayer.h"
#include "widgets/SoftShadow.h"

#include <QPixmap>
#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <map>
#include <memory>
#include <vector>

class QBoxLayout;
class QTimer;
class QVariantAnimation;

namespace orvane::app {
class NoticesOperations;
struct NoticesState;
} // namespace orvane::app
namespace orvane::platform {
class ObservationTracker;
}

namespace orvane::shell {

class NoticeToast;

class NoticeToastLayer : public ParentCoverLayer {
    Q_OBJECT

public:
    // The notices whose toasts it shows and the operations that hide them.
    struct Parts {
        const app::NoticesState& noticeBoard;
        app::NoticesOperations& noticesOps;
    };

    static constexpr int inset = 14;
    static constexpr int spacing = 8;
    static constexpr int animationMs = 320;
    static constexpr int placementCheckMs = 400;

    // Whether the layer belongs to the main window (it takes every toast that no active auxiliary
    // window takes) or to an auxiliary window (only those that show while it is active).
    enum class Role { main, auxiliary };

    explicit NoticeToastLayer(Parts model, QWidget* parent = nullptr, Role role = Role::main);
    ~NoticeToastLayer() override;

    // A strip at the bottom of the window's layout that the layer sizes to hold its stack, for a
    // window too small and too full of controls for toasts to float over it: there the toasts take
    // room of their own (the content above gives way) and cover nothing.
    void setRoom(QWidget* room);
    // An auxiliary window's layer with its strip added at the end of `column`: the strip is named
    // `name` + "ToastRoom", the layer `name` + "Toasts".
    static NoticeToastLayer* inStrip(Parts model, QWidget* window, QBoxLayout* column, const QString& name);

    // The toasts on screen, top first.
    std::vector<NoticeToast*> toasts() const;
    // Whether a toast is still moving, fading in or fading out.
    bool animating() const;

    static const widgets::SoftShadow& shadow();

    // What a screen reader is told as a toast shows (or a repeat raises its count): its text, after
    // the level word for a warning or an error.
    static QString spoken(const notices::NoticeItem& item);

protected:
    void relayout() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Shown {
        QUuid id;
        NoticeToast* toast;
        // Moves and fades in; absent once settled.
        QPointer<QVariantAnimation> motion;
        QPointF from;
        QPointF to;
        qreal fromOpacity = 1;
        qreal opacity = 1;
    };
    // The picture of a toast that has gone, fading out where it was.
    struct Ghost {
        QPixmap picture;
        QRectF rect;
        qreal startOpacity = 1;
        qreal progress = 0;
        QPointer<QVariantAnimation> fade;
    };

    void refresh();
    void announce(const notices::NoticeItem& item);
    // Whether this layer shows the toast `id`, claiming it when no layer has yet.
    bool takes(const QUuid& id);
    // Takes every toast this layer shows off the screen.
    void release();
    void moveTo(Shown& shown, const QRect& target, bool appearing);
    void remove(std::size_t index);
    // A toast that goes while it holds the focus (the operator tabbed onto its button) hands it to
    // the same button of the toast now in its place, or else to the control before the toasts in
    // the window's reading order: left to Qt it went to the window's first stop, the header. Called
    // with `leaving` out of the toasts shown and still alive.
    void handFocusOn(NoticeToast* leaving, std::size_t index);
    void updateShape();

    const Parts model_;
    Role role_;
    QPointer<QWidget> watchedWindow_;
    std::vector<Shown> shown_;
    std::vector<std::shared_ptr<Ghost>> ghosts_;
    platform::ObservationTracker* tracker_;
    QTimer* placement_ = nullptr;
    QPointer<QWidget> room_;
};

} // namespace orvane::shell
