/*
 * Turns clip times into rectangles scaled to the widget's current size and paints them back to
 * front: the full-width capsule, the event's span, then the playhead.
 */
#include "playback/ReplayIntervalBar.h"

#include "presentation/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace orvane::playback {

using presentation::Theme;

namespace {

double clamp01(double v) {
    // Written as a negation so that NaN also becomes 0.
    if (!(v > 0)) {
        return 0;
    }
    return v > 1 ? 1 : v;
}

void fillCapsule(QPainter& painter, const QRectF& rect, const QColor& color) {
    const double radius = std::min(rect.width(), rect.height()) / 2;
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, color);
}

} // namespace

std::optional<QRectF> ReplayIntervalBarValues::span(double width, double height) const {
    if (!eventStart || !(duration > 0)) {
        return std::nullopt;
    }
    const double s = width * clamp01(*eventStart / duration);
    const double e = width * clamp01(eventEnd.value_or(*eventStart) / duration);
    // An event from 4 s to 4.1 s of a 10 s clip on a bar 200 wide gives 80 to 82, widened to 3. A
    // missing end counts as the start, and an end before the start also yields 3.
    return QRectF(s, 0, std::max(e - s, 3.0), height);
}

std::optional<QRectF> ReplayIntervalBarValues::playhead(double width, double height) const {
    if (!(duration > 0)) {
        return std::nullopt;
    }
    // Position 5 of 10 on a width of 200 covers 99 to 101; at position 0 the left half falls
    // outside the bar.
    return QRectF(width * clamp01(position / duration) - 1, 0, 2, height);
}

ReplayIntervalBar::ReplayIntervalBar(QWidget* parent)
    : QWidget(parent) {
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ReplayIntervalBar::setValues(const ReplayIntervalBarValues& values) {
    if (values == values_) {
        return;
    }
    values_ = values;
    update();
}

void ReplayIntervalBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const double w = width();
    const double h = height();
    fillCapsule(painter, QRectF(0, 0, w, h), Theme::panelRaised());
    if (const std::optional<QRectF> span = values_.span(w, h)) {
        fillCapsule(painter, *span, Theme::withOpacity(Theme::cyan(), 0.55));
    }
    if (const std::optional<QRectF> head = values_.playhead(w, h)) {
        painter.fillRect(*head, Theme::textPrimary());
    }
}

} // namespace orvane::playback
