#pragma once
// The status line under the replayed clip, a passive view: what the marker on the frame stands for
// or why nothing is drawn, the note on a partly kept track, why the marker cannot be placed on this
// video, and the reminder that the mark shows a measurement, not an identity.

#include "playback/PlaybackRules.h"

#include <QColor>
#include <QWidget>
#include <optional>
#include <string>

namespace orvane::widgets {
class InfoCaption;
class PaintedText;
class StatusDot;
} // namespace orvane::widgets

namespace orvane::playback {

struct StatusValues {
    PlaybackRules::MarkerRow row = PlaybackRules::MarkerRow::noTrack;
    std::string text; // the reason, the marker text or the no-track explanation
    QColor markerColor;
    std::optional<std::string> recordingTime; // "• instante da gravação …" for a measured or repeated marker
    bool truncated = false;
    std::optional<std::string> geometryProblem;
};

class PlaybackStatusLine final : public QWidget {
    Q_OBJECT
public:
    explicit PlaybackStatusLine(QWidget* parent = nullptr);
    void setValues(const StatusValues& values);

    const widgets::PaintedText* rowText() const { return text_; }
    const widgets::PaintedText* geometryText() const { return geometryText_; }

private:
    widgets::PaintedText* icon_;
    widgets::StatusDot* dot_;
    widgets::PaintedText* text_;
    widgets::PaintedText* time_;
    widgets::PaintedText* truncated_;
    QWidget* geometryRow_;
    widgets::PaintedText* geometryText_;
    widgets::InfoCaption* caption_;
};

} // namespace orvane::playback
