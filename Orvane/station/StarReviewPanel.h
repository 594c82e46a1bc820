#pragma once
// The scene tab's star review: measures the nearly fixed lights of the active source against the
// catalogue stars projected with the current scene's calibration ("Revisar com estrelas"), or does
// so and records the result in the scene ("Registrar medição"), and shows the answer light by light
// with the last check recorded in the scene.
//
// The panel asks the engine itself. An answer is kept for the scene it was asked for: it is shown
// only while the same endpoint generation is current and that scene is still the current one, and
// a change of scene clears it, so another scene's residuals never stand under a new one.

#include "records/CalibrationReview.h"

#include <QWidget>
#include <optional>
#include <string>

class QPushButton;
class QVBoxLayout;

namespace orvane::app {
class BusyOperations;
class LinkOperations;
struct LinkState;
struct NavigationState;
class StationOperations;
struct StationState;
} // namespace orvane::app
namespace orvane::platform {
class ObservationTracker;
}
namespace orvane::widgets {
class ActivitySpinner;
class Chip;
class KeyValueRow;
class PaintedText;
class SelectableText;
} // namespace orvane::widgets

namespace orvane::station {

class StarReviewPanel : public QWidget {
    Q_OBJECT
public:
    // The link, the selected scene with its star review, the station's operations and the guarded
    // runner of the review's steps.
    struct Parts {
        const app::LinkState& link;
        app::LinkOperations& linkOps;
        const app::NavigationState& navigation;
        const app::StationState& station;
        app::StationOperations& stationOps;
        app::BusyOperations& busyOps;
    };

    explicit StarReviewPanel(Parts model, QWidget* parent = nullptr);

    // Starts a review of the current scene; `record` stores the result in the scene.
    void runReview(bool record);

    bool reviewing() const { return reviewing_; }
    const std::optional<records::CalibrationReviewResult>& review() const { return review_; }
    const std::optional<std::string>& reviewError() const { return error_; }
    QPushButton* reviewButton() const { return review_button_; }
    QPushButton* recordButton() const { return record_; }

private:
    void refresh();
    void rebuildResiduals();

    const Parts model_;
    bool reviewing_ = false;
    std::optional<records::CalibrationReviewResult> review_;
    std::optional<std::string> error_;
    // The scene the shown answer or error belongs to.
    std::optional<std::string> reviewScene_;

    widgets::ActivitySpinner* spinner_;
    QPushButton* review_button_;
    QPushButton* record_;
    QWidget* errorBox_;
    widgets::SelectableText* errorText_;
    QWidget* answerHost_;
    QVBoxLayout* answer_;
    QWidget* lastBox_;
    widgets::SelectableText* last_;
    platform::ObservationTracker* tracker_;
};

} // namespace orvane::station
