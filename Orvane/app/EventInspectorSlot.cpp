#include "app/EventInspectorSlot.h"

#include "app-model/NavigationState.h"
#include "app-model/PictureState.h"
#include "events/EventInspector.h"
#include "events/EventThumbnail.h"
#include "events/LiveObjectProfile.h"
#include "observe/ObserveOverviewInspector.h"
#include "platform/ObservationTracker.h"
#include "platform/OperatorPress.h"
#include "review/SavedObjectProfileView.h"
#include "shell/ScreenRegistry.h"
#include "widgets/FocusHandoff.h"

#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace orvane::composition {

namespace {

// The rest of the press that put `part` in the column (the second click of a double click on a
// recent event's row) is taken by nothing inside it: what came in the row's place under the pointer
// was not there when the operator pressed. Ends with the first press of another intent, or once the
// interval of a double click has passed.
class PressTail : public QObject {
public:
    PressTail(QWidget* part, platform::OperatorPress::Press opening)
        : QObject(part)
        , part_(part)
        , opening_(opening) {
        QCoreApplication::instance()->installEventFilter(this);
        QTimer::singleShot(2 * platform::OperatorPress::doubleClickInterval(), this, [this] {
            expired_ = true;
            if (!down_) {
                end();
            }
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (ended_ || (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
                       type != QEvent::MouseButtonRelease)) {
            return false;
        }
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr || (widget != part_ && !part_->isAncestorOf(widget))) {
            return false;
        }
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        if (type == QEvent::MouseButtonRelease) {
            const bool swallowed = down_;
            down_ = down_ && mouse->buttons() != Qt::NoButton;
            if (swallowed && !down_ && expired_) {
                end();
            }
            return swallowed;
        }
        if (mouse->timestamp() != 0 &&
            platform::OperatorPress::sameIntent(opening_.timestamp, mouse->timestamp()) &&
            platform::OperatorPress::samePlace(opening_.at, mouse->globalPosition().toPoint())) {
            down_ = true;
            return true;
        }
        end();
        return false;
    }

private:
    void end() {
        ended_ = true;
        deleteLater();
    }

    QWidget* part_;
    platform::OperatorPress::Press opening_;
    bool down_ = false; // a press of the tail is down: its release is the tail's too
    bool expired_ = false;
    bool ended_ = false;
};

} // namespace

EventInspectorSlot::EventInspectorSlot(const shell::ScreenContext& context)
    : QWidget(context.parent)
    , model_(context.model)
    , windows_(&context.windows)
    , window_(context.window) {
    setObjectName("eventInspectorSlot");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
}

void EventInspectorSlot::refresh() {
    const bool observing = model_.navigation.section.get() == app::Section::observe;
    const bool overview = observing &&
                          model_.navigation.selection.get().kind() == app::Selection::Kind::none &&
                          !model_.pictureOps.liveProfileTrackID();
    const Shown shown = overview ? Shown::overview : Shown::eventInspector;
    if (const std::optional<std::string> eventID = model_.navigation.selection.get().eventID()) {
        lastEventID_ = *eventID;
    }
    if (current_ && shown == shown_) {
        return;
    }
    shown_ = shown;
    // A row pressed with the keys, or Escape in the event inspector: the focus was in the part that
    // goes, and goes to the one that comes (left alone, it would go with the part, to nothing).
    QWidget* left = current_;
    QWidget* focus = widgets::FocusHandoff::focusIn(window_);
    const bool takesFocus =
        left != nullptr && focus != nullptr && (focus == left || left->isAncestorOf(focus));
    if (left != nullptr) {
        layout()->removeWidget(left);
    }
    if (shown == Shown::overview) {
        current_ = new observe::ObserveOverviewInspector(
            {model_.link, model_.linkOps, model_.navigationOps, model_.catalog, model_.catalogOps,
             model_.stationOps, model_.picture, model_.pictureOps, model_.settings, model_.settingsOps,
             model_.regionEditor, model_.regionEditorOps, model_.busyOps},
            observe::ObserveOverviewInspector::Page::events, this);
    } else {
        events::EventInspectorParts parts;
        const app::ModelView m = model_;
        const auto savedProfile = [m](const std::string& eventID, QWidget* parent) -> QWidget* {
            return new review::SavedObjectProfileView(
                {m.link, m.linkOps, m.catalog, m.catalogOps, m.stationOps, m.review}, eventID, parent);
        };
        // A followed track gone from the live picture shows as its event, with the saved picture.
        parts.liveProfile = [m, savedProfile](QWidget* parent) {
            return new events::LiveObjectProfileView(
                {m.link, m.navigation, m.catalogOps, m.picture, m.pictureOps}, savedProfile, parent);
        };
        parts.thumbnail = [m](const records::Event& event, QWidget* parent) {
            auto* view = new events::EventThumbnailView({m.link, m.linkOps}, parent);
            view->setEvent(event);
            return view;
        };
        parts.savedProfile = savedProfile;
        current_ = new events::EventInspector(
            {model_.link, model_.linkOps, model_.navigation, model_.navigationOps, model_.catalog,
             model_.catalogOps, model_.pictureOps, model_.review, model_.reviewOps, model_.busyKeys},
            std::move(parts), this);
    }
    layout()->addWidget(current_);
    current_->show();
    if (const std::optional<platform::OperatorPress::Press> press = platform::OperatorPress::pointerPress()) {
        new PressTail(current_, *press);
    }
    if (takesFocus) {
        // Back on the overview, the row of the event just closed; else the first control, in the
        // reading order of the part laid out now.
        auto* overviewShown = qobject_cast<observe::ObserveOverviewInspector*>(current_);
        QWidget* row = overviewShown != nullptr ? overviewShown->eventRow(lastEventID_) : nullptr;
        layout()->activate();
        QWidget* stop = row != nullptr && widgets::FocusHandoff::canTake(row)
                            ? row
                            : widgets::FocusHandoff::firstIn(current_);
        if (stop != nullptr) {
            stop->setFocus(Qt::OtherFocusReason);
        }
    }
    if (left != nullptr) {
        // It may be on the call stack (the row pressed): hidden now, deleted once control returns.
        left->hide();
        left->deleteLater();
    }
}

} // namespace orvane::composition
