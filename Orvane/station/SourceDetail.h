#pragma once
// The station inspector's detail of the selected source: everything the engine reports about it,
// the form that renames it and sets its option, and the actions that activate it, stop the capture
// and remove it after a confirmation.
//
// The form is filled from the source when it is shown and whenever another source is selected. When
// the same source changes on the engine meanwhile, the fields the operator did not edit follow the
// new values, and "Salvar" sends only the fields that were edited, so a change made elsewhere is
// never reverted by a save here.

#include "records/Source.h"
#include "station/StationTexts.h"

#include <QWidget>
#include <memory>
#include <optional>
#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace orvane::app {
struct LinkState;
struct NavigationState;
class PictureOperations;
class StationOperations;
struct StationState;
} // namespace orvane::app
namespace orvane::platform {
class ObservationTracker;
}
namespace orvane::widgets {
class PaintedText;
} // namespace orvane::widgets

namespace orvane::station {

class StationDialogs;

class SourceDetail : public QWidget {
    Q_OBJECT
public:
    // The link, whose access its actions follow, the selected source, the station's operations and
    // the live picture's, which it pauses and resumes.
    struct Parts {
        const app::LinkState& link;
        const app::NavigationState& navigation;
        const app::StationState& station;
        app::StationOperations& stationOps;
        app::PictureOperations& pictureOps;
    };

    SourceDetail(Parts model, std::shared_ptr<StationDialogs> dialogs, QWidget* parent = nullptr);

    void save();
    void confirmDelete();

    QLineEdit* labelField() const { return label_; }
    QCheckBox* optionControl() const { return option_; }
    QPushButton* activateButton() const { return activate_; }
    QToolButton* moreMenu() const { return more_; }

private:
    void refresh();
    void rebuildRows(const records::Source& source, bool active);
    void fill(const records::Source& source);

    const Parts model_;
    std::shared_ptr<StationDialogs> dialogs_;
    QWidget* empty_;
    QWidget* content_;
    QWidget* rowsHost_;
    QVBoxLayout* rows_;
    QLineEdit* label_;
    QCheckBox* option_;
    widgets::PaintedText* optionNote_;
    QPushButton* activate_;
    QToolButton* more_;
    widgets::PaintedText* activeNote_;

    // The source the form was filled for and what it held then.
    std::optional<std::string> formFor_;
    bool formLoaded_ = false;
    std::optional<records::Source> formSource_;
    texts::SourceFormBaseline baseline_;
    // What the rows were built from.
    struct RowsKey {
        records::Source source;
        bool active = false;
        std::optional<std::string> cameraError;
        std::optional<std::string> sceneName;
        bool operator==(const RowsKey&) const = default;
    };
    std::optional<RowsKey> rowsKey_;
    platform::ObservationTracker* tracker_;
};

} // namespace orvane::station
