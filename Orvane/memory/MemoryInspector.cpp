/*
 * Shows the rule selected elsewhere in the application and lets the operator rename, switch,
 * re-state or forget it. The widgets are built once; from then on the tracker calls refresh(),
 * which finds the selected rule in the list and has showRule() write it into them, or turns to a
 * hint page when there is none. `shownID_` ties the two halves together: it names the rule on
 * display, and the click handlers act on that id. Handlers never write a new value into the
 * widgets themselves; they send a change to the model, and the result appears with a later
 * refresh.
 */
#include "memory/MemoryInspector.h"

#include "app-model/CatalogState.h"
#include "app-model/LinkState.h"
#include "app-model/MemoryState.h"
#include "app-model/ModelDialogs.h"
#include "app-model/NavigationState.h"
#include "memory/MemoryTexts.h"
#include "memory/MemoryWidgets.h"
#include "memory/PatternParams.h"
#include "memory/PatternRenameRow.h"
#include "platform/ObservationTracker.h"
#include "presentation/Labels.h"
#include "presentation/Theme.h"
#include "records/Formatters.h"
#include "widgets/Chip.h"
#include "widgets/ConfirmedChoice.h"
#include "widgets/EmptyHint.h"
#include "widgets/ExpanderReading.h"
#include "widgets/GroupLabel.h"
#include "widgets/InfoCaption.h"
#include "widgets/KeyValueRow.h"
#include "widgets/PaintedText.h"
#include "widgets/PanelModifier.h"
#include "widgets/ProminentButton.h"
#include "widgets/StatusDot.h"
#include "widgets/Symbols.h"
#include "widgets/Typography.h"
#include "widgets/WidgetParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <boost/json/object.hpp>

namespace orvane::memory {

using presentation::Labels;
using presentation::Theme;
using widgets::divider;
using widgets::PaintedText;
using widgets::Typography;
using namespace widgets::symbol_literals;

namespace {

// Label first, stored value second, in the order of the picker. The value is kept as item data:
// showRule() searches for it and the picker's handler sends it, so it must match the engine's
// spelling while the label may change freely.
constexpr std::array<std::pair<const char*, const char*>, 4> stateOptions{{
    {"Ativo", "active"},
    {"A revisar", "review"},
    {"Desatualizado", "outdated"},
    {"Esquecida", "forgotten"},
}};

} // namespace

// The order matters: every widget has to exist before the tracker's first refresh, which writes
// into them.
MemoryInspector::MemoryInspector(Parts model, QWidget* parent)
    : QWidget(parent)
    , model_(model) {
    setObjectName("memoryInspector");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* area = new QScrollArea(this);
    area->setFocusPolicy(Qt::NoFocus); // it only scrolls: not a Tab stop
    // The pages follow the width of the area. With the horizontal bar off, anything wider could
    // not be reached.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(area);

    // Created without a parent because the scroll area takes ownership in setWidget(). The page
    // numbers are fixed by the order of adding: 0 is the hint, 1 the detail, and refresh() and
    // showRule() use these numbers.
    pages_ = new QStackedWidget();
    auto* hintPage = new QWidget();
    auto* hintColumn = new QVBoxLayout(hintPage);
    hint_ = new widgets::EmptyHint(QStringLiteral("Nenhuma regra selecionada"),
                                   QStringLiteral("Selecione uma regra na tabela."), "graduationcap"_sym,
                                   hintPage);
    hint_->setObjectName("memoryInspectorHint");
    hint_->setMinimumHeight(300);
    hintColumn->addWidget(hint_);
    hintColumn->addStretch(1);
    pages_->addWidget(hintPage);
    auto* detail = new QWidget();
    detail->setObjectName("ruleDetail");
    build(detail);
    pages_->addWidget(detail);
    area->setWidget(pages_);

    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    // The first fill. `shownID_` is still empty, so a rule that is already selected is treated as
    // a new one and gets its rename row.
    tracker_->refreshNow();
}

// Runs once and leaves the texts that depend on a rule empty. Where the number of rows depends on
// the rule (parameters, evidence, history) it only prepares a column, which showRule() empties and
// fills again each time.
void MemoryInspector::build(QWidget* detail) {
    auto* column = new QVBoxLayout(detail);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);

