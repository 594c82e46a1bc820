/*
 * Builds two small panels that show the model's values and send clicks to its operations. Each
 * constructor lays out its widgets once and then hands refresh() to a tracker, so later changes
 * only update texts, colours and enabled states. A click changes no label directly: it goes to the
 * model, and the result comes back through refresh(). The first panel drives the recording switch
 * in two steps, edit and then apply. The second counts sky and ground regions of the engine's
 * scene and opens the two editors.
 */
#include "observe/QuickControls.h"

#include "app-model/LinkState.h"
#include "app-model/RegionEditingState.h"
#include "app-model/SettingsState.h"
#include "app-model/StationState.h"
#include "memory/ZoneEditorView.h"
#include "observe/QuickControlRules.h"
#include "platform/ObservationTracker.h"
#include "presentation/Labels.h"
#include "presentation/Theme.h"
#include "widgets/PaintedText.h"
#include "widgets/ProminentButton.h"
#include "widgets/StatusDot.h"
#include "widgets/Typography.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane::observe {

using presentation::Theme;
using widgets::PaintedText;
using widgets::Typography;

namespace {

PaintedText* wrapping(const QString& text, const QColor& color, QWidget* parent) {
    auto* view = new PaintedText(text, Typography::caption(), color, parent);
    view->setMaxLines(0);
    return view;
}

} // namespace

RecordingQuickControl::RecordingQuickControl(Parts model, QWidget* parent)
    : QWidget(parent)
    , model_(model) {
    setObjectName("recordingQuickControl");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* top = new QHBoxLayout();
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    titles->addWidget(
        new PaintedText(QStringLiteral("Gravação"), Typography::headline(), Theme::textPrimary(), this));
    auto* stateRow = new QHBoxLayout();
    stateRow->setSpacing(5);
    stateDot_ = new widgets::StatusDot(QColor(), 6, this);
    stateText_ = new PaintedText(QString(), Typography::caption(), Theme::textSecondary(), this);
    stateText_->setObjectName("recordingState");
    stateRow->addWidget(stateDot_);
    stateRow->addWidget(stateText_, 1);
    titles->addLayout(stateRow);
    top->addLayout(titles, 1);
    toggle_ = new QCheckBox(this);
    toggle_->setObjectName("recordingToggle");
    toggle_->setAccessibleName(QStringLiteral("Gravar clipes"));
    // `clicked` fires for the user's own action but not for setChecked(), so refresh() can set the
    // box without sending the value back as an edit.
    connect(toggle_, &QCheckBox::clicked, this,
            [this](bool on) { model_.settingsOps.editRecordingEnabled(on); });
    top->addWidget(toggle_);
    column->addLayout(top);

    column->addWidget(wrapping(
        QStringLiteral("A captura e a medição continuam quando a gravação de clipes está desligada."),
        Theme::textTertiary(), this));

    auto* bottom = new QHBoxLayout();
    status_ = new PaintedText(QString(), Typography::caption(), Theme::textSecondary(), this);
    status_->setObjectName("recordingStatus");
    status_->setMaxLines(0);
    bottom->addWidget(status_, 1);
    apply_ = new QPushButton(QStringLiteral("Aplicar"), this);
    apply_->setObjectName("recordingApply");
    widgets::makeProminent(apply_);
    // No value is passed here: the choice already reached the settings through the switch's edit.
    connect(apply_, &QPushButton::clicked, this, [this] { model_.settingsOps.applyRecordingEnabled(); });
    bottom->addWidget(apply_);
    column->addLayout(bottom);

    // Comes last because refresh() writes to the dot, texts, switch and button, which must all
    // exist by the first run.
    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
}

void RecordingQuickControl::refresh() {
    const std::optional<records::EngineState>& state = model_.link.state.get();
    // Both conditions are needed: an engine that answers but refuses the profile still gives an
    // unknown recorder state, even if `state` holds an earlier record.
    const bool current = model_.linkOps.engineAnswers() &&
                         model_.link.processorStatus.get() != app::ProcessorStatus::unauthorized();
    const presentation::StateLabel label = QuickControlRules::recorderState(state, current);
    stateDot_->setColor(label.color);
    stateText_->setText(QString::fromStdString(label.text));

    const app::AppliedSetting<bool>& setting = model_.settings.recordingEnabled.get();
    const QuickControlRules::Recording rules = QuickControlRules::recording(
        setting, model_.link.connection.get().isConnected(), model_.linkOps.isReadOnly());
    // The box follows the draft, not the engine's value, so a choice not yet applied stays
    // visible. With effective true and draft false it shows unchecked, and "Aplicar" is enabled if
    // the link is writable and nothing is in flight.
    toggle_->setChecked(setting.draft);
    toggle_->setEnabled(rules.switchEnabled);
    apply_->setEnabled(rules.applyEnabled);
    // Without a status the line is hidden and emptied, and its colour is left alone because the
    // rules gave none.
    status_->setVisible(rules.status.has_value());
    status_->setText(QString::fromStdString(rules.status.value_or(std::string())));
    if (rules.status) {
        status_->setColor(rules.statusColor);
    }
}

