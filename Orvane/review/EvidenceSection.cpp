/*
 * Builds the evidence column for one event in a fixed, numbered order and rebuilds it whole when
 * its inputs change. setInputs compares the new values with the stored copy and, on a difference,
 * runs rebuild, which clears the column, takes most of its wording and colours from EvidenceTexts
 * and Labels, and adds optional blocks only when their data is present. The header, the hypotheses
 * block, the context row and the closing caption appear even without an event. The widgets are
 * disposable, so the only view state carried from one rebuild to the next is whether the
 * measurements group was open.
 */
#include "review/EvidenceSection.h"

#include "app-model/ReviewState.h"
#include "events/EventInspectorTexts.h"
#include "events/FlowChips.h"
#include "presentation/Labels.h"
#include "presentation/Theme.h"
#include "records/Equality.h"
#include "records/EventContext.h"
#include "records/EventQueries.h"
#include "review/EvidenceTexts.h"
#include "review/ReviewWidgets.h"
#include "widgets/Chip.h"
#include "widgets/Disclosure.h"
#include "widgets/InfoCaption.h"
#include "widgets/KeyValueRow.h"
#include "widgets/PaintedText.h"
#include "widgets/PanelModifier.h"
#include "widgets/SelectableText.h"
#include "widgets/StatusDot.h"
#include "widgets/Typography.h"
#include "widgets/WidgetParts.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvane::review {

using presentation::Labels;
using presentation::Theme;
using widgets::PaintedText;
using widgets::qs;
using widgets::Typography;
using namespace widgets::symbol_literals;

// Leaves the column empty: content, including the "Consultar" button, first appears with
// setInputs, so consultButton() returns null until then. The review operations are held by
// reference and must outlive this widget.
EvidenceSection::EvidenceSection(app::ReviewOperations& reviews, std::string eventID, QWidget* parent)
    : QWidget(parent)
    , reviews_(reviews)
    , eventID_(std::move(eventID)) {
    setObjectName("evidenceSection");
    body_ = stack(this, 8);
    body_->setContentsMargins(0, 8, 0, 0);
}

void EvidenceSection::setInputs(EvidenceInputs inputs) {
    // The built_ flag matters for the first call: default inputs equal the initial inputs_, so
    // without the flag an event that is not loaded yet would leave the column blank. Later, equal
    // inputs keep the existing widgets, and with them any text selection, when a refresh brings
    // nothing new.
    if (built_ && inputs == inputs_) {
        return;
    }
    built_ = true;
    // Stored before rebuilding, because rebuild and addMeasurements read the values from the
    // member.
    inputs_ = std::move(inputs);
    rebuild();
}

