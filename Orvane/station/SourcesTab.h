#pragma once
// The station's source list: the count line with the add and refresh buttons, one row per engine
// source in the engine's order (or the empty hint), and the caption on the single active source.
// A click on a row selects that source for the scene tab and the inspector; "Adicionar câmera…"
// and a row's "Editar" ask the model for the camera wizard.

#include "records/EngineState.h"
#include "records/Source.h"

#include <QWidget>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace orvane::app {
class LinkOperations;
struct LinkState;
class NavigationOperations;
struct NavigationState;
class StationOperations;
struct StationState;
} // namespace orvane::app
namespace orvane::platform {
class ObservationTracker;
}
namespace orvane::widgets {
class EmptyHint;
class InfoCaption;
class PaintedText;
} // namespace orvane::widgets

namespace orvane::station {

class SourceRow;

class SourcesTab : public QWidget {
    Q_OBJECT
public:
    // The link, the selection and its navigation, and the station's sources and operations.
    struct Parts {
        const app::LinkState& link;
        app::LinkOperations& linkOps;
        const app::NavigationState& navigation;
        app::NavigationOperations& navigationOps;
        const app::StationState& station;
        app::StationOperations& stationOps;
    };

    explicit SourcesTab(Parts model, QWidget* parent = nullptr);

    std::vector<SourceRow*> rows() const;

private:
    // Gives the focus to the row `delta` places from the row of source `id`.
    void focusRowBeside(const std::string& id, int delta);
    // Makes `stop` the list's one Tab stop (Tab enters the list there and leaves it at the next
    // control; the arrows move inside).
    void makeTabStop(SourceRow* stop);
    void refresh();
    void rebuildRows(const std::vector<records::Source>& sources, const std::optional<std::string>& selected,
                     const std::optional<std::string>& active, bool canEdit);

    struct RowsKey {
        std::vector<records::Source> sources;
        std::optional<std::string> selected;
        std::optional<std::string> active;
        bool canEdit = false;
        bool operator==(const RowsKey&) const = default;
    };
    // What one row shows.
    struct RowKey {
        records::Source source;
        bool selected = false;
        bool active = false;
        bool canEdit = false;
        bool operator==(const RowKey&) const = default;
    };

    const Parts model_;
    widgets::PaintedText* count_;
    QPushButton* add_;
    QPushButton* refresh_;
    QWidget* emptyBox_;
    widgets::EmptyHint* empty_;
    QScrollArea* scroll_;
    QWidget* rowsHost_;
    QVBoxLayout* rowsLayout_;
    widgets::InfoCaption* caption_;
    std::optional<RowsKey> shown_;
    // What each row on screen shows, by its source's id.
    std::map<std::string, RowKey> shownRows_;
    platform::ObservationTracker* tracker_;
};

} // namespace orvane::station
