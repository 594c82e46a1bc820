#pragma once
// The panel "Evidências do vídeo original" of the review screen: the three stills the engine keeps
// for an event (before it, at its edge, after it) side by side, each with its media time and its
// time relative to the start of the event. A still that was not kept shows "Não registrado"; an
// event without any keyframe says so in one row. The stills come through the shared image loader.

#include "records/Event.h"

#include <QWidget>

namespace orvane::app {
class LinkOperations;
struct LinkState;
} // namespace orvane::app
namespace orvane::events {

class EventEvidenceGallery : public QWidget {
    Q_OBJECT
public:
    // The link with the engine, which its keyframe stills are loaded through.
    struct Parts {
        const app::LinkState& link;
        app::LinkOperations& linkOps;
    };

    EventEvidenceGallery(Parts model, records::Event event, QWidget* parent = nullptr);

    // Shows another value of the event (the stills are fetched again when the clip state changed).
    void setEvent(records::Event event);
    const records::Event& event() const { return event_; }

    // The fixed columns, in display order: keyframe name and caption.
    struct Column {
        const char* name;
        const char* caption;
    };
    static constexpr Column columns[] = {{"before", "Antes"}, {"edge", "Na borda"}, {"after", "Após"}};

    // The time text under a still: "No início • 00:00:12", "1,5 s antes • 00:00:10", ...
    static std::string relativeTime(const records::Event& event, const records::Keyframe& keyframe);

private:
    void rebuild();
    QWidget* column(const Column& column, QWidget* parent);

    const Parts model_;
    records::Event event_;
    QWidget* body_ = nullptr;
};

} // namespace orvane::events
