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
// `resolution` is the smallest difference of numbers the shown text tells apart (1 for a time shown
// in whole seconds): a screen reader reads the number with as many decimals as it has. At 0 it is
// the difference of the numbers of two positions one step apart.
void readSliderAs(QAbstractSlider* slider, std::function<SliderReading(int position)> reader,
                  double resolution = 0);

} // namespace orvane::widgets
