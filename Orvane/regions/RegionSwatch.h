#pragma once
// The small square that shows a region's kind colour in the region lists.

#include <QColor>
#include <QWidget>

namespace orvane::regions {

class RegionSwatch : public QWidget {
    Q_OBJECT

public:
    explicit RegionSwatch(QWidget* parent = nullptr);

    void setColor(const QColor& color);
    const QColor& color() const { return color_; }

    // Cyan for "sky", the secondary text colour for every other kind or none.
    static QColor kindColor(bool sky);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
};

} // namespace orvane::regions
