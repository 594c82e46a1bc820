/*
 * Builds the panel's widgets once and then keeps them in step with the models through refresh(),
 * which the observation tracker runs. Each pass looks up the selected source, switches between the
 * empty hint and the content, fills or merges the form, sets the controls that depend on the
 * active source and ends in rebuildRows(). The fact rows are remade when their key differs from
 * the last one, while the form widgets stay in place so that typed text survives. formFor_ names
 * the source the form belongs to, and the buttons act on it; baseline_ holds the engine's values
 * that tell an edited field from an untouched one.
 */
#include "station/SourceDetail.h"

#include "app-model/CameraAddressMask.h"
#include "app-model/LinkState.h"
#include "app-model/NavigationState.h"
#include "app-model/PictureState.h"
#include "app-model/StationState.h"
#include "platform/Async.h"
#include "platform/ObservationTracker.h"
#include "presentation/CommandNames.h"
#include "presentation/Labels.h"
#include "presentation/Theme.h"
#include "records/Equality.h"
#include "records/Formatters.h"
#include "station/StationDialogs.h"
#include "station/StationWidgets.h"
#include "widgets/EmptyHint.h"
#include "widgets/KeyValueRow.h"
#include "widgets/KeyboardMenu.h"
#include "widgets/PaintedText.h"
#include "widgets/ProminentButton.h"
#include "widgets/Symbols.h"
#include "widgets/Typography.h"
#include "widgets/WidgetParts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvane::station {

using presentation::Labels;
using presentation::Theme;
using widgets::Typography;
using namespace widgets::symbol_literals;
namespace Formatters = records::Formatters;

namespace {

constexpr const char* resumeNote = "Desligado por padrão. Sem esta marcação, o motor não reabre esta fonte "
                                   "sozinho ao subir; com ela, esta é a "
                                   "fonte reaberta (uma por vez).";

// The row is created without a parent: adding it to `rows`, the layout installed on the host
// widget, hands it to that host, which then owns it. `name` becomes the object name and is read as
// Latin-1, so it has to stay plain ASCII.
void addRow(QVBoxLayout* rows, const char* name, const QString& key, const std::string& value,
            const QColor& color, const std::optional<std::string>& caption = std::nullopt) {
    auto* row = new widgets::KeyValueRow(key, qs(value), color, std::nullopt,
                                         caption ? std::optional<QString>(qs(*caption)) : std::nullopt);
    row->setObjectName(QString::fromLatin1(name));
    rows->addWidget(row);
}

} // namespace

