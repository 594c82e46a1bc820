#pragma once
// Where the operator is: the section and tabs shown, the review open, the sidebar and inspector, the
// selection and the selected source, rule, run and memory scene, and the requests that bring the
// settings window or a profile editor forward.

#include "app-model/AppModelTypes.h"
#include "platform/Observed.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace orvane::app {

struct NavigationState {
    platform::Observed<Section> section{Section::observe};
    platform::Observed<std::optional<std::string>> reviewEventID;
    platform::Observed<bool> showSidebar{false};
    platform::Observed<bool> showInspector{true};
    platform::Observed<bool> inspectorPinnedToRecent{true};
    platform::Observed<StationTab> stationTab{StationTab::sources};
    platform::Observed<MemoryTab> memoryTab{MemoryTab::patterns};
    platform::Observed<SettingsTab> settingsTab{SettingsTab::general};
    // Counts the requests to bring the settings window forward, opening it when needed; the window
    // answers each new count by coming forward on the tab in `settingsTab`.
    platform::Observed<std::uint64_t> settingsWindowRequests{0};
    // The stored profile whose editor the processors tab opens as soon as it shows (a card that
    // names a profile leads there, where its token and pairing are changed); the tab clears it.
    platform::Observed<std::optional<std::string>> profileEditorRequest;
    platform::Observed<Selection> selection;
    platform::Observed<std::optional<std::string>> selectedSourceID;
    platform::Observed<std::optional<std::string>> eventsSourceFilter;
    platform::Observed<std::optional<std::string>> selectedPatternID;
    platform::Observed<std::optional<std::string>> selectedRunID;
    platform::Observed<std::optional<std::string>> memorySceneID;
    platform::Observed<std::string> memorySearch;
    platform::Observed<std::set<std::string>> inspectorExpanded;
};

class NavigationOperations {
public:
    // Shows a section of the main window and closes the review.
    virtual void select(Section newSection) = 0;
    // Selects a live track or an event for the inspector, or nothing.
    virtual void select(const Selection& newSelection) = 0;
    virtual void setInspectorExpanded(const std::string& group, bool expanded) = 0;
    // Asks for the settings window to come forward (on the tab in `settingsTab`).
    virtual void requestSettingsWindow() = 0;
    // The scene the memory screen shows.
    virtual std::optional<std::string> currentSceneID() const = 0;
    // Shows event `id` (a click on its notification): the events section with the event selected,
    // and its review when the event is loaded; otherwise the event is read from the engine.
    virtual void revealEvent(const std::string& id) = 0;
    // Opens the review of event `id`: the review shows that event, which becomes the selection, with
    // its verdict draft seeded from the event's current verdict.
    virtual void openReview(const std::string& id) = 0;
    // Leaves the review for the events section and ends its clip playback; what was cached for the
    // event stays.
    virtual void closeReview() = 0;

    // ---- The writes screens make, each in place of setting a member
    virtual void setShowInspector(bool shown) = 0;
    // Sets the tab the settings window shows (and comes forward on at its next request).
    virtual void setSettingsTab(SettingsTab tab) = 0;
    // Asks the processors tab to open the editor of a stored profile; none once it has.
    virtual void requestProfileEditor(std::optional<std::string> profileID) = 0;
    // The selection as given, without the inspector changes of `select`.
    virtual void setSelection(Selection chosen) = 0;
    virtual void setInspectorPinnedToRecent(bool pinned) = 0;
    virtual void setEventsSourceFilter(std::optional<std::string> sourceID) = 0;
    virtual void selectSource(std::optional<std::string> sourceID) = 0;
    virtual void selectRun(std::optional<std::string> runID) = 0;
    virtual void selectPattern(std::optional<std::string> patternID) = 0;
    virtual void setStationTab(StationTab tab) = 0;
    virtual void setMemoryTab(MemoryTab tab) = 0;
    virtual void setMemorySearch(std::string text) = 0;
    virtual void setMemorySceneID(std::optional<std::string> sceneID) = 0;

protected:
    ~NavigationOperations() = default;
};

} // namespace orvane::app
