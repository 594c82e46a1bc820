/*
 * A timer that runs from the show event to the hide event advances a step counter and asks for a
 * repaint, and painting derives each spoke's opacity from that counter. The timer's state also
 * answers `spinning()`, and so the busy state.
 */
#include "widgets/ActivitySpinner.h"

#include "presentation/Theme.h"

#include <QPainter>
#include <QTimer>
#include <cmath>

namespace orvane::widgets {

using presentation::Theme;

namespace {

constexpr int kSpokes = 8;
// Eight steps of 80 ms make one full turn in 640 ms.
constexpr int kStepMs = 80;

} // namespace

ActivitySpinner::ActivitySpinner(QWidget* parent, int size)
    : QWidget(parent)
    , size_(size) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    timer_ = new QTimer(this);
    timer_->setInterval(kStepMs);
    connect(timer_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % kSpokes;
        update();
    });
    adopt(this);
}

QSize ActivitySpinner::sizeHint() const {
    return QSize(size_, size_);
}

bool ActivitySpinner::spinning() const {
    return timer_->isActive();
}

void ActivitySpinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    timer_->start();
}

void ActivitySpinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    timer_->stop();
}

void ActivitySpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(width(), height());
    painter.translate(width() / 2.0, height() / 2.0);
    const qreal outer = side / 2;
    const qreal inner = outer * 0.45;
    QPen pen;
    pen.setWidthF(std::max(1.5, side / 9));
    pen.setCapStyle(Qt::RoundCap);
    for (int spoke = 0; spoke < kSpokes; ++spoke) {
        // The spoke at the current step is the brightest; the ones behind it fade.
        const int age = (step_ - spoke + kSpokes) % kSpokes;
        // Opacity drops by 0.1 per step of age: 1.0 at age 0, 0.3 at age 7.
        pen.setColor(Theme::withOpacity(Theme::textSecondary(), 1.0 - age * 0.8 / kSpokes));
        painter.setPen(pen);
        const qreal angle = spoke * 2 * M_PI / kSpokes;
        // Angle 0 points up and grows clockwise, as y runs downwards: spoke 2 gives (1, 0), to the
        // right.
        const QPointF direction(std::sin(angle), -std::cos(angle));
        // The round cap reaches half the pen's width past the end point, so the line stops that
        // much short of the edge.
        painter.drawLine(direction * inner, direction * (outer - pen.widthF() / 2));
    }
}

} // namespace orvane::widgets
