#pragma once
// The columns of the event catalog's table: titles and their widths (a minimum and an ideal each,
// no maximum) at a given table width. Above the ideal the first column takes the rest; below it
// every column gives up part of what it has above its minimum, in proportion. A table narrower than
// every minimum (the smallest window, with the inspector open) leaves the camera out (width 0; the
// inspector and the camera filter still name it) before it scrolls sideways.

#include <QString>
#include <array>

namespace orvane::events {

struct EventCatalogColumns {
    static constexpr int count = 5;
    static constexpr std::array<int, count> minimum{290, 125, 100, 70, 100};
    static constexpr std::array<int, count> ideal{450, 150, 140, 90, 125};
    // The column a narrow table leaves out.
    static constexpr int camera = 2;
    // Space left and right of each column's content.
    static constexpr int padding = 8;

    static const std::array<QString, count>& titles();
    // The widths at `available` pixels; never below the minimums (the table then scrolls).
    static std::array<int, count> widths(int available);
    // The narrowest table that does not scroll: every minimum but the camera's.
    static int minimumWidth();
};

} // namespace orvane::events
