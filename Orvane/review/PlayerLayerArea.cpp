/*
 * Shows the clip picture of one event and keeps it bound to whichever player the model holds. The
 * tracker's callback reads the model and hands the view that player or null, and refreshNow makes
 * the first binding before the area is returned. The model is captured by reference, so it must
 * outlive the factory and the areas made with it.
 */
#include "review/PlayerLayerArea.h"

#include "app-model/AppModel.h"
#include "platform/ObservationTracker.h"
#include "playback/PlayerLayerView.h"

#include <QPointer>
#include <QVBoxLayout>

namespace orvane::review {

ReviewView::PlayerFactory playerLayerFactory(app::AppModel& model) {
    return [&model](const std::string& eventID, QWidget* parent) -> QWidget* {
        auto* area = new QWidget(parent);
        area->setObjectName("playerLayerArea");
        area->setMinimumHeight(240);
        auto* layout = new QVBoxLayout(area);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* picture = new playback::PlayerLayerView(area);
        picture->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout->addWidget(picture);
        auto* tracker = new platform::ObservationTracker(
            [&model, picture, eventID] {
                const std::shared_ptr<playback::ReviewPlayback>& player = model.playback.get();
                // A player that holds another event's clip counts as none here.
                playback::ReviewPlayback* own = player && player->eventID == eventID ? player.get() : nullptr;
                // The ready report may come after the player is gone: the QPointer is then null
                // and the report is dropped.
                QPointer<playback::ReviewPlayback> target(own);
                picture->setPlayer(own, eventID, [target](const std::string& shown) {
                    if (target && target->eventID == shown) {
                        target->noteDisplayReady();
                    }
                });
            },
            area);
        tracker->refreshNow();
        return area;
    };
}

} // namespace orvane::review
