#pragma once
// The profile card of the live object followed in the observe section, fed from the model's live
// crop: the preview picture around the object, a status saying how fresh that picture is, and the
// profile texts. The card is rebuilt every second, so the status ages without new frames, and at
// every change of what it reads. Main thread only.

#include "app-model/ModelView.h"
#include "events/ObjectProfileCard.h"
#include "platform/Clock.h"

#include <QWidget>

namespace orvane::platform {
class ObservationTracker;
}

namespace orvane::events {

struct LiveObjectProfile {
    LiveObjectProfile() = delete;

    static constexpr double freshSeconds = 2.0;
    static constexpr std::string_view originNote =
        "Ampliação do preview. A resolução disponível limita os detalhes.";

    // The card for the moment `now` (observed reads of the model).
    static ObjectProfileCardInputs card(const app::ModelView& model, platform::WallTime now);
};

class LiveObjectProfileView : public QWidget {
    Q_OBJECT
public:
    // `clock` gives "now" and the one-second tick; the system clock when none is given.
    explicit LiveObjectProfileView(app::ModelView model, QWidget* parent = nullptr);
    LiveObjectProfileView(app::ModelView model, platform::Clock& clock, QWidget* parent = nullptr);

    ObjectProfileCard* card() const { return card_; }

private:
    void refresh();

    const app::ModelView model_;
    platform::Clock& clock_;
    ObjectProfileCard* card_;
    platform::ObservationTracker* tracker_;
    platform::Timer tick_;
};

} // namespace orvane::events
