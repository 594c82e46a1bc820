// The four collapsible groups of the inspector's technical section: the event's outside-world
// context, its times and where they come from, what was measured and how it qualified (with the
// quality rows of a track), and the state of its clip and of the engine's recording.

#include "app-model/ReviewState.h"
#include "events/EventInspector.h"
#include "events/EventInspectorTexts.h"
#include "events/InspectorGroup.h"
#include "presentation/Labels.h"
#include "presentation/Theme.h"
#include "records/Formatters.h"
#include "widgets/Chip.h"
#include "widgets/InfoCaption.h"
#include "widgets/KeyValueRow.h"
#include "widgets/PaintedText.h"
#include "widgets/SelectableText.h"
#include "widgets/StatusDot.h"
#include "widgets/Symbols.h"
#include "widgets/Typography.h"
#include "widgets/WidgetParts.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane::events {

using presentation::Labels;
using presentation::Theme;
using widgets::KeyValueRow;
using widgets::PaintedText;
using widgets::qs;
using widgets::selectableText;
using widgets::stack;
using widgets::Typography;
using widgets::wrappedText;
using Texts = EventInspectorTexts;
using namespace widgets::symbol_literals;
namespace Formatters = records::Formatters;

namespace {

// The origin value for an hour taken when the frame reached this computer. timeGroup compares the
// start's origin with it by content, and a match turns the time rows orange and adds the
// explanatory note, so the text must stay equal to what the records carry.
constexpr const char* wallclockReceipt = "wallclock_receipt";

// Returns the content widget and hands its column back through the reference, so a group builder
// gets both from one call. The widget starts without a parent; each builder passes it to the
// InspectorGroup it returns.
QWidget* body(QVBoxLayout*& column) {
    auto* view = new QWidget();
    column = stack(view, 8);
    return view;
}

// Rows are named after their visible key, so changing a label also changes the name the row is
// found by: "Fim" becomes "row_Fim". The optional dot colour is passed by statusGroup for its
// status rows; other rows leave it out.
KeyValueRow* row(const std::string& key, const std::string& value, const QColor& color, QWidget* parent,
                 std::optional<QColor> dot = std::nullopt) {
    auto* view = new KeyValueRow(qs(key), qs(value), color, dot, std::nullopt, parent);
    view->setObjectName(QStringLiteral("row_") + qs(key));
    return view;
}

// A symbol and a wrapping caption text, aligned to the top.
QWidget* symbolNote(const widgets::SymbolName& symbol, const QColor& symbolColor, const QString& text,
                    const QColor& textColor, QWidget* parent, const char* name) {
    auto* view = new QWidget(parent);
    view->setObjectName(name);
    auto* line = new QHBoxLayout(view);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    // A QFont holds its size either in pixels or in points, and the unused one reads as -1. Taking
    // the point size when the pixel size is not positive keeps the symbol at the size of the
    // caption beside it.
    const QFont font = Typography::caption();
    const qreal size = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
    // Stretch 0 keeps the symbol at its own width, while the text gets stretch 1 and wraps in what
    // remains. The top alignment holds the symbol beside the first line when the text runs over
    // several.
    line->addWidget(
        new PaintedText(widgets::Symbols::glyph(symbol), widgets::Symbols::font(size), symbolColor, view), 0,
        Qt::AlignTop);
    line->addWidget(wrappedText(text, font, textColor, view, "noteText"), 1);
    return view;
}

} // namespace

