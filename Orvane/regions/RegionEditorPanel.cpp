/*
 * Builds the side panel of the region editor and keeps it in step with the model. Data goes one
 * way: `read` gathers what the panel shows into an `Inputs` value, and `setInputs` writes that
 * value into the widgets, list rows included. The operator's clicks and typing go the other way,
 * straight to the model's operations, so the handlers here leave the panel's own widgets alone and
 * the result shows once new inputs are set. The list height worked out while setting inputs is the
 * starting point for `fit`, which therefore has to run after `setInputs` whenever the content may
 * have changed.
 */
#include "regions/RegionEditorPanel.h"

#include "app-model/RegionEditRegions.h"
#include "app-model/RegionEditingState.h"
#include "app-model/StationState.h"
#include "platform/Async.h"
#include "presentation/Theme.h"
#include "regions/RegionRow.h"
#include "regions/RegionSwatch.h"
#include "widgets/ActivitySpinner.h"
#include "widgets/PaintedText.h"
#include "widgets/PlainSymbolButton.h"
#include "widgets/ProminentButton.h"
#include "widgets/SegmentedPicker.h"
#include "widgets/Typography.h"
#include "widgets/WidgetParts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace orvane::regions {

using presentation::Theme;
using widgets::PaintedText;
using widgets::Typography;
using widgets::wrappedText;
using namespace widgets::symbol_literals;

namespace {

// `small` picks a font one pixel above the caption size; with false the button keeps the default
// font, as the save and cancel buttons do. The object name is set in both cases. `parent` owns the
// button.
QPushButton* button(const QString& text, const char* name, QWidget* parent, bool small = true) {
    auto* out = new QPushButton(text, parent);
    out->setObjectName(QString::fromLatin1(name));
    if (small) {
        QFont font = out->font();
        font.setPixelSize(Typography::caption().pixelSize() + 1);
        out->setFont(font);
    }
    return out;
}

// Typing sends the text to the model, and the next `setInputs` brings the same text back.
// `QLineEdit::setText` moves the cursor to the end and drops the selection and undo history, so
// writing an equal text would throw the operator out of the middle of a word. Only a text that
// really differs is written.
void setTextKeepingCursor(QLineEdit* field, const std::string& value) {
    const QString text = QString::fromStdString(value);
    if (field->text() != text) {
        field->setText(text);
    }
}

// The segments of the kind picker.
constexpr int skySegment = 0;
// These numbers are the ids given to `addSegment`; the choice handler gets one back and
// `setInputs` passes one to `setChosen`, so all three places must use the same constants.
constexpr int groundSegment = 1;

// Shown while a new area is being drawn; `setInputs` swaps it with the adjusting text below
// according to `drawingNew`.
const QString drawingInstruction = QStringLiteral(
    "Clique para marcar os cantos da área. Enter ou duplo clique fecha; Esc cancela; Delete desfaz o último "
    "ponto.");
const QString adjustingInstruction = QStringLiteral(
    "Clique numa área para mexer nela. Arraste um ponto para ajustar; duplo clique na borda põe um ponto "
    "novo; Delete tira o ponto; arraste o meio para mover tudo; Ctrl+Z desfaz.");

} // namespace

