#pragma once
// The engine's event catalogue as loaded here: the events (newest first) and which ones each change
// touched, the total, the load and paging state, and per event its revisions, tracks, analysis job
// and narrator line.

#include "app-model/AppModelTypes.h"
#include "app-model/EventList.h"
#include "app-model/EventListChanges.h"
#include "platform/Observed.h"
#include "records/AnalysisJob.h"
#include "records/Event.h"
#include "records/ReviewRevision.h"
#include "records/Track.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <qcoro/qcorotask.h>
#include <string>
#include <vector>

namespace orvane::app {

struct CatalogState {
    // Newest first.
    platform::Observed<EventList> events;
    // Which events each change of `events` touched, told right after the change.
    EventListChanges eventChanges;
    platform::Observed<std::int64_t> eventsTotal{0};
    platform::Observed<std::map<std::string, std::vector<records::ReviewRevision>>> reviewsByEvent;
    platform::Observed<std::map<std::string, std::vector<records::Track>>> tracksByEvent;
    platform::Observed<std::map<std::string, records::AnalysisJob>> jobsByEvent;
    platform::Observed<std::map<std::string, std::string>> narratorByEvent;
    platform::Observed<std::optional<std::string>> lastNarrator;
    platform::Observed<CatalogLoad> eventsLoad;
    platform::Observed<std::int64_t> eventsNextOffset{0};
    platform::Observed<bool> eventsLoadingMore{false};
};

class CatalogOperations {
public:
    virtual std::optional<records::Event> event(const std::optional<std::string>& id) const = 0;
    // The newest loaded event that owns the track.
    virtual std::optional<records::Event> eventForTrack(const std::string& trackID) const = 0;
    virtual std::optional<records::Track> track(const std::optional<std::string>& id) const = 0;
    // Up to `limit` loaded events of the active source, newest first.
    virtual std::vector<records::Event> recentEvents(std::size_t limit) const = 0;
    virtual std::int64_t eventsWithoutSourceCount() const = 0;
    // Re-reads one event and puts it in place while the generation is the same. Never fails.
    virtual QCoro::Task<void> reloadEvent(std::string id) = 0;
    // The first page of the event catalog, `limit` clamped to 1...500.
    virtual QCoro::Task<void> reloadEvents(std::int64_t limit) = 0;
    // Appends the next page of 300, skipping events already loaded.
    virtual QCoro::Task<void> loadMoreEvents() = 0;
    // The duration a row or tile shows: "—" for no event.
    virtual std::string durationText(const std::optional<records::Event>& event) const = 0;
    virtual std::string durationText(const records::Event& event) const = 0;
    virtual std::optional<double> liveDuration(const records::Event& event) const = 0;
    // Protects or releases the event's clip.
    virtual void setProtected(const std::string& eventID, bool protect) = 0;
    // Deletes the event; the paging offset moves back by the events removed, so no page skips one.
    virtual void deleteEvent(const std::string& eventID) = 0;
    // Starts an analysis of the event and follows its job until it ends (a poll every second, at
    // most 600).
    virtual void requestAnalysis(const std::string& eventID) = 0;
    // Asks the engine to cancel the event's stored job; nothing when no job is stored.
    virtual void cancelAnalysis(const std::string& eventID) = 0;

    // ---- The writes screens make, each in place of setting a member
    // Keeps the tracks read for an event.
    virtual void storeEventTracks(const std::string& eventID, std::vector<records::Track> tracks) = 0;

protected:
    ~CatalogOperations() = default;
};

} // namespace orvane::app
