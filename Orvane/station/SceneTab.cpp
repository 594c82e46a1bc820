/*
 * Lets the user view and edit the site and the direction calibration of the selected source's
 * current scene. The constructor builds the widgets once; refresh() then updates labels and
 * visibility, and decides when the forms may be overwritten. Typed text is replaced through
 * loadFields(), which runs after a source's scenes have been read or when a scene with another id
 * becomes current. The save methods check the number fields, build a body and hand it to the
 * station's operations. A site change also leaves a note in siteReloadFor_, which a later
 * refresh() picks up to read the scenes again.
 */
#include "station/SceneTab.h"

#include "app-model/BusyState.h"
#include "app-model/LinkState.h"
#include "app-model/NavigationState.h"
#include "app-model/PictureState.h"
#include "app-model/StationState.h"
#include "platform/Async.h"
#include "platform/ObservationTracker.h"
#include "presentation/Theme.h"
#include "records/Equality.h"
#include "station/RegionsPanel.h"
#include "station/StarReviewPanel.h"
#include "station/StationDialogs.h"
#include "station/StationTexts.h"
#include "station/StationWidgets.h"
#include "station/TimeCalibrationPanel.h"
#include "widgets/Chip.h"
#include "widgets/InfoCaption.h"
#include "widgets/KeyValueRow.h"
#include "widgets/PaintedText.h"
#include "widgets/ProminentButton.h"
#include "widgets/ReadOnlyContent.h"
#include "widgets/Typography.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <utility>