// Order matters towards the end: `handKeysBack` finds the buttons that exist at that moment, so it
// runs after both blocks are built, and `setInputs` writes to nearly every widget made here, so it
// comes last. The empty inputs give the panel a consistent first state (no scene, no rows, the
// empty-list text visible) before any model data arrives.
RegionEditorPanel::RegionEditorPanel(Parts model, QWidget* parent)
    : QWidget(parent)
    , model_(model) {
    setObjectName(QStringLiteral("regionEditorPanel"));
    // The rounded background is drawn by `paintEvent`; a style sheet background would fill the
    // corners behind it.
    setAttribute(Qt::WA_StyledBackground, false);
    // `fit` measures the wrapped texts at this same width, so its result holds only while the
    // panel keeps it.
    setFixedWidth(panelWidth);
    Typography::ensureLoaded();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(new PaintedText(widgets::Symbols::glyph("pencil.and.outline"_sym),
                                      widgets::Symbols::font(Typography::body().pixelSize()), Theme::cyan(),
                                      this));
    header->addWidget(new PaintedText(QStringLiteral("O que olhar no vídeo"), Typography::headline(),
                                      Theme::textPrimary(), this));
    header->addStretch(1);
    sceneCaption_ = new PaintedText(QString(), Typography::caption(), Theme::textTertiary(), this);
    sceneCaption_->setObjectName(QStringLiteral("sceneCaption"));
    header->addWidget(sceneCaption_);
    column->addLayout(header);

    column->addWidget(
        wrappedText(QStringLiteral("Pinte o céu para olhar bem. Pinte chão, prédio e árvore parada para "
                                   "situar. Para não ver balanço e luz parada, use Não olhar."),
                    Typography::caption2(), Theme::textTertiary(), this));
    instruction_ =
        wrappedText(adjustingInstruction, Typography::caption(), Theme::textSecondary(), this, "instruction");
    column->addWidget(instruction_);
    column->addWidget(
        wrappedText(QStringLiteral("Isso só diz o que é cada parte. O motor olha o quadro inteiro, sempre."),
                    Typography::caption2(), Theme::textTertiary(), this));

    // Both blocks exist for the panel's whole life and share one place in the column; `setInputs`
    // shows exactly one of them.
    drawingBlock_ = buildDrawingBlock();
    adjustingBlock_ = buildAdjustingBlock();
    column->addWidget(drawingBlock_);
    column->addWidget(adjustingBlock_);

    auto* divider = new QFrame(this);
    divider->setFixedHeight(1);
    // A plain widget paints its palette's Window colour only with auto fill on, so the line needs
    // both this and the palette below.
    divider->setAutoFillBackground(true);
    QPalette dividerPalette = divider->palette();
    dividerPalette.setColor(QPalette::Window, Theme::border());
    divider->setPalette(dividerPalette);
    column->addWidget(divider);

    auto* listRow = new QHBoxLayout;
    QFont subheadline = Typography::systemFont(11, QFont::DemiBold);
    listHeader_ = new PaintedText(QString(), subheadline, Theme::textPrimary(), this);
    listHeader_->setObjectName(QStringLiteral("listHeader"));
    listRow->addWidget(listHeader_);
    listRow->addStretch(1);
    loading_ = new widgets::ActivitySpinner(this, 10);
    loading_->setObjectName(QStringLiteral("regionsLoading"));
    listRow->addWidget(loading_);
    auto* reload = new widgets::PlainSymbolButton("arrow.clockwise"_sym, QStringLiteral("Recarregar áreas"),
                                                  Typography::body(), Theme::textSecondary(), this);
    reload->setObjectName(QStringLiteral("reloadScene"));
    // The scene is read from `inputs_` at the moment of the click, so the button follows scene
    // changes without being connected again. With no scene the click does nothing.
    connect(reload, &QAbstractButton::clicked, this, [this] {
        if (inputs_.sceneID) {
            platform::detach(model_.stationOps.loadScene(*inputs_.sceneID));
        }
    });
    listRow->addWidget(reload);
    column->addLayout(listRow);

    listScroll_ = new QScrollArea(this);
    listScroll_->setFocusPolicy(Qt::NoFocus); // it only scrolls: not a Tab stop
    listScroll_->setObjectName(QStringLiteral("regionList"));
    listScroll_->setFrameShape(QFrame::NoFrame);
    // The body takes the viewport's width, so rows fit without the horizontal scroll bar that is
    // switched off next.
    listScroll_->setWidgetResizable(true);
    listScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listScroll_->viewport()->setAutoFillBackground(false);
    listBody_ = new QWidget(listScroll_);
    listBody_->setAutoFillBackground(false);
    listColumn_ = new QVBoxLayout(listBody_);
    listColumn_->setContentsMargins(0, 0, 0, 0);
    listColumn_->setSpacing(4);
    // This stretch stays the last item of the column: `refreshRows` inserts rows in front of it,
    // and it takes up spare height so that rows keep to the top instead of spreading out.
    listColumn_->addStretch(1);
    listScroll_->setWidget(listBody_);
    column->addWidget(listScroll_);
    emptyList_ = wrappedText(QStringLiteral("Nenhuma área nesta cena. Marque o céu primeiro."),
                             Typography::caption(), Theme::textTertiary(), this, "emptyList");
    column->addWidget(emptyList_);

    handKeysBack(this);
    setInputs(Inputs{});
}

