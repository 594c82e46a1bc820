/*
 * Joins the region editor's drawing, input, panel and shadow into one layer over the picture.
 * Pointer and key input goes to the editing operations, which change the shared editing state; a
 * tracked refresh then reads that state and passes it to the canvas and the panel. Pointer
 * positions are turned into fractions of the picture on the way in, using the picture rectangle
 * stored by the last refresh. Key handling also announces its result, which it reads from the
 * state after the operation has run. The panel is fitted again when its content, the layer's size
 * or the areas to keep clear change.
 */
#include "regions/RegionEditorLayer.h"

#include "app-model/RegionEditingState.h"
#include "platform/ObservationTracker.h"
#include "records/Equality.h"
#include "regions/RegionDraftCanvas.h"
#include "regions/RegionEditorPanel.h"
#include "regions/RegionInputView.h"
#include "regions/RegionKeySpeech.h"
#include "widgets/Announcement.h"
#include "widgets/SoftShadow.h"

#include <QLayout>
#include <QPainter>
#include <algorithm>

namespace orvane::regions {

// The panel's shadow, between the input layer and the panel, as large as the shadow reaches. It
// takes no input: the input layer under it gets every press beside the panel.
class PanelShadow : public QWidget {
public:
    explicit PanelShadow(QWidget* parent)
        : QWidget(parent) {
        setObjectName(QStringLiteral("regionPanelShadow"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_NoSystemBackground);
    }

    // Covers what the shadow of a card at `card` (in the parent's coordinates) reaches.
    void castBy(const QRect& card) {
        // The geometry is set first because pos() below must already be the new position. If the
        // widget lands at (488, 4) for a card at (500, 12), the card is kept as (12, 8) in the
        // widget's own coordinates.
        setGeometry(card.marginsAdded(RegionEditorLayer::shadow().reach()));
        card_ = card.translated(-pos());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        RegionEditorLayer::shadow().paint(painter, QRectF(card_), 8);
    }

private:
    QRect card_;
};

// Later children lie above earlier ones, so the creation order gives the stacking: canvas, input,
// shadow, panel. The layer starts hidden, and the refresh at the end decides whether it shows.
RegionEditorLayer::RegionEditorLayer(Parts model, std::function<QRectF(QSizeF)> pictureRect, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , pictureRect_(std::move(pictureRect))
    , canvas_(new RegionDraftCanvas(this))
    , input_(new RegionInputView(this))
    , shadow_(new PanelShadow(this))
    , panel_(new RegionEditorPanel(model, this)) {
    setObjectName(QStringLiteral("regionEditor"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
    wireInput();
    // Gives the keyboard back to the picture after a button press, so that the editing keys go on
    // working. The button may have ended the editing, hence the test for visibility.
    panel_->onButtonUsed = [this] {
        if (isVisible()) {
            input_->setFocus(Qt::OtherFocusReason);
        }
    };
    panel_->onAreaChosen = [this] { areaChosen(); };
    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
}

// Built on the first call and shared from then on, so the widget's size and its painting use the
// same shadow.
const widgets::SoftShadow& RegionEditorLayer::shadow() {
    static const widgets::SoftShadow value{QColor(0, 0, 0, qRound(0.4 * 255)), 12, QPointF(0, 4)};
    return value;
}

QWidget* RegionEditorLayer::panelShadow() const {
    return shadow_;
}

void RegionEditorLayer::setKeepClear(const QRect& area) {
    keep(keepClear_, area);
}

void RegionEditorLayer::setKeepClearBelow(const QRect& area) {
    keep(keepClearBelow_, area);
}

// An unchanged area costs nothing. A changed one drops the remembered fit, which makes layOut()
// place the panel again; while the layer is hidden that waits for the refresh that shows it.
void RegionEditorLayer::keep(QRect& kept, const QRect& area) {
    if (area == kept) {
        return;
    }
    kept = area;
    panelFittedTo_.reset();
    if (isVisible()) {
        layOut();
    }
}

// The picture's size in view units, passed along with normalized points so that the operations can
// relate the two.
app::ViewScale RegionEditorLayer::scale() const {
    return app::ViewScale{imageRect_.width(), imageRect_.height()};
}

// The inverse of the canvas's mapping, clamped so that a drag past the edge stays on the border:
// with left 100 and width 400, x = 600 gives 1.25 and becomes 1. A picture without area gives (0,
// 0) instead of a division by zero.
QPointF RegionEditorLayer::normalized(QPointF point) const {
    const QRectF& r = imageRect_;
    if (!(r.width() > 0) || !(r.height() > 0)) {
        return {0, 0};
    }
    return {std::clamp((point.x() - r.left()) / r.width(), 0.0, 1.0),
            std::clamp((point.y() - r.top()) / r.height(), 0.0, 1.0)};
}

void RegionEditorLayer::wireInput() {
    input_->onClick = [this](QPointF point, int clickCount) {
        model_.regionEditorOps.regionPointerDown(normalized(point), clickCount, scale());
    };
    input_->onDrag = [this](QPointF point) {
        model_.regionEditorOps.regionPointerDragged(normalized(point), scale());
    };
    input_->onDragEnd = [this] { model_.regionEditorOps.regionPointerReleased(); };
    // An absent point is passed on as no hover at all; clamping it would leave a crosshair on the
    // picture.
    input_->onMove = [this](std::optional<QPointF> point) {
        model_.regionEditorOps.setRegionHover(point ? std::optional<QPointF>(normalized(*point))
                                                    : std::nullopt);
    };
    input_->onKey = [this](RegionInputView::Key key, bool bigStep) { keyPressed(key, bigStep); };
}

void RegionEditorLayer::say(const QString& text) {
    widgets::Announcement::say(input_, text);
}

// `editor` refers to the live state, so a peek() after an operation sees its result, while
// `drawing` keeps the mode from before the key. Where an announcement depends on the earlier
// state, that part is read before the operation.
void RegionEditorLayer::keyPressed(RegionInputView::Key key, bool bigStep) {
    using Key = RegionInputView::Key;
    app::RegionEditingOperations& ops = model_.regionEditorOps;
    const app::RegionEditingState& editor = model_.regionEditor;
    const bool drawing = editor.regionDrawingNew.peek();
    const double step = bigStep ? bigKeyStep : keyStep;
    // Returns a copy, so it must be called again after an operation to get the moved corners.
    const auto chosenPolygon = [&editor]() -> std::optional<app::EditablePolygon> {
        const std::optional<app::RegionEditSession>& session = editor.regionEditSession.peek();
        if (const app::EditablePolygon* selected = session ? session->selectedPolygon() : nullptr) {
            return *selected;
        }
        return std::nullopt;
    };
    const auto chosenVertex = [&editor]() -> std::optional<std::size_t> {
        const std::optional<app::RegionEditSession>& session = editor.regionEditSession.peek();
        return session ? session->selectedVertexIndex : std::nullopt;
    };
    switch (key) {
    case Key::enter:
        if (drawing) {
            ops.closeRegionDraft(std::nullopt, app::RegionEditingState::regionCloseTolerance);
            // Closing can be refused, so the text is spoken when the draft is closed afterwards. A
            // draft that was closed already is announced again.
            if (editor.regionDraftClosed.peek()) {
                say(RegionEditorPanel::draftText(int(editor.regionDraft.peek().size()), true));
            }
        }
        break;
    case Key::escape:
        // Tested before the operation, since clearing empties the draft and the reason to speak
        // would be gone.
        if (drawing && !editor.regionDraft.peek().empty()) {
            ops.regionEscapePressed();
            say(RegionKeySpeech::cornersCleared());
        } else {
            ops.regionEscapePressed();
        }
        break;
    case Key::del:
        if (drawing && !editor.regionDraft.peek().empty()) {
            // Read before the deletion, which may reopen the shape; the corner count in the
            // announcement is taken after it.
            const bool wasClosed = editor.regionDraftClosed.peek();
            ops.regionDeleteKeyPressed();
            say(RegionKeySpeech::cornerUndone(int(editor.regionDraft.peek().size()), wasClosed));
        } else {
            ops.regionDeleteKeyPressed();
        }
        break;
    case Key::undo:
        if (!editor.regionEditing.peek()) {
            break;
        }
        // While drawing, undo takes back a corner of the draft; otherwise it takes back an edit of
        // the session.
        if (drawing) {
            ops.undoRegionVertex();
        } else {
            ops.undoRegionEdit();
        }
        break;
    case Key::left:
    case Key::right:
    case Key::up:
    case Key::down: {
        // Vertical positions grow downwards, so up is the negative step.
        const QPointF offset = key == Key::left    ? QPointF(-step, 0)
                               : key == Key::right ? QPointF(step, 0)
                               : key == Key::up    ? QPointF(0, -step)
                                                   : QPointF(0, step);
        if (drawing) {
            say(RegionKeySpeech::keyPoint(ops.moveRegionKeyPoint(offset)));
        } else if (!chosenPolygon()) {
            say(RegionKeySpeech::nothingChosen());
        } else if (ops.nudgeSelectedRegion(offset)) {
            say(RegionKeySpeech::moved(*chosenPolygon(), chosenVertex()));
        } else {
            say(RegionKeySpeech::atBorder());
        }
        break;
    }
    case Key::space:
        if (!drawing) {
            break;
        }
        // back() relies on the success just reported: the draft then holds at least the new
        // corner. A refusal is spoken when the shape is closed and stays silent otherwise.
        if (ops.addRegionVertexAtKeyPoint()) {
            const std::vector<QPointF>& draft = editor.regionDraft.peek();
            say(RegionKeySpeech::cornerAdded(draft.back(), int(draft.size())));
        } else if (editor.regionDraftClosed.peek()) {
            say(RegionKeySpeech::shapeClosedAlready());
        }
        break;
    case Key::nextPoint:
    case Key::previousPoint: {
        if (drawing) {
            break;
        }
        // Taken before the step, to tell a first choice, announced as the whole area, from a move
        // among the points of one already chosen.
        const bool hadChoice = chosenPolygon().has_value();
        ops.stepRegionPoint(key == Key::nextPoint);
        if (const std::optional<app::EditablePolygon> polygon = chosenPolygon()) {
            say(hadChoice ? RegionKeySpeech::pointChosen(*polygon, chosenVertex())
                          : RegionKeySpeech::chosen(*polygon));
        }
        break;
    }
    }
}

void RegionEditorLayer::areaChosen() {
    // "Ajustar" on a row: the keyboard goes to the picture, where the arrows move the area.
    const std::optional<app::RegionEditSession>& session = model_.regionEditor.regionEditSession.peek();
    const app::EditablePolygon* selected = session ? session->selectedPolygon() : nullptr;
    if (!selected || !isVisible()) {
        return;
    }
    input_->setFocus(Qt::OtherFocusReason);
    say(RegionKeySpeech::chosen(*selected));
}

// Run by the tracker and on a resize. State is read with get() here, while the key handlers use
// peek().
void RegionEditorLayer::refresh() {
    const bool editing = model_.regionEditor.regionEditing.get();
    setVisible(editing);
    if (!editing) {
        // Forgetting the fit makes the panel be measured anew the next time editing starts, even
        // at the same size.
        panelFittedTo_.reset();
        return;
    }
    // Without a picture function the whole layer counts as the picture. This must precede the
    // input handling that follows, as normalized() and scale() use the stored rectangle.
    imageRect_ = pictureRect_ ? pictureRect_(QSizeF(size())) : QRectF(rect());

    RegionDraftCanvas::Inputs drawn;
    drawn.session = model_.regionEditor.regionEditSession.get();
    drawn.drawingNew = model_.regionEditor.regionDrawingNew.get();
    drawn.kind = model_.regionEditor.regionKind.get();
    drawn.draft = model_.regionEditor.regionDraft.get();
    drawn.draftClosed = model_.regionEditor.regionDraftClosed.get();
    drawn.hover = model_.regionEditor.regionHover.get();
    drawn.imageRect = imageRect_;
    // The picture's keys for its mode, read with it when the operator moves there.
    const QString keys = drawn.drawingNew ? RegionKeySpeech::drawingKeys() : RegionKeySpeech::adjustingKeys();
    // A refresh also follows pointer moves, so an unchanged text is not set again and assistive
    // technology gets no needless change notice.
    if (input_->accessibleDescription() != keys) {
        input_->setAccessibleDescription(keys);
    }
    canvas_->setInputs(std::move(drawn));
    // One scene's regions are never drawn over another scene's picture.
    canvas_->setVisible(model_.regionEditorOps.regionEditSceneShown());

    RegionEditorPanel::Inputs panelIn = RegionEditorPanel::read(model_);
    // Pointer moves leave the panel's inputs equal, which spares the panel an update and a new
    // measurement.
    if (!(panelIn == panel_->inputs())) {
        panel_->setInputs(std::move(panelIn));
        panelFittedTo_.reset();
    }
    // Where it lies among the picture's layers is its host's to say.
    layOut();
}

// The picture's rectangle depends on the layer's size, so a resize needs the full refresh and not
// just a new layout.
void RegionEditorLayer::resizeEvent(QResizeEvent*) {
    tracker_->refreshNow();
}

void RegionEditorLayer::layOut() {
    canvas_->setGeometry(rect());
    input_->setGeometry(rect());
    // The panel is measured again only when what it shows or the room it has changed (not at every
    // move of the pointer): laid out from its content at its real width, what does not fit scrolls
    // in its list.
    if (panelFittedTo_ != size()) {
        // At the top right; below the badges when the area is too narrow for both side by side, and
        // above the caption in the bottom corner.
        const int left = width() - 12 - RegionEditorPanel::panelWidth;
        int top = 12;
        // QRect's bottom() is the last row inside the area, hence + 1 before the gap of 8. Badges
        // at y 12 and 24 high have bottom 35, so the panel starts at 44.
        if (!keepClear_.isEmpty() && keepClear_.right() >= left && keepClear_.bottom() >= top) {
            top = keepClear_.bottom() + 1 + 8;
        }
        int bottom = this->height() - 12;
        // In a layer 600 high the limit is 588; a caption that starts at 560 and reaches under the
        // panel lowers it to 552.
        if (!keepClearBelow_.isEmpty() && keepClearBelow_.right() >= left &&
            keepClearBelow_.top() <= bottom) {
            bottom = keepClearBelow_.top() - 8;
        }
        // The two kept areas can meet or cross in a low window; the room offered is then 0, not
        // negative.
        const int height = panel_->fit(std::max(0, bottom - top));
        panel_->setGeometry(left, top, RegionEditorPanel::panelWidth, height);
        // Its height may stay while its content changed: it is laid out now, not on a resize.
        panel_->layout()->activate();
        panelFittedTo_ = size();
    }
    // Done on each pass, also without a new fit: the shadow follows the panel's geometry, and
    // raising the panel last keeps it above its own shadow.
    shadow_->castBy(panel_->geometry());
    shadow_->raise();
    panel_->raise();
}

} // namespace orvane::regions
