/*
 * Turns an event into a short explanation and one still. The static functions choose the keyframe
 * and the wording from their arguments alone, and rebuild() puts the results into widgets. The
 * constructor lays out the fixed frame once; setInputs() stores changed inputs and calls rebuild()
 * again. The state and reason texts are updated in place, while the still block is replaced as a
 * whole.
 */
#include "events/StillFocusView.h"

#include "events/EvidenceGalleryStill.h"
#include "presentation/Labels.h"
#include "presentation/Theme.h"
#include "records/Equality.h"
#include "records/EventQueries.h"
#include "widgets/PaintedText.h"
#include "widgets/PanelModifier.h"
#include "widgets/RoundedFill.h"
#include "widgets/Symbols.h"
#include "widgets/Typography.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace orvane::events {

using presentation::Labels;
using presentation::Theme;
using widgets::PaintedText;
using widgets::Typography;
using namespace widgets::symbol_literals;

namespace {

// Works on its own copy, so the caller's font keeps its weight.
QFont stillWeighted(QFont font, QFont::Weight weight) {
    font.setWeight(weight);
    return font;
}

qreal symbolSize(const QFont& font) {
    // QFont reports a pixel size of -1 when the font was sized in points; the point size is used
    // then.
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
}

} // namespace

EventStillFocusView::EventStillFocusView(Parts model, records::Event event,
                                         std::optional<std::string> playbackFailure, bool hasReplayTrack,
                                         QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , event_(std::move(event))
    , playbackFailure_(std::move(playbackFailure))
    , hasReplayTrack_(hasReplayTrack) {
    setObjectName("stillFocusView");
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* header = new QHBoxLayout();
    const QFont headerFont = stillWeighted(Typography::callout(), QFont::DemiBold);
    header->addWidget(new PaintedText(widgets::Symbols::glyph("photo"_sym),
                                      widgets::Symbols::font(symbolSize(headerFont)), Theme::cyan(),
                                      content));
    auto* title = new PaintedText(QStringLiteral("Registro sem vídeo"), headerFont, Theme::cyan(), content);
    title->setObjectName("stillTitle");
    header->addWidget(title);
    header->addStretch(1);
    state_ = new PaintedText(QString(), Typography::caption(), Theme::textSecondary(), content);
    state_->setObjectName("clipState");
    header->addWidget(state_);
    column->addLayout(header);

    reason_ = new PaintedText(QString(), Typography::callout(), Theme::textSecondary(), content);
    reason_->setObjectName("stillReason");
    reason_->setMaxLines(0);
    column->addWidget(reason_);

    auto* panel = widgets::panel(content, 12, false);
    panel->setParent(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);
    // Comes last because rebuild() writes to state_ and reason_ and finds the column through the
    // parent of reason_.
    rebuild();
}

void EventStillFocusView::setInputs(records::Event event, std::optional<std::string> playbackFailure,
                                    bool hasReplayTrack) {
    // Equal inputs keep the present still, so its image block is not torn down and created again.
    // The comparison must precede the moves below, which empty the arguments.
    if (event == event_ && playbackFailure == playbackFailure_ && hasReplayTrack == hasReplayTrack_) {
        return;
    }
    event_ = std::move(event);
    playbackFailure_ = std::move(playbackFailure);
    hasReplayTrack_ = hasReplayTrack;
    rebuild();
}

// The first keyframe present in the order of the table wins. An event with "before" and "after"
// but no "edge" gives "before" with the caption "Antes"; one with none of the three gives nothing,
// and rebuild() shows the placeholder.
std::optional<EventStillFocusView::Choice> EventStillFocusView::selected(const records::Event& event) {
    static const Choice order[] = {{"edge", "Na borda"}, {"before", "Antes"}, {"after", "Após"}};
    for (const Choice& choice : order) {
        if (records::keyframe(event, choice.name)) {
            return choice;
        }
    }
    return std::nullopt;
}

// The first source that has something to say wins: the playback failure, the clip's own message, a
// sentence for the clip's state, then a general sentence. A failure therefore hides whatever the
// clip reports.
std::string EventStillFocusView::reason(const records::Event& event,
                                        const std::optional<std::string>& playbackFailure) {
    if (playbackFailure && !playbackFailure->empty()) {
        // The failure names its own cause (the transfer, the decoder, the engine's answer).
        std::string text = *playbackFailure;
        // back() needs a non-empty text, which the condition above ensures. "Falha ao abrir" gains
        // a full stop before the second sentence is joined, while "Falha ao abrir." is left as it
        // is.
        if (text.back() != '.') {
            text += '.';
        }
        return text + " Os quadros-chave disponíveis continuam preservados.";
    }
    if (event.clip) {
        // An empty message counts as none and lets the state decide.
        if (event.clip->message && !event.clip->message->empty()) {
            return *event.clip->message;
        }
        // The state is optional; an absent one equals none of these texts and falls through to the
        // general sentence.
        if (event.clip->state == "preparing") {
            return "O vídeo ainda está sendo preparado.";
        }
        if (event.clip->state == "failed") {
            return "O motor informou uma falha ao gravar o vídeo.";
        }
        if (event.clip->state == "vetoed_by_zone") {
            return "A zona de ação preservou o evento sem gravar um clipe.";
        }
    }
    // Reached without a clip, and for a clip with no message whose state is absent or not listed
    // above.
    return "O motor preservou este evento por meio dos quadros-chave disponíveis.";
}

std::string EventStillFocusView::relativeTime(const records::Event& event,
                                              const records::Keyframe& keyframe) {
    return EvidenceStill::relativeTime(event, keyframe, "início \u2022 ");
}

void EventStillFocusView::rebuild() {
    // A missing clip and a clip without a state are labelled alike, as an absent state.
    state_->setText(
        QString::fromStdString(Labels::clipState(event_.clip ? event_.clip->state : std::nullopt).text));
    reason_->setText(QString::fromStdString(reason(event_, playbackFailure_)));
    // The cast holds because reason_ is a direct child of the content widget, whose layout the
    // constructor made a QVBoxLayout. Moving reason_ into another container would break it.
    auto* column = static_cast<QVBoxLayout*>(reason_->parentWidget()->layout());
    // There is no still on the first run. Later, removeWidget() only takes the old one out of the
    // layout, so it is also hidden at once and then deleted from the event loop, which lets any
    // handler of its own that is still running finish.
    if (still_) {
        column->removeWidget(still_);
        still_->hide();
        still_->deleteLater();
    }
    const std::optional<Choice> choice = selected(event_);
    const std::optional<records::Keyframe> keyframe =
        choice ? records::keyframe(event_, choice->name) : std::nullopt;
    // selected() made the same lookup, so the keyframe is expected whenever there is a choice;
    // testing both guards the dereferences below.
    if (choice && keyframe) {
        still_ = new QWidget(reason_->parentWidget());
        still_->setObjectName("chosenStill");
        auto* stack = new QVBoxLayout(still_);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(10);
        // With the caption "Na borda" and the time "início • 00:00:12" the badge reads "Na borda •
        // início • 00:00:12".
        const QString badge =
            QString::fromStdString(choice->caption + " \u2022 " + relativeTime(event_, *keyframe));
        stack->addWidget(new KeyframeImageBlock({model_.link, model_.linkOps}, event_, choice->name, badge,
                                                10, QMargins(6, 6, 6, 6), still_));
        // The note speaks of the frame shown above it, so the placeholder branch has no
        // counterpart.
        if (hasReplayTrack_) {
            auto* note =
                new PaintedText(QStringLiteral("O quadro original fica sem marcação quando não há vínculo "
                                               "seguro entre sua identidade e a medição."),
                                Typography::caption(), Theme::textTertiary(), still_);
            note->setObjectName("replayNote");
            note->setMaxLines(0);
            stack->addWidget(note);
        }
    } else {
        // The placeholder is held in the same still_ pointer, so the next rebuild() removes either
        // kind in the same way.
        still_ = new widgets::RoundedFill(Theme::panelRaised(), 8, reason_->parentWidget());
        still_->setObjectName("noStill");
        auto* row = new QHBoxLayout(still_);
        row->setContentsMargins(14, 14, 14, 14);
        row->setSpacing(10);
        row->addWidget(new PaintedText(widgets::Symbols::glyph("photo.badge.exclamationmark"_sym),
                                       widgets::Symbols::font(18), Theme::textTertiary(), still_),
                       0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        texts->addWidget(new PaintedText(QStringLiteral("Sem quadro disponível"),
                                         stillWeighted(Typography::callout(), QFont::Medium),
                                         Theme::textPrimary(), still_));
        auto* detail = new PaintedText(QStringLiteral("O evento não possui uma imagem armazenada."),
                                       Typography::caption(), Theme::textTertiary(), still_);
        detail->setMaxLines(0);
        texts->addWidget(detail);
        row->addLayout(texts, 1);
    }
    column->addWidget(still_);
    // A child created under a parent that is already visible starts hidden, as happens when
    // setInputs() triggers the rebuild.
    still_->show();
}

} // namespace orvane::events
