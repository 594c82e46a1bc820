#pragma once
// The station's scene tab: the current scene of the selected source (summary, the action that
// starts a new scene), the station site and the direction calibration forms ending with the
// catalogue-stars row, then the star review, the stream time calibration (live sources only) and
// the scene mask panels.
//
// The forms are the tab's own state and start over each time the tab is built. They are filled
// after the scenes of a newly selected source were read, and again whenever another scene becomes
// the current one; a new version of the same scene leaves what was typed alone.

#include "records/Declarations.h"
#include "records/Scene.h"

#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace orvane::app {
class BusyOperations;
struct BusyState;
class LinkOperations;
struct LinkState;
struct NavigationState;
struct PictureState;
class RegionEditingOperations;
class StationOperations;
struct StationState;
} // namespace orvane::app
namespace orvane::platform {
class ObservationTracker;
}
namespace orvane::widgets {
class Chip;
class InfoCaption;
class KeyValueRow;
class PaintedText;
} // namespace orvane::widgets

namespace orvane::station {

class RegionsPanel;
class StarReviewPanel;
class StationDialogs;
class TimeCalibrationPanel;

// The selected source and its current scene, as the scene tab and its panels see them.
std::optional<records::Source> selectedSource(const app::NavigationState& navigation,
                                              app::StationOperations& stationOps);
std::optional<records::Scene> currentScene(const app::NavigationState& navigation,
                                           const app::StationState& station,
                                           app::StationOperations& stationOps);

class SceneTab : public QWidget {
    Q_OBJECT
public:
    // The link, the selected source and scene, the live picture, and what its star review, time
    // calibration and regions panels take.
    struct Parts {
        const app::LinkState& link;
        app::LinkOperations& linkOps;
        const app::NavigationState& navigation;
        const app::StationState& station;
        app::StationOperations& stationOps;
        const app::PictureState& picture;
        app::RegionEditingOperations& regionEditorOps;
        const app::BusyState& busyKeys;
        app::BusyOperations& busyOps;
    };

    SceneTab(Parts model, std::shared_ptr<StationDialogs> dialogs, QWidget* parent = nullptr);

    // The actions of the tab's buttons.
    void newScene();
    void saveSite();
    void saveCalibration();
    // Copies the current scene's site and calibration into the form fields.
    void loadFields();

    const std::optional<std::string>& loadedFor() const { return loadedFor_; }
    StarReviewPanel* starReview() const { return starReview_; }
    TimeCalibrationPanel* timeCalibration() const { return timeCalibration_; }
    RegionsPanel* regions() const { return regions_; }

private:
    // A number field of the site or direction form, with the line under it that says why its text
    // cannot be sent.
    struct NumberField {
        QLineEdit* edit = nullptr;
        widgets::PaintedText* problem = nullptr;
    };

    void refresh();
    void startLoading(std::optional<std::string> sourceID);
    // Adds a labelled number field named `name` to `row`, checked with the others of `fields`.
    static void addNumberField(QHBoxLayout* row, std::vector<NumberField>& fields, const QString& label,
                               QLineEdit** edit, const char* name);
    // Shows under each field what is wrong with its text; true when every field can be sent.
    static bool checkNumbers(const std::vector<NumberField>& fields);

    const Parts model_;
    std::shared_ptr<StationDialogs> dialogs_;

    widgets::InfoCaption* readOnlyNote_;
    QScrollArea* scroll_;
    widgets::PaintedText* sourceName_;
    QPushButton* newScene_;
    QWidget* summary_;
    widgets::PaintedText* sceneName_;
    widgets::Chip* calibrationChip_;
    widgets::PaintedText* sceneCount_;
    QLineEdit* lat_;
    QLineEdit* lon_;
    QLineEdit* elev_;
    QPushButton* saveSite_;
    QLineEdit* az_;
    QLineEdit* alt_;
    QLineEdit* roll_;
    QLineEdit* fov_;
    QLineEdit* notes_;
    QPushButton* saveCalibration_;
    std::vector<NumberField> siteFields_;
    std::vector<NumberField> directionFields_;
    QWidget* residualBox_;
    QWidget* imageBox_;
    QWidget* validatedBox_;
    widgets::KeyValueRow* residual_;
    widgets::KeyValueRow* image_;
    widgets::KeyValueRow* validated_;
    widgets::KeyValueRow* stars_;
    StarReviewPanel* starReview_;
    TimeCalibrationPanel* timeCalibration_;
    RegionsPanel* regions_;

    std::optional<std::string> loadedFor_;
    // The selection the last loading run was started for, and the run's number.
    std::optional<std::optional<std::string>> loadingFor_;
    std::uint64_t loadRun_ = 0;
    // The current scene at the last refresh (the first refresh does not count as a change).
    std::optional<std::optional<records::Scene>> seenScene_;
    // The source whose scenes are read again once its site change has been answered.
    std::optional<std::string> siteReloadFor_;
    platform::ObservationTracker* tracker_;
};

} // namespace orvane::station
