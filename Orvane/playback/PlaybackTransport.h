#pragma once
// The transport under the replayed clip, a passive view: the playhead, the interval bar with the
// event's span, play or pause, single-frame steps, the position slider, the position over the
// duration, the playback rate, and the navigation row ("Ir ao evento", "Encontrar objeto", the
// track picker and the jump note). Every control calls back; the playback view acts.

#include "playback/ReplayIntervalBar.h"

#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QSlider;

namespace orvane::widgets {
class PaintedText;
class SegmentedPicker;
} // namespace orvane::widgets

namespace orvane::playback {

class ClipSlider;

struct TransportValues {
    bool playing = false;
    double currentTime = 0;
    // The target of the seek on its way, if any: the knob stays there until the player arrives (a
    // slow link may take seconds to bring the frame).
    std::optional<double> seekTarget;
    double duration = 0;         // the player's
    double layoutDuration = 0.1; // the slider's end
    std::optional<double> eventStart;
    std::optional<double> eventEnd;
    double rate = 1.0;
    bool canGoToEvent = false;
    bool canFindObject = false;
    std::vector<std::pair<std::string, std::string>> tracks; // id, label; a picker from two on
    std::string chosenTrack;
    std::optional<std::string> jumpNote;
};

class PlaybackTransport final : public QWidget {
    Q_OBJECT
public:
    // The rates of the segmented picker, with their texts.
    static const std::vector<std::pair<double, const char*>>& rates();

    explicit PlaybackTransport(QWidget* parent = nullptr);
    void setValues(const TransportValues& values);

    std::function<void()> onTogglePlay;
    std::function<void(int)> onStep;
    std::function<void(double)> onSeek;
    std::function<void(double)> onRate;
    std::function<void()> onGoToEvent;
    std::function<void()> onFindObject;
    std::function<void(const std::string&)> onChooseTrack;

    QPushButton* playButton() const { return play_; }
    QSlider* slider() const { return slider_; }
    QComboBox* trackPicker() const { return picker_; }
    ReplayIntervalBar* bar() const { return bar_; }

private:
    widgets::PaintedText* playhead_;
    ReplayIntervalBar* bar_;
    QPushButton* play_;
    QPushButton* back_;
    QPushButton* forward_;
    QSlider* slider_;
    ClipSlider* clipSlider_;
    widgets::PaintedText* position_;
    widgets::SegmentedPicker* rateGroup_;
    QPushButton* goToEvent_;
    QPushButton* findObject_;
    QWidget* pickerBox_;
    QComboBox* picker_;
    widgets::PaintedText* note_;
    bool updating_ = false;
    // Whether the values before were those of a playing clip.
    bool wasPlaying_ = false;
    // The look the play button was last given: set again only when it changes, since the values
    // come on every frame.
    std::optional<bool> playLook_;
};

} // namespace orvane::playback
