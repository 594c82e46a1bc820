#pragma once
// The zone editor's picture area: a black area with the frozen picture fitted in it, the stored
// zones outlined in orange, the drawing in cyan with a dot on each point. It only draws what it is
// given and reports clicks in its own coordinates.

#include "records/Pattern.h"

#include <QImage>
#include <QPointF>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

namespace orvane::memory {

class ZoneCanvas : public QWidget {
    Q_OBJECT
public:
    static constexpr int areaWidth = 620;
    static constexpr int areaHeight = 380;

    explicit ZoneCanvas(QWidget* parent = nullptr);

    void setInputs(std::optional<QImage> frame, std::vector<records::Pattern> zones,
                   std::vector<QPointF> points);
    const std::optional<QImage>& frame() const { return frame_; }
    // Where the picture lies in the area (empty without a picture).
    QRectF pictureRect() const;

    // A click at a position in the area's coordinates.
    std::function<void(QPointF)> onClick;

    // The standard system colours the zone editor paints in.
    static QColor systemOrange();
    static QColor systemCyan();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::optional<QImage> frame_;
    std::vector<records::Pattern> zones_;
    std::vector<QPointF> points_;
};

} // namespace orvane::memory
