#pragma once
// The inspector column of the observe section while nothing is selected: a live header (capture
// state, active source, measured tracks of the newest frame) and two pages, the newest events of
// the active source as clickable rows ("Acontecimentos") and the quick controls ("Ajustes").

#include <QWidget>
#include <string>
#include <vector>

class QPushButton;
class QVBoxLayout;

namespace orvane::app {
class BusyOperations;
class CatalogOperations;
struct CatalogState;
class LinkOperations;
struct LinkState;
class NavigationOperations;
class PictureOperations;
struct PictureState;
class RegionEditingOperations;
struct RegionEditingState;
class SettingsOperations;
struct SettingsState;
class StationOperations;
} // namespace orvane::app
namespace orvane::platform {
class ObservationTracker;
}
namespace orvane::records {
struct Event;
}
namespace orvane::widgets {
class PaintedText;
class SegmentedPicker;
class StatusDot;
} // namespace orvane::widgets

namespace orvane::observe {

class ObserveOverviewInspector : public QWidget {
    Q_OBJECT
public:
    // The link, the catalogue's events it lists, the navigation that opens them, the station's and the
    // live picture's counts, and what its quick controls and sensitivity editor take.
    struct Parts {
        const app::LinkState& link;
        app::LinkOperations& linkOps;
        app::NavigationOperations& navigationOps;
        const app::CatalogState& catalog;
        app::CatalogOperations& catalogOps;
        app::StationOperations& stationOps;
        const app::PictureState& picture;
        app::PictureOperations& pictureOps;
        const app::SettingsState& settings;
        app::SettingsOperations& settingsOps;
        const app::RegionEditingState& regionEditor;
        app::RegionEditingOperations& regionEditorOps;
        app::BusyOperations& busyOps;
    };

    enum class Page { events, settings };
    explicit ObserveOverviewInspector(Parts model, Page page = Page::events, QWidget* parent = nullptr);

    Page page() const { return page_; }
    void setPage(Page page);
    // The row of the recent event `eventID` on the events page, if one shows it.
    QWidget* eventRow(const std::string& eventID) const;

private:
    QWidget* buildEventsPage();
    QWidget* buildSettingsPage();
    void refresh();
    void refreshTracks();
    void refreshRows(const std::vector<records::Event>& events);

    const Parts model_;
    Page page_;

    widgets::StatusDot* captureDot_;
    widgets::PaintedText* captureText_;
    widgets::PaintedText* sourceText_;
    widgets::PaintedText* tracksText_;
    widgets::SegmentedPicker* pages_;
    // The two pages in the scroll view, only the chosen one shown: a hidden page must lend the
    // scroll view none of its height (a stacked layout would: it sizes for its tallest page).
    QWidget* eventsPage_;
    QWidget* settingsPage_;

    QWidget* loading_;
    QWidget* failed_;
    widgets::PaintedText* failureText_;
    QPushButton* retry_;
    widgets::PaintedText* emptyText_;
    QWidget* list_;
    QVBoxLayout* listRows_;
    std::vector<std::string> shownRows_;
    widgets::PaintedText* footnote_;
    platform::ObservationTracker* tracker_;
    platform::ObservationTracker* tracksTracker_;
};

} // namespace orvane::observe
