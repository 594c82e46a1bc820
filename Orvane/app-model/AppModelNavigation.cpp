/*
 * Keeps what the operator has chosen to look at and answers lookups against the records held in
 * memory. Setters write one navigation field and leave loading to other methods, while the two
 * select overloads also settle what hangs on the choice: an open region edit, the event review,
 * the live crop. The lookups return copies, or nothing when the id is missing or not loaded, and
 * do not ask the engine. Several build on one another: activeSource and currentSceneID go through
 * source, sceneLabel through scene, and isReadOnly through selectedProfile.
 */
#include "app-model/AppModel.h"
#include "records/Source.h"

#include <QPointer>
#include <algorithm>

namespace orvane::app {

// Leaving the observe section while regions are being edited has to end the edit first, and that
// may refuse the change.
void AppModel::select(Section newSection) {
    if (regionEditor.regionEditing.peek() && newSection != Section::observe) {
        QPointer<QObject> alive(&lifetime_);
        // The callback may come after this method has returned and the section has changed, so it
        // looks at the model's lifetime before touching any field.
        const RegionEditEndOutcome outcome = endRegionEdit({}, [this, alive] {
            // The save of the closing editor failed: back to the editor.
            if (alive && navigation.section.peek() != Section::observe) {
                navigation.section.set(Section::observe);
            }
        });
        // The editor stays open, so neither the section nor the event review may change.
        if (outcome == RegionEditEndOutcome::keptEditing) {
            return;
        }
    }
    navigation.section.set(newSection);
    // Choosing any section closes the review of an event, also the section already shown.
    navigation.reviewEventID.set(std::nullopt);
}

void AppModel::select(const Selection& newSelection) {
    // The profile track is read before the selection changes, because afterwards the old value can
    // no longer be compared. The crop is cleared only when the track differs, so choosing the same
    // track again keeps it.
    const std::optional<std::string> before = liveProfileTrackID();
    navigation.inspectorPinnedToRecent.set(false);
    navigation.selection.set(newSelection);
    navigation.showInspector.set(true);
    if (liveProfileTrackID() != before) {
        clearLiveCrop();
    }
    // The crop of the new selection comes at once from the frame already held.
    if (const std::optional<connection::PreviewFrame>& frame = picture.latestFrame.peek()) {
        // A copy is passed on, so the frame stays whole even if the held one is replaced during
        // the update.
        const connection::PreviewFrame held = *frame;
        updateLiveCrop(held);
    }
}

void AppModel::requestSettingsWindow() {
    // A counter rather than a flag: going from 4 to 5 is a change even when the earlier request
    // was never reset.
    navigation.settingsWindowRequests = navigation.settingsWindowRequests.peek() + 1;
}

void AppModel::setInspectorExpanded(const std::string& group, bool expanded) {
    // A group is expanded while its name is in the set. Inserting a name twice or erasing an
    // absent one changes nothing.
    navigation.inspectorExpanded.mutate([&](std::set<std::string>& groups) {
        if (expanded) {
            groups.insert(group);
        } else {
            groups.erase(group);
        }
    });
}

std::optional<records::Event> AppModel::event(const std::optional<std::string>& id) const {
    if (!id) {
        return std::nullopt;
    }
    const records::Event* found = catalog.events.get().find(*id);
    return found ? std::optional<records::Event>(*found) : std::nullopt;
}

std::optional<records::Event> AppModel::eventForTrack(const std::string& trackID) const {
    for (const records::Event& candidate : catalog.events.get()) {
        // The list of tracks may be absent, and the primary track need not be in it, so either
        // match is enough. With several matching events the first in catalog order is returned.
        const bool listed = candidate.trackIds &&
                            std::find(candidate.trackIds->begin(), candidate.trackIds->end(), trackID) !=
                                candidate.trackIds->end();
        if (listed || candidate.primaryTrackId == trackID) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::optional<records::Track> AppModel::track(const std::optional<std::string>& id) const {
    if (!id) {
        return std::nullopt;
    }
    // Looks through the live tracks alone; a track that has left the picture is not found, even if
    // an event still names it.
    const std::vector<records::Track>& live = picture.liveTracks.get();
    const auto found =
        std::find_if(live.begin(), live.end(), [&](const records::Track& t) { return t.id == *id; });
    return found == live.end() ? std::nullopt : std::optional<records::Track>(*found);
}

std::optional<records::Source> AppModel::source(const std::optional<std::string>& id) const {
    if (!id) {
        return std::nullopt;
    }
    const std::vector<records::Source>& loaded = station.sources.get();
    const auto found =
        std::find_if(loaded.begin(), loaded.end(), [&](const records::Source& s) { return s.id == *id; });
    return found == loaded.end() ? std::nullopt : std::optional<records::Source>(*found);
}

std::optional<records::Source> AppModel::activeSource() const {
    const std::optional<records::EngineState>& engine = link.state.get();
    if (!engine || !engine->activeSourceId) {
        return std::nullopt;
    }
    // Also empty when the engine names a source that the loaded list does not have yet, the gap
    // that syncActiveSource closes.
    return source(engine->activeSourceId);
}

std::optional<records::Scene> AppModel::scene(const std::optional<std::string>& id) const {
    if (!id) {
        return std::nullopt;
    }
    // The scenes held by id win over the copies in the per-source lists, which are searched only
    // when the id is not found here.
    const std::map<std::string, records::Scene>& known = station.scenesByID.get();
    if (const auto found = known.find(*id); found != known.end()) {
        return found->second;
    }
    for (const auto& [sourceID, scenes] : station.scenesBySource.get()) {
        for (const records::Scene& candidate : scenes) {
            if (candidate.id == *id) {
                return candidate;
            }
        }
    }
    return std::nullopt;
}

std::optional<std::string> AppModel::sceneLabel(const std::optional<std::string>& id) const {
    const std::optional<records::Scene> found = scene(id);
    // An empty label counts as none, so callers need to handle just one case.
    if (found && found->label && !found->label->empty()) {
        return found->label;
    }
    return std::nullopt;
}

// The order decides: the scene chosen in the memory section, then the one the engine reports, then
// that of the selected source. loadMemory uses this to pick a scene while none is chosen. A chosen
// id is returned without checking that its scene is loaded.
std::optional<std::string> AppModel::currentSceneID() const {
    if (const std::optional<std::string>& chosen = navigation.memorySceneID.get()) {
        return chosen;
    }
    const std::optional<records::EngineState>& engine = link.state.get();
    if (engine && engine->memory && engine->memory->sceneId) {
        return engine->memory->sceneId;
    }
    if (const std::optional<records::Source> selected = source(navigation.selectedSourceID.get())) {
        return selected->sceneId;
    }
    return std::nullopt;
}

std::vector<records::Event> AppModel::recentEvents(std::size_t limit) const {
    std::vector<records::Event> recent;
    const std::optional<records::EngineState>& engine = link.state.get();
    if (!engine || !engine->activeSourceId) {
        return recent;
    }
    for (const records::Event& candidate : catalog.events.get()) {
        // The limit counts matching events, not those looked at. With a limit of 2 and sources A,
        // B, A, A while A is active, the first and third are returned. A limit of 0 gives an empty
        // list.
        if (recent.size() >= limit) {
            break;
        }
        if (candidate.sourceId == engine->activeSourceId) {
            recent.push_back(candidate);
        }
    }
    return recent;
}

std::int64_t AppModel::eventsWithoutSourceCount() const {
    return static_cast<std::int64_t>(catalog.events.get().counted());
}

connection::ProcessorProfile AppModel::selectedProfile() const {
    // A selected id the store does not know falls back to the local profile, so callers always get
    // a profile.
    if (std::optional<connection::ProcessorProfile> stored = store->profile(link.selectedProfileID.get())) {
        return *stored;
    }
    return store->localProfile();
}

// Any one of three signs is enough: a gateway profile, a client that is read-only, or the access
// reported by the processor. A missing client or identity does not make the model read-only. The
// refresh uses this to leave out the settings and provider reads.
bool AppModel::isReadOnly() const {
    if (selectedProfile().isGateway()) {
        return true;
    }
    if (const std::shared_ptr<connection::APIClient>& client = link.api.get();
        client && client->isReadOnly()) {
        return true;
    }
    const std::optional<records::ProcessorIdentity>& identity = link.processor.get();
    return identity && identity->access && identity->access->readOnly == true;
}

bool AppModel::engineIsLocal() const {
    return selectedProfile().isTrustedLocal();
}

void AppModel::setShowInspector(bool shown) {
    navigation.showInspector.set(shown);
}

void AppModel::setSettingsTab(SettingsTab tab) {
    navigation.settingsTab.set(tab);
}

void AppModel::requestProfileEditor(std::optional<std::string> profileID) {
    navigation.profileEditorRequest.set(std::move(profileID));
}

// Changes the selection alone. Unlike select, it leaves the inspector, its pin to recent and the
// live crop as they are.
void AppModel::setSelection(Selection chosen) {
    navigation.selection.set(std::move(chosen));
}

void AppModel::setInspectorPinnedToRecent(bool pinned) {
    navigation.inspectorPinnedToRecent.set(pinned);
}

void AppModel::setEventsSourceFilter(std::optional<std::string> sourceID) {
    navigation.eventsSourceFilter.set(std::move(sourceID));
}

// With no id, the next refreshAll picks the engine's active source, or else the first one listed.
void AppModel::selectSource(std::optional<std::string> sourceID) {
    navigation.selectedSourceID.set(std::move(sourceID));
}

void AppModel::selectRun(std::optional<std::string> runID) {
    navigation.selectedRunID.set(std::move(runID));
}

void AppModel::selectPattern(std::optional<std::string> patternID) {
    navigation.selectedPatternID.set(std::move(patternID));
}

void AppModel::setStationTab(StationTab tab) {
    navigation.stationTab.set(tab);
}

void AppModel::setMemoryTab(MemoryTab tab) {
    navigation.memoryTab.set(tab);
}

void AppModel::setMemorySearch(std::string text) {
    navigation.memorySearch.set(std::move(text));
}

// Starts no load itself. A loadMemory still waiting on another scene's rules finds the scene
// changed and drops its answer. With no id, the next loadMemory chooses a scene again.
void AppModel::setMemorySceneID(std::optional<std::string> sceneID) {
    navigation.memorySceneID.set(std::move(sceneID));
}

} // namespace orvane::app