    column->addWidget(new widgets::GroupLabel(QStringLiteral("Regra selecionada"), std::nullopt, detail));
    title_ = text(QString(), Typography::headline(), Theme::cyan(), detail, 0);
    title_->setObjectName("ruleTitle");
    column->addWidget(title_);
    // Keeps the place between title and state for the rename row, which is replaced whenever
    // another rule is shown.
    renameSlot_ = new QVBoxLayout();
    renameSlot_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(renameSlot_);

    auto* stateRow = new QHBoxLayout();
    stateRow->setSpacing(6);
    stateDot_ = new widgets::StatusDot(QColor(), 8, detail);
    stateRow->addWidget(stateDot_);
    stateText_ = text(QString(), Typography::body(), Theme::textPrimary(), detail);
    stateText_->setObjectName("ruleState");
    stateRow->addWidget(stateText_);
    stateRow->addStretch(1);
    kindChip_ = new widgets::Chip(QString(), Theme::textSecondary(), detail);
    kindChip_->setObjectName("ruleKindChip");
    kindChip_->setShrinks(true);
    stateRow->addWidget(kindChip_);
    column->addLayout(stateRow);

    // Parameters.
    paramsBlock_ = new QWidget(detail);
    auto* params = widgets::stack(paramsBlock_, 10);
    auto* paramsContent = new QWidget();
    paramsColumn_ = new QVBoxLayout(paramsContent);
    paramsColumn_->setContentsMargins(0, 0, 0, 0);
    paramsColumn_->setSpacing(4);
    params->addWidget(widgets::panel(paramsContent, 8, false));
    // Both notes are children of `paramsBlock_`, so hiding the block hides them whatever their own
    // visibility says.
    coordinatesNote_ = text(QStringLiteral("Coordenadas normalizadas (0–1) da imagem."),
                            Typography::caption2(), Theme::textTertiary(), paramsBlock_, 0);
    coordinatesNote_->setObjectName("coordinatesNote");
    params->addWidget(coordinatesNote_);
    // The tolerance appears here as text only and nothing in this class computes it: a period of 4
    // s would match from 3 s to 5 s.
    periodNote_ =
        text(QStringLiteral("O motor considera correspondência quando a intermitência medida fica a ±25 % "
                            "deste período."),
             Typography::caption2(), Theme::textTertiary(), paramsBlock_, 0);
    periodNote_->setObjectName("periodNote");
    params->addWidget(periodNote_);
    column->addWidget(paramsBlock_);

    column->addWidget(new widgets::InfoCaption(QStringLiteral("Regra válida apenas nesta cena."), detail));
    column->addWidget(divider(detail));
    origin_ = new widgets::KeyValueRow(QStringLiteral("Origem"), QString(), Theme::textPrimary(),
                                       std::nullopt, std::nullopt, detail);
    origin_->setObjectName("ruleOrigin");
    created_ = new widgets::KeyValueRow(QStringLiteral("Criada"), QString(), Theme::textPrimary(),
                                        std::nullopt, std::nullopt, detail);
    created_->setObjectName("ruleCreated");
    updated_ = new widgets::KeyValueRow(QStringLiteral("Atualizada"), QString(), Theme::textPrimary(),
                                        std::nullopt, std::nullopt, detail);
    updated_->setObjectName("ruleUpdated");
    column->addWidget(origin_);
    column->addWidget(created_);
    column->addWidget(updated_);

