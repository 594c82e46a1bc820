#pragma once
// The drawing of the region editor over the live picture: a veil over the picture, the regions
// under edit (the selected one emphasised with its vertex handles), the polygon being drawn with its
// rubber band, and a crosshair at the pointer. It takes no input: events fall through to the input
// layer above it.

#include "app-model/RegionEditSession.h"

#include <QPointF>
#include <QRectF>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

class QPainter;

namespace orvane::regions {

class RegionDraftCanvas : public QWidget {
    Q_OBJECT

public:
    // What the canvas draws; positions are normalized picture coordinates.
    struct Inputs {
        std::optional<app::RegionEditSession> session;
        bool drawingNew = false;
        std::string kind = "sky";
        std::vector<QPointF> draft;
        bool draftClosed = false;
        std::optional<QPointF> hover;
        // Where the picture is drawn, in the canvas's coordinates.
        QRectF imageRect;
    };

    explicit RegionDraftCanvas(QWidget* parent = nullptr);

    void setInputs(Inputs inputs);
    const Inputs& inputs() const { return inputs_; }

    static void draw(QPainter& painter, const Inputs& inputs);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Inputs inputs_;
};

} // namespace orvane::regions
