#pragma once
// The review of an event: the verdict drafts, the analysis choice, the export outcome, the clip
// player with its loading, stall and error, and the replay metadata, loads and track choices.

#include "app-model/AppModelTypes.h"
#include "platform/Observed.h"
#include "records/ReplayMetadata.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::player {
class ClipTimeline;
class ReviewPlayback;
struct TrackReplay;
} // namespace orvane::player

namespace orvane::app {

struct ReviewState {
    // What `exportResult` reads while an export runs.
    static constexpr std::string_view exportingText = "Exportando…";

    platform::Observed<std::map<std::string, ReviewDraft>> reviewDrafts;
    platform::Observed<bool> useLLMForAnalysis{false};
    platform::Observed<std::optional<std::string>> exportResult;
    // The clip player of the event under review, at most one; shut down before every replacement.
    platform::Observed<std::shared_ptr<player::ReviewPlayback>> playback;
    platform::Observed<bool> playbackLoading{false};
    // While the clip downloads before playing: whole seconds since its last bytes arrived, once that
    // is `TransferStallWatch::notice` or more; none while bytes flow or no download runs.
    platform::Observed<std::optional<std::int64_t>> playbackDownloadStalledFor;
    platform::Observed<std::optional<std::string>> playbackError;
    platform::Observed<std::map<std::string, records::ReplayMetadata>> replayByEvent;
    platform::Observed<std::set<std::string>> replayUnavailable;
    platform::Observed<std::set<std::string>> replayLoading;
    platform::Observed<std::map<std::string, std::string>> replayTrackChoice;
};

class ReviewOperations {
public:
    // Reads the event's revision history into `reviewsByEvent`. Never fails.
    virtual QCoro::Task<void> loadReviews(std::string eventID) = 0;
    // Gives the event under review its clip player: downloaded first when the connection carries a
    // token, else streamed from the engine. Returns at once.
    virtual void preparePlayback(const std::string& eventID) = 0;
    // Fetches the event's replay metadata once per event and connection. Returns at once.
    virtual void loadReplayMetadata(const std::string& eventID) = 0;
    // The clip-time map, the replay tracks in display order, the followed track (none without one)
    // and the clip time at which that track is shown first. Each is built once for the data it
    // comes from and shared until that data changes, so that a view may ask on every frame.
    virtual std::shared_ptr<const player::ClipTimeline> timeline(const std::string& eventID) const = 0;
    virtual std::shared_ptr<const std::vector<player::TrackReplay>>
    replayTracks(const std::string& eventID) const = 0;
    virtual std::shared_ptr<const player::TrackReplay> replayTrack(const std::string& eventID) const = 0;
    virtual std::optional<double> replayFocus(const std::string& eventID) = 0;
    // Asks the engine to consult the public context of the event and puts the answer in the catalog.
    virtual void queryContext(const std::string& eventID) = 0;
    // Records the verdict draft of the event (or the empty verdict when there is none).
    virtual void submitReview(const std::string& eventID) = 0;
    virtual void revertReview(const std::string& eventID, std::int64_t revision) = 0;
    // Asks for a folder, then copies the event's clip and (unless read-only) its sidecar into it,
    // never over an existing file, and sums the outcome up in `exportResult`.
    virtual void exportEvent(const std::string& eventID) = 0;

    // ---- The writes screens make, each in place of setting a member
    virtual void editReviewDraft(const std::string& eventID, ReviewDraft draft) = 0;
    virtual void setUseLLMForAnalysis(bool on) = 0;
    // The replay track the operator follows in the event's clip.
    virtual void chooseReplayTrack(const std::string& eventID, const std::string& trackID) = 0;

protected:
    ~ReviewOperations() = default;
};

} // namespace orvane::app