    // Evidence.
    auto* evidence = new QVBoxLayout();
    evidence->setSpacing(4);
    evidence->addWidget(
        text(QStringLiteral("Evidências"), Typography::callout(), Theme::textSecondary(), detail));
    noEvidence_ = text(QStringLiteral("Nenhum evento vinculado."), Typography::caption(),
                       Theme::textTertiary(), detail);
    noEvidence_->setObjectName("noEvidence");
    evidence->addWidget(noEvidence_);
    evidenceColumn_ = new QVBoxLayout();
    evidenceColumn_->setSpacing(4);
    evidence->addLayout(evidenceColumn_);
    column->addLayout(evidence);
    column->addWidget(divider(detail));

    // Context.
    auto* contextRow = new QHBoxLayout();
    contextRow->setSpacing(6);
    contextRow->addWidget(
        text(QStringLiteral("Contexto"), Typography::callout(), Theme::textSecondary(), detail));
    contextRow->addStretch(1);
    contextUsage_ = text(QString(), Typography::callout(), Theme::textPrimary(), detail);
    contextUsage_->setObjectName("ruleContextUsage");
    contextRow->addWidget(contextUsage_);
    column->addLayout(contextRow);
    contextToggle_ = switchToggle(QStringLiteral("Usar como contexto"), detail);
    contextToggle_->setObjectName("ruleContextToggle");
    // `clicked` and not `toggled`: showRule() calls setChecked(), which emits `toggled`, and a
    // refresh would then send a change to the engine. Only the operator's own action emits
    // `clicked`.
    connect(contextToggle_, &QCheckBox::clicked, this, [this](bool on) {
        if (!shownID_) {
            return;
        }
        boost::json::object fields;
        fields["use_as_context"] = on;
        // Copied before the refresh, which may reset `shownID_` or move it to another rule; the
        // change must go to the rule that was on display at the click.
        const std::string id = *shownID_;
        // The switch shows the stored value until the engine's answer replaces the rule.
        tracker_->refreshNow();
        model_.memoryOps.patchPattern(id, std::move(fields));
    });
    column->addWidget(contextToggle_, 0, Qt::AlignLeft);
    // One widget around sign and text, so that showRule() shows or hides both with a single call.
    contextNoteRow_ = new QWidget(detail);
    auto* noteRow = new QHBoxLayout(contextNoteRow_);
    noteRow->setContentsMargins(0, 0, 0, 0);
    noteRow->setSpacing(6);
    noteRow->addWidget(text(widgets::Symbols::glyph("exclamationmark.triangle"_sym),
                            widgets::Symbols::font(Typography::caption().pixelSize()), Theme::orange(),
                            contextNoteRow_),
                       0, Qt::AlignTop);
    contextNote_ = text(QString(), Typography::caption(), Theme::orange(), contextNoteRow_, 0);
    contextNote_->setObjectName("ruleContextNote");
    noteRow->addWidget(contextNote_, 1);
    column->addWidget(contextNoteRow_);

    auto* pickerRow = new QHBoxLayout();
    pickerRow->addWidget(text(QStringLiteral("Estado"), Typography::body(), Theme::textPrimary(), detail));
    statePicker_ = new QComboBox(detail);
    statePicker_->setObjectName("ruleStatePicker");
    statePicker_->setAccessibleName(QStringLiteral("Estado"));
    for (const auto& [label, value] : stateOptions) {
        statePicker_->addItem(QString::fromUtf8(label), QString::fromUtf8(value));
    }
    // Each choice changes the rule on the engine: the keys only move through the states.
    stateChoice_ = new widgets::ConfirmedChoice(statePicker_, [this](int index) {
        if (!shownID_) {
            return;
        }
        // The item data goes out, not the label: choosing "Desatualizado" sends "outdated".
        boost::json::object fields;
        fields["state"] = statePicker_->itemData(index).toString().toStdString();
        // The same order as for the switch: copy the id, let the refresh hand the stored state
        // back to the picker, then send the change.
        const std::string id = *shownID_;
        tracker_->refreshNow();
        model_.memoryOps.patchPattern(id, std::move(fields));
    });
    pickerRow->addWidget(statePicker_, 1);
    column->addLayout(pickerRow);

