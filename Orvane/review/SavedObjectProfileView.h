#pragma once
// The object-profile card of a recorded event cut from a keyframe the engine saved with it: the
// keyframe whose time matches a measured observation of the chosen track is downloaded into the
// private folder, decoded, and the measured position mapped into it.
//
// One load runs per reload key (processor, connection, event, chosen track and the event's
// keyframes); a new key cancels the load under way, and only the load of the current key changes
// what the card shows. A load holds the view through a QPointer and stops at once when the view is
// gone, so a late answer never touches a destroyed view. The temporary file never outlives its
// load. Nothing is posted as a notice and the engine is never written to; the only model change is
// storing an event's track list that had to be fetched.

#include "events/ObjectProfileCard.h"
#include "records/Track.h"

#include <QImage>
#include <QPointF>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stop_token>
#include <string>
#include <utility>

namespace orvane::app {
class CatalogOperations;
struct CatalogState;
class LinkOperations;
struct LinkState;
struct ReviewState;
class StationOperations;
} // namespace orvane::app
namespace orvane::platform {
class ObservationTracker;
}

namespace orvane::review {

class SavedObjectProfileView : public QWidget {
    Q_OBJECT
public:
    // The link, whose client loads the keyframe, the event with its tracks, the scene it was seen in,
    // and the operator's replay choice.
    struct Parts {
        const app::LinkState& link;
        app::LinkOperations& linkOps;
        const app::CatalogState& catalog;
        app::CatalogOperations& catalogOps;
        app::StationOperations& stationOps;
        const app::ReviewState& review;
    };

    SavedObjectProfileView(Parts model, std::string eventID, QWidget* parent = nullptr);
    ~SavedObjectProfileView() override;

    events::ObjectProfileCard* card() const { return card_; }
    const std::string& eventID() const { return eventID_; }
    // The load in progress belongs to the current key.
    bool isLoading() const;

    // The operator's replay choice, else the primary track, else the first listed track.
    static std::optional<std::string> chosenTrackID(const Parts& model, const std::string& eventID);
    // Profile, connection counter, event, chosen track and the keyframes with their times.
    static std::string taskID(const Parts& model, const std::string& eventID);

    static constexpr std::int64_t keyframeCap = 8'388'608;
    static constexpr const char* defaultEmptyText =
        "Nenhuma medição deste objeto no quadro salvo. Abra a revisão para procurar no vídeo.";

private:
    struct Portrait {
        std::string key;
        QImage image;
        QPointF center;
        records::Track track;
        records::TrackObservation observation;
    };

    void refresh();
    void scheduleRefresh();
    void cancelLoad();
    QCoro::Task<void> load(std::string key);
    events::ObjectProfileCardInputs cardInputs(const std::string& key) const;

    const Parts model_;
    const std::string eventID_;
    events::ObjectProfileCard* card_;
    platform::ObservationTracker* tracker_;

    std::optional<Portrait> portrait_;
    std::optional<std::string> loadingKey_;
    std::optional<std::pair<std::string, std::string>> error_;
    std::optional<std::string> startedKey_;
    // The model's count of the engine's returns when the last load started: a load that failed
    // starts again once the engine is back.
    std::uint64_t startedReturns_ = 0;
    std::shared_ptr<std::stop_source> running_;
    bool refreshQueued_ = false;
};

} // namespace orvane::review