SourceDetail::SourceDetail(Parts model, std::shared_ptr<StationDialogs> dialogs, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , dialogs_(std::move(dialogs)) {
    setObjectName("sourceDetail");
    auto* stack = widgets::stack(this, 10);

    empty_ =
        new widgets::EmptyHint(QStringLiteral("Nenhuma fonte selecionada"), std::nullopt, "film"_sym, this);
    empty_->setObjectName("noSourceSelected");
    empty_->setMinimumHeight(200);
    stack->addWidget(empty_);

    // Form, buttons and rows share this one container, so refresh() swaps the whole panel for the
    // empty hint with two visibility calls.
    content_ = new QWidget(this);
    auto* column = widgets::stack(content_, 10);
    // The fact rows get a host and layout of their own, so that rebuildRows() can empty that
    // layout without touching the form below it.
    rowsHost_ = new QWidget(content_);
    rows_ = new QVBoxLayout(rowsHost_);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(10);
    column->addWidget(rowsHost_);
    column->addWidget(divider(content_));
    column->addWidget(
        textView(QStringLiteral("Editar"), Typography::headline(), Theme::textPrimary(), content_));
    label_ = new QLineEdit(content_);
    label_->setObjectName("sourceLabelField");
    label_->setPlaceholderText(QStringLiteral("Rótulo"));
    // Named by what it edits: its placeholder goes once a label is typed.
    label_->setAccessibleName(QStringLiteral("Rótulo da câmera"));
    column->addWidget(label_);
    option_ = new QCheckBox(content_);
    option_->setObjectName("sourceOption");
    column->addWidget(option_);
    optionNote_ = textView(QString::fromUtf8(resumeNote), Typography::caption(), Theme::textTertiary(),
                           content_, "sourceOptionNote", 0);
    column->addWidget(optionNote_);
    auto* saveRow = new QHBoxLayout();
    auto* save = new QPushButton(QStringLiteral("Salvar"), content_);
    save->setObjectName("saveSource");
    connect(save, &QPushButton::clicked, this, &SourceDetail::save);
    saveRow->addWidget(save);
    saveRow->addStretch(1);
    column->addLayout(saveRow);
    column->addWidget(divider(content_));

    auto* actions = new QHBoxLayout();
    activate_ = new QPushButton(QStringLiteral("Ativar"), content_);
    activate_->setObjectName("activateSource");
    widgets::makeProminent(activate_);
    // The handler reads formFor_ at the moment of the click, so one connection made here serves
    // every later selection. With no source in the form it is empty and nothing is sent.
    connect(activate_, &QPushButton::clicked, this, [this] {
        if (formFor_) {
            model_.pictureOps.activateSource(*formFor_, "realtime", 0);
        }
    });
    actions->addWidget(activate_);
    more_ = new QToolButton(content_);
    more_->setObjectName("sourceMore");
    more_->setText(QStringLiteral("Mais"));
    more_->setFixedWidth(90);
    more_->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(more_);
    menu->setObjectName("sourceMoreMenu");
    widgets::KeyboardMenu::startOnFirstItem(menu);
    QAction* fast = menu->addAction(QStringLiteral("Ativar em modo rápido (avaliação)"));
    fast->setObjectName("activateFast");
    connect(fast, &QAction::triggered, this, [this] {
        if (formFor_) {
            model_.pictureOps.activateSource(*formFor_, "fast", 0);
        }
    });
    QAction* stop = menu->addAction(QString::fromUtf8(presentation::CommandNames::pauseWatch));
    stop->setObjectName("stopCapture");
    // Unlike the entries around it, this one passes no source id, and so it has no formFor_ check.
    connect(stop, &QAction::triggered, this, [this] { model_.pictureOps.stopCapture(); });
    menu->addSeparator();
    QAction* remove = menu->addAction(QStringLiteral("Remover fonte…"));
    remove->setObjectName("removeSource");
    connect(remove, &QAction::triggered, this, &SourceDetail::confirmDelete);
    more_->setMenu(menu);
    actions->addWidget(more_);
    actions->addStretch(1);
    column->addLayout(actions);
    activeNote_ = textView(QStringLiteral("Fonte ativa: não pode ser removida enquanto ativa."),
                           Typography::caption(), Theme::textTertiary(), content_, "activeSourceNote", 0);
    column->addWidget(activeNote_);
    stack->addWidget(content_);

    // Made last because refresh() uses the widgets built above. The immediate refresh gives the
    // panel its first content, before any model has changed.
    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
}

// The order matters: the form is settled first, including for no source, and only then does the
// pass return early or go on to the parts that dereference the source. A selected id that source()
// cannot resolve counts as no selection, so the hint shows and the form is cleared.
void SourceDetail::refresh() {
    const std::optional<std::string> selectedID = model_.navigation.selectedSourceID.get();
    const std::optional<records::Source> source = model_.stationOps.source(selectedID);
    empty_->setVisible(!source);
    content_->setVisible(source.has_value());

    // The loading step: another selection fills the form anew and reads the source's scenes.
    if (!formLoaded_ || formFor_ != (source ? std::optional<std::string>(source->id) : std::nullopt)) {
        // formFor_ starts out empty, which is also its value for no source, so this flag is what
        // makes the first pass run the step at all. The comparison uses the id of the source
        // found, not the selected id: if "a" is selected before its source is known, formFor_
        // stays empty, and the form is filled on the pass where "a" first resolves.
        formLoaded_ = true;
        formFor_ = source ? std::optional<std::string>(source->id) : std::nullopt;
        if (!source) {
            formSource_.reset();
            baseline_ = {};
            label_->setText(QString());
            option_->setChecked(false);
        } else {
            fill(*source);
            // An empty list is treated like a missing one, so a source without scenes is asked for
            // them again each time it is selected. The load is detached: this pass goes on without
            // waiting for the scenes.
            const auto& bySource = model_.station.scenesBySource.peek();
            const auto found = bySource.find(source->id);
            if (found == bySource.end() || found->second.empty()) {
                platform::detach(model_.stationOps.loadScenes(source->id));
            }
        }
    } else if (source && formSource_ != source) {
        // The same source changed on the engine: unedited fields follow it.
        const texts::SourceFormBaseline fresh = texts::baseline(*source);
        // A field equal to the old baseline was not edited. With a baseline of "Norte" and an
        // engine change to "Norte 2", a field still reading "Norte" becomes "Norte 2", while one
        // where "Sul" was typed keeps it and still differs from the new baseline, so it remains an
        // edit.
        if (label_->text().toStdString() == baseline_.label) {
            label_->setText(qs(fresh.label));
        }
        if (option_->isChecked() == baseline_.option) {
            option_->setChecked(fresh.option);
        }
        // Replaced only after both comparisons. Done earlier, an untouched field would be measured
        // against the new value, look edited and keep the old text.
        baseline_ = fresh;
        formSource_ = source;
    }
    if (!source) {
        return;
    }

    // Without an engine state no source counts as active, which leaves "Ativar" enabled and the
    // removal note hidden.
    bool active = false;
    if (const std::optional<records::EngineState>& state = model_.link.state.get()) {
        active = state->activeSourceId == source->id;
    }
    // One checkbox serves two meanings: looping for a file, reopening at engine start for the
    // other kinds. The note below it explains only the second, so it is hidden for files.
    const bool file = source->kind == "file";
    option_->setText(file ? QStringLiteral("Repetir arquivo em loop")
                          : QStringLiteral("Religar esta fonte quando o motor subir"));
    optionNote_->setVisible(!file);
    activate_->setEnabled(!active);
    activeNote_->setVisible(active);
    rebuildRows(*source, active);
}

// Overwrites whatever was typed, so it is for a change of selection only; a new version of the
// same source goes through the merge in refresh(). The widgets are set from the stored baseline
// itself, so right after the call neither field counts as edited.
void SourceDetail::fill(const records::Source& source) {
    formSource_ = source;
    baseline_ = texts::baseline(source);
    label_->setText(qs(baseline_.label));
    option_->setChecked(baseline_.option);
}

// Compares everything the rows depend on with what they were last built from, and leaves them
// alone when nothing differs. A value shown here that comes from outside `source` has to be part
// of RowsKey, as the camera error and the scene name are; otherwise its row would stay stale when
// only that value changes.
void SourceDetail::rebuildRows(const records::Source& source, bool active) {
    std::optional<std::string> errorText;
    // The capture error is looked up only while this USB source is the active one. For an inactive
    // camera errorText stays empty, so no error line appears whatever the engine's capture
    // reports.
    if (active && source.kind == "usb") {
        if (const std::optional<records::EngineState>& state = model_.link.state.get();
            state && state->capture) {
            errorText = Labels::captureErrorCode(state->capture->errorCode);
        }
    }
    const std::optional<std::string> sceneName = model_.stationOps.sceneLabel(source.sceneId);
    RowsKey key{source, active, errorText, sceneName};
    if (rowsKey_ == key) {
        return;
    }
    rowsKey_ = key;
    // The rows are appended from here on, so the old ones have to leave first or each rebuild
    // would lengthen the list.
    clearLayout(rows_);
    QFont title = Typography::systemFont(15, QFont::DemiBold);
    rows_->addWidget(
        textView(qs(texts::displayName(source)), title, Theme::cyan(), nullptr, "sourceDetailTitle", 0));
    addRow(rows_, "rowKind", QStringLiteral("Tipo"), Labels::sourceKind(source.kind), Theme::textPrimary());
    addRow(rows_, "rowOrigin", QStringLiteral("Origem"), app::camera_address::shownLocation(source),
           Theme::textSecondary());
    addRow(rows_, "rowTime", QStringLiteral("Hora"), Labels::timeOrigin(source.timeOrigin),
           Theme::textPrimary());
    if (source.kind == "usb") {
        addRow(rows_, "rowCamera", QStringLiteral("Câmera"),
               source.device ? source.device->displayName() : "—", Theme::textSecondary(),
               std::string("identificada pelo nome; sem identificador de hardware disponível"));
        if (const std::optional<std::string> format = texts::requestedFormat(source.options)) {
            addRow(rows_, "rowFormat", QStringLiteral("Formato pedido"), *format, Theme::textSecondary());
        }
        if (errorText) {
            rows_->addWidget(textView(qs(*errorText), Typography::caption(), Theme::orange(), nullptr,
                                      "cameraErrorLine", 0));
        }
    }
    // The kind decides how the start time reads: live sources get a caption that sets it apart
    // from the stream's time calibration, followed by a row for that calibration, while the others
    // get a plain UTC start.
    const bool live = texts::isLiveKind(source.kind);
    if (live) {
        addRow(rows_, "rowStart", QStringLiteral("Início manual"), Formatters::utc(source.captureStartUtc),
               Theme::textPrimary(), std::string("capture_start_utc — não é a calibração temporal do fluxo"));
        if (!source.timeCalibration) {
            addRow(rows_, "rowTimeCalibration", QStringLiteral("Calibração temporal"),
                   "Não declarada (opcional)", Theme::textSecondary());
        } else {
            const records::TimeCalibration& tc = *source.timeCalibration;
            addRow(rows_, "rowTimeCalibration", QStringLiteral("Calibração temporal"),
                   texts::timeCalibrationSummary(tc), Theme::textSecondary(),
                   tc.validUntil ? std::optional<std::string>("válida até " + Formatters::utc(*tc.validUntil))
                                 : std::nullopt);
        }
    } else {
        addRow(rows_, "rowStart", QStringLiteral("Início (UTC)"), Formatters::utc(source.captureStartUtc),
               Theme::textPrimary());
    }
    // The scene by its name; its id only for a scene that nothing else names.
    std::string scene = sceneName ? *sceneName : source.sceneId ? "Cena sem rótulo" : "—";
    // Three cases meet here: a named scene shows its name alone; an id without a name shows "Cena
    // sem rótulo" with the id as caption; no id shows a dash, and the caption is then empty
    // because sceneId is.
    addRow(rows_, "rowScene", QStringLiteral("Cena"), scene, Theme::textPrimary(),
           sceneName ? std::nullopt : source.sceneId);
    addRow(rows_, "rowCalibration", QStringLiteral("Calibração"),
           texts::versionText(source.calibrationVersion), Theme::textPrimary());
}

// Looks the source up again by formFor_, so nothing is sent once it has gone from the station.
// When no body comes back, no request is made either. baseline_ is left as it is: it moves on when
// refresh() sees the changed source, and until then the typed values still count as edits.
void SourceDetail::save() {
    const std::optional<records::Source> source = model_.stationOps.source(formFor_);
    if (!source) {
        return;
    }
    if (std::optional<boost::json::object> body =
            texts::sourcePatchBody(*source, baseline_, label_->text().toStdString(), option_->isChecked())) {
        model_.stationOps.patchSource(source->id, std::move(*body));
    }
}

void SourceDetail::confirmDelete() {
    const std::optional<records::Source> source = model_.stationOps.source(formFor_);
    if (!source) {
        return;
    }
    // The alert returns only with an answer, and this panel can be destroyed meanwhile. The
    // guarded pointer detects that, and the local shared pointer keeps the dialogs object alive
    // through its own call even if the member is gone.
    QPointer<SourceDetail> self(this);
    std::shared_ptr<StationDialogs> dialogs = dialogs_;
    const int answer = dialogs->runAlert(
        {app::AlertRequest::Style::warning,
         "Remover a fonte " + texts::displayName(*source) + "?",
         "Os eventos já registrados são mantidos. O motor recusa a remoção enquanto a fonte estiver ativa.",
         {"Remover", "Cancelar"}});
    // The panel may have gone while the question was up; the answer still names this source.
    if (self && answer == 0) {
        // The answer is a position in the button list: 0 is "Remover", 1 is "Cancelar". model_ is
        // a member, so it may be reached only after `self` has been checked. The id comes from the
        // copy taken before the question, so a selection changed in between does not redirect the
        // removal.
        model_.stationOps.deleteSource(source->id);
    }
}

} // namespace orvane::station
