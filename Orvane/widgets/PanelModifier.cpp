/*
 * Draws a rounded, bordered background behind one content widget, which a box layout insets by the
 * padding. Padding takes effect through the layout's margins and the raised flag through painting,
 * so a new padding goes to the layout while a new flag only asks for a repaint. The drawing is a
 * static function that needs no widget, and the widget's own paint event is just one caller of it.
 */
#include "widgets/PanelModifier.h"

#include "presentation/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace orvane::widgets {

using presentation::Theme;

PanelModifier::PanelModifier(QWidget* content, int padding, bool raised, QWidget* parent)
    : QWidget(parent)
    , content_(content)
    , padding_(padding)
    , raised_(raised) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(0);
    // A null content leaves an empty panel.
    if (content_ != nullptr) {
        layout->addWidget(content_);
    }
}

void PanelModifier::setPadding(int padding) {
    if (padding != padding_) {
        padding_ = padding;
        layout()->setContentsMargins(padding, padding, padding, padding);
    }
}

void PanelModifier::setRaised(bool raised) {
    if (raised != raised_) {
        raised_ = raised;
        update();
    }
}

void PanelModifier::paint(QPainter& painter, const QRectF& rect, bool raised) {
    // Saved and restored so that a caller's painter gets back its own hint, pen and brush.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath fill;
    fill.addRoundedRect(rect, cornerRadius, cornerRadius);
    painter.fillPath(fill, raised ? Theme::panelRaised() : Theme::panel());
    // The 1-point outline lies on the edge, inside the filled shape.
    QPainterPath outline;
    // A pen 1 wide covers half a unit on each side of its path, so a 100 by 40 rect takes a 99 by
    // 39 path whose stroke ends at the rect's edge; the radius drops from 8 to 7.5 to keep both
    // curves concentric.
    outline.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5, cornerRadius - 0.5);
    painter.setPen(QPen(Theme::border(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
    painter.restore();
}

void PanelModifier::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), raised_);
}

// Made without a parent, so the caller has to put the panel in a layout or own it.
PanelModifier* panel(QWidget* content, int padding, bool raised) {
    return new PanelModifier(content, padding, raised);
}

} // namespace orvane::widgets
