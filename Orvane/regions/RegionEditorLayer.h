#pragma once
// The region editor over the live picture, shown while a region edit is open: the drawing canvas,
// the input layer above it (both over the whole picture area) and the editor panel at the top
// right. Pointer positions are turned into normalized picture coordinates of the rectangle in
// which the picture is drawn, and keys into the model's region operations.

#include "app-model/RegionEditSession.h"
#include "regions/RegionEditorPanel.h"
#include "regions/RegionInputView.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QWidget>
#include <functional>
#include <optional>

namespace orvane::platform {
class ObservationTracker;
}

namespace orvane::widgets {
struct SoftShadow;
}

namespace orvane::regions {

class RegionDraftCanvas;
class PanelShadow;

class RegionEditorLayer : public QWidget {
    Q_OBJECT

public:
    // What its panel takes: the scene's regions and the region editor, whose session it draws and
    // whose operations the pointer and the keys call.
    using Parts = RegionEditorPanel::Parts;

    // `pictureRect` gives the rectangle in which the picture is drawn in an area of the given size
    // (the whole area without a picture); read inside the layer's refresh, so what it reads of the
    // model is observed.
    RegionEditorLayer(Parts model, std::function<QRectF(QSizeF)> pictureRect, QWidget* parent = nullptr);

    RegionDraftCanvas* canvas() const { return canvas_; }
    RegionInputView* input() const { return input_; }
    RegionEditorPanel* panel() const { return panel_; }
    // What lies under the panel's shadow: the drawing and the input layer, never the panel.
    QWidget* panelShadow() const;

    static constexpr double keyStep = 0.005;
    static constexpr double bigKeyStep = 0.05;

    // The shadow the panel casts over the picture: black at 0.4, radius 12, 4 points down.
    static const widgets::SoftShadow& shadow();

    // A part of the layer that the picture's badges take (in the layer's coordinates): the panel is
    // put below it when it would otherwise lie under them.
    void setKeepClear(const QRect& area);
    // A part of the layer that the picture's caption takes in a bottom corner: the panel ends above
    // it when it would otherwise reach over it.
    void setKeepClearBelow(const QRect& area);

    // The picture rectangle of the last refresh and the scale handed to the model with it.
    QRectF imageRect() const { return imageRect_; }
    app::ViewScale scale() const;
    // A point of the layer in normalized picture coordinates, clamped into 0...1.
    QPointF normalized(QPointF point) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void layOut();
    // Keeps `area` clear of the panel in `kept`'s place, laying out again when it changed.
    void keep(QRect& kept, const QRect& area);
    void wireInput();
    // The editor's keys, and what each says (the arrows move by `keyStep`, with Shift by
    // `bigKeyStep`, of the picture's width or height).
    void keyPressed(RegionInputView::Key key, bool bigStep);
    void areaChosen();
    void say(const QString& text);

    const Parts model_;
    std::function<QRectF(QSizeF)> pictureRect_;
    QRectF imageRect_;
    // The layer's size when the panel was last fitted into it; none while it must be fitted again.
    std::optional<QSize> panelFittedTo_;
    RegionDraftCanvas* canvas_;
    RegionInputView* input_;
    PanelShadow* shadow_;
    RegionEditorPanel* panel_;
    QRect keepClear_;
    QRect keepClearBelow_;
    platform::ObservationTracker* tracker_;
};

} // namespace orvane::regions
