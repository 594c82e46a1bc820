/*
 * Hosts one picture view and feeds it from the model: refresh, the callback of an observation
 * tracker, gathers the current values into a single Inputs and hands it over whole. Clicks go the
 * other way, from the picture's callback to the model's selection.
 */
#include "app/LiveSkyScreen.h"

#include "app-model/AppModel.h"
#include "observe/PreviewView.h"
#include "platform/ObservationTracker.h"

#include <QVBoxLayout>

namespace orvane::composition {

LiveSkyScreen::LiveSkyScreen(app::AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model) {
    setObjectName("liveSky");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    picture_ = new observe::PreviewView(this);
    picture_->setObjectName("livePicture");
    layout->addWidget(picture_);
    picture_->onSelectTrack = [this](const std::string& trackID) {
        model_.select(app::Selection::track(trackID));
    };
    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    // Comes last because refresh writes to picture_, which has to exist by then.
    tracker_->refreshNow();
}

// Starts from a new Inputs each time, so whatever is absent now (engine state, capture, scene,
// selection) falls back to its default instead of keeping the value of an earlier run.
void LiveSkyScreen::refresh() {
    observe::PreviewView::Inputs in;
    in.latestFrame = model_.latestFrame.get();
    in.connected = model_.connection.get().isConnected();
    in.previewPaused = model_.previewPaused.get();
    in.previewConnected = model_.previewConnected.get();
    const auto& state = model_.state.get();
    in.hasEngineState = state.has_value();
    if (state) {
        in.activeSourceId = state->activeSourceId;
        if (state->capture) {
            in.captureState = state->capture->state;
            in.captureMessage = state->capture->message;
        }
        if (state->memory && state->memory->sceneId) {
            // The memory may name a scene the model does not have; the regions then stay at their
            // default.
            if (const std::optional<records::Scene> scene = model_.scene(state->memory->sceneId)) {
                in.sceneRegions = scene->regions;
            }
        }
    }
    in.prefs = model_.prefs.get();
    in.regionEditing = model_.regionEditing.get();
    const app::Selection& selection = model_.selection.get();
    if (const std::optional<std::string> track = selection.trackID()) {
        in.selection.kind = observe::PreviewView::Selection::Kind::track;
        in.selection.id = *track;
    } else if (const std::optional<std::string> eventID = selection.eventID()) {
        in.selection.kind = observe::PreviewView::Selection::Kind::event;
        in.selection.id = *eventID;
        // An event the model cannot find is still passed on as the selection by its id, just
        // without a primary track.
        if (const std::optional<records::Event> event = model_.event(*eventID)) {
            in.selection.eventPrimaryTrackId = event->primaryTrackId;
        }
    }
    in.lastStars = model_.lastStars.get();
    in.isFastReplay = model_.isFastReplay();
    in.isReplayPaused = model_.isReplayPaused();
    picture_->setInputs(std::move(in));
}

} // namespace orvane::composition
