/*
 * Builds the review screen of one event and keeps it in step with the model. The constructor lays
 * out the header, clip area, analysis panel and revision history inside one scroll area, then
 * hands refresh to an observation tracker. Each refresh reads the model and pushes the values down
 * into the child widgets; the children are kept where possible and replaced only when what they
 * show calls for it. The clip area holds either the player or the still above the evidence
 * gallery. Playback and replay data are requested separately through prepareClip, after
 * construction and when the clip state changes.
 */
#include "review/ReviewView.h"

#include "app-model/CatalogState.h"
#include "app-model/LinkState.h"
#include "app-model/NavigationState.h"
#include "app-model/ReviewState.h"
#include "app-model/SettingsState.h"
#include "app-model/StationState.h"
#include "events/EvidenceGallery.h"
#include "events/StillFocusView.h"
#include "platform/Async.h"
#include "platform/ObservationTracker.h"
#include "player/ReviewPlayback.h"
#include "presentation/Theme.h"
#include "records/Source.h"
#include "review/AnalysisPanel.h"
#include "review/ReviewWidgets.h"
#include "review/RevisionHistory.h"
#include "widgets/Chip.h"
#include "widgets/PaintedText.h"
#include "widgets/PanelModifier.h"
#include "widgets/Symbols.h"
#include "widgets/Typography.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

namespace orvane::review {

using presentation::Theme;
using widgets::PaintedText;
using widgets::Typography;
using namespace widgets::symbol_literals;

namespace {

// The screen's vertical scroll, which stays where the operator put it while the panels change.
// A panel rebuilt from new data (the analysis panel when a job starts or ends, the stills when the
// event reloads) can leave the screen shorter for a moment, until its new parts show; the position
// the range cut then comes back once the screen is tall enough again. And focus that moves because
// its widget was disabled or hidden ("Analisar" while a job runs, "Cancelar" when it ends) leaves the
// scroll alone: only the keyboard's own moves bring the newly focused widget into view.
class ReviewScroll : public QScrollArea {
public:
    explicit ReviewScroll(QWidget* parent)
        : QScrollArea(parent) {
        setFocusPolicy(Qt::NoFocus); // it only scrolls: not a Tab stop
        QScrollBar* bar = verticalScrollBar();
        // Records each position that does not come from the range handler below. Without the flag,
        // a value cut to a shorter range would replace the position to return to.
        connect(bar, &QScrollBar::valueChanged, this, [this](int value) {
            if (!restoring_) {
                wanted_ = value;
            }
        });
        // Emitted before the bar cuts its value to the new range: the value set here is inside it.
        connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int minimum, int maximum) {
            // With 800 wanted and a range shrinking to 0–500, the bar goes to 500 while wanted_
            // stays 800; when the range grows to 0–1200 the bar returns to 800. The flag works
            // because setValue emits valueChanged before it returns.
            restoring_ = true;
            bar->setValue(std::clamp(wanted_, minimum, maximum));
            restoring_ = false;
        });
    }

protected:
    bool focusNextPrevChild(bool next) override {
        // Read before focus moves, since afterwards focusWidget would name the new widget. Qt
        // itself calls this method when the focused widget is disabled or hidden, so the state of
        // the widget being left tells that case from a Tab press.
        const QWidget* leaving = focusWidget();
        if (leaving && (!leaving->isEnabled() || !leaving->isVisible())) {
            // The base class moves focus without scrolling; QScrollArea's version also makes the
            // newly focused widget visible.
            return QAbstractScrollArea::focusNextPrevChild(next);
        }
        return QScrollArea::focusNextPrevChild(next);
    }

private:
    // The last position asked for, which may lie beyond the current range.
    int wanted_ = 0;
    bool restoring_ = false;
};

} // namespace

