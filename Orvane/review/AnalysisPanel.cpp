/*
 * Shows the analysis of one event and lets the operator start or cancel it. The constructor builds
 * a fixed title row and an empty body; setInputs then updates the title row on each call and
 * rebuilds the body when the job or the provider differs. The body is one widget: a text for an
 * event without a job, or a block with the job's state line, its error, the deterministic result
 * and the language model's part. The buttons only call operations of the model, and the outcome
 * shows once new inputs arrive.
 */
#include "review/AnalysisPanel.h"

#include "app-model/CatalogState.h"
#include "app-model/NavigationState.h"
#include "app-model/ReviewState.h"
#include "presentation/Labels.h"
#include "presentation/Theme.h"
#include "records/Equality.h"
#include "records/Formatters.h"
#include "review/ReviewTexts.h"
#include "review/ReviewWidgets.h"
#include "widgets/ActivitySpinner.h"
#include "widgets/Chip.h"
#include "widgets/FocusHandoff.h"
#include "widgets/PaintedText.h"
#include "widgets/PanelModifier.h"
#include "widgets/SelectableText.h"
#include "widgets/StatusDot.h"
#include "widgets/Typography.h"
#include "widgets/WidgetParts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane::review {

using presentation::Labels;
using presentation::Theme;
using widgets::PaintedText;
using widgets::qs;
using widgets::Typography;
using namespace widgets::symbol_literals;

namespace {

QFont subheadline() {
    return Typography::systemFont(11, QFont::DemiBold);
}

// A row of a small symbol and a caption text.
QWidget* noteRow(const widgets::SymbolName& symbol, const QString& text, const QColor& color, QWidget* parent,
                 const char* name, bool selectable = false) {
    auto* row = new QWidget(parent);
    row->setObjectName(QString::fromLatin1(name));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(symbolText(symbol, 10, Theme::textTertiary(), row), 0, Qt::AlignTop);
    // Text that comes from a result is made selectable, so the operator can copy it; the panel's
    // own fixed phrases are not.
    if (selectable) {
        layout->addWidget(selectableText(text, Typography::caption(), color, row), 1);
    } else {
        layout->addWidget(wrappedText(text, Typography::caption(), color, row), 1);
    }
    return row;
}

} // namespace