// Searches the descendants of `root`, not `root` itself. Call it once for each group of new
// buttons: a second call over the same ones would connect a second handler to each. The
// constructor covers the fixed buttons, and `refreshRows` covers each row as it is created.
void RegionEditorPanel::handKeysBack(QWidget* root) {
    // A click of the mouse on a button neither keeps the keyboard nor leaves it where it was: the
    // editor's keys (Esc, Return, Delete, Ctrl+Z) go on reaching the picture. A button pressed from
    // the keyboard keeps the focus (the operator moves to the picture when they mean to), unless it
    // went away with its own work (a block swapped, a control disabled): then the picture takes it.
    // Text fields keep their focus.
    for (QAbstractButton* control : root->findChildren<QAbstractButton*>()) {
        // Tab can still reach the button, but a mouse click does not move the focus to it.
        control->setFocusPolicy(Qt::TabFocus);
        connect(control, &QAbstractButton::clicked, this, [this, control] {
            // The button can be deleted before the timer fires, for instance a list row that
            // `refreshRows` removes; the guarded pointer then reads as null, and the focus goes
            // back to the picture.
            QPointer<QAbstractButton> pressed(control);
            // Read now, because the click's own work may hide or disable the button and so take
            // its focus away before the timer runs. Since a click gives no focus, holding it here
            // means that the button had it beforehand.
            const bool fromKeyboard = control->hasFocus();
            // After the click's own work, which may have swapped the panel's blocks.
            QTimer::singleShot(0, this, [this, pressed, fromKeyboard] {
                if (fromKeyboard && pressed && pressed->hasFocus()) {
                    return;
                }
                if (onButtonUsed) {
                    onButtonUsed();
                }
            });
        });
    }
}

// Sets the list's height and returns the height the whole panel needs; it does not resize the
// panel. Example: with a full list of 200 and content of 520 in a room of 400, the excess of 120
// comes off the list, leaving 80. In a room of 300 the sum would be -20, so the list stops at the
// height of its first row, say 44, and the returned height is still larger than the room. The
// caller must be ready for that.
int RegionEditorPanel::fit(int availableHeight) {
    // The whole content at the panel's width, its wrapped texts at their full height; when that is
    // taller than the room, the list gives up height (keeping at least one row) and scrolls.
    const auto contentHeight = [this] {
        // What was shown or hidden inside a block since the last pass is not yet in the measures
        // its column holds of it.
        for (QWidget* part : findChildren<QWidget*>()) {
            // Invalidates the cached size hints of each part that has a layout, so that the
            // parents' layouts ask again. Without it the height could still count a block that was
            // just hidden.
            if (part->layout()) {
                part->updateGeometry();
            }
        }
        // A negative value is Qt's answer when nothing in the layout depends on the width; the
        // size hint serves then.
        const int forWidth = heightForWidth(panelWidth);
        return forWidth >= 0 ? forWidth : sizeHint().height();
    };
    // Starts again from the full height, so a list shortened in an earlier pass grows back when
    // there is more room.
    listScroll_->setFixedHeight(listHeight_);
    int height = contentHeight();
    // With no rows there is nothing to shorten, and `rows_.front()` below needs at least one.
    if (height > availableHeight && !rows_.empty()) {
        // The minimum never exceeds `listHeight_`, so shortening cannot make the list taller than
        // it was.
        const int least = std::min(listHeight_, rows_.front()->sizeHint().height());
        listScroll_->setFixedHeight(std::max(least, listHeight_ - (height - availableHeight)));
        height = contentHeight();
    }
    return height;
}

