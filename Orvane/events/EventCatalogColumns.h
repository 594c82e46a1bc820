#pragma once
// The columns of the event catalog's table: titles and their widths (a minimum and an ideal each,
// no maximum) at a given table width. Above the ideal the first column takes the rest; below it
// every column gives up part of what it has above its minimum, in proportion.

#include <QString>
#include <array>

namespace orvane::events {

struct EventCatalogColumns {
    static constexpr int count = 5;
    static constexpr std::array<int, count> minimum{340, 125, 100, 70, 100};
    static constexpr std::array<int, count> ideal{450, 150, 140, 90, 125};
    // Space left and right of each column's content.
    static constexpr int padding = 8;

    static const std::array<QString, count>& titles();
    // The widths at `available` pixels; never below the minimums (the table then scrolls).
    static std::array<int, count> widths(int available);
    static int minimumWidth();
};

} // namespace orvane::events
