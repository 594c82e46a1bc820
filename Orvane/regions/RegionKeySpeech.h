#pragma once
// What the region editor says as the operator works it from the keyboard: the area chosen, each step
// of the arrows (where the area's middle or the chosen point now is), the points chosen with
// Page Up and Page Down, and the corners of a new area added with Space. Positions are said as
// percentages of the picture's width and height from its top-left corner.

#include "app-model/RegionEditSession.h"

#include <QPointF>
#include <QString>
#include <cstddef>
#include <optional>

namespace orvane::regions {

class RegionKeySpeech {
public:
    RegionKeySpeech() = delete;

    // The picture's keys in each mode, read with it when it takes the focus.
    static QString adjustingKeys();
    static QString drawingKeys();

    // "x 52,5 %, y 40 %".
    static QString position(QPointF point);
    // The area's name as its row shows it.
    static QString name(const app::EditablePolygon& polygon);

    // The area chosen to adjust, and the keys that adjust it.
    static QString chosen(const app::EditablePolygon& polygon);
    // What the arrows now move: the whole area, or its point `vertex`.
    static QString pointChosen(const app::EditablePolygon& polygon, std::optional<std::size_t> vertex);
    // Where the moved area's middle, or the moved point, lies now.
    static QString moved(const app::EditablePolygon& polygon, std::optional<std::size_t> vertex);
    static QString atBorder();
    static QString nothingChosen();

    // While drawing: the keyboard's point, a corner added there, and Space on a closed shape.
    static QString keyPoint(QPointF point);
    static QString cornerAdded(QPointF point, int corners);
    static QString shapeClosedAlready();
    static QString cornersCleared();
    static QString cornerUndone(int corners, bool closed);
};

} // namespace orvane::regions