// Each control calls one operation of the region editor. The widgets kept as members are those
// that `setInputs` updates later; the local ones, such as the two ways out at the bottom, never
// change after this.
QWidget* RegionEditorPanel::buildDrawingBlock() {
    auto* block = new QWidget(this);
    block->setObjectName(QStringLiteral("drawingBlock"));
    auto* column = widgets::stack(block, 10);

    kindPicker_ =
        new widgets::SegmentedPicker(widgets::ChoiceKind::options, QStringLiteral("Tipo de área"), block);
    kindPicker_->setObjectName(QStringLiteral("regionKind"));
    QFont small = kindPicker_->font();
    small.setPixelSize(Typography::caption().pixelSize() + 1);
    kindPicker_->addSegment(QString::fromUtf8("Céu: olhar bem"), skySegment, QStringLiteral("skyKind"))
        ->setFont(small);
    kindPicker_
        ->addSegment(QString::fromUtf8("Chão: prédio, árvore, morro"), groundSegment,
                     QStringLiteral("groundKind"))
        ->setFont(small);
    // Turns the segment into the kind string that `setInputs` compares against when it marks the
    // chosen segment; both sides must use the same two strings. Anything but the sky segment
    // becomes "terrain".
    connect(kindPicker_, &widgets::SegmentedPicker::chosenByOperator, this, [this](int segment) {
        model_.regionEditorOps.setRegionKind(segment == skySegment ? "sky" : "terrain");
    });
    column->addWidget(kindPicker_);

    kindHelp_ = wrappedText(QString(), Typography::caption2(), Theme::textTertiary(), block, "kindHelp");
    column->addWidget(kindHelp_);

    newName_ = new QLineEdit(block);
    newName_->setObjectName(QStringLiteral("newRegionName"));
    newName_->setPlaceholderText(QStringLiteral("Nome (opcional, ex: céu, telhado)"));
    // `textEdited` fires for the operator's typing but not for `setText`, so a name written by
    // `setInputs` is not sent back to the model as if it had been typed.
    connect(newName_, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_.regionEditorOps.setRegionLabel(text.toStdString()); });
    column->addWidget(newName_);

    auto* draftRow = new QHBoxLayout;
    draftRow->setSpacing(6);
    // The count is what the operator needs: the summary wraps beside the buttons rather than being cut.
    draftSummary_ =
        wrappedText(QString(), Typography::caption(), Theme::textSecondary(), block, "draftSummary");
    // The stretch factor gives the summary the width that the two buttons leave, which is where it
    // wraps.
    draftRow->addWidget(draftSummary_, 1, Qt::AlignVCenter);
    closeDraft_ = button(QStringLiteral("Fechar área"), "closeDraft", block);
    undoPoint_ = button(QStringLiteral("Desfazer ponto"), "undoPoint", block);
    connect(closeDraft_, &QPushButton::clicked, this, [this] {
        model_.regionEditorOps.closeRegionDraft(std::nullopt, app::RegionEditingState::regionCloseTolerance);
    });
    connect(undoPoint_, &QPushButton::clicked, this, [this] { model_.regionEditorOps.undoRegionVertex(); });
    draftRow->addWidget(closeDraft_);
    draftRow->addWidget(undoPoint_);
    column->addLayout(draftRow);

    auto* saveRow = new QHBoxLayout;
    saveRow->setSpacing(6);
    saveDraft_ = button(QStringLiteral("Salvar área"), "saveDraft", block, false);
    widgets::makeProminent(saveDraft_);
    connect(saveDraft_, &QPushButton::clicked, this, [this] { model_.regionEditorOps.saveRegionDraft(); });
    saveRow->addWidget(saveDraft_);
    draftSaving_ = new widgets::ActivitySpinner(block, 12);
    draftSaving_->setObjectName(QStringLiteral("draftSaving"));
    saveRow->addWidget(draftSaving_);
    saveRow->addStretch(1);
    // The two exits differ: this one calls `cancelDrawingNewRegion`, while "Cancelar" calls
    // `endRegionEdit`, just as the button of the same text in the adjusting block does.
    auto* back = button(QStringLiteral("Voltar"), "backToAdjusting", block);
    connect(back, &QPushButton::clicked, this, [this] { model_.regionEditorOps.cancelDrawingNewRegion(); });
    saveRow->addWidget(back);
    auto* cancel = button(QStringLiteral("Cancelar"), "cancelDrawing", block, false);
    connect(cancel, &QPushButton::clicked, this, [this] { model_.regionEditorOps.endRegionEdit(); });
    saveRow->addWidget(cancel);
    column->addLayout(saveRow);
    return block;
}

