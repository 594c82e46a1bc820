// What the open region editor does with the operator's input: drawing a new polygon (vertices, close,
// undo, save) and, in the adjusting mode, the pointer and key operations on the edit session with
// its save.

#include "app-model/AppModel.h"
#include "app-model/RegionEditRegions.h"
#include "app-model/RegionEditSession.h"
#include "presentation/Labels.h"

#include <QPointer>
#include <cmath>

namespace orvane::app {

namespace {

// Trims spaces and tabs at both ends; line breaks stay.
std::string trimmedName(const std::string& text) {
    // Text that is empty or all spaces and tabs gives npos here and returns empty, which
    // regionFromDraft treats as no name. For "  Porta " first is 2 and last is 6, so five
    // characters are kept.
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

} // namespace

// The change runs on a copy that is then set as a whole, so the stored session is never altered in
// place. Without a session the call does nothing and the change never runs.
void AppModel::changeRegionSession(const std::function<void(RegionEditSession&)>& change) {
    const std::optional<RegionEditSession>& current = regionEditor.regionEditSession.peek();
    if (!current) {
        return;
    }
    RegionEditSession copy = *current;
    change(copy);
    regionEditor.regionEditSession.set(std::move(copy));
}

// ---- Drawing mode --------------------------------------------------------------------------------

void AppModel::beginDrawingNewRegion() {
    if (!regionEditor.regionEditing.peek()) {
        return;
    }
    regionEditor.regionDrawingNew.set(true);
    regionEditor.regionDraft.set({});
    regionEditor.regionDraftClosed.set(false);
    regionEditor.regionHover.set(std::nullopt);
    regionEditor.regionLabel.set("");
    // Only the selection is cleared. Unsaved polygon edits stay in the session, and
    // saveRegionDraft sends them along with the new shape.
    changeRegionSession([](RegionEditSession& session) {
        session.selectedPolygonID.reset();
        session.selectedVertexIndex.reset();
    });
}

// Leaves the drawing mode altogether, whereas cancelRegionDraft drops the points and stays in it.
// The edit session is not touched.
void AppModel::cancelDrawingNewRegion() {
    regionEditor.regionDraft.set({});
    regionEditor.regionDraftClosed.set(false);
    regionEditor.regionHover.set(std::nullopt);
    regionEditor.regionLabel.set("");
    regionEditor.regionDrawingNew.set(false);
}

void AppModel::addRegionVertex(QPointF point) {
    // A closed draft takes no more points until undoRegionVertex reopens it or the draft is
    // cleared.
    if (!regionEditor.regionEditing.peek() || regionEditor.regionDraftClosed.peek()) {
        return;
    }
    regionEditor.regionDraft.mutate(
        [&](std::vector<QPointF>& draft) { draft.push_back(clampToPicture(point)); });
}

// Without a near point no vertex is dropped and the draft closes with the points it has.
void AppModel::closeRegionDraft(std::optional<QPointF> near, double tolerance) {
    // A closed shape stays as it is: a double press on it (or Return again) neither takes a corner
    // away nor closes it twice.
    if (!regionEditor.regionEditing.peek() || regionEditor.regionDraftClosed.peek()) {
        return;
    }
    std::vector<QPointF> draft = regionEditor.regionDraft.peek();
    // A lone vertex is never dropped, even when the press falls on it.
    if (near && draft.size() >= 2) {
        const QPointF last = draft.back();
        // Drops the vertex that the first press of a double press has just added here.
        if (std::hypot(last.x() - near->x(), last.y() - near->y()) < tolerance) {
            // The shorter draft is stored at once, so the drop stands even if the count check
            // below refuses to close. With three corners placed, a double press adds a fourth and
            // removes it here, then three remain and the shape closes.
            draft.pop_back();
            regionEditor.regionDraft.set(draft);
        }
    }
    if (draft.size() < 3) {
        notify("Um polígono precisa de pelo menos 3 pontos.", notices::NoticeLevel::warning);
        return;
    }
    regionEditor.regionDraftClosed.set(true);
}

void AppModel::undoRegionVertex() {
    if (!regionEditor.regionEditing.peek()) {
        return;
    }
    // Undoing a closed shape first only reopens it with its points intact; the next undo takes the
    // last point away.
    if (regionEditor.regionDraftClosed.peek()) {
        regionEditor.regionDraftClosed.set(false);
        return;
    }
    // Calling pop_back on an empty vector is undefined behaviour, hence the check.
    if (!regionEditor.regionDraft.peek().empty()) {
        regionEditor.regionDraft.mutate([](std::vector<QPointF>& draft) { draft.pop_back(); });
    }
}

void AppModel::cancelRegionDraft() {
    if (!regionEditor.regionEditing.peek()) {
        return;
    }
    // Cancelling works in two steps: the first call drops the points, and a call with nothing
    // drawn ends the editor through endRegionEdit, which may ask about unsaved session edits.
    if (regionEditor.regionDraft.peek().empty() && !regionEditor.regionDraftClosed.peek()) {
        endRegionEdit();
        return;
    }
    regionEditor.regionDraft.set({});
    regionEditor.regionDraftClosed.set(false);
}

bool AppModel::canSaveRegionDraft() const {
    // The shape need not be closed to be saved; three points are enough, here and in
    // saveRegionDraft.
    return regionEditor.regionDraft.get().size() >= 3 && !regionSaveInFlight();
}

void AppModel::saveRegionDraft() {
    const std::optional<std::string> sceneID = station.regionsSceneID.peek();
    if (!sceneID || regionEditor.regionDraft.peek().size() < 3) {
        return;
    }
    std::vector<records::SceneRegion> regions;
    // The session's regions are the base because the success callback rebuilds the session from
    // the stored scene. Starting from the stored regions instead would lose edits not yet saved.
    if (regionEditor.regionEditSession.peek()) {
        regions = regionsForSession();
    } else if (const std::optional<records::Scene> stored = scene(sceneID)) {
        regions = stored->regions.value_or(std::vector<records::SceneRegion>{});
    }
    try {
        // The dereference relies on the size check at the top, since regionFromDraft returns
        // nothing only for fewer than 3 points. If it throws, the draft is left as it was.
        regions.push_back(*regionFromDraft(regions.size()));
    } catch (const std::exception& error) {
        report(error, std::string("Salvar regiões"));
        return;
    }

    // The save finishes later, when the model may be gone. The QPointer turns null once lifetime_
    // is destroyed, and the callback tests it before using this.
    QPointer<QObject> alive(&lifetime_);
    const std::string saved = *sceneID;
    saveRegions(saved, std::move(regions), [this, alive, saved] {
        if (!alive) {
            return;
        }
        regionEditor.regionDraft.set({});
        regionEditor.regionDraftClosed.set(false);
        regionEditor.regionLabel.set("");
        regionEditor.regionDrawingNew.set(false);
        // The session now holds the new polygon, with nothing to undo; an editor closed meanwhile
        // gets no session.
        if (regionEditor.regionEditing.peek() && station.regionsSceneID.peek() == saved) {
            rebuildRegionEditSession(saved);
        }
    });
}

// The argument is the number of regions already in the list and serves only the default name: with
// 2 regions before it, an unnamed shape gets its kind's label followed by 3.
std::optional<records::SceneRegion> AppModel::regionFromDraft(std::size_t before) const {
    if (regionEditor.regionDraft.peek().size() < 3) {
        return std::nullopt;
    }
    EditablePolygon drawn;
    drawn.id = records::newSceneRegionID();
    drawn.kind = regionEditor.regionKind.peek();
    const std::string name = trimmedName(regionEditor.regionLabel.peek());
    drawn.label =
        name.empty() ? presentation::Labels::regionKind(drawn.kind) + " " + std::to_string(before + 1) : name;
    drawn.enabled = true;
    drawn.vertices = regionEditor.regionDraft.peek();
    return sceneRegion(drawn);
}

// ---- Pointer and keys ----------------------------------------------------------------------------

void AppModel::regionPointerDown(QPointF point, int clickCount, const ViewScale& scale) {
    // Nothing is drawn for a scene over another scene's picture.
    if (!regionEditor.regionEditing.peek() || !regionEditSceneShown()) {
        return;
    }
    if (regionEditor.regionDrawingNew.peek()) {
        // A double press arrives as two calls: the first, with a count of 1, adds a vertex, and
        // the second, with 2, closes the draft and takes that vertex back.
        if (clickCount < 2) {
            addRegionVertex(point);
        } else {
            closeRegionDraft(point, RegionEditingState::regionCloseTolerance);
        }
        return;
    }
    changeRegionSession([&](RegionEditSession& session) {
        regionPointerMachine.pointerDown(session, point, clickCount, scale);
    });
}

void AppModel::regionPointerDragged(QPointF point, const ViewScale& scale) {
    if (!regionEditor.regionEditing.peek() || regionEditor.regionDrawingNew.peek() ||
        !regionEditSceneShown()) {
        return;
    }
    changeRegionSession(
        [&](RegionEditSession& session) { regionPointerMachine.pointerDragged(session, point, scale); });
}

// Has no editing check, so a release clears the pointer gesture even if the editor closed or
// changed mode during the drag.
void AppModel::regionPointerReleased() {
    regionPointerMachine.reset();
}

void AppModel::regionDeleteKeyPressed() {
    if (!regionEditor.regionEditing.peek()) {
        return;
    }
    if (regionEditor.regionDrawingNew.peek()) {
        undoRegionVertex();
        return;
    }
    const std::optional<RegionEditSession>& current = regionEditor.regionEditSession.peek();
    // With a whole polygon selected and no vertex, the key does nothing; it never removes the
    // polygon.
    if (!current || !current->selectedVertexIndex) {
        return;
    }
    RegionEditSession copy = *current;
    // The snapshot has to precede the removal so that undo can bring the vertex back. Both happen
    // on the copy, so a refused removal leaves no extra undo step in the session.
    copy.pushSnapshot();
    if (!copy.removeSelectedVertex()) {
        notify("Uma anotação precisa de pelo menos 3 vértices.", notices::NoticeLevel::warning);
        return;
    }
    regionEditor.regionEditSession.set(std::move(copy));
}

void AppModel::undoRegionEdit() {
    changeRegionSession([](RegionEditSession& session) { session.undo(); });
}

// Each press backs out one level: the drawn points first, or else the selection, and only then the
// editor itself.
void AppModel::regionEscapePressed() {
    if (!regionEditor.regionEditing.peek()) {
        return;
    }
    if (regionEditor.regionDrawingNew.peek()) {
        cancelRegionDraft();
        return;
    }
    const std::optional<RegionEditSession>& current = regionEditor.regionEditSession.peek();
    if (current && current->selectedPolygonID) {
        changeRegionSession([](RegionEditSession& session) {
            session.selectedPolygonID.reset();
            session.selectedVertexIndex.reset();
        });
        return;
    }
    endRegionEdit();
}

bool AppModel::canSaveRegionEdits() const {
    return regionEditor.regionEditSession.get().has_value() && hasUnsavedRegionEdits() &&
           !regionSaveInFlight();
}

void AppModel::saveRegionEdits() {
    const std::optional<std::string> sceneID = station.regionsSceneID.peek();
    if (!sceneID || !regionEditor.regionEditSession.peek()) {
        return;
    }
    QPointer<QObject> alive(&lifetime_);
    const std::string saved = *sceneID;
    // The scene ID is captured because the operator may have moved to another scene before the
    // save ends. Rebuilding also renews the saved snapshot, after which hasUnsavedRegionEdits
    // compares equal.
    saveRegions(saved, regionsForSession(), [this, alive, saved] {
        if (alive && regionEditor.regionEditing.peek() && station.regionsSceneID.peek() == saved) {
            rebuildRegionEditSession(saved);
        }
    });
}

// ---- The editor's own session changes ------------------------------------------------------------

void AppModel::setRegionEnabledInSession(const std::string& regionID, bool enabled) {
    changeRegionSession([&](RegionEditSession& session) { session.setEnabled(regionID, enabled); });
}

void AppModel::removeRegionInSession(const std::string& regionID) {
    changeRegionSession([&](RegionEditSession& session) { session.removePolygon(regionID); });
}

void AppModel::renameSelectedRegion(const std::string& label) {
    changeRegionSession([&](RegionEditSession& session) { session.renameSelectedPolygon(label); });
}

// ---- The keyboard ---------------------------------------------------------------------------------

void AppModel::selectRegionInSession(const std::optional<std::string>& regionID) {
    // Starting a drawing clears the selection, and refusing here keeps it clear until the drawing
    // ends.
    if (!regionEditor.regionEditing.peek() || regionEditor.regionDrawingNew.peek()) {
        return;
    }
    changeRegionSession([&](RegionEditSession& session) { session.selectPolygon(regionID); });
}

// Returns true only when the polygon really changed.
bool AppModel::nudgeSelectedRegion(QPointF offset) {
    const std::optional<RegionEditSession>& current = regionEditor.regionEditSession.peek();
    if (!regionEditor.regionEditing.peek() || regionEditor.regionDrawingNew.peek() || !current ||
        !regionEditSceneShown()) {
        return false;
    }
    const EditablePolygon* selected = current->selectedPolygon();
    if (!selected) {
        return false;
    }
    EditablePolygon moved = *selected;
    // An index beyond the vertex list counts as no vertex, and the whole polygon moves instead.
    if (const std::optional<std::size_t> vertex = current->selectedVertexIndex;
        vertex && *vertex < selected->vertices.size()) {
        // draggingVertex is given the target position, not the offset: a vertex at (0.2, 0.3)
        // nudged by (0.1, 0) is sent to (0.3, 0.3).
        moved = selected->draggingVertex(*vertex, selected->vertices[*vertex] + offset);
    } else {
        moved = selected->translated(offset);
    }
    // Compared before the snapshot, so a nudge without effect adds no undo step.
    if (moved == *selected) {
        return false;
    }
    RegionEditSession copy = *current;
    copy.pushSnapshot();
    // The selected pointer refers to the current session, not the copy, so the polygon is found
    // again by its ID.
    for (EditablePolygon& polygon : copy.polygons) {
        if (polygon.id == moved.id) {
            polygon = moved;
            break;
        }
    }
    regionEditor.regionEditSession.set(std::move(copy));
    return true;
}

void AppModel::stepRegionPoint(bool forward) {
    if (!regionEditor.regionEditing.peek() || regionEditor.regionDrawingNew.peek()) {
        return;
    }
    changeRegionSession([forward](RegionEditSession& session) {
        const EditablePolygon* selected = session.selectedPolygon();
        if (!selected) {
            if (!session.polygons.empty()) {
                session.selectPolygon(forward ? session.polygons.front().id : session.polygons.back().id);
            }
            return;
        }
        // The whole region, then each point in order, then the whole region again.
        const std::size_t count = selected->vertices.size();
        const std::optional<std::size_t> at = session.selectedVertexIndex;
        if (count == 0) {
            return;
        }
        // With four points, stepping forward goes none, 0, 1, 2, 3, none, and stepping backward
        // goes none, 3, 2, 1, 0, none.
        if (!at) {
            session.selectedVertexIndex = forward ? 0 : count - 1;
        } else if (forward) {
            session.selectedVertexIndex =
                *at + 1 < count ? std::optional<std::size_t>(*at + 1) : std::nullopt;
        } else {
            session.selectedVertexIndex = *at > 0 ? std::optional<std::size_t>(*at - 1) : std::nullopt;
        }
    });
}

// The start is the hover point if there is one, else the last drawn vertex, else (0.5, 0.5).
QPointF AppModel::moveRegionKeyPoint(QPointF offset) {
    QPointF from(0.5, 0.5);
    if (const std::optional<QPointF>& hover = regionEditor.regionHover.peek()) {
        from = *hover;
    } else if (!regionEditor.regionDraft.peek().empty()) {
        from = regionEditor.regionDraft.peek().back();
    }
    const QPointF to = clampToPicture(from + offset);
    // The hover is stored only while drawing, but the computed point is returned in either case.
    if (regionEditor.regionEditing.peek() && regionEditor.regionDrawingNew.peek()) {
        regionEditor.regionHover.set(to);
    }
    return to;
}

bool AppModel::addRegionVertexAtKeyPoint() {
    if (!regionEditor.regionEditing.peek() || !regionEditor.regionDrawingNew.peek() ||
        regionEditor.regionDraftClosed.peek() || !regionEditSceneShown()) {
        return false;
    }
    // A zero offset yields the current key point and stores it as the hover, so the next key move
    // starts from the vertex just added.
    addRegionVertex(moveRegionKeyPoint(QPointF(0, 0)));
    return true;
}

// The pointer and the keys share this value, so a key move continues from the last hovered point.
void AppModel::setRegionHover(std::optional<QPointF> point) {
    regionEditor.regionHover.set(point);
}

// Starting, cancelling or closing an edit does not reset the kind, so the next shape keeps the
// last one set.
void AppModel::setRegionKind(std::string kind) {
    regionEditor.regionKind.set(std::move(kind));
}

// Kept as typed; regionFromDraft trims it when the shape is saved.
void AppModel::setRegionLabel(std::string label) {
    regionEditor.regionLabel.set(std::move(label));
}

} // namespace orvane::app
