#pragma once
// What a slider tells assistive technology of its value: the value its row shows, in the row's own
// words and units ("25 px", "00:00:02"), never the position it keeps internally (a tick index or a
// count of milliseconds), nor that number bare.
//
// The Qt of this platform hands a screen reader no value text, only a number (which it reads
// alone, without its unit). A read slider therefore offers no number at all: its shown text is its
// description, which a screen reader says after its name as the focus comes, and each change of
// that text while the slider holds the focus is said once, as a notification.

#include <QString>
#include <functional>

class QAbstractSlider;

namespace orvane::widgets {

// Reads `slider`'s positions with `shown` from now on (and drops an interface made for it before):
// `shown(position)` is the text its row shows for that position, with its unit.
void readSliderAs(QAbstractSlider* slider, std::function<QString(int position)> shown);

} // namespace orvane::widgets