// `selectedRow_` and `noSelection_` are alternatives: `setInputs` shows the first when a polygon
// is selected and the second otherwise. The buttons under them stay visible either way.
QWidget* RegionEditorPanel::buildAdjustingBlock() {
    auto* block = new QWidget(this);
    block->setObjectName(QStringLiteral("adjustingBlock"));
    auto* column = widgets::stack(block, 10);

    selectedRow_ = new QWidget(block);
    selectedRow_->setObjectName(QStringLiteral("selectedRegion"));
    auto* selectedColumn = widgets::stack(selectedRow_, 10);
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    selectedSwatch_ = new RegionSwatch(selectedRow_);
    line->addWidget(selectedSwatch_);
    selectedCaption_ =
        new PaintedText(QString(), Typography::caption(), Theme::textSecondary(), selectedRow_);
    selectedCaption_->setObjectName(QStringLiteral("selectedCaption"));
    line->addWidget(selectedCaption_);
    line->addStretch(1);
    // Being a child of `selectedRow_`, this button is hidden while nothing is selected, even if
    // there is an edit to undo.
    undoEdit_ =
        new widgets::PlainSymbolButton("arrow.uturn.backward"_sym, QStringLiteral("Desfazer a última edição"),
                                       Typography::body(), Theme::textSecondary(), selectedRow_);
    undoEdit_->setObjectName(QStringLiteral("undoEdit"));
    undoEdit_->setToolTip(QStringLiteral("Desfazer a última edição (Ctrl+Z)"));
    connect(undoEdit_, &QAbstractButton::clicked, this, [this] { model_.regionEditorOps.undoRegionEdit(); });
    line->addWidget(undoEdit_);
    selectedColumn->addLayout(line);
    selectedName_ = new QLineEdit(selectedRow_);
    selectedName_->setObjectName(QStringLiteral("selectedName"));
    selectedName_->setPlaceholderText(QStringLiteral("Nome da área"));
    // Renames on each keystroke rather than when the field is left, so the model holds the current
    // text whenever a save is pressed.
    connect(selectedName_, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_.regionEditorOps.renameSelectedRegion(text.toStdString()); });
    selectedColumn->addWidget(selectedName_);
    column->addWidget(selectedRow_);

    noSelection_ =
        // "Marcada" is what the list's areas are ("Áreas marcadas"); the one being adjusted is the
        // chosen one.
        wrappedText(QStringLiteral("Nenhuma área escolhida. Clique numa área na imagem, ou em “Ajustar” na "
                                   "lista, para mexer nela."),
                    Typography::caption(), Theme::textTertiary(), block, "noSelection");
    column->addWidget(noSelection_);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    auto* newRegion = button(QString::fromUtf8("Nova área"), "newRegion", block);
    connect(newRegion, &QPushButton::clicked, this,
            [this] { model_.regionEditorOps.beginDrawingNewRegion(); });
    buttons->addWidget(newRegion);
    buttons->addStretch(1);
    saveEdits_ = button(QString::fromUtf8("Salvar alterações"), "saveEdits", block, false);
    widgets::makeProminent(saveEdits_);
    connect(saveEdits_, &QPushButton::clicked, this, [this] { model_.regionEditorOps.saveRegionEdits(); });
    buttons->addWidget(saveEdits_);
    editsSaving_ = new widgets::ActivitySpinner(block, 12);
    editsSaving_->setObjectName(QStringLiteral("editsSaving"));
    buttons->addWidget(editsSaving_);
    column->addLayout(buttons);

    auto* cancelRow = new QHBoxLayout;
    cancelRow->addStretch(1);
    auto* cancel = button(QStringLiteral("Cancelar"), "cancelEditing", block, false);
    connect(cancel, &QPushButton::clicked, this, [this] { model_.regionEditorOps.endRegionEdit(); });
    cancelRow->addWidget(cancel);
    column->addLayout(cancelRow);
    return block;
}

// A closed draft is described first, whatever its count. An open one shows the minimum of 3 until
// it is reached: 2 gives "2 pontos (mín. 3)", while 3 gives plain "3 pontos". The first two counts
// have their own texts because of the singular and the zero form.
QString RegionEditorPanel::draftText(int n, bool closed) {
    if (closed) {
        return QStringLiteral("Polígono fechado (%1 pontos)").arg(n);
    }
    switch (n) {
    case 0:
        return QStringLiteral("Nenhum ponto ainda");
    case 1:
        return QStringLiteral("1 ponto (mín. 3)");
    case 2:
        return QStringLiteral("2 pontos (mín. 3)");
    default:
        return QStringLiteral("%1 pontos").arg(n);
    }
}