    auto* buttons = new QHBoxLayout();
    showEvidence_ = new QPushButton(QStringLiteral("Ver evidências"), detail);
    showEvidence_->setObjectName("showEvidence");
    widgets::makeProminent(showEvidence_);
    buttons->addWidget(showEvidence_);
    forget_ = new QPushButton(QStringLiteral("Esquecer regra…"), detail);
    forget_->setObjectName("forgetRule");
    buttons->addWidget(forget_);
    buttons->addStretch(1);
    column->addLayout(buttons);
    // Looks the rule up again at the moment of the click, since the list may have changed since
    // the last refresh. Only the first event is opened; the links under the evidence heading reach
    // the others.
    connect(showEvidence_, &QPushButton::clicked, this, [this] {
        const std::vector<records::Pattern>& rules = model_.memory.patterns.peek();
        for (const records::Pattern& rule : rules) {
            if (shownID_ && rule.id == *shownID_ && rule.evidenceEventIds &&
                !rule.evidenceEventIds->empty()) {
                model_.navigationOps.openReview(rule.evidenceEventIds->front());
                return;
            }
        }
    });
    // The rule is captured by value, because the list it lies in may be replaced before the timer
    // fires. With this inspector as the timer's context, the call is dropped if the inspector is
    // destroyed first.
    connect(forget_, &QPushButton::clicked, this, [this] {
        for (const records::Pattern& rule : model_.memory.patterns.peek()) {
            if (shownID_ && rule.id == *shownID_) {
                // The question runs its own event loop, in which this inspector may go: it is asked
                // once the button's click has been delivered.
                QTimer::singleShot(0, this, [this, copy = rule] { confirmForget(copy); });
                return;
            }
        }
    });
    column->addWidget(text(QStringLiteral("Esquecer a regra preserva os vídeos e as revisões."),
                           Typography::caption(), Theme::textTertiary(), detail, 0));

    // History.
    historyBlock_ = new QWidget(detail);
    auto* history = widgets::stack(historyBlock_, 4);
    historyToggle_ = new QToolButton(historyBlock_);
    historyToggle_->setObjectName("historyToggle");
    historyToggle_->setCheckable(true);
    historyToggle_->setAutoRaise(true);
    historyToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    historyToggle_->setArrowType(Qt::RightArrow);
    widgets::readAsExpander(historyToggle_);
    historyToggle_->setFont(Typography::callout());
    // Here `toggled` is wanted: showRule() closes the group with setChecked(false), and the arrow
    // and the list must follow that as they follow a click.
    connect(historyToggle_, &QToolButton::toggled, this, [this](bool open) {
        historyOpen_ = open;
        historyToggle_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        historyList_->setVisible(open);
    });
    history->addWidget(historyToggle_, 0, Qt::AlignLeft);
    historyList_ = new QWidget(historyBlock_);
    historyColumn_ = new QVBoxLayout(historyList_);
    historyColumn_->setContentsMargins(14, 0, 0, 0);
    historyColumn_->setSpacing(2);
    // Matches the unchecked button and its right arrow; `toggled` has not fired yet and would not
    // put them in step.
    historyList_->setVisible(false);
    history->addWidget(historyList_);
    column->addWidget(historyBlock_);
    column->addStretch(1);
}

// No selection and a selected id that is not in the list lead to the same hint page. `rule` points
// into the model's list and is used only during this call.
void MemoryInspector::refresh() {
    const std::optional<std::string>& selected = model_.navigation.selectedPatternID.get();
    const std::vector<records::Pattern>& rules = model_.memory.patterns.get();
    const records::Pattern* rule = nullptr;
    if (selected) {
        for (const records::Pattern& candidate : rules) {
            if (candidate.id == *selected) {
                rule = &candidate;
                break;
            }
        }
    }
    if (!rule) {
        // The pointer must be cleared with the deletion: showRule() deletes `renameRow_` without a
        // test when the next rule arrives, which is harmless for null and a double deletion
        // otherwise.
        if (renameRow_) {
            delete renameRow_;
            renameRow_ = nullptr;
        }
        // From here the handlers find no id and do nothing. Selecting the same rule again counts
        // as a new one, with a fresh rename row and the history closed.
        shownID_.reset();
        pages_->setCurrentIndex(0);
        return;
    }
    showRule(*rule);
}

