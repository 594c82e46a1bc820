/*
 * Edits polygons whose vertices lie in picture coordinates from 0 to 1, while hit distances are
 * measured in view units through the scale. The polygon methods answer questions or return changed
 * copies; the session stores such copies beside the selection and the undo stack; the pointer
 * machine turns presses and drags into session changes. Enabling and removing a polygon record
 * their own undo step, whereas inserting or removing a vertex and renaming record none, so a
 * caller that wants one pushes a snapshot first, as the double click does.
 */
#include "app-model/RegionEditSession.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvane::app {

QPointF clampToPicture(QPointF point) {
    return {std::clamp(point.x(), 0.0, 1.0), std::clamp(point.y(), 0.0, 1.0)};
}

namespace {

// The view distance from `p` to the edge from `a` to `b`.
double edgeDistance(QPointF p, QPointF a, QPointF b, const ViewScale& scale) {
    // Scales before projecting, because the nearest point on an edge in a stretched view is not
    // the nearest one in picture coordinates.
    const QPointF ps(p.x() * scale.width, p.y() * scale.height);
    const QPointF as(a.x() * scale.width, a.y() * scale.height);
    const QPointF bs(b.x() * scale.width, b.y() * scale.height);
    const QPointF d = bs - as;
    const double dd = d.x() * d.x() + d.y() * d.y();
    double t = 0;
    // An edge of no length keeps t at 0, which measures the distance to its single point and
    // avoids dividing by zero.
    if (dd != 0) {
        const QPointF ap = ps - as;
        t = (ap.x() * d.x() + ap.y() * d.y()) / dd;
        // Keeps the nearest point on the edge: t = 1.3 becomes 1, the end b. The negated test also
        // sends a NaN to 1.
        if (!(t < 1)) {
            t = 1;
        } else if (t < 0) {
            t = 0;
        }
    }
    const QPointF nearest = as + t * d;
    return std::hypot(ps.x() - nearest.x(), ps.y() - nearest.y());
}

} // namespace

double ViewScale::length(double dx, double dy) const {
    return std::hypot(width * dx, height * dy);
}

bool operator==(const EditablePolygon& a, const EditablePolygon& b) {
    if (a.id != b.id || a.kind != b.kind || a.label != b.label || a.enabled != b.enabled ||
        a.vertices.size() != b.vertices.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.vertices.size(); ++i) {
        // Compares coordinates exactly, since QPointF's own equality is approximate and could take
        // a tiny move for no change; a save would then send the engine's old region.
        if (a.vertices[i].x() != b.vertices[i].x() || a.vertices[i].y() != b.vertices[i].y()) {
            return false;
        }
    }
    return true;
}

std::optional<std::size_t> EditablePolygon::nearestVertexIndex(QPointF point, const ViewScale& scale,
                                                               double radiusPx) const {
    std::optional<std::size_t> best;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const double distance = scale.length(vertices[i].x() - point.x(), vertices[i].y() - point.y());
        // The radius itself still counts as a hit, and of equally near vertices the lowest index
        // wins.
        if (distance <= radiusPx && distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

EditablePolygon EditablePolygon::draggingVertex(std::size_t index, QPointF point) const {
    EditablePolygon out = *this;
    // An index past the end returns the polygon unchanged.
    if (index < out.vertices.size()) {
        out.vertices[index] = clampToPicture(point);
    }
    return out;
}

bool EditablePolygon::isNearEdge(QPointF point, const ViewScale& scale, double maxDistancePx) const {
    const std::size_t n = vertices.size();
    if (n < 2) {
        return false;
    }
    for (std::size_t k = 0; k < n; ++k) {
        // The modulo joins the last vertex to the first, so the closing edge is tested too.
        if (edgeDistance(point, vertices[k], vertices[(k + 1) % n], scale) <= maxDistancePx) {
            return true;
        }
    }
    return false;
}

std::optional<PolygonInsertion> EditablePolygon::insertingVertexOnNearestEdge(QPointF point,
                                                                              const ViewScale& scale,
                                                                              double maxDistancePx) const {
    const std::size_t n = vertices.size();
    if (n < 2) {
        return std::nullopt;
    }
    std::size_t bestEdge = 0;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k < n; ++k) {
        const double distance = edgeDistance(point, vertices[k], vertices[(k + 1) % n], scale);
        if (distance < bestDistance) {
            bestDistance = distance;
            bestEdge = k;
        }
    }
    if (bestDistance > maxDistancePx) {
        return std::nullopt;
    }
    const QPointF a = vertices[bestEdge];
    const QPointF b = vertices[(bestEdge + 1) % n];
    PolygonInsertion out{*this, bestEdge + 1};
    // Inserts the edge's midpoint, not the pressed point, so the outline keeps its shape: (0.2,
    // 0.2) to (0.6, 0.2) gains (0.4, 0.2). For the closing edge the position equals n, which
    // appends.
    out.polygon.vertices.insert(out.polygon.vertices.begin() + std::ptrdiff_t(bestEdge + 1), (a + b) / 2);
    return out;
}

EditablePolygon EditablePolygon::translated(QPointF offset) const {
    if (vertices.empty()) {
        return *this;
    }
    double minX = vertices.front().x();
    double maxX = minX;
    double minY = vertices.front().y();
    double maxY = minY;
    for (const QPointF& v : vertices) {
        minX = std::min(minX, v.x());
        maxX = std::max(maxX, v.x());
        minY = std::min(minY, v.y());
        maxY = std::max(maxY, v.y());
    }
    // Shortens the offset so the bounding box stays in the picture: a box from 0.7 to 0.9 moved by
    // 0.3 would reach 1.2, so it moves by 0.1. Each axis is corrected alone, which lets a polygon
    // slide along a border without changing shape.
    auto corrected = [](double o, double low, double high) {
        if (low + o < 0) {
            o = -low;
        }
        if (high + o > 1) {
            o = 1 - high;
        }
        return o;
    };
    const QPointF d(corrected(offset.x(), minX, maxX), corrected(offset.y(), minY, maxY));
    EditablePolygon out = *this;
    for (QPointF& v : out.vertices) {
        v += d;
    }
    return out;
}

// ---- Session -----------------------------------------------------------------------------------

std::optional<std::size_t> RegionEditSession::index(const std::string& id) const {
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        if (polygons[i].id == id) {
            return i;
        }
    }
    return std::nullopt;
}

