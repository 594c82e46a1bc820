#pragma once
// The editing model behind the region editor: the editable polygons of one scene with a selected
// polygon and vertex, the undo snapshots, the geometry of hits, insertions and moves, and the small
// pointer machine that turns presses and drags into those operations. Plain values: no input,
// output, engine or screen.
//
// Positions are normalized picture coordinates (0...1 from the picture's top-left corner, y down).
// Hit radii and the drag threshold are in view points; a `ViewScale` converts normalized
// differences into them.

#include <QPointF>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvane::app {

// A point held inside the picture: each coordinate clamped to 0...1.
QPointF clampToPicture(QPointF point);

// The size in view points of the rectangle in which the picture is drawn.
struct ViewScale {
    double width = 0;
    double height = 0;

    // The view length of a normalized difference.
    double length(double dx, double dy) const;
};

// Radii and distances of the editor, in view points.
namespace region_edit {
inline constexpr double vertexGrabRadius = 9;
inline constexpr double outlineRadius = 10;
inline constexpr double dragStartDistance = 3;
} // namespace region_edit

// One region of the scene while it is being edited.
struct EditablePolygon {
    std::string id;
    std::string kind; // "sky" or "terrain"
    std::string label;
    bool enabled = true;
    // The outline, closed from the last vertex back to the first.
    std::vector<QPointF> vertices;

    // Exact equality, vertex by vertex (not Qt's fuzzy point comparison).
    friend bool operator==(const EditablePolygon& a, const EditablePolygon& b);

    // The nearest vertex within `radiusPx`; the lowest index among equal distances.
    std::optional<std::size_t> nearestVertexIndex(QPointF point, const ViewScale& scale,
                                                  double radiusPx) const;
    // The vertex moved to `point`, clamped into the picture; unchanged for an index out of range.
    EditablePolygon draggingVertex(std::size_t index, QPointF point) const;
    // Some edge, the closing one included, lies within `maxDistancePx` of `point`.
    bool isNearEdge(QPointF point, const ViewScale& scale, double maxDistancePx) const;
    // The midpoint of the nearest edge inserted after its first end, when that edge lies within
    // `maxDistancePx`; with the index of the new vertex.
    std::optional<struct PolygonInsertion> insertingVertexOnNearestEdge(QPointF point, const ViewScale& scale,
                                                                        double maxDistancePx) const;
    // Moved rigidly by `offset`, stopping at the picture border instead of changing shape.
    EditablePolygon translated(QPointF offset) const;
};

struct PolygonInsertion {
    EditablePolygon polygon;
    std::size_t insertedIndex = 0;
};

// The polygons of the scene under edit, in the engine's order (later ones lie on top).
class RegionEditSession {
public:
    struct Snapshot {
        std::vector<EditablePolygon> polygons;
        std::optional<std::string> selectedPolygonID;
        std::optional<std::size_t> selectedVertexIndex;
        friend bool operator==(const Snapshot&, const Snapshot&) = default;
    };

    std::vector<EditablePolygon> polygons;
    std::optional<std::string> selectedPolygonID;
    // Only set while a polygon is selected.
    std::optional<std::size_t> selectedVertexIndex;
    // The states before each recorded edit, oldest first.
    std::vector<Snapshot> undoStack;

    friend bool operator==(const RegionEditSession&, const RegionEditSession&) = default;

    // The first polygon with that id.
    const EditablePolygon* polygon(const std::string& id) const;
    // The topmost polygon of 3 or more vertices that contains `point` (even-odd rule).
    std::optional<std::string> polygonID(QPointF point) const;
    const EditablePolygon* selectedPolygon() const;

    // Appends the current polygons and selection to the undo stack.
    void pushSnapshot();
    // Restores the last snapshot; false when there is none.
    bool undo();

    // Selects the polygon with that id (none when no polygon has it) and no vertex.
    void selectPolygon(const std::optional<std::string>& id);
    // Inserts a vertex on the selected polygon's nearest edge and selects it. No snapshot.
    bool insertVertexOnNearestEdge(QPointF point, const ViewScale& scale, double maxDistancePx);
    // Removes the selected vertex unless the polygon would keep fewer than 3. No snapshot.
    bool removeSelectedVertex();
    // Sets the selected polygon's label as given. No snapshot.
    void renameSelectedPolygon(const std::string& label);
    // One undo step when the value changes.
    void setEnabled(const std::string& id, bool enabled);
    // One undo step when a polygon has the id; clears the selection when it was selected.
    void removePolygon(const std::string& id);

private:
    std::optional<std::size_t> index(const std::string& id) const;
};

// The state of one pointer gesture.
struct RegionPointerMachine {
    enum class Gesture { dragVertex, movePolygon };

    std::optional<Gesture> gesture;
    // The previous pointer position of the gesture (normalized).
    std::optional<QPointF> lastPosition;
    // The drag has passed the start distance and its undo snapshot is taken.
    bool committed = false;

    friend bool operator==(const RegionPointerMachine&, const RegionPointerMachine&) = default;

    void reset() { *this = RegionPointerMachine{}; }

    // A press; `clickCount` is 1 for a single press and 2 or more for the later presses of a
    // multiple click. A gesture lasts until the next press.
    void pointerDown(RegionEditSession& session, QPointF point, int clickCount, const ViewScale& scale);
    void pointerDragged(RegionEditSession& session, QPointF point, const ViewScale& scale);
};

} // namespace orvane::app
