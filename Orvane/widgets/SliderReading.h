#pragma once
// What a slider tells assistive technology of its value: the value its row shows, in the row's own
// words and units ("25 px", "00:00:02"), never the position it keeps internally (a tick index or a
// count of milliseconds), nor that number bare.
//
// The Qt of this platform hands a screen reader no value text, only a number (which it reads
// alone, without its unit). A read slider therefore offers no number at all: its shown text is its
// description, which a screen reader says after its name as the focus comes, and each change of
// that text while the slider holds the focus is said once, as a notification. The text is that of
// the knob's position, where it stands on screen, also when the knob was moved quietly (without a
// new value, as a playing clip moves it).

#include <QString>
#include <functional>

class QAbstractSlider;

namespace orvane::widgets {

// Reads `slider`'s positions with `shown` from now on (and drops an interface made for it before):
// `shown(position)` is the text its row shows for that position, with its unit.
void readSliderAs(QAbstractSlider* slider, std::function<QString(int position)> shown);

// Tells the bridge the text of a read slider's knob after a quiet move (a new slider position that
// set no value), when that text changed since it was last told: what a screen reader reads next is
// what the row shows. Nothing is said aloud.
void tellSliderPosition(QAbstractSlider* slider);

} // namespace orvane::widgets