AnalysisPanel::AnalysisPanel(Parts model, std::string eventID, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , eventID_(std::move(eventID)) {
    setObjectName("analysisPanel");
    auto* layout = stack(this, 10);
    auto* title = new QHBoxLayout();
    title->addWidget(new PaintedText(QStringLiteral("Análise"), subheadline(), Theme::textPrimary(), this));
    title->addStretch(1);
    llmBox_ = new QCheckBox(QStringLiteral("Usar IA (provedor configurado)"), this);
    llmBox_->setObjectName("useLLM");
    title->addWidget(llmBox_);
    analyse_ = new QPushButton(QStringLiteral("Analisar"), this);
    analyse_->setObjectName("analyse");
    // Lets Enter start the analysis when the panel stands in a dialog.
    analyse_->setDefault(true);
    title->addWidget(analyse_);
    cancel_ = new QPushButton(QStringLiteral("Cancelar"), this);
    cancel_->setObjectName("cancelAnalysis");
    // "Cancelar" shows beside "Analisar" in a place kept for it, so "Analisar" never moves and the
    // second click of a double click on it never lands on "Cancelar".
    QSizePolicy kept = cancel_->sizePolicy();
    kept.setRetainSizeWhenHidden(true);
    cancel_->setSizePolicy(kept);
    title->addWidget(cancel_);
    layout->addLayout(title);
    // While a job runs, the focus of a pressed "Analisar" waits on "Cancelar" beside it and comes back
    // when the job ends: left to Qt it would go to the screen's next stop, far up the page, and the
    // page would scroll away from the analysis.
    widgets::FocusHandoff::keep(analyse_, cancel_);
    widgets::FocusHandoff::handTo(cancel_, analyse_);
    body_ = new QVBoxLayout();
    body_->setSpacing(10);
    layout->addLayout(body_);

    // Unlike the buttons, this listens to `toggled`, which also fires when code changes the box;
    // setInputs therefore blocks the signal while it writes the model's value.
    connect(llmBox_, &QCheckBox::toggled, this,
            [this](bool on) { model_.reviewOps.setUseLLMForAnalysis(on); });
    // The id is read from the member at click time; a panel serves the same event for its whole
    // life.
    connect(analyse_, &QPushButton::clicked, this, [this] { model_.catalogOps.requestAnalysis(eventID_); });
    connect(cancel_, &QPushButton::clicked, this, [this] { model_.catalogOps.cancelAnalysis(eventID_); });
}

// Applies a new snapshot of the model. The order matters: the comparison needs the old inputs, the
// title row needs the new ones, and "Cancelar" must be visible before "Analisar" is disabled.
void AnalysisPanel::setInputs(AnalysisInputs inputs) {
    // Compared before the move below overwrites inputs_. `built_` forces the first build even when
    // the first inputs equal the default ones, for example with no job, where the body would
    // otherwise stay blank.
    const bool bodyChanged = !built_ || inputs.job != inputs_.job || inputs.provider != inputs_.provider;
    inputs_ = std::move(inputs);
    const bool ready = ReviewTexts::providerReady(inputs_.provider);
    {
        // Without the blocker, setChecked would emit `toggled` and write the value just read from
        // the model back into it. The inner scope lets the signals through again right after.
        const QSignalBlocker blocker(llmBox_);
        llmBox_->setChecked(inputs_.useLLM);
    }
    // With no provider ready the box is disabled but keeps showing the stored choice, and the
    // tooltip is worked out from the same provider.
    llmBox_->setEnabled(ready);
    llmBox_->setToolTip(qs(ReviewTexts::llmCheckboxHelp(inputs_.provider)));
    // "Cancelar" shows before "Analisar" is held back and hides after it is back, so the focus has
    // somewhere near to wait.
    const bool running = inputs_.job && !records::isTerminal(*inputs_.job);
    // In read-only mode a running job still shows "Cancelar", but greyed out.
    cancel_->setEnabled(!inputs_.readOnly);
    if (running) {
        cancel_->setVisible(true);
    }
    widgets::FocusHandoff::setEnabled(
        analyse_, ReviewTexts::canAnalyse(inputs_.connected, inputs_.readOnly, inputs_.job));
    cancel_->setVisible(running);
    // Changes to the checkbox, the connection or the read-only flag leave the body alone, so text
    // selected in a result and the focus on a link survive them.
    if (bodyChanged) {
        built_ = true;
        rebuildBody();
    }
}

// Drops all body widgets and builds them anew. Pointers into the body must not be kept across this
// call, and the panel has no members for them.
void AnalysisPanel::rebuildBody() {
    clearLayout(body_);
    if (!inputs_.job) {
        body_->addWidget(wrappedText(qs(ReviewTexts::emptyAnalysisText(inputs_.provider)),
                                     Typography::callout(), Theme::textSecondary(), this, "analysisEmpty"));
        return;
    }
    body_->addWidget(jobBlock(*inputs_.job));
}

// Builds the block top down: state line, error, deterministic result, language model. Each part
// after the state line depends on its own data, so a failed job can show its error together with a
// result it still carries.
QWidget* AnalysisPanel::jobBlock(const records::AnalysisJob& job) {
    auto* block = new QWidget(this);
    block->setObjectName("analysisJob");
    auto* layout = stack(block, 10);

    auto* line = new QHBoxLayout();
    line->setSpacing(6);
    const presentation::StateLabel state = Labels::analysisState(job.state);
    line->addWidget(new widgets::StatusDot(state.color, 8, block));
    auto* text =
        new PaintedText(qs(ReviewTexts::jobLine(job)), Typography::callout(), Theme::textPrimary(), block);
    text->setObjectName("jobLine");
    line->addWidget(text);
    // The spinner exists only for a job that is not terminal; when the job ends, the changed job
    // rebuilds the block without it.
    if (!records::isTerminal(job)) {
        auto* spinner = new widgets::ActivitySpinner(block);
        spinner->setObjectName("jobProgress");
        line->addWidget(spinner);
    }
    line->addStretch(1);
    layout->addLayout(line);

    if (const records::JSONValue* error = records::shownError(job)) {
        layout->addWidget(
            wrappedText(qs(error->display()), Typography::callout(), Theme::red(), block, "jobError"));
    }
    if (job.result && job.result->deterministic) {
        // The box is made without a parent because it goes inside the widget that widgets::panel
        // returns, not directly into the block.
        layout->addWidget(widgets::panel(deterministicBox(*job.result->deterministic, nullptr), 10));
    }
    // The note and the model's box exclude each other, and the note wins: if the job counts as not
    // having used the model, a model result is not drawn even when one is present.
    if (records::languageModelNotUsed(job)) {
        layout->addWidget(noteRow("cpu"_sym, QStringLiteral("IA não utilizada (análise determinística)."),
                                  Theme::textSecondary(), block, "llmSkipped"));
    } else if (job.result && job.result->llm) {
        layout->addWidget(widgets::panel(llmBox(*job.result->llm, nullptr), 10));
    }
    return block;
}

// Shows what the analysis found without the language model. Each section appears only if its data
// does, so a result with nothing in it leaves just the heading.
QWidget* AnalysisPanel::deterministicBox(const records::DeterministicResult& result, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName("deterministicBox");
    auto* layout = stack(box, 6);
    layout->addWidget(new PaintedText(QStringLiteral("Determinística"),
                                      Typography::systemFont(10, QFont::DemiBold), Theme::cyan(), box));
    if (result.summary) {
        layout->addWidget(
            selectableText(qs(*result.summary), Typography::callout(), Theme::textPrimary(), box, "summary"));
    }
    // value_or gives a copy that the loop keeps alive to its end; an absent list becomes an empty
    // one and adds no rows.
    for (const std::string& note : result.notes.value_or(std::vector<std::string>{})) {
        layout->addWidget(noteRow("info.circle"_sym, qs(note), Theme::textSecondary(), box, "note", true));
    }
    // Needs an explicit true; otherwise the panel makes no statement about the trajectory.
    if (result.noTrajectory == true) {
        layout->addWidget(wrappedText(
            QStringLiteral("Sem trajetória associada: não há medições de movimento para este evento."),
            Typography::caption2(), Theme::textTertiary(), box, "noTrajectory"));
    }
    for (const records::Hypothesis& h : result.hypotheses.value_or(std::vector<records::Hypothesis>{})) {
        // The neutral grey tag sets these hypotheses apart from the language model's, which carry
        // an orange "não confirmada".
        layout->addWidget(
            new HypothesisRow(h, QStringLiteral("Sugestão do sistema"), Theme::textSecondary(), box));
    }
    // Tested for emptiness as well, since the heading would otherwise stand over no rows.
    if (result.similarReviewed && !result.similarReviewed->empty()) {
        layout->addWidget(new PaintedText(QStringLiteral("Eventos revisados semelhantes:"),
                                          Typography::caption(), Theme::textSecondary(), box));
        for (const records::SimilarReviewed& similar : *result.similarReviewed) {
            auto* row = new QHBoxLayout();
            // An entry without an id shows a dash; its button stays, but the click handler then
            // does nothing.
            auto* link = new QPushButton(qs(similar.eventId.value_or("—")), box);
            link->setObjectName("similarEvent");
            link->setFlat(true);
            link->setCursor(Qt::PointingHandCursor);
            link->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 0; }")
                                    .arg(Theme::css(Theme::cyan())));
            // Copied for the handler: `similar` belongs to the job in inputs_, which the next
            // setInputs replaces, while the click can come much later.
            const std::optional<std::string> id = similar.eventId;
            connect(link, &QPushButton::clicked, this, [this, id] {
                if (id) {
                    model_.navigationOps.openReview(*id);
                }
            });
            row->addWidget(link);
            // The leading space keeps the text off the link, whose style removes its padding.
            row->addWidget(new PaintedText(qs(" " + ReviewTexts::similarLine(similar)), Typography::caption(),
                                           Theme::textSecondary(), box));
            row->addStretch(1);
            layout->addLayout(row);
        }
    }
    return box;
}