namespace orvane::station {

using presentation::Theme;
using widgets::Typography;

// Passes the optional id straight on, so callers test the returned source and not the selection.
std::optional<records::Source> selectedSource(const app::NavigationState& navigation,
                                              app::StationOperations& stationOps) {
    return stationOps.source(navigation.selectedSourceID.get());
}

// Without a source there is no scene. A source with no entry in scenesBySource is still passed on,
// with an empty list, and texts::currentScene() decides what that means.
std::optional<records::Scene> currentScene(const app::NavigationState& navigation,
                                           const app::StationState& station,
                                           app::StationOperations& stationOps) {
    const std::optional<records::Source> source = selectedSource(navigation, stationOps);
    if (!source) {
        return std::nullopt;
    }
    const auto& bySource = station.scenesBySource.get();
    const auto found = bySource.find(source->id);
    return texts::currentScene(source,
                               found == bySource.end() ? std::vector<records::Scene>{} : found->second);
}

namespace {

// Wraps a row so that it can be added as one boxed widget. setLayout() gives the box ownership of
// the layout and of the widgets already in it. The margins are set to zero because a widget's top
// layout otherwise takes the style's default ones.
QWidget* member(QLayout* layout, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setLayout(layout);
    layout->setContentsMargins(0, 0, 0, 0);
    return panelBox(box);
}

// Gives a plain text the same box as the rows from member(), so both kinds line up in the column.
QWidget* textMember(const QString& text, const QFont& font, const QColor& color) {
    auto* view = textView(text, font, color, nullptr, nullptr, 0);
    return panelBox(view);
}

// A button that stands level with the text fields of its row: a blank line where they have their
// caption, then the button.
QWidget* levelWithFields(QPushButton* button) {
    auto* box = new QWidget();
    auto* column = widgets::stack(box, 2);
    column->addWidget(textView(QStringLiteral(" "), Typography::caption(), Theme::textSecondary(), box));
    column->addWidget(button);
    return box;
}

} // namespace

SceneTab::SceneTab(Parts model, std::shared_ptr<StationDialogs> dialogs, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , dialogs_(std::move(dialogs)) {
    setObjectName("sceneTab");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    readOnlyNote_ = new widgets::InfoCaption(QString::fromUtf8(texts::sceneReadOnlyNote), this);
    readOnlyNote_->setObjectName("sceneReadOnlyNote");
    readOnlyNote_->hide();
    outer->addWidget(readOnlyNote_);
    auto* scroll = new QScrollArea(this);
    scroll_ = scroll;
    scroll->setFocusPolicy(Qt::NoFocus); // it only scrolls: not a Tab stop
    scroll->setObjectName("sceneScroll");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    // Created without a parent because setWidget() below hands it to the scroll area. Its layout
    // is installed before that call, since a layout added afterwards would leave the column
    // invisible.
    auto* column = new QWidget();
    column->setObjectName("sceneColumn");
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 6, 12);
    stack->setSpacing(14);
    scroll->setWidget(column);

    // Header.
    auto* header = new QHBoxLayout();
    auto* titles = new QVBoxLayout();
    titles->setSpacing(1);
    titles->addWidget(
        textView(QStringLiteral("Cena e direção"), Typography::headline(), Theme::textPrimary(), column));
    sourceName_ =
        textView(QString(), Typography::caption(), Theme::textTertiary(), column, "sceneSourceName");
    titles->addWidget(sourceName_);
    header->addLayout(titles);
    header->addStretch(1);
    newScene_ = new QPushButton(QStringLiteral("Nova cena (câmera movida)"), column);
    newScene_->setObjectName("newScene");
    connect(newScene_, &QPushButton::clicked, this, &SceneTab::newScene);
    header->addWidget(newScene_, 0, Qt::AlignVCenter);
    stack->addLayout(header);

    // Scene summary.
    {
        auto* row = new QHBoxLayout();
        row->setSpacing(10);
        sceneName_ =
            textView(QString(), Typography::callout(), Theme::textPrimary(), nullptr, "currentSceneName");
        row->addWidget(sceneName_, 0, Qt::AlignVCenter);
        calibrationChip_ = new widgets::Chip();
        calibrationChip_->setObjectName("calibrationChip");
        row->addWidget(calibrationChip_, 0, Qt::AlignVCenter);
        row->addStretch(1);
        sceneCount_ =
            textView(QString(), Typography::caption(), Theme::textTertiary(), nullptr, "sceneCount");
        row->addWidget(sceneCount_, 0, Qt::AlignVCenter);
        auto* box = new QWidget();
        box->setLayout(row);
        row->setContentsMargins(0, 0, 0, 0);
        // Keeps the outer box, not the row inside it, so that refresh() hides the frame together
        // with its contents when there is no scene.
        summary_ = panelBox(box, 10);
        summary_->setObjectName("sceneSummary");
        stack->addWidget(summary_);
    }

    // Station site.
    stack->addWidget(
        textMember(QStringLiteral("Local da estação"), Typography::headline(), Theme::textPrimary()));
    {
        auto* row = new QHBoxLayout();
        row->setSpacing(10);
        // Registers each field in siteFields_, the list saveSite() checks. The direction fields
        // further down go into directionFields_, so a bad latitude does not stop a calibration
        // from being saved, nor the reverse.
        const auto add = [&](const QString& label, QLineEdit** edit, const char* name) {
            addNumberField(row, siteFields_, label, edit, name);
        };
        add(QStringLiteral("Latitude"), &lat_, "siteLat");
        add(QStringLiteral("Longitude"), &lon_, "siteLon");
        add(QStringLiteral("Elevação (m)"), &elev_, "siteElev");
        saveSite_ = new QPushButton(QStringLiteral("Salvar local"));
        saveSite_->setObjectName("saveSite");
        connect(saveSite_, &QPushButton::clicked, this, &SceneTab::saveSite);
        row->addWidget(levelWithFields(saveSite_), 0, Qt::AlignTop);
        row->addStretch(1);
        stack->addWidget(member(row, column));
    }
    stack->addWidget(
        textMember(QStringLiteral("Coordenadas ficam apenas no motor local; só são enviadas a serviços "
                                  "públicos se você ativar o contexto público e o compartilhamento em "
                                  "Ajustes."),
                   Typography::caption(), Theme::textTertiary()));

    // Direction calibration.
    {
        auto* row = new QHBoxLayout();
        row->addWidget(textView(QStringLiteral("Calibração da direção"), Typography::headline(),
                                Theme::textPrimary(), nullptr));
        row->addWidget(new widgets::Chip(QStringLiteral("Aproximada"), Theme::orange()));
        row->addStretch(1);
        stack->addWidget(member(row, column));
    }
    {
        auto* row = new QHBoxLayout();
        row->setSpacing(10);
        const auto add = [&](const QString& label, QLineEdit** edit, const char* name) {
            addNumberField(row, directionFields_, label, edit, name);
        };
        add(QStringLiteral("Azimute (°)"), &az_, "calibAz");
        add(QStringLiteral("Altura (°)"), &alt_, "calibAlt");
        add(QStringLiteral("Rotação (°)"), &roll_, "calibRoll");
        add(QStringLiteral("FOV horizontal (°)"), &fov_, "calibFov");
        row->addStretch(1);
        stack->addWidget(member(row, column));
    }
    // The same default that loadFields() uses when a scene has no stored rotation.
    roll_->setText(QStringLiteral("0"));
    notes_ = new QLineEdit();
    notes_->setObjectName("calibNotes");
    notes_->setPlaceholderText(QStringLiteral("Notas (ex.: direção estimada à mão)"));
    notes_->setAccessibleName(QStringLiteral("Notas"));
    stack->addWidget(panelBox(notes_));
    {
        auto* row = new QHBoxLayout();
        saveCalibration_ = new QPushButton(QStringLiteral("Registrar nova versão"));
        saveCalibration_->setObjectName("saveCalibration");
        widgets::makeProminent(saveCalibration_);
        connect(saveCalibration_, &QPushButton::clicked, this, &SceneTab::saveCalibration);
        row->addWidget(saveCalibration_);
        row->addStretch(1);
        stack->addWidget(member(row, column));
    }
    stack->addWidget(textMember(
        QStringLiteral(
            "Uma direção informada à mão é sempre marcada como aproximada. A calibração validada exige "
            "correspondência com estrelas e resíduo medido. Eventos antigos mantêm a versão de calibração "
            "com que foram registrados."),
        Typography::caption(), Theme::textTertiary()));
    residual_ = new widgets::KeyValueRow(QStringLiteral("Resíduo"), QString(), Theme::textSecondary());
    residual_->setObjectName("calibResidual");
    // The boxes of these three rows are kept because refresh() shows them only for a calibrated
    // scene. The star catalogue row further down stays visible, so its box is not stored.
    residualBox_ = panelBox(residual_);
    stack->addWidget(residualBox_);
    image_ = new widgets::KeyValueRow(QStringLiteral("Imagem"), QString(), Theme::textSecondary());
    image_->setObjectName("calibImage");
    imageBox_ = panelBox(image_);
    stack->addWidget(imageBox_);
    validated_ = new widgets::KeyValueRow(QStringLiteral("Validada em"), QString(), Theme::textSecondary());
    validated_->setObjectName("calibValidated");
    validatedBox_ = panelBox(validated_);
    stack->addWidget(validatedBox_);
    stars_ =
        new widgets::KeyValueRow(QStringLiteral("Catálogo de estrelas"), QString(), Theme::textSecondary());
    stars_->setObjectName("starsRow");
    stack->addWidget(panelBox(stars_));
    stack->addWidget(textMember(
        QStringLiteral(
            "Projeção aproximada a partir da calibração manual; sem distâncias ou identificação automática."),
        Typography::caption(), Theme::textTertiary()));

    starReview_ = new StarReviewPanel(
        {model_.link, model_.linkOps, model_.navigation, model_.station, model_.stationOps, model_.busyOps},
        column);
    stack->addWidget(starReview_);
    // Has to exist before the tracker's first run: that run starts a load, which ends by calling
    // loadFields() on this panel.
    timeCalibration_ = new TimeCalibrationPanel(
        {model_.link, model_.linkOps, model_.navigation, model_.stationOps, model_.busyOps}, column);
    stack->addWidget(timeCalibration_);
    regions_ = new RegionsPanel({model_.link, model_.navigation, model_.station, model_.stationOps,
                                 model_.regionEditorOps, model_.busyKeys},
                                column);
    stack->addWidget(regions_);
    stack->addStretch(1);

    // Stays at the end of the constructor. The first refresh() touches the labels, buttons, boxes
    // and rows created above and starts the first load of the forms.
    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
}

// Does three things in order: it brings the labels and visibility up to date, decides whether the
// forms have to be filled again, and starts a pending read of the scenes after a site change. It
// may run many times while the user types, so it does not write to the input fields unless the
// source or the scene has changed.
void SceneTab::refresh() {
    const std::optional<std::string> selectedID = model_.navigation.selectedSourceID.get();
    const std::optional<records::Source> source = selectedSource(model_.navigation, model_.stationOps);
    const std::optional<records::Scene> scene =
        currentScene(model_.navigation, model_.station, model_.stationOps);

    // On a read-only processor nothing here can be changed: the forms and panels are shown inert,
    // while the scroll area stays live so that all of it can still be read.
    const bool readOnly = model_.linkOps.isReadOnly();
    readOnlyNote_->setVisible(readOnly);
    widgets::setScrolledContentInert(scroll_, readOnly);
    setText(sourceName_, source ? texts::displayName(*source) : "Selecione uma fonte em Fontes");
    newScene_->setEnabled(source.has_value());
    saveSite_->setEnabled(source.has_value());
    saveCalibration_->setEnabled(source.has_value());

    summary_->setVisible(scene.has_value());
    if (scene) {
        // Named by its label (its id only when it has none); the id stays in the help.
        setText(sceneName_, "Cena atual: " + texts::displayName(*scene));
        const QString help = QStringLiteral("Identificador interno da cena: ") + qs(scene->id);
        // The tooltip is set only when its text differs, so repeated passes with the same scene
        // leave it untouched.
        if (sceneName_->toolTip() != help) {
            sceneName_->setToolTip(help);
        }
        const ColouredText chip = texts::calibrationChip(scene->calibration);
        calibrationChip_->setText(qs(chip.text));
        calibrationChip_->setColor(chip.color);
        // Stays 0 when the source has no entry in scenesBySource. The label appears from two
        // scenes on; with a single one the count would say nothing new.
        std::size_t count = 0;
        if (source) {
            const auto& bySource = model_.station.scenesBySource.get();
            if (const auto found = bySource.find(source->id); found != bySource.end()) {
                count = found->second.size();
            }
        }
        sceneCount_->setVisible(count >= 2);
        setText(sceneCount_,
                texts::counted(static_cast<std::int64_t>(count), "cena", "cenas") + " nesta fonte");
    }

    // Guards the dereferences below: it is true only when there is a scene and that scene has a
    // calibration.
    const bool calibrated = scene && scene->calibration;
    residualBox_->setVisible(calibrated);
    imageBox_->setVisible(calibrated);
    validatedBox_->setVisible(calibrated);
    if (calibrated) {
        setRow(residual_, texts::residualText(*scene->calibration), Theme::textSecondary());
        setRow(image_, texts::imageText(*scene->calibration), Theme::textSecondary());
        setRow(validated_, texts::validatedAtText(*scene->calibration), Theme::textSecondary());
    }

    // Stays false until an engine state is known and a source is selected, so both are needed
    // before the ids are compared.
    bool active = false;
    if (const std::optional<records::EngineState>& state = model_.link.state.get(); state && source) {
        active = state->activeSourceId == source->id;
    }
    // The last star result is passed on only when the engine's active source is the selected one.
    // Otherwise the row would show one source's stars under the name of another.
    const texts::StarsRow stars =
        texts::starsRow(active, active ? model_.picture.lastStars.get() : std::nullopt);
    setRow(stars_, stars.value, stars.color, stars.caption);

    // A newly selected source (or the first showing): read its scenes, then fill the forms.
    if (!loadingFor_ || *loadingFor_ != selectedID) {
        // Recorded before the load starts, so a refresh that happens while the scenes are being
        // read finds the same selection and does not start a second load.
        loadingFor_ = selectedID;
        startLoading(selectedID);
    }
    // Another scene became the current one: its values replace the typed ones.
    if (seenScene_ && *seenScene_ != scene) {
        const std::optional<std::string> id = scene ? std::optional<std::string>(scene->id) : std::nullopt;
        // Compares ids, not contents. If scene "a" merely gains a new calibration, loadedFor_ is
        // still "a" and the typed text stays. If "b" takes over from "a", the ids differ and the
        // forms are filled from "b". A load that has already filled them for "b" is not repeated.
        if (loadedFor_ != id) {
            loadFields();
        }
    }
    // Updated after the comparison above, which needs the scene of the previous pass. On the first
    // pass it is still unset, so that comparison is skipped and the load fills the forms.
    seenScene_ = scene;

    // The absence of the busy key is the only sign used here that the change has been answered,
    // whatever the answer was. The exchange empties siteReloadFor_ as it takes the id, so one save
    // leads to one read. The busy set is looked at only while an id is waiting.
    if (siteReloadFor_ && !model_.busyKeys.busy.get().contains("patchsrc-" + *siteReloadFor_)) {
        platform::detach(model_.stationOps.loadScenes(*std::exchange(siteReloadFor_, std::nullopt)));
    }
}

// Reads the scenes of a source and fills the forms afterwards. Without a source it skips the read
// and goes straight to filling, which resets the forms to their values for no scene.
void SceneTab::startLoading(std::optional<std::string> sourceID) {
    // Numbers the runs so that a late answer can be recognised. If run 4 reads source A and the
    // user then picks B, loadRun_ becomes 5; when A's answer arrives, 4 no longer matches and the
    // forms are left to run 5.
    const std::uint64_t run = ++loadRun_;
    QPointer<SceneTab> self(this);
    // The lambda captures nothing and takes its values as parameters, because parameters are
    // copied into the coroutine's frame. Captures would live in the temporary lambda object, which
    // is gone once this statement ends, while the coroutine may still be waiting.
    platform::detach([](QPointer<SceneTab> self, std::optional<std::string> sourceID,
                        std::uint64_t run) -> QCoro::Task<void> {
        // A newer run (another selection) fills the forms itself.
        const platform::Guard newest(self, [self, run] { return self->loadRun_ == run; });
        if (sourceID) {
            // After the wait the tab may have been destroyed or a newer run started. A false
            // result therefore leaves without touching self.
            if (!co_await platform::awaitGuarded(self->model_.stationOps.loadScenes(*sourceID), newest)) {
                co_return;
            }
        }
        self->loadFields();
        self->timeCalibration_->loadFields();
    }(self, std::move(sourceID), run));
}

// Overwrites the input fields with the values of the current scene, so whatever was typed is lost;
// callers decide when that is acceptable. Values the scene lacks are passed to numberText() as
// empty optionals.
void SceneTab::loadFields() {
    const std::optional<records::Scene> scene =
        currentScene(model_.navigation, model_.station, model_.stationOps);
    // Remembers which scene the forms belong to. refresh() compares against this id, so it has to
    // be set on each fill, including the one for no scene.
    loadedFor_ = scene ? std::optional<std::string>(scene->id) : std::nullopt;
    const std::optional<records::Site> site = scene ? scene->site : std::nullopt;
    const std::optional<records::Calibration> calibration = scene ? scene->calibration : std::nullopt;
    lat_->setText(qs(texts::numberText(site ? site->lat : std::nullopt)));
    lon_->setText(qs(texts::numberText(site ? site->lon : std::nullopt)));
    elev_->setText(qs(texts::numberText(site ? site->elevM : std::nullopt)));
    az_->setText(qs(texts::numberText(calibration ? calibration->centerAzDeg : std::nullopt)));
    alt_->setText(qs(texts::numberText(calibration ? calibration->centerAltDeg : std::nullopt)));
    fov_->setText(qs(texts::numberText(calibration ? calibration->fovHDeg : std::nullopt)));
    // Rotation falls back to "0" where the other numbers have no default of their own here,
    // matching the text set in the constructor.
    roll_->setText(calibration && calibration->rollDeg ? qs(texts::numberText(*calibration->rollDeg))
                                                       : QStringLiteral("0"));
    notes_->setText(qs(calibration ? calibration->notes.value_or(std::string()) : std::string()));
    // The messages referred to the replaced text, so they go with it. The loop runs over pointers
    // to avoid copying the two lists.
    for (const std::vector<NumberField>* fields : {&siteFields_, &directionFields_}) {
        for (const NumberField& field : *fields) {
            field.problem->hide();
        }
    }
}

// Creates a captioned field, stores it in the caller's member through edit and adds it, with its
// message label, to the list that checkNumbers() and loadFields() walk.
void SceneTab::addNumberField(QHBoxLayout* row, std::vector<NumberField>& fields, const QString& label,
                              QLineEdit** edit, const char* name) {
    NumberField field;
    row->addWidget(labelledField(label, edit, nullptr, name, &field.problem), 0, Qt::AlignTop);
    // labelledField() fills *edit, so it can be read only after that call.
    field.edit = *edit;
    fields.push_back(field);
}

// Goes through the whole list instead of stopping at the first fault, so one click shows each
// wrong field. With a good latitude but an unreadable longitude and elevation, two messages appear
// and the result is false. A field corrected since the last check has its message hidden again.
bool SceneTab::checkNumbers(const std::vector<NumberField>& fields) {
    bool sendable = true;
    for (const NumberField& field : fields) {
        const std::optional<std::string> problem =
            texts::numberFieldProblem(field.edit->text().toStdString());
        if (problem) {
            setText(field.problem, *problem);
            sendable = false;
        }
        field.problem->setVisible(problem.has_value());
    }
    return sendable;
}

void SceneTab::saveSite() {
    const std::optional<records::Source> source = selectedSource(model_.navigation, model_.stationOps);
    if (!source) {
        return;
    }
    // A field that does not read as a number refuses the save: the engine replaces the whole site,
    // so a key left out would erase its stored value.
    if (!checkNumbers(siteFields_)) {
        return;
    }
    // Can still come back empty after the fields passed their check; nothing is sent then. The
    // comparison with the held site below has to come before patchSource(), which takes the body
    // by move.
    std::optional<boost::json::object> body =
        texts::siteBody(lat_->text().toStdString(), lon_->text().toStdString(), elev_->text().toStdString());
    if (!body) {
        return;
    }
    // What the engine holds already is not sent again; a save of it that failed before is mended.
    if (texts::siteHeld(*body, currentScene(model_.navigation, model_.station, model_.stationOps))) {
        model_.stationOps.heldSourceChange(source->id);
        return;
    }
    model_.stationOps.patchSource(source->id, std::move(*body));
    // The scenes are read again once the change is answered, not beside it: what the tab shows, and
    // compares the next save with, is then what the engine holds.
    if (model_.busyKeys.busy.peek().contains("patchsrc-" + source->id)) {
        siteReloadFor_ = source->id;
        // Runs refresh() now, because it looks at the busy set only while siteReloadFor_ is set
        // and so did not look at it for this save before.
        tracker_->refreshNow();
    }
}

// Works like saveSite() up to the body, but makes no comparison with the stored calibration, so
// each click that passes the checks sends one. The notes are free text and are not checked.
void SceneTab::saveCalibration() {
    const std::optional<records::Source> source = selectedSource(model_.navigation, model_.stationOps);
    if (!source) {
        return;
    }
    if (!checkNumbers(directionFields_)) {
        return;
    }
    // The five arguments are all strings, so the compiler would not notice two of them swapped:
    // notes first, then azimuth, altitude, rotation and field of view.
    std::optional<boost::json::object> body = texts::calibrationBody(
        notes_->text().toStdString(), az_->text().toStdString(), alt_->text().toStdString(),
        roll_->text().toStdString(), fov_->text().toStdString());
    if (!body) {
        return;
    }
    model_.stationOps.saveCalibration(source->id, std::move(*body));
}

// Asks for a label and creates the scene for the source that was selected when the button was
// clicked. That source is copied before the question, so a selection changed meanwhile does not
// redirect the new scene.
void SceneTab::newScene() {
    const std::optional<records::Source> source = selectedSource(model_.navigation, model_.stationOps);
    if (!source) {
        return;
    }
    // The tab may be destroyed while the question is open. The QPointer reveals that afterwards,
    // and the local shared_ptr keeps the dialogs object alive until askName() has returned.
    QPointer<SceneTab> self(this);
    std::shared_ptr<StationDialogs> dialogs = dialogs_;
    const std::optional<std::string> name =
        dialogs->askName({"Nova cena para " + texts::displayName(*source),
                          "Use quando a câmera foi movida. O aprendizado (regras) é por cena; eventos "
                          "antigos permanecem na cena "
                          "anterior.",
                          "Rótulo da cena", "Criar cena", "Cancelar"});
    // self is tested before model_ is used again. No name at all means nothing is created, whereas
    // an empty name is accepted and replaced by "Nova cena" below.
    if (!self || !name) {
        return;
    }
    model_.stationOps.newScene(source->id, name->empty() ? std::string("Nova cena") : *name);
}

} // namespace orvane::station
