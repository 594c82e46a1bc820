/*
 * Builds one row from a region copied in at construction and then only forwards the operator's
 * actions to the model. The constructor reads the name, kind, point count and enabled state once
 * and nothing here reads them again, so a changed region needs a new row. The switch and the
 * delete button hold copies of the two ids but a reference to the model, which must outlive the
 * row. paintEvent draws the panel on which the child widgets lie.
 */
#include "station/RegionRow.h"

#include "app-model/AppModel.h"
#include "presentation/Theme.h"
#include "station/StationWidgets.h"
#include "widgets/PaintedText.h"
#include "widgets/Symbols.h"
#include "widgets/Typography.h"

#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane::station {

using presentation::Theme;
using widgets::Typography;
using namespace widgets::symbol_literals;

namespace {

class Swatch : public QWidget {
public:
    Swatch(QColor color, QWidget* parent)
        : QWidget(parent)
        , color_(std::move(color)) {
        setFixedSize(12, 12);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // Inset by half a pixel because the 1-pixel pen is centred on the path: the outline runs
        // from 0.5 to 11.5, so its stroke covers 0 to 12 and is not cut at the widget's edge.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        painter.fillPath(path, Theme::withOpacity(color_, 0.35));
        painter.setPen(QPen(color_, 1));
        painter.drawPath(path);
    }

private:
    QColor color_;
};

} // namespace

RegionRow::RegionRow(app::AppModel& model, records::SceneRegion region, std::string sceneID, bool busy,
                     QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("regionRow_") + qs(region.id));
    const bool sky = records::isSkyRegion(region);
    const bool enabled = records::isRegionEnabled(region);
    const QColor kindColor = sky ? Theme::cyan() : Theme::textSecondary();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 5, 8, 5);
    row->setSpacing(8);
    row->addWidget(new Swatch(kindColor, this), 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout();
    column->setSpacing(1);
    // A missing label and an empty one both get the placeholder.
    const std::string name = region.label && !region.label->empty() ? *region.label : "(sem nome)";
    column->addWidget(textView(qs(name), Typography::callout(), Theme::textPrimary(), this, "regionName"));
    column->addWidget(textView(qs(std::string(sky ? "Céu" : "Chão") + " • " +
                                  std::to_string(records::polygonPointCount(region)) + " pontos"),
                               Typography::caption2(), Theme::textTertiary(), this, "regionDetail"));
    // The stretch gives spare width to the text, which keeps the switch and the button at the
    // trailing end.
    row->addLayout(column, 1);

    switch_ = new QCheckBox(this);
    switch_->setObjectName("regionEnabled");
    // Set before the connection below: setChecked(true) emits toggled, which would otherwise send
    // a change to the model while the row is being built.
    switch_->setChecked(enabled);
    switch_->setToolTip(enabled ? QStringLiteral("Marcada: vale na cena")
                                : QStringLiteral("Desmarcada: guardada, mas não vale"));
    const std::string regionID = region.id;
    connect(switch_, &QCheckBox::toggled, this,
            [&model, sceneID, regionID](bool on) { model.setRegionEnabled(sceneID, regionID, on); });
    row->addWidget(switch_, 0, Qt::AlignVCenter);
    delete_ = new QPushButton(this);
    delete_->setObjectName("regionDelete");
    delete_->setFlat(true);
    delete_->setIcon(widgets::Symbols::icon("trash"_sym, Theme::textSecondary(), 14));
    delete_->setToolTip(QStringLiteral("Apagar área"));
    delete_->setAccessibleName(QStringLiteral("Apagar área"));
    connect(delete_, &QPushButton::clicked, this,
            [&model, sceneID, regionID] { model.deleteRegion(sceneID, regionID); });
    row->addWidget(delete_, 0, Qt::AlignVCenter);

    // Disabling the row disables the switch and the delete button with it, as child widgets follow
    // their parent.
    setEnabled(!busy);
    // The effect dims the whole row, background included, but takes no input away: the switch can
    // still turn the region on again.
    if (!enabled) {
        auto* fade = new QGraphicsOpacityEffect(this);
        fade->setOpacity(0.65);
        setGraphicsEffect(fade);
    }
}

void RegionRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(path, Theme::panel());
}

} // namespace orvane::station
