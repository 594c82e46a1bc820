#pragma once
// What a slider tells assistive technology of its value: the value its row shows, in the row's own
// words and units ("25 px", "00:00:02"), not the position it keeps internally (a tick index or a
// count of milliseconds). Its number, in the shown unit, is what a screen reader reads where it
// reads numbers only; the text is its value text.

#include <QString>
#include <functional>

class QAbstractSlider;

namespace orvane::widgets {

struct SliderReading {
    QString text;  // as the row shows it, with its unit
    double number; // the shown number, in the shown unit
};

// Reads `slider`'s positions with `reader` from now on (and drops an interface made for it before).
void readSliderAs(QAbstractSlider* slider, std::function<SliderReading(int position)> reader);

} // namespace orvane::widgets