// Builds the group from the key in a fixed order: status line with its button, then the details of
// the context, then a caption that does not depend on either. Having an event and having a context
// are tested separately, because an event may not have been looked up yet.
InspectorGroup* EventInspector::contextGroup(const ContextKey& key, QWidget* parent) {
    const bool event = key.eventID.has_value();
    const std::optional<records::EventContext>& context = key.context;
    // A missing context and a context without a status both become an empty optional, so a label
    // and colour exist in either case. The colour serves the dot here and the group header at the
    // end.
    const presentation::StateLabel status = Labels::contextStatus(context ? context->status : std::nullopt);
    QVBoxLayout* column = nullptr;
    QWidget* content = body(column);

    auto* head = new QHBoxLayout();
    head->setSpacing(8);
    head->addWidget(new widgets::StatusDot(status.color, 8, content), 0, Qt::AlignVCenter);
    auto* statusText = new PaintedText(event ? qs(status.text) : QStringLiteral("Sem evento associado"),
                                       Typography::callout(), Theme::textPrimary(), content);
    statusText->setObjectName("contextStatus");
    statusText->setMaxLines(0);
    head->addWidget(statusText, 1, Qt::AlignVCenter);
    if (event) {
        auto* consult = new QPushButton(QStringLiteral("Consultar"), content);
        consult->setObjectName("queryContext");
        consult->setFont(Typography::caption());
        // Either flag alone disables the button. Both are read once, while the group is being
        // built; nothing here changes the button afterwards.
        consult->setEnabled(!key.readOnly && !key.busy);
        // The click can come long after this call, when the key reference may be gone, so the
        // lambda keeps its own copy of the ID. Passing this as the receiver makes Qt drop the
        // connection when the inspector is destroyed.
        const std::string eventID = *key.eventID;
        connect(consult, &QPushButton::clicked, this,
                [this, eventID] { model_.reviewOps.queryContext(eventID); });
        head->addWidget(consult, 0, Qt::AlignVCenter);
    }
    column->addLayout(head);

    if (context) {
        // An empty message is treated like a missing one, so no blank text widget takes up room in
        // the column.
        if (context->message && !context->message->empty()) {
            column->addWidget(wrappedText(qs(*context->message), Typography::caption(),
                                          Theme::textSecondary(), content, "contextMessage"));
        }
        // The status is optional, and an empty optional never equals the literal, so a context
        // without a status skips the reason without a separate test.
        if (context->status == "no_capture_time") {
            column->addWidget(wrappedText(qs(Labels::contextReason(records::contextReason(*context))),
                                          Typography::caption(), Theme::orange(), content, "contextReason"));
        }
        if (records::contextIsApproximate(*context)) {
            auto* chip =
                new widgets::Chip(QStringLiteral("Correspondências aproximadas (calibração aproximada)"),
                                  Theme::orange(), content);
            chip->setObjectName("approximateChip");
            chip->setShrinks(true);
            // The left alignment keeps the chip at its own width; without it the column layout
            // would stretch the chip across the group.
            column->addWidget(chip, 0, Qt::AlignLeft);
        }
        // A missing list and an empty list give the same result here, no match blocks. The caption
        // at the end of the group tells the reader what such an absence does not prove.
        if (context->matches) {
            int index = 0;
            for (const records::JSONValue& match : *context->matches) {
                auto* block = new QWidget(content);
                // Blocks are numbered from zero in list order, so the first two are "match0" and
                // "match1". The widgets inside repeat the same names in every block and can only
                // be told apart through their block.
                block->setObjectName(QStringLiteral("match%1").arg(index++));
                // The local variable hides the stack function brought in by the using declaration,
                // so the call has to be qualified. Unqualified, the name would already mean the
                // pointer being declared.
                auto* stack = widgets::stack(block, 2);
                const std::optional<std::string> confidence = records::matchConfidence(match);
                const bool approximate = records::matchIsApproximate(match);
                if (confidence || approximate) {
                    auto* chips = new QHBoxLayout();
                    chips->setSpacing(6);
                    if (confidence) {
                        // The two named levels have their own colours; any other text, including a
                        // level not known here, falls to orange and is still shown as written.
                        const QColor color = *confidence == "alta"       ? Theme::cyan()
                                             : *confidence == "moderada" ? Theme::yellow()
                                                                         : Theme::orange();
                        auto* chip =
                            new widgets::Chip(QStringLiteral("confiança ") + qs(*confidence), color, block);
                        chip->setObjectName("confidenceChip");
                        chip->setShrinks(true);
                        chips->addWidget(chip);
                    }
                    if (approximate) {
                        auto* chip = new widgets::Chip(QStringLiteral("aprox."), Theme::orange(), block);
                        chip->setObjectName("approxChip");
                        chip->setShrinks(true);
                        chips->addWidget(chip);
                    }
                    // The stretch takes the spare width at the end of the line, which keeps the
                    // chips together on the left.
                    chips->addStretch(1);
                    stack->addLayout(chips);
                }
                // A match that yields no summary is shown through its general display text
                // instead, so each entry of the list leaves something to read and copy.
                const std::string text = records::matchSummary(match).value_or(match.display());
                stack->addWidget(selectableText(qs(text), Typography::caption(), Theme::textPrimary(), block,
                                                "matchText"));
                column->addWidget(block);
            }
        }
        if (context->checkedAt) {
            column->addWidget(
                wrappedText(QStringLiteral("Consultado em ") + qs(Formatters::utc(*context->checkedAt)),
                            Typography::caption2(), Theme::textTertiary(), content, "checkedAt"));
        }
    }
    // Added outside the tests above, so the caution also appears with no event, no context or no
    // matches.
    column->addWidget(new widgets::InfoCaption(
        QStringLiteral("Uma ausência de correspondência não identifica o objeto."), content));
    return new InspectorGroup(
        {model_.navigation, model_.navigationOps}, "context", QStringLiteral("Contexto externo"),
        event ? qs(status.text) : QStringLiteral("sem evento"), status.color, content, parent);
}