void EvidenceSection::rebuild() {
    // Read the open state while the old group still exists, then drop the pointer, since the new
    // column may have no measurements. If an event arrives without features, measurementsOpen_
    // keeps its last value, so a group the user had opened comes back open when features return.
    if (measurements_) {
        measurementsOpen_ = measurements_->isOpen();
        measurements_ = nullptr;
    }
    clearLayout(body_);
    // Each rebuild creates another button, so a pointer obtained from consultButton() must not be
    // kept across setInputs.
    consult_ = nullptr;
    const std::optional<records::Event>& event = inputs_.event;

    // 1: header.
    auto* header = new QHBoxLayout();
    header->addWidget(
        new PaintedText(QStringLiteral("Evidências"), Typography::headline(), Theme::textPrimary(), this));
    header->addStretch(1);
    auto* info = symbolText("info.circle"_sym, 12, Theme::textTertiary(), this);
    info->setToolTip(
        QStringLiteral("Hipóteses são combinações transparentes de movimento, duração, intermitência "
                       "e brilho. Não há confiança numérica."));
    header->addWidget(info);
    body_->addLayout(header);

    // 2: qualification.
    if (event && event->qualification) {
        auto* panel = new QWidget();
        auto* lines = stack(panel, 3);
        auto* first = new QHBoxLayout();
        first->setSpacing(6);
        auto* kind = new PaintedText(qs(EvidenceTexts::qualificationLine(*event->qualification)),
                                     Typography::systemFont(12, QFont::Medium), Theme::textPrimary(), panel);
        kind->setObjectName("qualificationLine");
        first->addWidget(kind);
        // The transient chip depends on the whole event rather than on the qualification alone,
        // but it is shown only inside this panel, so an event without a qualification never gets
        // it.
        if (records::isTransient(*event)) {
            first->addWidget(new widgets::Chip(QStringLiteral("Transitório"), Theme::orange(), panel));
        }
        first->addStretch(1);
        lines->addLayout(first);
        if (event->qualification->reasons && !event->qualification->reasons->empty()) {
            lines->addWidget(selectableText(joined(*event->qualification->reasons, "; "),
                                            Typography::caption(), Theme::textSecondary(), panel,
                                            "qualificationReasons"));
        }
        if (std::optional<std::string> regions = EvidenceTexts::regionLine(*event)) {
            lines->addWidget(wrappedText(qs(*regions), Typography::caption2(), Theme::textTertiary(), panel,
                                         "regionLine"));
        }
        body_->addWidget(widgets::panel(panel, 8));
    }

    // 3-4: the engine's hypotheses.
    if (!event || !event->hypotheses || event->hypotheses->empty()) {
        // This speaks only for the hypotheses stored in the event. Rows from a finished
        // language-model job can still follow it below.
        body_->addWidget(wrappedText(QStringLiteral("Sem hipóteses do sistema para este evento."),
                                     Typography::callout(), Theme::textSecondary(), this, "noHypotheses"));
    } else {
        for (const records::Hypothesis& h : *event->hypotheses) {
            // The event's own list can mix both sources, so the origin is decided for each
            // hypothesis. A language-model one must keep the orange "não confirmada" label and not
            // pass as the system's own.
            const bool llm = records::isLanguageModelHypothesis(h);
            body_->addWidget(new HypothesisRow(h,
                                               llm ? QStringLiteral("Sugestão da IA, não confirmada")
                                                   : QStringLiteral("Sugestão do sistema"),
                                               llm ? Theme::orange() : Theme::textSecondary(), this));
        }
    }

    // 5: a finished language-model answer's hypotheses.
    if (inputs_.job) {
        // Depends on the job alone, not on the event, so these rows can appear before the event is
        // there. The object name tells them apart from language-model rows that came with the
        // event.
        if (std::optional<std::vector<records::Hypothesis>> llm =
                records::languageModelHypotheses(*inputs_.job)) {
            for (const records::Hypothesis& h : *llm) {
                auto* row = new HypothesisRow(h, QStringLiteral("Sugestão da IA, não confirmada"),
                                              Theme::orange(), this);
                row->setObjectName("llmHypothesisRow");
                body_->addWidget(row);
            }
        }
    }

    if (event) {
        // 6: measurements.
        if (event->features) {
            // The check above is required: addMeasurements dereferences the features without
            // testing them again.
            addMeasurements(*event);
        }
        // 7: time reference.
        if (std::optional<TimeReferenceLines> time = EvidenceTexts::timeReference(event->start)) {
            // The colour comes with the text because it carries meaning: orange marks a time with
            // no stated uncertainty or one that is only a reception time.
            body_->addWidget(
                wrappedText(qs(time->line), Typography::caption(), time->color, this, "timeReference"));
            if (time->receiptNote) {
                body_->addWidget(wrappedText(qs(*time->receiptNote), Typography::caption2(),
                                             Theme::textTertiary(), this, "receiptNote"));
            }
        }
        // 8: limitations.
        if (event->limitations && !event->limitations->empty()) {
            body_->addWidget(new PaintedText(QStringLiteral("Limitações"),
                                             Typography::systemFont(10, QFont::DemiBold),
                                             Theme::textSecondary(), this));
            QStringList labels;
            for (const std::string& key : *event->limitations) {
                labels << qs(Labels::limitation(key));
            }
            auto* chips = new events::FlowChips(labels, Theme::orange(), this);
            chips->setObjectName("limitationChips");
            body_->addWidget(chips);
        }
        // 9: scene learning.
        if (event->patternMatches && !event->patternMatches->empty()) {
            body_->addWidget(wrappedText(qs(EvidenceTexts::sceneLearningLine(*event->patternMatches)),
                                         Typography::caption(), Theme::cyan(), this, "sceneLearning"));
        }
    }

    // 10: public context row.
    const std::optional<records::EventContext> context = event ? event->context : std::nullopt;
    // Without an event or a context the status is looked up as absent, so the row still has a
    // label and a dot colour, and the button stays reachable for a first check.
    const presentation::StateLabel status = Labels::contextStatus(context ? context->status : std::nullopt);
    auto* contextRow = new QHBoxLayout();
    contextRow->setSpacing(6);
    contextRow->addWidget(new widgets::StatusDot(status.color, 8, this));
    auto* statusText = new PaintedText(qs("Contexto externo: " + status.text), Typography::caption(),
                                       Theme::textPrimary(), this);
    statusText->setObjectName("contextStatus");
    statusText->setMaxLines(0);
    contextRow->addWidget(statusText, 1);
    contextRow->addStretch(1);
    consult_ = new QPushButton(QStringLiteral("Consultar"), this);
    consult_->setObjectName("consultContext");
    // Read-only mode is the only thing that disables the check. The event need not be loaded,
    // because the ID was fixed at construction.
    consult_->setEnabled(!inputs_.readOnly);
    // The click only passes the request on. Nothing in the row changes here; a new status or new
    // matches show once setInputs receives a changed event. Using this as the connection's context
    // ends it with the section.
    connect(consult_, &QPushButton::clicked, this, [this] { reviews_.queryContext(eventID_); });
    contextRow->addWidget(consult_);
    body_->addLayout(contextRow);

    if (context) {
        // 11-14.
        if (context->status == "no_capture_time") {
            // The reason is spelled out for this one status; with other statuses the row above and
            // the optional message have to suffice.
            body_->addWidget(wrappedText(qs(Labels::contextReason(records::contextReason(*context))),
                                         Typography::caption(), Theme::orange(), this, "contextReason"));
        }
        if (context->message && !context->message->empty()) {
            body_->addWidget(wrappedText(qs(*context->message), Typography::caption(), Theme::textSecondary(),
                                         this, "contextMessage"));
        }
        // A missing list counts as empty and adds no rows. value_or returns the vector by value,
        // and the loop keeps that temporary alive until it ends.
        for (const records::JSONValue& match : context->matches.value_or(std::vector<records::JSONValue>{})) {
            const ContextMatchRow row = EvidenceTexts::contextMatch(match);
            auto* line = new QHBoxLayout();
            line->setSpacing(6);
            // A match without a confidence gets no chip, and its text takes the full width. The
            // top alignment keeps a chip level with the first line when the text runs over
            // several.
            if (row.chip) {
                line->addWidget(new widgets::Chip(qs(*row.chip), row.chipColor, this), 0, Qt::AlignTop);
            }
            line->addWidget(selectableText(qs(row.text), Typography::caption(), Theme::textPrimary(), this,
                                           "contextMatch"),
                            1);
            body_->addLayout(line);
        }
        // Judged once for the whole context and placed after the matches, so it qualifies all of
        // them. Left alignment keeps the chip at its own width instead of stretching it across the
        // column.
        if (records::contextIsApproximate(*context)) {
            auto* chip =
                new widgets::Chip(QStringLiteral("Correspondências aproximadas (calibração aproximada)"),
                                  Theme::orange(), this);
            chip->setObjectName("approximateChip");
            body_->addWidget(chip, 0, Qt::AlignLeft);
        }
    }

    // 15.
    body_->addWidget(new widgets::InfoCaption(
        QStringLiteral("Uma ausência de correspondência não identifica o objeto."), this));
}