// Expects `renameRow_` to exist whenever `shownID_` is set; the branch below and the reset in
// refresh() keep the two in step. Everything after that branch runs on each refresh, so it has to
// give the same picture when repeated with the same rule.
void MemoryInspector::showRule(const records::Pattern& rule) {
    const bool readOnly = model_.linkOps.isReadOnly();
    // An empty `shownID_` differs from every id, so the first rule after the hint page takes this
    // branch as well.
    if (shownID_ != rule.id) {
        // Another rule: the rename row and the history group start over.
        delete renameRow_;
        renameRow_ = new PatternRenameRow(model_.linkOps, model_.memoryOps, rule, pages_->widget(1));
        renameSlot_->addWidget(renameRow_);
        historyOpen_ = false;
        historyToggle_->setChecked(false);
        shownID_ = rule.id;
    } else {
        // The same rule with possibly newer data: the row is kept, so a refresh does not destroy a
        // field the operator may be using.
        renameRow_->setPattern(rule);
    }
    pages_->setCurrentIndex(1);
    QWidget* detail = pages_->widget(1);

    title_->setText(QString::fromStdString(MemoryTexts::displayName(rule)));
    const presentation::StateLabel state = Labels::patternState(rule.state);
    stateDot_->setColor(state.color);
    stateText_->setText(QString::fromStdString(state.text));
    kindChip_->setText(QString::fromStdString(Labels::patternKind(rule.kind)));

    // The old rows go first, otherwise each refresh would add another set below them.
    widgets::deleteLayoutItems(paramsColumn_);
    // Missing and empty parameters are treated alike: the whole block disappears instead of
    // showing an empty panel.
    const bool hasParams = rule.params && !rule.params->empty();
    paramsBlock_->setVisible(hasParams);
    if (hasParams) {
        for (const auto& [key, value] : *rule.params) {
            auto* row = new widgets::KeyValueRow(QString::fromStdString(PatternParams::name(key)),
                                                 QString::fromStdString(PatternParams::value(key, value)),
                                                 Theme::textPrimary(), std::nullopt, std::nullopt,
                                                 paramsColumn_->parentWidget());
            row->setObjectName("ruleParam");
            paramsColumn_->addWidget(row);
        }
        // Each note depends on its own keys, so both, one or neither may show: parameters with
        // only "radius" bring the note on coordinates, only "period_s" the one on the period.
        coordinatesNote_->setVisible(rule.params->contains("x") || rule.params->contains("radius"));
        periodNote_->setVisible(rule.params->contains("period_s"));
    }

    origin_->setValue(QString::fromStdString(Labels::patternOrigin(rule.origin)));
    created_->setValue(QString::fromStdString(records::Formatters::utc(rule.createdAt)));
    updated_->setValue(QString::fromStdString(records::Formatters::utc(rule.updatedAt)));

    widgets::deleteLayoutItems(evidenceColumn_);
    const bool hasEvidence = rule.evidenceEventIds && !rule.evidenceEventIds->empty();
    noEvidence_->setVisible(!hasEvidence);
    if (hasEvidence) {
        for (const std::string& eventID : *rule.evidenceEventIds) {
            // The event's label serves as the title when the catalog has the event and the label
            // is not empty; otherwise the bare id does, so each linked event still gets a link.
            const std::optional<records::Event> loaded = model_.catalogOps.event(eventID);
            const std::string title =
                loaded && loaded->label && !loaded->label->empty() ? *loaded->label : eventID;
            QPushButton* link = linkButton(QString::fromStdString(title), detail, "play.rectangle");
            link->setObjectName("evidenceLink");
            // The id is captured by value, as the rule it comes from may be gone when the link is
            // clicked.
            connect(link, &QPushButton::clicked, this,
                    [this, eventID] { model_.navigationOps.openReview(eventID); });
            evidenceColumn_->addWidget(link, 0, Qt::AlignLeft);
        }
    }

    const presentation::StateLabel usage = Labels::patternContextUsage(rule.state, rule.useAsContext);
    contextUsage_->setText(QString::fromStdString(usage.text));
    contextUsage_->setColor(usage.color);
    // Only an explicit true turns the switch on. Setting it here sends nothing, because the
    // handler listens to `clicked`.
    contextToggle_->setChecked(rule.useAsContext == true);
    contextToggle_->setEnabled(!readOnly);
    const std::optional<std::string> note = Labels::patternContextNote(rule.state);
    contextNoteRow_->setVisible(note.has_value());
    // Without a note the text is emptied as well, so the hidden row keeps no words of the rule
    // shown before.
    contextNote_->setText(QString::fromStdString(note.value_or(std::string())));

    // A rule without a state is shown as "active". For a value that is not among `stateOptions`,
    // findData() answers -1, which means no entry.
    stateChoice_->showChosen(statePicker_->findData(QString::fromStdString(rule.state.value_or("active"))));

    // Independent of `readOnly`, since opening a review from here changes nothing in the rule.
    showEvidence_->setEnabled(hasEvidence);
    // A rule without a state differs from "forgotten" and can therefore be forgotten; one that
    // already is cannot be forgotten twice.
    forget_->setEnabled(!readOnly && rule.state != "forgotten");

    widgets::deleteLayoutItems(historyColumn_);
    const bool hasHistory = rule.history && !rule.history->empty();
    historyBlock_->setVisible(hasHistory);
    if (hasHistory) {
        // The count stands in the button, so it can be read while the group is closed: three
        // entries give "Histórico (3)".
        historyToggle_->setText(QStringLiteral("Histórico (%1)").arg(rule.history->size()));
        // The lines are rebuilt even while the group is closed. Their visibility is that of
        // `historyList_`, which a refresh of the same rule leaves as the operator set it.
        for (const records::JSONValue& entry : *rule.history) {
            auto* line = text(QString::fromStdString(MemoryTexts::historyLine(entry)), Typography::caption2(),
                              Theme::textSecondary(), historyList_, 0);
            line->setObjectName("historyEntry");
            historyColumn_->addWidget(line);
        }
    }
}