// The start reference supplies the origin, the capture hour and its uncertainty; the end reference
// supplies only its media time. Either may be missing, and the first three rows are still added,
// so the group keeps its basic shape.
InspectorGroup* EventInspector::timeGroup(const TimeKey& key, QWidget* parent) {
    const std::optional<records::TimeRef>& start = key.start;
    const std::optional<records::TimeRef>& end = key.end;
    // The origin stays empty both when there is no start and when the start has none. The origin
    // row is then left out, while the header still asks Labels for a text for the empty value.
    const std::optional<std::string> origin = start ? start->timeOrigin : std::nullopt;
    const bool wallclock = origin == wallclockReceipt;
    QVBoxLayout* column = nullptr;
    QWidget* content = body(column);

    column->addWidget(row("Início", Formatters::mediaTime(start ? start->mediaPtsS : std::nullopt),
                          Theme::textPrimary(), content));
    std::string endText;
    // A known end time wins over the running flag. With an end at 42 seconds the row shows that
    // time even if running is set; without one it reads "Em andamento" while running and a dash
    // otherwise.
    if (end && end->mediaPtsS) {
        endText = Formatters::mediaTime(end->mediaPtsS);
    } else if (key.running) {
        endText = "Em andamento";
    } else {
        endText = "\u2014";
    }
    column->addWidget(row("Fim", endText, Theme::textPrimary(), content));
    column->addWidget(row("Duração", key.duration, Theme::textPrimary(), content));
    const std::optional<std::string> capture = start ? start->captureUtc : std::nullopt;
    // Three cases: no capture hour is muted, an hour taken on receipt is orange as a caution, and
    // an hour of another or unknown origin uses the normal text colour.
    const QColor captureColor =
        capture ? (wallclock ? Theme::orange() : Theme::textPrimary()) : Theme::textSecondary();
    auto* captureRow = row(Labels::timeRefKey(start), Formatters::utc(capture), captureColor, content);
    // The visible key of this row depends on the time reference, so the name that row() derived
    // from it would vary. The fixed name replaces it and keeps the row findable.
    captureRow->setObjectName("captureRow");
    column->addWidget(captureRow);
    // An uncertainty means something only beside an hour, so the row depends on capture. When the
    // hour exists but its uncertainty was not given, the row stays and turns orange, so the gap is
    // noticed.
    if (capture) {
        column->addWidget(row("Incerteza", Labels::timeUncertainty(start),
                              start->captureUtcUncertaintyS ? Theme::textSecondary() : Theme::orange(),
                              content));
    }
    if (origin) {
        column->addWidget(row("Origem da hora", Labels::timeOrigin(origin),
                              wallclock ? Theme::orange() : Theme::textSecondary(), content));
    }
    if (wallclock) {
        column->addWidget(wrappedText(
            QStringLiteral("Hora em que o quadro chegou a este computador, não a hora de exposição. "
                           "Não serve para correlação com satélites ou ADS-B."),
            Typography::caption2(), Theme::textTertiary(), content, "receiptNote"));
    }
    return new InspectorGroup({model_.navigation, model_.navigationOps}, "time",
                              QStringLiteral("Tempo e procedência"), qs(Labels::timeOrigin(origin)),
                              wallclock ? Theme::orange() : Theme::textSecondary(), content, parent);
}

