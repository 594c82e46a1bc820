#pragma once
// The zone editor's picture area: a black area with the frozen picture fitted in it, the stored
// zones outlined in orange, the drawing in cyan with a dot on each point. It only draws what it is
// given and reports clicks in its own coordinates.

#include "records/Pattern.h"
#include "widgets/AccessibleView.h"

#include <QImage>
#include <QPointF>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

namespace orvane::memory {

class ZoneCanvas : public QWidget, public widgets::AccessibleView {
    Q_OBJECT
public:
    // An image named "Quadro da cena"; its description says what is drawn on it: the placeholder's
    // text without a picture, the zones outlined and the points of the drawing.
    QAccessible::Role accessibleRole() const override { return QAccessible::Graphic; }
    QString accessibleText() const override { return QStringLiteral("Quadro da cena"); }
    QString accessibleDescription() const override;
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