// Takes a snapshot without touching any widget. While an edit session is open, the list comes from
// the session's polygons, so it shows changes that are not yet saved; otherwise it comes from the
// stored scene. The scene still supplies the caption in both cases.
RegionEditorPanel::Inputs RegionEditorPanel::read(const Parts& model) {
    Inputs in;
    in.sceneID = model.station.regionsSceneID.get();
    if (const std::optional<records::Scene> scene = model.stationOps.scene(in.sceneID)) {
        // A missing or empty label falls back to the scene's id, and a missing version counts as
        // 0. A scene with id "a1", an empty label and no version is captioned "a1 • v0".
        const std::string name = scene->label && !scene->label->empty() ? *scene->label : scene->id;
        in.sceneCaption = name + " • v" + std::to_string(scene->regionsVersion.value_or(0));
        // Skips copying the stored regions when the session is about to supply the list.
        if (!model.regionEditor.regionEditSession.get()) {
            in.regions = scene->regions.value_or(std::vector<records::SceneRegion>{});
        }
    }
    if (const std::optional<app::RegionEditSession>& session = model.regionEditor.regionEditSession.get()) {
        in.regions.clear();
        for (const app::EditablePolygon& polygon : session->polygons) {
            in.regions.push_back(app::sceneRegion(polygon));
        }
        // A null pointer means that nothing is selected, and `in.selected` then stays empty. The
        // polygon is copied, so the snapshot does not depend on the session staying alive.
        if (const app::EditablePolygon* selected = session->selectedPolygon()) {
            in.selected = *selected;
        }
        in.undoAvailable = !session->undoStack.empty();
    }
    in.drawingNew = model.regionEditor.regionDrawingNew.get();
    in.kind = model.regionEditor.regionKind.get();
    in.label = model.regionEditor.regionLabel.get();
    in.draftPoints = int(model.regionEditor.regionDraft.get().size());
    in.draftClosed = model.regionEditor.regionDraftClosed.get();
    in.saving = model.regionEditorOps.regionSaveInFlight();
    in.loading = model.station.regionsLoading.get();
    in.canSaveDraft = model.regionEditorOps.canSaveRegionDraft();
    in.canSaveEdits = model.regionEditorOps.canSaveRegionEdits();
    return in;
}

// Can be called again at any time; it rewrites the whole visible state from the given values.
// `inputs_` is replaced first because `refreshRows` and the reload button read the member, not the
// argument. The list returns to its full height here, so a panel that had been shortened needs
// `fit` again afterwards.
void RegionEditorPanel::setInputs(Inputs inputs) {
    inputs_ = std::move(inputs);
    const Inputs& in = inputs_;

    sceneCaption_->setVisible(in.sceneCaption.has_value());
    sceneCaption_->setText(in.sceneCaption ? QString::fromStdString(*in.sceneCaption) : QString());
    instruction_->setText(in.drawingNew ? drawingInstruction : adjustingInstruction);
    drawingBlock_->setVisible(in.drawingNew);
    adjustingBlock_->setVisible(!in.drawingNew);

    // Drawing.
    const bool sky = in.kind == "sky";
    // A kind that is neither of the two leaves the picker as it was, instead of marking a segment
    // that the model did not choose.
    if (sky || in.kind == "terrain") {
        kindPicker_->setChosen(sky ? skySegment : groundSegment);
    }
    kindHelp_->setText(
        sky ? QString::fromUtf8("Céu: aqui o motor olha com atenção. Pinte só o céu.")
            : QString::fromUtf8("Chão: prédio, árvore parada, morro, relógio da câmera. Só situa, "
                                "nada é escondido."));
    setTextKeepingCursor(newName_, in.label);
    draftSummary_->setText(draftText(in.draftPoints, in.draftClosed));
    draftSummary_->setColor(in.draftClosed ? Theme::green() : Theme::textSecondary());
    // Closing needs three points, the same minimum that `draftText` announces, and a draft that is
    // still open. With 2 points only undo is enabled; with 3 open points both are; once closed,
    // undo alone remains.
    closeDraft_->setEnabled(in.draftPoints >= 3 && !in.draftClosed);
    undoPoint_->setEnabled(in.draftPoints > 0);
    saveDraft_->setEnabled(in.canSaveDraft);
    // The saving flag is shared: `editsSaving_` gets the same value further down, and the operator
    // sees the spinner of whichever block is visible.
    draftSaving_->setVisible(in.saving);

    // Adjusting.
    selectedRow_->setVisible(in.selected.has_value());
    noSelection_->setVisible(!in.selected.has_value());
    // Without a selection the old caption and name stay in the widgets, which are hidden with
    // their row, and are overwritten at the next selection.
    if (in.selected) {
        const bool selectedSky = in.selected->kind == "sky";
        selectedSwatch_->setColor(RegionSwatch::kindColor(selectedSky));
        selectedCaption_->setText(QString::fromUtf8(selectedSky ? "Céu" : "Chão") +
                                  QStringLiteral(" escolhido • ") +
                                  QString::number(in.selected->vertices.size()) + QStringLiteral(" pontos"));
        setTextKeepingCursor(selectedName_, in.selected->label);
    }
    undoEdit_->setEnabled(in.undoAvailable);
    saveEdits_->setEnabled(in.canSaveEdits);
    editsSaving_->setVisible(in.saving);

    // The list.
    listHeader_->setText(QString::fromUtf8("Áreas marcadas (") + QString::number(in.regions.size()) +
                         QStringLiteral(")"));
    loading_->setVisible(in.loading);
    // Must follow the assignment of `inputs_` at the top, and it also resets the list's height.
    refreshRows();
    listScroll_->setVisible(!in.regions.empty());
    emptyList_->setVisible(in.regions.empty());
    update();
}

