#include "regions/RegionEditorLayer.h"

#include "app-model/AppModel.h"
#include "platform/ObservationTracker.h"
#include "regions/RegionDraftCanvas.h"
#include "regions/RegionEditorPanel.h"
#include "regions/RegionInputView.h"

#include <QLayout>
#include <algorithm>

namespace orvane::regions {

RegionEditorLayer::RegionEditorLayer(app::AppModel& model, std::function<QRectF(QSizeF)> pictureRect,
                                     QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , pictureRect_(std::move(pictureRect))
    , canvas_(new RegionDraftCanvas(this))
    , input_(new RegionInputView(this))
    , panel_(new RegionEditorPanel(model, this)) {
    setObjectName(QStringLiteral("regionEditor"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
    wireInput();
    panel_->onButtonUsed = [this] {
        if (isVisible()) {
            input_->setFocus(Qt::OtherFocusReason);
        }
    };
    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
}

app::ViewScale RegionEditorLayer::scale() const {
    return app::ViewScale{imageRect_.width(), imageRect_.height()};
}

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
        model_.regionPointerDown(normalized(point), clickCount, scale());
    };
    input_->onDrag = [this](QPointF point) { model_.regionPointerDragged(normalized(point), scale()); };
    input_->onDragEnd = [this] { model_.regionPointerReleased(); };
    input_->onMove = [this](std::optional<QPointF> point) {
        model_.regionHover.set(point ? std::optional<QPointF>(normalized(*point)) : std::nullopt);
    };
    input_->onKey = [this](RegionInputView::Key key) {
        switch (key) {
        case RegionInputView::Key::enter:
            if (model_.regionDrawingNew.peek()) {
                model_.closeRegionDraft(std::nullopt, app::AppModel::regionCloseTolerance);
            }
            break;
        case RegionInputView::Key::escape:
            model_.regionEscapePressed();
            break;
        case RegionInputView::Key::del:
            model_.regionDeleteKeyPressed();
            break;
        case RegionInputView::Key::undo:
            if (!model_.regionEditing.peek()) {
                break;
            }
            if (model_.regionDrawingNew.peek()) {
                model_.undoRegionVertex();
            } else {
                model_.undoRegionEdit();
            }
            break;
        }
    };
}

void RegionEditorLayer::refresh() {
    const bool editing = model_.regionEditing.get();
    setVisible(editing);
    if (!editing) {
        panelFittedTo_.reset();
        return;
    }
    imageRect_ = pictureRect_ ? pictureRect_(QSizeF(size())) : QRectF(rect());

    RegionDraftCanvas::Inputs drawn;
    drawn.session = model_.regionEditSession.get();
    drawn.drawingNew = model_.regionDrawingNew.get();
    drawn.kind = model_.regionKind.get();
    drawn.draft = model_.regionDraft.get();
    drawn.draftClosed = model_.regionDraftClosed.get();
    drawn.hover = model_.regionHover.get();
    drawn.imageRect = imageRect_;
    canvas_->setInputs(std::move(drawn));

    RegionEditorPanel::Inputs panelIn = RegionEditorPanel::read(model_);
    if (!(panelIn == panel_->inputs())) {
        panel_->setInputs(std::move(panelIn));
        panelFittedTo_.reset();
    }
    layOut();
    raise();
}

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
        const int height = panel_->fit(std::max(0, this->height() - 24));
        panel_->setGeometry(width() - 12 - RegionEditorPanel::panelWidth, 12, RegionEditorPanel::panelWidth,
                            height);
        // Its height may stay while its content changed: it is laid out now, not on a resize.
        panel_->layout()->activate();
        panelFittedTo_ = size();
    }
    panel_->raise();
}

} // namespace orvane::regions