// Asks before forgetting. Without a dialog service the question cannot be put, and the rule is
// left alone. The text is built before the dialog opens and so names the rule as it was at the
// click.
void MemoryInspector::confirmForget(const records::Pattern& rule) {
    if (!model_.linkOps.modelDialogs()) {
        return;
    }
    app::AlertRequest alert;
    alert.style = app::AlertRequest::Style::warning;
    alert.message = "Esquecer a regra \"" + MemoryTexts::displayName(rule) + "\"?";
    alert.informativeText = "A regra passa ao estado Esquecida e deixa de ser usada. Vídeos e revisões são "
                            "preservados. É possível reativá-la depois.";
    // The order is tied to the test on the answer below: index 0 has to remain the button that
    // forgets.
    alert.buttons = {"Esquecer", "Cancelar"};
    const std::string id = rule.id;
    // The model runs on while the question is open (this inspector may even go): only the model and
    // the id are used afterwards.
    const Parts model = model_;
    // Holding the shared pointer here keeps the dialog service alive until the question is
    // answered, even if the model lets go of it meanwhile.
    const std::shared_ptr<app::ModelDialogs> dialogs = model.linkOps.modelDialogs();
    // Any answer but 0 leaves the rule unchanged. The request carries only the id, so it does not
    // depend on the rule still being selected.
    if (dialogs->runAlert(alert) == 0) {
        model.memoryOps.forgetPattern(id);
    }
}

} // namespace orvane::memory