// Makes the number of rows equal to the number of regions, then refills all rows by position. Rows
// are reused, so a row is not tied to one region: when the first of three regions goes away, the
// last widget is deleted and the other two take over the remaining regions.
void RegionEditorPanel::refreshRows() {
    while (rows_.size() > inputs_.regions.size()) {
        // Deleting the widget also takes it out of the layout, so only the pointer in `rows_` is
        // left to remove.
        delete rows_.back();
        rows_.pop_back();
    }
    while (rows_.size() < inputs_.regions.size()) {
        auto* row = new RegionRow({model_.stationOps, model_.regionEditorOps}, listBody_);
        // `onAreaChosen` is looked up when the row is used, so it may be set or replaced after the
        // row was created.
        row->onChosen = [this] {
            if (onAreaChosen) {
                onAreaChosen();
            }
        };
        // Only the new row is passed: the constructor's search ran before any row existed, and
        // searching the whole panel again would connect the older buttons twice.
        handKeysBack(row);
        // The index is taken before the row joins `rows_`, so it equals the number of rows already
        // there and puts the new one after them, just before the closing stretch.
        listColumn_->insertWidget(int(rows_.size()), row);
        rows_.push_back(row);
    }
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        rows_[i]->setRegion(inputs_.regions[i], inputs_.sceneID.value_or(""), true, inputs_.saving);
    }
    // The list grows with its rows up to its limit, then scrolls; `fit` may make it shorter.
    int height = 0;
    for (RegionRow* row : rows_) {
        height += row->sizeHint().height();
    }
    // One gap fewer than there are rows: three rows of 30 with the spacing of 4 make 90 + 8 = 98.
    // The size is cast to int before subtracting, since an unsigned 0 - 1 would wrap to a huge
    // number; for an empty list the result is 0.
    height += std::max(0, int(rows_.size()) - 1) * listColumn_->spacing();
    // `fit` reads this as the height the list would like to have, so it must be stored before the
    // panel is measured.
    listHeight_ = std::min(listLimit, height);
    listScroll_->setFixedHeight(listHeight_);
}

// Paints the raised card behind the child widgets. The fill is slightly transparent at 0.96, so a
// trace of the picture shows through.
void RegionEditorPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath shape;
    // Half a pixel inwards on each side puts the centre of the 1-pixel border in the middle of a
    // pixel row; on the edge itself the line would be blurred and half cut off by the widget's
    // bounds.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(shape, Theme::withOpacity(Theme::panelRaised(), 0.96));
    painter.setPen(QPen(Theme::borderStrong(), 1));
    painter.drawPath(shape);
}

} // namespace orvane::regions