// Adds the observation first, then qualification, track quality and track identifiers, each only
// if the key has it. The observation text doubles as the header summary when there is no
// qualification.
InspectorGroup* EventInspector::measurementGroup(const MeasurementKey& key, QWidget* parent) {
    const std::optional<records::Qualification>& qualification = key.qualification;
    // One test drives both the qualification row and the group header, so the two orange marks
    // cannot disagree. A missing qualification counts as not transient.
    const bool transient = qualification && qualification->kind == "transient";
    QVBoxLayout* column = nullptr;
    QWidget* content = body(column);

    const std::string& observation = key.observation;
    column->addWidget(row("Observação", observation, Theme::textPrimary(), content));
    if (qualification) {
        column->addWidget(row("Qualificação", Labels::qualificationKind(qualification->kind),
                              transient ? Theme::orange() : Theme::textPrimary(), content));
        if (qualification->reasons && !qualification->reasons->empty()) {
            // The separator goes in front of a reason once the text has content, so two reasons
            // "a" and "b" become "a; b" with nothing trailing.
            std::string reasons;
            for (const std::string& reason : *qualification->reasons) {
                reasons += (reasons.empty() ? "" : "; ") + reason;
            }
            column->addWidget(selectableText(qs(reasons), Typography::caption(), Theme::textSecondary(),
                                             content, "qualificationReasons"));
        }
        if (qualification->regionsContext && !qualification->regionsContext->empty()) {
            std::string kinds;
            for (const records::RegionContext& region : *qualification->regionsContext) {
                kinds += (kinds.empty() ? "" : ", ") + Labels::regionKind(region.kind);
            }
            // The version belongs to the whole list and is appended once after the loop. Two kinds
            // "x" and "y" with version 3 read "x, y (v3)"; without a version the brackets are left
            // out.
            if (key.regionsVersion) {
                kinds += " (v" + std::to_string(*key.regionsVersion) + ")";
            }
            column->addWidget(row("Região da cena", kinds, Theme::textSecondary(), content));
            column->addWidget(
                wrappedText(QStringLiteral("A anotação da cena só diz onde a luz foi medida; a detecção "
                                           "sempre olha o quadro inteiro."),
                            Typography::caption2(), Theme::textTertiary(), content, "regionNote"));
        }
    }
    // The quality rows go into this same column, so the position of this call decides that they
    // stand between the qualification and the identifiers.
    if (key.track) {
        trackQualityRows(key, column, content);
    }
    const std::vector<std::string>& ids = key.trackIDs;
    if (!ids.empty()) {
        auto* block = new QWidget(content);
        block->setObjectName("trackIDs");
        auto* stack = widgets::stack(block, 2);
        // The caption is singular for exactly one identifier and plural for more; an empty list
        // never reaches this point.
        stack->addWidget(new PaintedText(ids.size() == 1 ? QStringLiteral("Identificador da trilha")
                                                         : QStringLiteral("Identificadores das trilhas"),
                                         Typography::caption(), Theme::textSecondary(), block));
        std::string joined;
        for (const std::string& id : ids) {
            joined += (joined.empty() ? "" : ", ") + id;
        }
        // The point size is used when it is positive and the pixel size otherwise, since a QFont
        // reports -1 for the unit it was not set in. Passing that -1 on would ask for an invalid
        // size.
        const QFont mono = Typography::monospacedFont(Typography::caption2().pointSizeF() > 0
                                                          ? Typography::caption2().pointSizeF()
                                                          : Typography::caption2().pixelSize());
        stack->addWidget(selectableText(qs(joined), mono, Theme::textTertiary(), block, "trackIDList"));
        column->addWidget(block);
    }
    // The header shows the kind of qualification when there is one, so a collapsed group still
    // tells how the event qualified.
    const std::string summary = qualification ? Labels::qualificationKind(qualification->kind) : observation;
    return new InspectorGroup({model_.navigation, model_.navigationOps}, "measurement",
                              QStringLiteral("Medição e qualificação"), qs(summary),
                              transient ? Theme::orange() : Theme::textSecondary(), content, parent);
}

