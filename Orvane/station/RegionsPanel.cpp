/*
 * Builds the panel's fixed widgets once and fills them from the model's state in refresh(), which
 * the tracker holds as its callback. The header buttons only start operations; what they change
 * shows up through a later refresh. Each pass updates the header and the body text, but the region
 * rows are rebuilt only when the scene or its busy flag differs from the snapshot in shown_. The
 * panel holds references to the states and operations, so these must outlive it.
 */
#include "station/RegionsPanel.h"

#include "app-model/BusyState.h"
#include "app-model/LinkState.h"
#include "app-model/RegionEditingState.h"
#include "app-model/StationState.h"
#include "platform/Async.h"
#include "platform/ObservationTracker.h"
#include "presentation/Theme.h"
#include "records/Equality.h"
#include "regions/RegionRow.h"
#include "station/SceneTab.h"
#include "station/StationWidgets.h"
#include "widgets/Chip.h"
#include "widgets/PaintedText.h"
#include "widgets/Typography.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane::station {

using presentation::Theme;
using widgets::Typography;

RegionsPanel::RegionsPanel(Parts model, QWidget* parent)
    : QWidget(parent)
    , model_(model) {
    setObjectName("regionsPanel");
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(14);

    auto* headerBox = new QWidget();
    auto* header = new QHBoxLayout(headerBox);
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(textView(QStringLiteral("Regiões da cena (máscara 2D)"), Typography::headline(),
                               Theme::textPrimary(), headerBox));
    version_ = new widgets::Chip(QString(), Theme::textSecondary(), headerBox);
    version_->setObjectName("regionsVersion");
    header->addWidget(version_);
    header->addStretch(1);
    refresh_ = refreshButton(headerBox, "refreshScene");
    // The scene is looked up at the click, not when the button is built, so a changed selection is
    // followed; with no scene the click does nothing.
    connect(refresh_, &QPushButton::clicked, this, [this] {
        if (const std::optional<records::Scene> scene =
                currentScene(model_.navigation, model_.station, model_.stationOps)) {
            platform::detach(model_.stationOps.loadScene(scene->id));
        }
    });
    header->addWidget(refresh_);
    edit_ = new QPushButton(QStringLiteral("Editar regiões na visualização"), headerBox);
    edit_->setObjectName("editRegions");
    connect(edit_, &QPushButton::clicked, this, [this] { model_.regionEditorOps.beginRegionEdit(); });
    header->addWidget(edit_);
    stack->addWidget(panelBox(headerBox));

    bodyText_ =
        textView(QString(), Typography::callout(), Theme::textSecondary(), nullptr, "regionsBodyText", 0);
    bodyTextBox_ = panelBox(bodyText_);
    stack->addWidget(bodyTextBox_);
    auto* rowsHost = new QWidget();
    rows_ = new QVBoxLayout(rowsHost);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(4);
    rowsBox_ = panelBox(rowsHost);
    rowsBox_->setObjectName("regionRows");
    stack->addWidget(rowsBox_);
    stack->addWidget(panelBox(textView(
        QStringLiteral(
            "Coordenadas normalizadas (0–1) da imagem. Alterações valem imediatamente para a fonte ativa "
            "desta cena; eventos guardam a versão da máscara vigente na detecção."),
        Typography::caption(), Theme::textTertiary(), nullptr, nullptr, 0)));

    // Comes last because refresh() uses the label, button, box and layout pointers set above,
    // which have no initial value of their own.
    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
}

void RegionsPanel::refresh() {
    std::optional<records::Scene> scene = currentScene(model_.navigation, model_.station, model_.stationOps);
    if (scene) {
        // The station's held copy of the scene replaces the one found by the selection; when none
        // is held, the latter stays in use.
        if (std::optional<records::Scene> held = model_.stationOps.scene(scene->id)) {
            scene = std::move(held);
        }
    }
    // Stays false unless a scene is selected and the engine's state reports a scene id equal to
    // it; a gap anywhere in that chain counts as not active.
    bool active = false;
    if (const std::optional<records::EngineState>& state = model_.link.state.get();
        scene && state && state->memory && state->memory->sceneId) {
        active = *state->memory->sceneId == scene->id;
    }
    version_->setVisible(scene && scene->regionsVersion);
    // The text changes only when there is a version, for example "v3" for 3; otherwise the chip is
    // hidden with its old text.
    if (scene && scene->regionsVersion) {
        version_->setText(QStringLiteral("v%1").arg(*scene->regionsVersion));
    }
    refresh_->setVisible(scene.has_value());
    edit_->setEnabled(active && model_.link.connection.get().isConnected());
    edit_->setToolTip(
        active ? QStringLiteral("Abre a tela Observar em modo de edição")
               : QStringLiteral("Ative esta fonte para desenhar regiões sobre a visualização ao vivo"));

    // No scene and a scene without a region list both become an empty list, so the code below has
    // one empty case to handle.
    const std::vector<records::SceneRegion> regions =
        scene && scene->regions ? *scene->regions : std::vector<records::SceneRegion>{};
    // The two boxes take turns: exactly one of them is set visible, depending on whether there are
    // regions.
    bodyTextBox_->setVisible(regions.empty());
    rowsBox_->setVisible(!regions.empty());
    if (!scene) {
        setText(bodyText_, "Sem cena selecionada.");
    } else if (regions.empty()) {
        setText(bodyText_,
                "Nenhuma região nesta cena. Regiões de exclusão descartam candidatos dentro do polígono; "
                "regiões de céu, quando existem, restringem a detecção ao seu interior.");
    }

    // The busy key is made for each scene: for a scene with id "s1" it is "regions-s1", so a save
    // in another scene does not lock these rows.
    const bool busy = scene && model_.busyKeys.busy.get().contains("regions-" + scene->id);
    Shown now{scene, busy};
    // On the first pass shown_ is empty and never equal, so the rows get built. Later, an equal
    // snapshot keeps the existing row widgets, and with them keyboard focus or a press in
    // progress. A difference in any compared scene field rebuilds them, not just one in the
    // regions.
    if (shown_ == now) {
        return;
    }
    shown_ = now;
    // Old rows go even when the new list is empty, or they would remain in the hidden box and
    // reappear beside later ones.
    clearLayout(rows_);
    for (const records::SceneRegion& region : regions) {
        auto* row = new regions::RegionRow({model_.stationOps, model_.regionEditorOps});
        // Reading scene->id needs no check here: the loop body runs only for a non-empty list,
        // which only an existing scene can give.
        row->setRegion(region, scene->id, false, busy);
        rows_->addWidget(row);
    }
}

} // namespace orvane::station
