/*
 * Draws one region as a row and turns its switch, bin and "Ajustar" button into calls on the
 * model. setRegion fills the row and stores the region, the scene id and the session flag, which
 * the click handlers read later, so it has to run before a click can mean anything. The flag picks
 * the route: region editor operations inside an edit session, station operations outside it. The
 * handlers leave the stored region as it is; a new state arrives with the next setRegion.
 */
#include "regions/RegionRow.h"

#include "app-model/RegionEditingState.h"
#include "app-model/StationState.h"
#include "presentation/Theme.h"
#include "regions/RegionSwatch.h"
#include "widgets/PaintedText.h"
#include "widgets/PlainSymbolButton.h"
#include "widgets/Typography.h"

#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace orvane::regions {

using presentation::Theme;
using namespace widgets::symbol_literals;

RegionRow::RegionRow(Parts model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , swatch_(new RegionSwatch(this))
    , name_(new widgets::PaintedText(QString(), widgets::Typography::callout(), Theme::textPrimary(), this))
    , detail_(
          new widgets::PaintedText(QString(), widgets::Typography::caption2(), Theme::textTertiary(), this))
    , choose_(new QPushButton(QStringLiteral("Ajustar"), this))
    , enabled_(new QCheckBox(this))
    , trash_(new widgets::PlainSymbolButton("trash"_sym, QStringLiteral("Apagar área"),
                                            widgets::Typography::body(), Theme::textSecondary(), this))
    , fade_(new QGraphicsOpacityEffect(this)) {
    name_->setObjectName(QStringLiteral("regionName"));
    name_->setMaxLines(1);
    detail_->setObjectName(QStringLiteral("regionDetail"));
    choose_->setObjectName(QStringLiteral("regionChoose"));
    // Inside a dialog a push button is auto-default, and Enter could then press "Ajustar" by
    // accident.
    choose_->setAutoDefault(false);
    QFont small = choose_->font();
    small.setPixelSize(widgets::Typography::caption().pixelSize() + 1);
    choose_->setFont(small);
    // Hidden until setRegion says the row belongs to an edit session.
    choose_->hide();
    enabled_->setObjectName(QStringLiteral("regionEnabled"));
    trash_->setObjectName(QStringLiteral("regionDelete"));
    trash_->setToolTip(QStringLiteral("Apagar área"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 5, 8, 5);
    row->setSpacing(8);
    row->addWidget(swatch_, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    column->addWidget(name_);
    column->addWidget(detail_);
    // The text column alone stretches, so the controls stay at the right edge whatever the length
    // of the name.
    row->addLayout(column, 1);
    row->addWidget(choose_, 0, Qt::AlignVCenter);
    row->addWidget(enabled_, 0, Qt::AlignVCenter);
    row->addWidget(trash_, 0, Qt::AlignVCenter);

    fade_->setOpacity(1);
    setGraphicsEffect(fade_);
    // `clicked` comes from the operator alone, while `toggled` would also fire on the setChecked
    // in setRegion and send the model's own value back to it.
    connect(enabled_, &QCheckBox::clicked, this, [this](bool on) { toggled(on); });
    connect(trash_, &QAbstractButton::clicked, this, [this] { remove(); });
    connect(choose_, &QAbstractButton::clicked, this, [this] { choose(); });
}

// A label that is absent and one that is empty both read "(sem nome)", so the row and its
// controls' spoken names never end in a blank.
QString RegionRow::name(const records::SceneRegion& region) {
    return region.label && !region.label->empty() ? QString::fromStdString(*region.label)
                                                  : QStringLiteral("(sem nome)");
}

// A sky region of four points reads "Céu • 4 pontos"; whatever is not sky reads "Chão".
QString RegionRow::detail(const records::SceneRegion& region) {
    return QString::fromUtf8(records::isSkyRegion(region) ? "Céu" : "Chão") + QStringLiteral(" • ") +
           QString::number(records::polygonPointCount(region)) + QStringLiteral(" pontos");
}

void RegionRow::setRegion(const records::SceneRegion& region, const std::string& sceneID, bool inSession,
                          bool saving) {
    // Copies, so the handlers do not depend on the caller's region outliving this call.
    region_ = region;
    sceneID_ = sceneID;
    setObjectName(QStringLiteral("regionRow_") + QString::fromStdString(region.id));
    inSession_ = inSession;
    const bool on = records::isRegionEnabled(region);
    swatch_->setColor(RegionSwatch::kindColor(records::isSkyRegion(region)));
    name_->setText(name(region));
    enabled_->setAccessibleName(QStringLiteral("Ativar ") + name(region)); // the switch is read with its area
    trash_->setAccessibleName(QStringLiteral("Apagar área ") + name(region)); // and so is the bin
    choose_->setAccessibleName(QStringLiteral("Ajustar ") + name(region) + QStringLiteral(" na imagem"));
    choose_->setVisible(inSession);
    detail_->setText(detail(region));
    enabled_->setChecked(on);
    enabled_->setToolTip(on ? QStringLiteral("Marcada: vale na cena")
                            : QStringLiteral("Desmarcada: guardada, mas não vale"));
    // The effect covers the whole row, controls included, so a region switched off looks faded but
    // can still be switched on again.
    fade_->setOpacity(on ? 1.0 : 0.65);
    // All three controls are held while a save runs, so no change can start from this row in the
    // meantime.
    enabled_->setEnabled(!saving);
    choose_->setEnabled(!saving);
    trash_->setEnabled(!saving);
}

void RegionRow::toggled(bool on) {
    if (inSession_) {
        model_.regionEditorOps.setRegionEnabledInSession(region_.id, on);
    } else {
        model_.stationOps.setRegionEnabled(sceneID_, region_.id, on);
    }
}

void RegionRow::remove() {
    if (inSession_) {
        model_.regionEditorOps.removeRegionInSession(region_.id);
    } else {
        // Saved regions go at once and for good: the model asks first. The question runs on a turn
        // of its own, after the click: the list may make its rows anew while it is open, this one
        // and its button included.
        app::StationOperations& station = model_.stationOps;
        // The lambda holds copies of the ids and a reference to the station operations, and does
        // not touch the row, which may be gone while the question is open. With `this` as context,
        // the call is dropped if the row is destroyed before the turn comes.
        QTimer::singleShot(0, this, [&station, sceneID = sceneID_, regionID = region_.id] {
            station.confirmDeleteRegion(sceneID, regionID);
        });
    }
}

void RegionRow::choose() {
    // The button is hidden outside a session; this also covers a click made by code.
    if (!inSession_) {
        return;
    }
    // The selection comes first, so onChosen already finds the new area selected in the session.
    model_.regionEditorOps.selectRegionInSession(region_.id);
    if (onChosen) {
        onChosen();
    }
}

void RegionRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(shape, Theme::panel());
}

} // namespace orvane::regions