const EditablePolygon* RegionEditSession::polygon(const std::string& id) const {
    const std::optional<std::size_t> found = index(id);
    return found ? &polygons[*found] : nullptr;
}

const EditablePolygon* RegionEditSession::selectedPolygon() const {
    return selectedPolygonID ? polygon(*selectedPolygonID) : nullptr;
}

std::optional<std::string> RegionEditSession::polygonID(QPointF p) const {
    // Searches from the back, so where polygons overlap the later one in the list is hit. Disabled
    // polygons are hit as well.
    for (auto it = polygons.rbegin(); it != polygons.rend(); ++it) {
        const std::vector<QPointF>& v = it->vertices;
        const std::size_t n = v.size();
        if (n < 3) {
            continue;
        }
        bool inside = false;
        for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
            const double xi = v[i].x();
            const double yi = v[i].y();
            const double xj = v[j].x();
            const double yj = v[j].y();
            // Counts the edges crossed to the right of the point; an odd count means inside. For
            // the point (0.5, 0.4), the edge from (0.8, 0.2) to (0.8, 0.6) spans its height and
            // lies to its right, so it flips the answer. The first test also rules out horizontal
            // edges, for which the division would be by zero.
            if ((p.y() < yi) != (p.y() < yj) && p.x() < xi + (p.y() - yi) * (xj - xi) / (yj - yi)) {
                inside = !inside;
            }
        }
        if (inside) {
            return it->id;
        }
    }
    return std::nullopt;
}

// Call it before the change: undo brings back the polygons and the selection as they were at this
// moment.
void RegionEditSession::pushSnapshot() {
    undoStack.push_back(Snapshot{polygons, selectedPolygonID, selectedVertexIndex});
}

bool RegionEditSession::undo() {
    if (undoStack.empty()) {
        return false;
    }
    Snapshot last = std::move(undoStack.back());
    undoStack.pop_back();
    polygons = std::move(last.polygons);
    selectedPolygonID = std::move(last.selectedPolygonID);
    selectedVertexIndex = last.selectedVertexIndex;
    return true;
}

void RegionEditSession::selectPolygon(const std::optional<std::string>& id) {
    // A vertex index means something only within its polygon, so it goes with every selection,
    // even of the same polygon again. An unknown id leaves nothing selected.
    selectedVertexIndex.reset();
    selectedPolygonID = id && index(*id) ? id : std::nullopt;
}

bool RegionEditSession::insertVertexOnNearestEdge(QPointF point, const ViewScale& scale,
                                                  double maxDistancePx) {
    if (!selectedPolygonID) {
        return false;
    }
    const std::optional<std::size_t> at = index(*selectedPolygonID);
    if (!at) {
        return false;
    }
    std::optional<PolygonInsertion> inserted =
        polygons[*at].insertingVertexOnNearestEdge(point, scale, maxDistancePx);
    if (!inserted) {
        return false;
    }
    polygons[*at] = std::move(inserted->polygon);
    // The index is valid only in the polygon just stored, where it names the new vertex.
    selectedVertexIndex = inserted->insertedIndex;
    return true;
}