// Requires event.features to be set. The primary track and the event together decide whether a
// trajectory was measured; that flag makes path length, image speed and peak brightness read "Não
// medido" when it is false, whatever numbers the features hold.
void EvidenceSection::addMeasurements(const records::Event& event) {
    const std::optional<records::Track> primary = EvidenceTexts::primaryTrack(event, inputs_.tracks);
    const bool measured = events::EventInspectorTexts::hasMeasuredTrajectory(primary, event);
    // Kept in the member so that the next rebuild can ask this group whether it is open.
    measurements_ =
        new widgets::Disclosure(QStringLiteral("Medições do objeto principal"), Typography::callout(), this);
    measurements_->setObjectName("measurements");
    auto* lines = stack(measurements_->content(), 4);
    // The order of the lines is the order on screen, so a caption has to come right after the row
    // it explains. The switch has no default: a new Kind needs its own case here, or its lines are
    // silently left out.
    for (const MeasurementLine& line : EvidenceTexts::measurementLines(*event.features, measured, primary)) {
        switch (line.kind) {
        // The braces are needed: row is initialised in this case, and C++ does not allow the jump
        // to a later case to skip that initialisation within the same scope.
        case MeasurementLine::Kind::row: {
            auto* row = new widgets::KeyValueRow(qs(line.key), qs(line.text), Theme::textPrimary(),
                                                 std::nullopt, std::nullopt, measurements_->content());
            row->setObjectName("measurementRow");
            lines->addWidget(row);
            break;
        }
        case MeasurementLine::Kind::caption:
            lines->addWidget(wrappedText(qs(line.text), Typography::caption2(), Theme::textTertiary(),
                                         measurements_->content(), "measurementCaption"));
            break;
        case MeasurementLine::Kind::warning:
            lines->addWidget(wrappedText(qs(line.text), Typography::caption2(), Theme::orange(),
                                         measurements_->content(), "truncatedNote"));
            break;
        }
    }
    // The group was newly created above, so the remembered state is applied to it here; until the
    // user has opened one, that state is closed.
    measurements_->setOpen(measurementsOpen_);
    body_->addWidget(measurements_);
}

} // namespace orvane::review