// Shows the language model's answer and marks it as unconfirmed in several places: the chip in the
// header, the tag on each hypothesis and the closing sentence. Keep these when changing the
// layout, as they are what tells a suggestion from a measurement.
QWidget* AnalysisPanel::llmBox(const records::LLMResult& llm, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName("llmBox");
    auto* layout = stack(box, 6);
    auto* header = new QHBoxLayout();
    header->setSpacing(6);
    header->addWidget(new PaintedText(qs(ReviewTexts::llmHeader(llm)),
                                      Typography::systemFont(10, QFont::DemiBold), Theme::cyan(), box));
    const presentation::StateLabel state = Labels::llmState(llm.state);
    header->addWidget(new widgets::StatusDot(state.color, 8, box));
    header->addWidget(new PaintedText(qs(state.text), Typography::caption(), Theme::textPrimary(), box));
    // Added whatever the state is, so even a finished answer carries the warning.
    header->addWidget(
        new widgets::Chip(QStringLiteral("Sugestão da IA, não confirmada"), Theme::orange(), box));
    header->addStretch(1);
    layout->addLayout(header);
    // The photo symbol needs an explicit true; an unknown value gets the text symbol, so the icon
    // does not claim that images were sent.
    layout->addWidget(noteRow(llm.imagesSent == true ? "photo"_sym : "text.alignleft"_sym,
                              qs(ReviewTexts::imagesLine(llm)), Theme::textSecondary(), box, "imagesLine"));
    // Orange, because this is a message about the answer; the summary below uses the normal text
    // colour. An empty string counts as none and leaves no blank line.
    if (llm.message && !llm.message->empty()) {
        layout->addWidget(
            selectableText(qs(*llm.message), Typography::caption(), Theme::orange(), box, "llmMessage"));
    }
    if (llm.summary && !llm.summary->empty()) {
        layout->addWidget(
            selectableText(qs(*llm.summary), Typography::callout(), Theme::textPrimary(), box, "llmSummary"));
    }
    for (const records::Hypothesis& h : llm.hypotheses.value_or(std::vector<records::Hypothesis>{})) {
        layout->addWidget(
            new HypothesisRow(h, QStringLiteral("Sugestão da IA, não confirmada"), Theme::orange(), box));
    }
    // All uncertainties share one wrapped line: two entries "a" and "b" read "Incertezas: a; b".
    if (llm.uncertainties && !llm.uncertainties->empty()) {
        layout->addWidget(wrappedText(QStringLiteral("Incertezas: ") + joined(*llm.uncertainties, "; "),
                                      Typography::caption(), Theme::textSecondary(), box, "uncertainties"));
    }
    // shownRawExcerpt decides whether there is anything to show; an empty optional adds no widget.
    if (std::optional<std::string> excerpt = records::shownRawExcerpt(llm)) {
        auto* raw = new PaintedText(qs("Trecho bruto: " + *excerpt), Typography::monospacedFont(9),
                                    Theme::textTertiary(), box);
        raw->setObjectName("rawExcerpt");
        // Caps the height, so a long raw answer cannot push the rest of the page away.
        raw->setMaxLines(6);
        layout->addWidget(raw);
    }
    // Has no condition: it closes the box even when the answer holds neither summary nor
    // hypotheses.
    layout->addWidget(wrappedText(
        QStringLiteral(
            "Validade do JSON não significa validade factual. Medições não são alteradas pela IA."),
        Typography::caption2(), Theme::textTertiary(), box));
    return box;
}

} // namespace orvane::review