// Appends to the column given by measurementGroup, which makes the call only when the key has a
// track. Each row has its own condition, so the call may add nothing.
void EventInspector::trackQualityRows(const MeasurementKey& key, QVBoxLayout* into, QWidget* parent) {
    if (key.observedRatio) {
        // The ratio is a fraction and is turned into a percentage without decimals: 0.87 is passed
        // on as 87. If evaluated is 120, " (120)" follows; that count is not shown without a
        // ratio.
        std::string value = Formatters::measure(*key.observedRatio * 100, 0, "% dos quadros avaliados");
        if (key.evaluated) {
            value += " (" + std::to_string(*key.evaluated) + ")";
        }
        into->addWidget(row("Observada", value, Theme::textSecondary(), parent));
    }
    if (key.truncated) {
        into->addWidget(
            symbolNote("scissors"_sym, Theme::textTertiary(),
                       QStringLiteral("Trilha truncada na visualização; trajetória completa no exporte"),
                       Theme::textSecondary(), parent, "truncatedNote"));
    }
}

// The status row has two subjects: the engine's recording when the key has no event, and the
// event's clip when it has one. The note on degraded recording is added after either branch,
// because it concerns both.
InspectorGroup* EventInspector::statusGroup(const ClipKey& key, QWidget* parent) {
    const std::optional<std::string>& recordingState = key.recordingState;
    const presentation::StateLabel recording = Labels::recordingState(recordingState);
    const bool degraded = recordingState == "degraded";
    QVBoxLayout* column = nullptr;
    QWidget* content = body(column);

    std::string summary;
    if (!key.event) {
        column->addWidget(row("Status", recording.text, Theme::textPrimary(), content, recording.color));
        summary = recording.text;
    } else {
        const std::optional<records::ClipInfo>& clip = key.clip;
        // A missing clip and a clip without a state both ask Labels for the empty state, so the
        // row and the header summary always have a text.
        const presentation::StateLabel label = Labels::clipState(clip ? clip->state : std::nullopt);
        summary = label.text;
        column->addWidget(row("Status", label.text, Theme::textPrimary(), content, label.color));
        if (clip && clip->message && !clip->message->empty()) {
            column->addWidget(wrappedText(qs(*clip->message), Typography::caption(), Theme::textTertiary(),
                                          content, "clipMessage"));
        }
        const std::optional<std::string> faithful = clip ? clip->timeFaithful : std::nullopt;
        // Labels decides whether the value deserves a row, and an empty answer leaves it out.
        // Among the values shown, only "original" gets the quiet colour; the others are orange.
        if (const std::optional<std::string> cadence = Labels::timeFaithful(faithful)) {
            column->addWidget(row("Cadência", *cadence,
                                  faithful == "original" ? Theme::textSecondary() : Theme::orange(),
                                  content));
        }
        if (clip && clip->protected_ == true) {
            auto* chip = new widgets::Chip(QStringLiteral("Clipe protegido"), Theme::cyan(), content);
            chip->setObjectName("protectedChip");
            chip->setShrinks(true);
            column->addWidget(chip, 0, Qt::AlignLeft);
        }
    }
    // The fallback sentence stands in when the engine gave no message. The same flag colours the
    // header below, so an event whose clip is fine can still have an orange header.
    if (degraded) {
        const std::optional<std::string>& message = key.recordingMessage;
        column->addWidget(symbolNote("exclamationmark.triangle"_sym, Theme::orange(),
                                     QStringLiteral("Gravação degradada: ") +
                                         qs(message.value_or("novos clipes recusados; a captura continua.")),
                                     Theme::orange(), content, "degradedNote"));
    }
    return new InspectorGroup({model_.navigation, model_.navigationOps}, "clip",
                              QStringLiteral("Clipe e gravação"), qs(summary),
                              degraded ? Theme::orange() : Theme::textSecondary(), content, parent);
}

} // namespace orvane::events