SceneAreasQuickControl::SceneAreasQuickControl(Parts model, QWidget* parent)
    : QWidget(parent)
    , model_(model) {
    setObjectName("sceneAreasQuickControl");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(
        new PaintedText(QStringLiteral("O que olhar"), Typography::headline(), Theme::textPrimary(), this));
    column->addWidget(wrapping(
        QStringLiteral("Diga o que é céu, o que é chão e o que ignorar. O resto o motor olha sozinho."),
        Theme::textSecondary(), this));

    // Adds one legend row: a coloured circle, a label and, when `countName` is given, a text at
    // the right end for the number. Returns that text so refresh() can fill it, or null for a row
    // without a count.
    const auto addRow = [this, column](const QColor& color, const QString& label, const char* countName) {
        auto* row = new QHBoxLayout();
        row->setSpacing(6);
        auto* circle = new QWidget(this);
        circle->setFixedSize(8, 8);
        // A radius of 4 on a square of 8 makes a full circle.
        circle->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(color.name()));
        row->addWidget(circle);
        row->addWidget(new PaintedText(label, Typography::callout(), Theme::textPrimary(), this));
        row->addStretch(1);
        PaintedText* count = nullptr;
        if (countName) {
            count = new PaintedText(QString(), Typography::caption(), Theme::textSecondary(), this);
            count->setObjectName(QString::fromLatin1(countName));
            row->addWidget(count);
        }
        column->addLayout(row);
        return count;
    };
    skyCount_ = addRow(Theme::cyan(), QStringLiteral("Céu: olhar bem"), "skyCount");
    groundCount_ =
        addRow(Theme::textSecondary(), QStringLiteral("Chão: prédio, árvore, morro"), "groundCount");
    // The result is dropped because this row has no number to update.
    addRow(Theme::orange(), QStringLiteral("Não olhar: balanço, poste, luz parada"), nullptr);

    auto* actions = new QHBoxLayout();
    editButton_ = new QPushButton(QStringLiteral("Ajustar no vídeo…"), this);
    editButton_->setObjectName("editAreasButton");
    connect(editButton_, &QPushButton::clicked, this, [this] { model_.regionEditorOps.beginRegionEdit(); });
    actions->addWidget(editButton_);
    actions->addStretch(1);
    zonesButton_ = new QPushButton(QStringLiteral("Não olhar…"), this);
    zonesButton_->setObjectName("zonesButton");
    zonesButton_->setToolTip(
        QStringLiteral("Marcar árvore que balança, poste ou luz parada para o motor ignorar"));
    connect(zonesButton_, &QPushButton::clicked, this, [this] { openZones(); });
    actions->addWidget(zonesButton_);
    column->addLayout(actions);

    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
}

void SceneAreasQuickControl::openZones() {
    const std::optional<records::EngineState>& state = model_.link.state.peek();
    // This method is public, so it repeats the test that enables the button; the scene id is
    // dereferenced below. A sheet already open also ends the call, which keeps it to one at a
    // time.
    if (zones_ || !state || !state->memory || !state->memory->sceneId) {
        return;
    }
    // The window is passed as parent, not this small panel, so the sheet is modal to the whole
    // window.
    zones_ = new memory::ZoneEditorView({model_.link, model_.linkOps, model_.picture, model_.busyOps},
                                        *state->memory->sceneId, window());
    // Closing destroys the sheet, and the QPointer then becomes null by itself; that is what lets
    // the next call open a new one.
    zones_->setAttribute(Qt::WA_DeleteOnClose);
    zones_->setWindowModality(Qt::WindowModal);
    zones_->open();
}

void SceneAreasQuickControl::refresh() {
    // The regions of the scene that the engine's memory record names.
    std::vector<records::SceneRegion> regions;
    const std::optional<records::EngineState>& state = model_.link.state.get();
    // Same condition as in openZones(), so an enabled button has a scene to open.
    zonesButton_->setEnabled(state && state->memory && state->memory->sceneId);
    // An empty result means editing is allowed. The text passed in is the reason to give when
    // there is no active scene.
    const std::optional<std::string> blocked =
        model_.regionEditorOps.regionEditBlockReason("Ative uma fonte com cena para marcar as áreas");
    // With the editor open the button only brings it forward: its work stays as it is.
    const bool editing = model_.regionEditor.regionEditing.get();
    editButton_->setEnabled(!blocked);
    // A block reason wins over the "already open" text, so a disabled button explains why it is
    // disabled.
    editButton_->setToolTip(blocked   ? QString::fromStdString(*blocked)
                            : editing ? QStringLiteral("O editor de áreas já está aberto sobre o vídeo")
                                      : QStringLiteral("Marcar céu e chão sobre a imagem"));
    // A missing scene id, a scene the station does not have and a scene without regions all leave
    // the list empty, and both counts then read "nada marcado".
    if (state && state->memory && state->memory->sceneId) {
        if (const std::optional<records::Scene> scene = model_.stationOps.scene(state->memory->sceneId)) {
            regions = scene->regions.value_or(std::vector<records::SceneRegion>{});
        }
    }
    // One enabled sky region and two enabled regions without a kind give "1 área" here and "2
    // áreas" below.
    skyCount_->setText(
        QString::fromStdString(QuickControlRules::areaCountText(QuickControlRules::skyCount(regions))));
    groundCount_->setText(
        QString::fromStdString(QuickControlRules::areaCountText(QuickControlRules::groundCount(regions))));
}

} // namespace orvane::observe
