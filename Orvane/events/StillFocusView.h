#pragma once
// The panel "Registro sem vídeo" that the review screen shows in place of the clip player when the
// event's clip cannot be played: one sentence on why there is no video, and the single most telling
// still of the event (at its edge, else before, else after) captioned with which one it is and when
// it was taken.

#include "records/Event.h"

#include <QWidget>
#include <optional>
#include <string>

namespace orvane::app {
class LinkOperations;
struct LinkState;
} // namespace orvane::app
namespace orvane::widgets {
class PaintedText;
} // namespace orvane::widgets

namespace orvane::events {

class EventStillFocusView : public QWidget {
    Q_OBJECT
public:
    // The link with the engine, which its keyframe still is loaded through.
    struct Parts {
        const app::LinkState& link;
        app::LinkOperations& linkOps;
    };

    // `playbackFailure`: the text of a failed attempt to open the clip (absent or empty: none).
    // `hasReplayTrack`: the model has a replay track for the event, so the still carries a note that
    // it is shown without a marker.
    EventStillFocusView(Parts model, records::Event event, std::optional<std::string> playbackFailure,
                        bool hasReplayTrack, QWidget* parent = nullptr);

    void setInputs(records::Event event, std::optional<std::string> playbackFailure, bool hasReplayTrack);

    // The order of preference of the still: keyframe name and caption.
    struct Choice {
        std::string name;
        std::string caption;
        bool operator==(const Choice&) const = default;
    };
    static std::optional<Choice> selected(const records::Event& event);
    static std::string reason(const records::Event& event, const std::optional<std::string>& playbackFailure);
    // "início • 00:00:12", "1,5 s antes • 00:00:10", ...
    static std::string relativeTime(const records::Event& event, const records::Keyframe& keyframe);

    widgets::PaintedText* reasonView() const { return reason_; }
    widgets::PaintedText* stateView() const { return state_; }

private:
    void rebuild();

    const Parts model_;
    records::Event event_;
    std::optional<std::string> playbackFailure_;
    bool hasReplayTrack_;
    widgets::PaintedText* state_;
    widgets::PaintedText* reason_;
    QWidget* still_ = nullptr;
};

} // namespace orvane::events