ReviewView::ReviewView(Parts model, std::string eventID, PlayerFactory player, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , eventID_(std::move(eventID))
    , makePlayer_(std::move(player)) {
    setObjectName("reviewView");
    auto* outer = stack(this, 0);
    auto* scroll = new ReviewScroll(this);
    scroll->setObjectName("reviewScroll");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    outer->addWidget(scroll);

    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);

    // Header.
    auto* header = new QHBoxLayout();
    header->setSpacing(12);
    auto* back = new QPushButton(widgets::Symbols::icon("chevron.left"_sym, Theme::textPrimary()),
                                 QStringLiteral("Eventos"), content);
    back->setObjectName("backToEvents");
    // Said apart from the header's "Eventos" tab: this one leaves the review.
    back->setAccessibleName(QStringLiteral("Voltar para Eventos"));
    connect(back, &QPushButton::clicked, this, [this] { model_.navigationOps.closeReview(); });
    header->addWidget(back);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(1);
    title_ = new PaintedText(QString(), Typography::systemFont(17, QFont::DemiBold), Theme::textPrimary(),
                             content);
    title_->setObjectName("reviewTitle");
    titles->addWidget(title_);
    trackLine_ = new PaintedText(QString(), Typography::callout(), Theme::textSecondary(), content);
    trackLine_->setObjectName("primaryTrackLine");
    titles->addWidget(trackLine_);
    header->addLayout(titles, 1);
    chips_ = new QHBoxLayout();
    chips_->setSpacing(6);
    header->addLayout(chips_);
    reload_ = new QPushButton(widgets::Symbols::icon("arrow.clockwise"_sym, Theme::textPrimary()), QString(),
                              content);
    reload_->setObjectName("reloadReview");
    reload_->setAccessibleName(QStringLiteral("Recarregar"));
    connect(reload_, &QPushButton::clicked, this, [this] {
        const std::string id = eventID_;
        // The lambda captures nothing and takes the model and id by value, so the coroutine owns
        // its copies and does not touch the view, which may be closed while the reload is still
        // waiting. Reviews are loaded after the event reload has completed.
        platform::detach([](Parts model, std::string id) -> QCoro::Task<void> {
            co_await model.catalogOps.reloadEvent(id);
            co_await model.reviewOps.loadReviews(id);
        }(model_, id));
    });
    header->addWidget(reload_);
    column->addLayout(header);

    // Clip area.
    clipArea_ = new QWidget(content);
    clipArea_->setObjectName("clipArea");
    // Index 0 of this layout is for the player or the still; the gallery is appended after it.
    // refreshClipArea fills it once the event is loaded.
    clipLayout_ = stack(clipArea_, 12);
    column->addWidget(clipArea_);

    analysis_ =
        new AnalysisPanel({model_.navigationOps, model_.catalogOps, model_.reviewOps}, eventID_, nullptr);
    column->addWidget(widgets::panel(analysis_, 12));
    history_ = new RevisionHistory(model_.reviewOps, eventID_, nullptr);
    column->addWidget(widgets::panel(history_, 12));
    // Takes the spare height, so that short panels stay at the top instead of spreading out.
    column->addStretch(1);
    scroll->setWidget(content);

    // The title, chips, reload button, clip area and both panels must exist by now, because
    // refresh uses them without null checks.
    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
    adopt(this);
    // Coming into view: the clip player and the replay data of this event.
    prepareClip();
}

void ReviewView::prepareClip() {
    // Queued, so the requests run from the event loop and not inside the constructor or a refresh
    // that is still reading the model. With this view as the context object, Qt drops a pending
    // call if the view is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            model_.reviewOps.preparePlayback(eventID_);
            model_.reviewOps.loadReplayMetadata(eventID_);
        },
        Qt::QueuedConnection);
}

void ReviewView::refresh() {
    const std::optional<records::Event> event = model_.catalogOps.event(eventID_);
    refreshHeader(event);

    const std::optional<std::string> clipState = event && event->clip ? event->clip->state : std::nullopt;
    // The first refresh only records the state, since the constructor queues its own request.
    // Later changes ask again, for instance when the clip becomes "saved", or when the event was
    // not loaded at first and then arrives with a clip state.
    if (clipStateSeen_ && clipState != clipState_) {
        prepareClip();
    }
    clipStateSeen_ = true;
    clipState_ = clipState;

    // Until the event is loaded the area is hidden and its children are left untouched.
    clipArea_->setVisible(event.has_value());
    if (event) {
        refreshClipArea(*event);
    }

    AnalysisInputs analysis;
    const std::map<std::string, records::AnalysisJob>& jobs = model_.catalog.jobsByEvent.get();
    // No entry leaves the job absent, which canAnalyse reads as nothing running.
    if (auto found = jobs.find(eventID_); found != jobs.end()) {
        analysis.job = found->second;
    }
    analysis.provider = model_.settings.providerStatus.get();
    analysis.connected = model_.link.connection.get().isConnected();
    analysis.readOnly = model_.linkOps.isReadOnly();
    analysis.useLLM = model_.review.useLLMForAnalysis.get();
    analysis_->setInputs(std::move(analysis));

    HistoryInputs history;
    const std::map<std::string, std::vector<records::ReviewRevision>>& reviews =
        model_.catalog.reviewsByEvent.get();
    if (auto found = reviews.find(eventID_); found != reviews.end()) {
        history.revisions = found->second;
    }
    history.readOnly = model_.linkOps.isReadOnly();
    history_->setInputs(std::move(history));
}