bool RegionEditSession::removeSelectedVertex() {
    if (!selectedPolygonID || !selectedVertexIndex) {
        return false;
    }
    const std::optional<std::size_t> at = index(*selectedPolygonID);
    if (!at) {
        return false;
    }
    std::vector<QPointF>& vertices = polygons[*at].vertices;
    // Refuses a stale index and keeps at least three vertices: four may become three, but a
    // triangle loses none.
    if (*selectedVertexIndex >= vertices.size() || vertices.size() < 4) {
        return false;
    }
    vertices.erase(vertices.begin() + std::ptrdiff_t(*selectedVertexIndex));
    // Without this the same index would now select the following vertex.
    selectedVertexIndex.reset();
    return true;
}

void RegionEditSession::renameSelectedPolygon(const std::string& label) {
    if (!selectedPolygonID) {
        return;
    }
    if (const std::optional<std::size_t> at = index(*selectedPolygonID)) {
        polygons[*at].label = label;
    }
}

void RegionEditSession::setEnabled(const std::string& id, bool enabled) {
    const std::optional<std::size_t> at = index(id);
    // Setting the value already held must not add an undo step that changes nothing.
    if (!at || polygons[*at].enabled == enabled) {
        return;
    }
    pushSnapshot();
    polygons[*at].enabled = enabled;
}

void RegionEditSession::removePolygon(const std::string& id) {
    if (!index(id)) {
        return;
    }
    // Taken before the selection is dropped too, so undo restores both the polygon and its
    // selection.
    pushSnapshot();
    std::erase_if(polygons, [&](const EditablePolygon& p) { return p.id == id; });
    if (selectedPolygonID == id) {
        selectedPolygonID.reset();
        selectedVertexIndex.reset();
    }
}

// ---- Pointer machine ---------------------------------------------------------------------------

void RegionPointerMachine::pointerDown(RegionEditSession& session, QPointF p, int clickCount,
                                       const ViewScale& scale) {
    reset();
    if (clickCount >= 2) {
        // Works on a copy, because the snapshot must come before the insertion but should remain
        // only if that succeeds. A miss leaves the session as it was, undo stack included. No
        // gesture starts here, so dragging on after the double click moves nothing.
        RegionEditSession copy = session;
        copy.pushSnapshot();
        if (copy.insertVertexOnNearestEdge(p, scale, region_edit::outlineRadius)) {
            session = std::move(copy);
        }
        return;
    }
    if (session.selectedPolygonID) {
        if (const EditablePolygon* selected = session.selectedPolygon()) {
            // The selected polygon's vertices come first, so one can be grabbed even where another
            // polygon covers it.
            session.selectedVertexIndex =
                selected->nearestVertexIndex(p, scale, region_edit::vertexGrabRadius);
            if (session.selectedVertexIndex) {
                gesture = Gesture::dragVertex;
                lastPosition = p;
                return;
            }
            // Applies only outside every polygon; a press inside one goes on to select and move
            // it, even close to the outline.
            if (!session.polygonID(p) && selected->isNearEdge(p, scale, region_edit::outlineRadius)) {
                // Keeps the selection for the second press of a double click on the outline.
                return;
            }
        } else {
            session.selectedVertexIndex.reset();
        }
    }
    session.selectedVertexIndex.reset();
    // A press on empty picture clears the selection and starts no gesture.
    session.selectedPolygonID = session.polygonID(p);
    if (session.selectedPolygonID) {
        gesture = Gesture::movePolygon;
        lastPosition = p;
    }
}

void RegionPointerMachine::pointerDragged(RegionEditSession& session, QPointF p, const ViewScale& scale) {
    if (!gesture || !lastPosition) {
        return;
    }
    if (!committed) {
        // Until the drag commits, lastPosition stays at the press, so slow small steps add up to
        // the threshold and the first move covers the whole way from there.
        if (scale.length(p.x() - lastPosition->x(), p.y() - lastPosition->y()) <
            region_edit::dragStartDistance) {
            return;
        }
        // Pushed once per drag and before its first change, so one undo reverts the whole drag and
        // a plain click leaves no step.
        session.pushSnapshot();
        committed = true;
    }
    const std::optional<std::string> id = session.selectedPolygonID;
    if (id) {
        for (EditablePolygon& polygon : session.polygons) {
            if (polygon.id != *id) {
                continue;
            }
            if (*gesture == Gesture::movePolygon) {
                // A polygon moves by the step since the last event, while a vertex goes to the
                // pointer's own position, clamped to the picture.
                polygon = polygon.translated(p - *lastPosition);
            } else if (session.selectedVertexIndex) {
                polygon = polygon.draggingVertex(*session.selectedVertexIndex, p);
            }
            break;
        }
    }
    // Follows the pointer even when the border cut the move short, so the polygon moves back as
    // soon as the pointer turns round.
    lastPosition = p;
}

} // namespace orvane::app
