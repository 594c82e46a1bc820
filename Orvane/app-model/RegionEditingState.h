#pragma once
// The sky and ground region editor over the live picture: whether it is open, the polygon being
// drawn, the pointer's hover, the new region's kind and name, and the edit session with its saved
// snapshot; with the editor's lifecycle, drawing, pointer and key operations.

#include "app-model/RegionEditSession.h"
#include "platform/Observed.h"

#include <QPointF>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::app {

// How a request to close the region editor ended.
enum class RegionEditEndOutcome { closed, keptEditing, pending };

struct RegionEditingState {
    // How near (in the picture's unit square) the last vertex must lie to the point of a double press
    // that closes the polygon for that vertex to be taken as the double press's own.
    static constexpr double regionCloseTolerance = 0.012;

    platform::Observed<bool> regionEditing{false};
    platform::Observed<std::vector<QPointF>> regionDraft;
    platform::Observed<bool> regionDraftClosed{false};
    platform::Observed<std::optional<QPointF>> regionHover;
    platform::Observed<std::string> regionKind{"sky"};
    platform::Observed<std::string> regionLabel;
    platform::Observed<bool> regionDrawingNew{false};
    platform::Observed<std::optional<RegionEditSession>> regionEditSession;
    // The polygons as they were when the session was last built from the stored scene.
    platform::Observed<std::vector<EditablePolygon>> regionEditSessionSavedSnapshot;
};

class RegionEditingOperations {
public:
    // The editor can be opened now.
    virtual bool canEditRegions() const = 0;
    // Why the editor cannot be opened, the first that holds: not connected, a read-only processor,
    // no active scene (told as `noSceneReason`, each control in its own words); nothing when it can.
    virtual std::optional<std::string> regionEditBlockReason(std::string_view noSceneReason) const = 0;
    // An open edit differs from what the engine last saved (a shape being drawn included), or a save
    // of its scene is in flight.
    virtual bool hasUnresolvedRegionEditState() const = 0;
    virtual bool hasUnsavedRegionEdits() const = 0;
    // A shape is being drawn (one point or more, closed or not, named or not) and is not saved yet.
    virtual bool hasUnsavedRegionDraft() const = 0;
    virtual bool regionSaveInFlight() const = 0;
    // The open editor's scene is the one the engine shows now (true while the editor is closed).
    virtual bool regionEditSceneShown() const = 0;
    virtual void beginRegionEdit() = 0;
    // Closes the editor, asking about unsaved edits; see `RegionEditEndOutcome`.
    virtual RegionEditEndOutcome endRegionEdit(std::function<void()> onClosed = {},
                                               std::function<void()> onSaveFailed = {}) = 0;
    // Closes the editor at once and drops unsaved edits.
    virtual void forceEndRegionEdit() = 0;
    // Saves the open edit, then closes it and runs `onClosed`, or keeps it open and runs
    // `onSaveFailed` when the save fails.
    virtual RegionEditEndOutcome saveThenCloseRegionEdit(std::function<void()> onClosed,
                                                         std::function<void()> onSaveFailed) = 0;
    virtual void beginDrawingNewRegion() = 0;
    virtual void cancelDrawingNewRegion() = 0;
    virtual void addRegionVertex(QPointF point) = 0;
    virtual void closeRegionDraft(std::optional<QPointF> near, double tolerance) = 0;
    virtual void undoRegionVertex() = 0;
    virtual void cancelRegionDraft() = 0;
    virtual bool canSaveRegionDraft() const = 0;
    virtual void saveRegionDraft() = 0;
    virtual void regionPointerDown(QPointF point, int clickCount, const ViewScale& scale) = 0;
    virtual void regionPointerDragged(QPointF point, const ViewScale& scale) = 0;
    virtual void regionPointerReleased() = 0;
    virtual void regionDeleteKeyPressed() = 0;
    virtual void regionEscapePressed() = 0;
    virtual void undoRegionEdit() = 0;
    virtual bool canSaveRegionEdits() const = 0;
    virtual void saveRegionEdits() = 0;
    // The region editor's own changes of the session (rows, name field).
    virtual void setRegionEnabledInSession(const std::string& regionID, bool enabled) = 0;
    virtual void removeRegionInSession(const std::string& regionID) = 0;
    virtual void renameSelectedRegion(const std::string& label) = 0;

    // ---- The keyboard's way through the editor (arrows, Page Up/Down, Space)
    // Chooses the region of the session to adjust (its row's "Ajustar"); none clears the choice.
    virtual void selectRegionInSession(const std::optional<std::string>& regionID) = 0;
    // Moves the chosen point of the chosen region, or the whole region when no point is chosen, by
    // `offset` (normalized), kept inside the picture; one undo step when it moved. False when nothing
    // moved (nothing chosen, or already at the border).
    virtual bool nudgeSelectedRegion(QPointF offset) = 0;
    // Steps the choice through the chosen region's points and back to the whole region (`forward`
    // or back); with no region chosen, chooses the first (or last) one.
    virtual void stepRegionPoint(bool forward) = 0;
    // The point the keyboard draws with, while drawing: moved by `offset` from where it is (the
    // pointer's place, else the last corner, else the middle of the picture), kept inside the picture.
    virtual QPointF moveRegionKeyPoint(QPointF offset) = 0;
    // Adds a corner at the keyboard's point; false when the shape is closed (nothing is added).
    virtual bool addRegionVertexAtKeyPoint() = 0;

    // ---- The writes screens make, each in place of setting a member
    virtual void setRegionHover(std::optional<QPointF> point) = 0;
    // The kind ("sky" or "terrain") and name of the region drawn next.
    virtual void setRegionKind(std::string kind) = 0;
    virtual void setRegionLabel(std::string label) = 0;

protected:
    ~RegionEditingOperations() = default;
};

} // namespace orvane::app