void ReviewView::refreshHeader(const std::optional<records::Event>& event) {
    const QString title = QString::fromStdString(ReviewTexts::title(event, eventID_));
    title_->setText(title);
    // The accessible name is announced only when it really differs, not at each refresh.
    if (const QString name = QStringLiteral("Revisar ") + title; name != paneName_) {
        paneName_ = name;
        nameChanged(this);
    }
    // Stays absent when the model has no entry for this event; primaryTrackLabel then falls back
    // to the event's own track id.
    std::optional<std::vector<records::Track>> tracks;
    const std::map<std::string, std::vector<records::Track>>& byEvent = model_.catalog.tracksByEvent.get();
    if (auto found = byEvent.find(eventID_); found != byEvent.end()) {
        tracks = found->second;
    }
    const std::string line = ReviewTexts::primaryTrackLabel(event, tracks);
    trackLine_->setText(QString::fromStdString(line));
    trackLine_->setVisible(!line.empty());

    std::vector<ReviewChip> chips;
    if (event) {
        chips = ReviewTexts::headerChips(*event, model_.stationOps.source(event->sourceId));
    }
    // Chips are rebuilt only when a text, a colour or their order changes, so an unrelated refresh
    // does not destroy and recreate widgets.
    if (chips != shownChips_) {
        shownChips_ = chips;
        clearLayout(chips_);
        for (const ReviewChip& chip : chips) {
            auto* view = new widgets::Chip(QString::fromStdString(chip.text), chip.color, this);
            view->setObjectName("headerChip");
            chips_->addWidget(view);
        }
    }
    reload_->setVisible(event.has_value());
}

void ReviewView::refreshClipArea(const records::Event& event) {
    std::optional<PlayerFacts> player;
    // The playback's own event id goes along, because clipChoice has to tell whether a failure
    // concerns this event.
    if (const std::shared_ptr<player::ReviewPlayback>& playback = model_.review.playback.get()) {
        player = PlayerFacts{playback->eventID, playback->failed.get()};
    }
    const ClipChoice choice =
        ReviewTexts::clipChoice(event, model_.review.playbackError.get(), player, eventID_);
    if (choice.player) {
        // Hiding takes the still out of the layout at once, while deletion waits for the event
        // loop. The pointer is cleared so that a later refresh builds a new still instead of using
        // one about to be deleted.
        if (still_) {
            still_->hide();
            still_->deleteLater();
            still_ = nullptr;
        }
        // Built once and kept while the choice stays with the player, so further refreshes leave
        // it alone. Without a factory an empty widget takes its place.
        if (!playerPanel_) {
            player_ = makePlayer_ ? makePlayer_(eventID_, nullptr) : new QWidget();
            // A name set by the factory is kept; the default fills in only when there is none.
            player_->setObjectName(player_->objectName().isEmpty() ? QStringLiteral("reviewPlayer")
                                                                   : player_->objectName());
            playerPanel_ = widgets::panel(player_, 12);
            playerPanel_->setObjectName("playerPanel");
            clipLayout_->insertWidget(0, playerPanel_);
        }
    } else {
        // Both pointers are cleared together: playerPanel_ decides whether a player exists, and
        // coming back to the clip makes a new one through the factory.
        if (playerPanel_) {
            playerPanel_->hide();
            playerPanel_->deleteLater();
            playerPanel_ = nullptr;
            player_ = nullptr;
        }
        const bool hasReplayTrack = model_.reviewOps.replayTrack(eventID_) != nullptr;
        if (!still_) {
            still_ = new events::EventStillFocusView({model_.link, model_.linkOps}, event, choice.failure,
                                                     hasReplayTrack, clipArea_);
            still_->setObjectName("reviewStill");
            // Inserted at the front because the gallery may already be in the layout, for example
            // after a player that failed.
            clipLayout_->insertWidget(0, still_);
        } else {
            still_->setInputs(event, choice.failure, hasReplayTrack);
        }
    }
    // Independent of the choice above: the gallery survives a switch between player and still and
    // just receives the new event.
    if (!gallery_) {
        gallery_ = new events::EventEvidenceGallery({model_.link, model_.linkOps}, event, clipArea_);
        gallery_->setObjectName("reviewGallery");
        clipLayout_->addWidget(gallery_);
    } else {
        gallery_->setEvent(event);
    }
}

} // namespace orvane::review
