/*
 * Draws a round dot with a halo in two ways. As a widget, paintEvent() fills only the disc and a
 * graphics effect adds the glow around it; the static paint() serves callers without a widget and
 * imitates that glow with a radial gradient. Both share the glow constants, so a change there
 * affects both.
 */
#include "widgets/StatusDot.h"

#include "presentation/Theme.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QRadialGradient>
#include <cmath>

namespace orvane::widgets {

using presentation::Theme;

namespace {

constexpr qreal kGlowOpacity = 0.6;
constexpr qreal kGlowRadius = 2;

} // namespace

StatusDot::StatusDot(const QColor& color, qreal size, QWidget* parent)
    : QWidget(parent)
    , color_(color)
    , size_(size) {
    setAttribute(Qt::WA_TranslucentBackground);
    // The glow spreads past the dot without taking room in the layout.
    auto* glow = new QGraphicsDropShadowEffect(this);
    glow->setOffset(0, 0);
    glow->setBlurRadius(kGlowRadius * 2);
    glow->setColor(Theme::withOpacity(color_, kGlowOpacity));
    // The widget takes ownership of the effect and deletes it when another one is set, so
    // setColor() asks for the current effect instead of keeping a pointer.
    setGraphicsEffect(glow);
    resized();
}

void StatusDot::setColor(const QColor& color) {
    if (color != color_) {
        color_ = color;
        if (auto* glow = qobject_cast<QGraphicsDropShadowEffect*>(graphicsEffect())) {
            glow->setColor(Theme::withOpacity(color_, kGlowOpacity));
        }
        update();
    }
}

void StatusDot::setDotSize(qreal size) {
    if (size != size_) {
        size_ = size;
        resized();
    }
}

QSize StatusDot::sizeHint() const {
    // Rounding up keeps a fractional dot from being cut off: size 6.5 gets a 7 pixel square.
    const int side = static_cast<int>(std::ceil(size_));
    return QSize(side, side);
}

// The widget's size is fixed to the hint, so each change of size_ has to come through here to
// reach the layout.
void StatusDot::resized() {
    setFixedSize(sizeHint());
    updateGeometry();
    update();
}

void StatusDot::paint(QPainter& painter, const QPointF& centre, qreal size, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const qreal radius = size / 2;
    // The gradient starts to fade at the dot's rim and ends 4 pixels outside it. For size 8 the
    // radius is 4 and the outer radius 8, so the first stop lies at 0.5. Inside that stop the glow
    // is even, and the solid dot drawn afterwards covers it. Callers need 4 free pixels around the
    // dot.
    QRadialGradient glow(centre, radius + kGlowRadius * 2);
    glow.setColorAt(radius / (radius + kGlowRadius * 2), Theme::withOpacity(color, kGlowOpacity));
    glow.setColorAt(1, Theme::withOpacity(color, 0));
    painter.setBrush(glow);
    painter.drawEllipse(centre, radius + kGlowRadius * 2, radius + kGlowRadius * 2);
    painter.setBrush(color);
    painter.drawEllipse(centre, radius, radius);
    painter.restore();
}

void StatusDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color_);
    painter.drawEllipse(QRectF(0, 0, size_, size_));
}

} // namespace orvane::widgets
