#include "regions/RegionEditorLayer.h"

#include "app-model/RegionEditingState.h"
#include "platform/ObservationTracker.h"
#include "records/Equality.h"
#include "regions/RegionDraftCanvas.h"
#include "regions/RegionEditorPanel.h"
#include "regions/RegionInputView.h"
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
    panel_->onButtonUsed = [this] {
        if (isVisible()) {
            input_->setFocus(Qt::OtherFocusReason);
        }
    };
    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
}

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
        model_.regionEditorOps.regionPointerDown(normalized(point), clickCount, scale());
    };
    input_->onDrag = [this](QPointF point) {
        model_.regionEditorOps.regionPointerDragged(normalized(point), scale());
    };
    input_->onDragEnd = [this] { model_.regionEditorOps.regionPointerReleased(); };
    input_->onMove = [this](std::optional<QPointF> point) {
        model_.regionEditorOps.setRegionHover(point ? std::optional<QPointF>(normalized(*point))
                                                    : std::nullopt);
    };
    input_->onKey = [this](RegionInputView::Key key) {
        switch (key) {
        case RegionInputView::Key::enter:
            if (model_.regionEditor.regionDrawingNew.peek()) {
                model_.regionEditorOps.closeRegionDraft(std::nullopt,
                                                        app::RegionEditingState::regionCloseTolerance);
            }
            break;
        case RegionInputView::Key::escape:
            model_.regionEditorOps.regionEscapePressed();
            break;
        case RegionInputView::Key::del:
            model_.regionEditorOps.regionDeleteKeyPressed();
            break;
        case RegionInputView::Key::undo:
            if (!model_.regionEditor.regionEditing.peek()) {
                break;
            }
            if (model_.regionEditor.regionDrawingNew.peek()) {
                model_.regionEditorOps.undoRegionVertex();
            } else {
                model_.regionEditorOps.undoRegionEdit();
            }
            break;
        }
    };
}

void RegionEditorLayer::refresh() {
    const bool editing = model_.regionEditor.regionEditing.get();
    setVisible(editing);
    if (!editing) {
        panelFittedTo_.reset();
        return;
    }
    imageRect_ = pictureRect_ ? pictureRect_(QSizeF(size())) : QRectF(rect());

    RegionDraftCanvas::Inputs drawn;
    drawn.session = model_.regionEditor.regionEditSession.get();
    drawn.drawingNew = model_.regionEditor.regionDrawingNew.get();
    drawn.kind = model_.regionEditor.regionKind.get();
    drawn.draft = model_.regionEditor.regionDraft.get();
    drawn.draftClosed = model_.regionEditor.regionDraftClosed.get();
    drawn.hover = model_.regionEditor.regionHover.get();
    drawn.imageRect = imageRect_;
    canvas_->setInputs(std::move(drawn));
    // One scene's regions are never drawn over another scene's picture.
    canvas_->setVisible(model_.regionEditorOps.regionEditSceneShown());

    RegionEditorPanel::Inputs panelIn = RegionEditorPanel::read(model_);
    if (!(panelIn == panel_->inputs())) {
        panel_->setInputs(std::move(panelIn));
        panelFittedTo_.reset();
    }
    // Where it lies among the picture's layers is its host's to say.
    layOut();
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
        // At the top right; below the badges when the area is too narrow for both side by side, and
        // above the caption in the bottom corner.
        const int left = width() - 12 - RegionEditorPanel::panelWidth;
        int top = 12;
        if (!keepClear_.isEmpty() && keepClear_.right() >= left && keepClear_.bottom() >= top) {
            top = keepClear_.bottom() + 1 + 8;
        }
        int bottom = this->height() - 12;
        if (!keepClearBelow_.isEmpty() && keepClearBelow_.right() >= left &&
            keepClearBelow_.top() <= bottom) {
            bottom = keepClearBelow_.top() - 8;
        }
        const int height = panel_->fit(std::max(0, bottom - top));
        panel_->setGeometry(left, top, RegionEditorPanel::panelWidth, height);
        // Its height may stay while its content changed: it is laid out now, not on a resize.
        panel_->layout()->activate();
        panelFittedTo_ = size();
    }
    shadow_->castBy(panel_->geometry());
    shadow_->raise();
    panel_->raise();
}

} // namespace orvane::regions
