/*
 * Shows the review of one event: picture, transport, status line, layer toggles and provenance.
 * Each refresh reads the models and the player into one Snapshot, writes it to the child widgets
 * and only then reacts to what changed. Operator input goes the other way, to the player or the
 * model's operations, and comes back through a refresh. The model holds a single player that may
 * belong to another event, so handlers look it up and match its event each time. Marker, trail and
 * hit tests follow the still on screen, not the playhead.
 */
#include "playback/EventPlaybackView.h"

#include "app-model/CatalogState.h"
#include "app-model/LinkState.h"
#include "app-model/NavigationState.h"
#include "app-model/ReviewState.h"
#include "app-model/SettingsState.h"
#include "app-model/StationState.h"
#include "platform/ObservationTracker.h"
#include "playback/MagnifierLens.h"
#include "playback/PictureFit.h"
#include "playback/PlaybackPicture.h"
#include "playback/PlaybackStatusLine.h"
#include "playback/PlaybackTexts.h"
#include "playback/PlaybackTransport.h"
#include "playback/PlayerKeys.h"
#include "playback/ReplayOverlayCanvas.h"
#include "player/ReplayGeometry.h"
#include "player/ReviewPlayback.h"
#include "presentation/Labels.h"
#include "presentation/Theme.h"
#include "records/Formatters.h"
#include "records/Source.h"
#include "shell/ContentRouter.h"
#include "widgets/AccessibleText.h"
#include "widgets/Announcement.h"
#include "widgets/Chip.h"
#include "widgets/PaintedText.h"
#include "widgets/Symbols.h"
#include "widgets/Typography.h"
#include "widgets/WidgetParts.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace orvane::playback {

using app::ClientPrefs;
using presentation::Labels;
using presentation::Theme;
using widgets::PaintedText;
using widgets::qs;
using widgets::Symbols;
using widgets::Typography;
using namespace widgets::symbol_literals;
using namespace std::chrono_literals;
namespace Formatters = records::Formatters;
namespace Rules = PlaybackRules;
namespace Texts = PlaybackTexts;

namespace {

// Starts without text; refreshProvenance fills it. Tabular digits keep a line from shifting when
// its numbers change.
PaintedText* caption(QWidget* parent, const char* name, const QColor& color = Theme::textTertiary()) {
    auto* out = new PaintedText(QString(), Typography::caption(), color, parent);
    out->setObjectName(name);
    out->setTabularDigits(true);
    return out;
}

// Three frame periods in seconds: 3 / 25 = 0.12 at 25 fps. An unknown rate of 0 takes the fixed
// 0.2 instead of dividing by zero.
double trailContinuity(const player::ClipTimeline& timeline) {
    return timeline.fps() > 0 ? 3 / timeline.fps() : 0.2;
}

} // namespace

// All that one refresh needs, read in one pass so that every part of the view shows the same
// state. The shared pointers keep their objects alive for that long, but the raw pointers are
// borrowed, so a Snapshot must not be kept after the call that made it.
struct EventPlaybackView::Snapshot {
    std::optional<records::Event> event;
    std::optional<records::Source> source;
    std::optional<records::Scene> scene;
    // The model's current player, whichever event it belongs to. It also keeps the object behind
    // `player` alive.
    std::shared_ptr<player::ReviewPlayback> anyPlayer;
    player::ReviewPlayback* player = nullptr; // the player of this event
    std::optional<std::string> failed;
    // Seconds the clip's transfer has brought nothing (`ReviewPlayback::transferStalledFor`).
    std::optional<std::int64_t> stalledFor;
    // The same for the clip downloaded whole before it plays (`ReviewState::playbackDownloadStalledFor`).
    std::optional<std::int64_t> downloadStalledFor;
    bool displayReady = false;
    QImage still;
    QImage stillDetail; // the part of the frame made for the lens
    QRect stillDetailRect;
    bool hasStill = false;
    // Clip time of the still, kept apart from currentTime because the playhead can be ahead of the
    // frame on screen.
    std::optional<double> frameClipTime;
    std::optional<QSizeF> videoSize;
    bool playing = false;
    double currentTime = 0;
    // Where a seek still under way is heading; empty when none is pending.
    std::optional<double> seekTarget;
    double duration = 0;
    double rate = 1;
    ClientPrefs prefs;
    // Shared with the model, which builds them once for the data they come from.
    std::shared_ptr<const player::ClipTimeline> timeline;
    std::shared_ptr<const std::vector<player::TrackReplay>> tracks;
    std::shared_ptr<const player::TrackReplay> chosen;
    // The track id picked for this event, empty until there is a pick. `chosen` is the track the
    // model answers with and may be null.
    std::optional<std::string> choice;
    // The model's own records, valid during the refresh that read them.
    const records::ReplayMetadata* replay = nullptr;
    // Null when the catalog has no entry for this event, which differs from an entry with an empty
    // list.
    const std::vector<records::Track>* storedTracks = nullptr;
    bool playbackLoading = false;
    std::optional<std::string> playbackError;
    std::optional<records::RecordingStatus> recording;
    std::optional<QSizeF> measurement;
    // Without a frame on screen no instant is known; the clip itself may well be there.
    player::ClipInstant instant = player::ClipInstant::unavailable(records::ReplayUnavailable::unknown);
    // The engine's replay description of the clip: being read, or not read the last time.
    bool replayLoading = false;
    bool replayUnread = false;
    // A re-encoded clip's timeline that waits for that description, still being read: whether the
    // marker can be synchronised is not known yet.
    bool awaitingDescription = false;
    player::ReplayMarker marker = player::ReplayMarker::unavailable(records::ReplayUnavailable::unknown);
    std::optional<std::string> poster;
    bool canUseZoom = false;
    std::optional<double> focus;
};

// Saves through settingsOps, ignoring the prefs passed to the callback, and runs on the system
// clock. The other constructor lets the caller supply both.
EventPlaybackView::EventPlaybackView(Parts model, std::string eventID, QWidget* parent)
    : EventPlaybackView(
          model, std::move(eventID), [ops = &model.settingsOps](const ClientPrefs&) { ops->savePrefs(); },
          platform::Clock::system(), parent) {}

// Builds the children from top to bottom and creates the tracker last, because its first refresh
// writes to the widgets made before it.
EventPlaybackView::EventPlaybackView(Parts model, std::string eventID, SavePrefs savePrefs,
                                     platform::Clock& clock, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , eventID_(std::move(eventID))
    , savePrefs_(std::move(savePrefs))
    , clock_(clock) {
    setObjectName("eventPlaybackView");
    auto* stack = widgets::stack(this, 8);

    auto* heading = new QWidget(this);
    buildHeading(heading);
    stack->addWidget(heading);

    // Functions rather than values, so that the picture reads the present link, generation and
    // engine count whenever it asks, also after a reconnection.
    widgets::RemoteImageModel images{[this] { return model_.link.api.get(); },
                                     [this] { return model_.linkOps.currentGeneration(); },
                                     [this] { return model_.link.engineReturns.get(); }};
    picture_ = new PlaybackPicture(std::move(images), this);
    picture_->onClick = [this](QPointF p, QSizeF bounds) { selectTrack(p, bounds); };
    picture_->onZoomPoint = [this](std::optional<QPointF> p) {
        zoomPoint_ = p;
        tracker_->refreshNow();
    };
    picture_->onResized = [this] {
        // The tracker is created at the end of the constructor; a resize before that has nothing
        // to refresh, and the first refresh reads the size anyway.
        if (tracker_) {
            tracker_->refreshNow();
        }
    };
    stack->addWidget(picture_);

    transport_ = new PlaybackTransport(this);
    transport_->onTogglePlay = [this] { togglePlay(); };
    transport_->onStep = [this](int frames) { step(frames); };
    transport_->onSeek = [this](double to) {
        // The player is looked up at each call and not captured: the model may have replaced it,
        // or moved on to another event, since the handler was set.
        if (player::ReviewPlayback* p = playerOfThisEvent()) {
            p->seek(to);
        }
    };
    transport_->onRate = [this](double rate) {
        if (player::ReviewPlayback* p = playerOfThisEvent()) {
            p->setRate(rate);
        }
    };
    transport_->onGoToEvent = [this] { goToEvent(); };
    transport_->onFindObject = [this] { jumpToFirstObservation(); };
    transport_->onChooseTrack = [this](const std::string& id) {
        model_.reviewOps.chooseReplayTrack(eventID_, id);
    };
    stack->addWidget(transport_);
    // In a scrolled page, the picture leaves the controls under it on screen.
    new PictureFit(picture_, transport_);
    // The player's keys act wherever the review's focus is, not only on the slider.
    new PlayerKeys(this, transport_->slider(), [this](const QWidget* focus) { return inReview(focus); },
                   {[this](int frames) { step(frames); }, [this](double seconds) { move(seconds); },
                    [this] { togglePlay(); }});

    status_ = new PlaybackStatusLine(this);
    stack->addWidget(status_);

    auto* toggles = new QWidget(this);
    buildToggles(toggles);
    stack->addWidget(toggles);

    auto* provenance = new QWidget(this);
    buildProvenance(provenance);
    stack->addWidget(provenance);
    stack->addStretch(1);

    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    // Fills the widgets and records the values that applyReactions compares later refreshes with.
    // This first pass never counts as a change, so it does not apply the opening position.
    tracker_->refreshNow();
}

bool EventPlaybackView::inReview(const QWidget* focus) const {
    // Needs a focus widget that is not null. The window is compared first because the walk over
    // the parents would otherwise climb out of a dialog owned by this view and accept its keys as
    // the player's.
    if (focus->window() != window()) {
        return false;
    }
    // The review's screen and the inspector beside it.
    for (const QWidget* widget = focus; widget != nullptr; widget = widget->parentWidget()) {
        if (widget == this || qobject_cast<const shell::RoutedPlace*>(widget) != nullptr) {
            return true;
        }
    }
    return false;
}

void EventPlaybackView::togglePlay() {
    if (player::ReviewPlayback* p = playerOfThisEvent()) {
        // Marks the coming change as the operator's own, so that speakTransport announces it. It
        // is set before the player acts, so the refresh that shows the change already finds it; a
        // pause that comes from elsewhere stays silent.
        sayPlaying_ = true;
        p->togglePlay();
    }
}

void EventPlaybackView::step(int frames) {
    if (player::ReviewPlayback* p = playerOfThisEvent()) {
        // Handlers read with peek(), since they need the value once and have nothing to keep up to
        // date.
        const auto& all = model_.review.replayByEvent.peek();
        const auto found = all.find(eventID_);
        sayPosition_ = true;
        // A missing description is passed on as null. speakTransport gives stepFPS the same two
        // records, so the spoken position is worked out at the same rate as the step.
        p->step(frames, Rules::stepFPS(found == all.end() ? nullptr : &found->second,
                                       model_.catalogOps.event(eventID_)));
    }
}

void EventPlaybackView::move(double seconds) {
    if (player::ReviewPlayback* p = playerOfThisEvent()) {
        // Starts from the target of a pending seek, so quick key presses add up: with the playhead
        // at 10 s and a seek to 15 s under way, another 5 s leads to 20 s and not to 15 s again.
        const double from = p->pendingSeekPosition().value_or(p->currentTime.peek());
        const double duration = p->duration.peek();
        sayPosition_ = true;
        // An unknown duration of 0 must not pin the position to the start, so the upper bound
        // becomes the target itself: from 3 s, +5 gives 8 s. For a backward move the bound stays
        // at `from`, so 3 s and -5 clamps -2 to 0; without the inner max the bound would be -2,
        // below the lower one, which std::clamp does not allow.
        p->seek(std::clamp(from + seconds, 0.0, duration > 0 ? duration : from + std::max(seconds, 0.0)));
    }
}

// Compares the snapshot with what the last call saw and speaks only if a flag set by togglePlay,
// step or move is up. The first call has nothing to compare with and just records the state.
void EventPlaybackView::speakTransport(const Snapshot& s) {
    // What the operator's own play, pause or step did, once it shows (a step on the slider too: its
    // knob keeps quiet then); the slider says where its other keys took it.
    if (playingShown_ && *playingShown_ != s.playing && sayPlaying_) {
        sayPlaying_ = false;
        widgets::Announcement::say(
            this, s.playing
                      ? QStringLiteral("Reproduzindo.")
                      : QStringLiteral("Pausado em ") +
                            QString::fromStdString(records::Formatters::mediaTime(s.currentTime)) + u'.');
    } else if (sayPosition_ && !s.playing && !s.seekTarget && positionShown_ &&
               *positionShown_ != s.currentTime) {
        // Reached only once the move has landed: paused, no seek pending, and a position other
        // than the one last shown. Positions passed on the way are not spoken.
        sayPosition_ = false;
        widgets::Announcement::say(this, QString::fromStdString(Texts::stepPosition(
                                             s.currentTime, Rules::stepFPS(s.replay, s.event))));
    }
    // While the clip plays the position changes by itself, so a step not yet spoken is dropped;
    // otherwise the next pause could be announced as that step.
    if (s.playing) {
        sayPosition_ = false;
    }
    playingShown_ = s.playing;
    positionShown_ = s.currentTime;
}

EventPlaybackView::~EventPlaybackView() {
    // The player belongs to the model and may outlive this view, so the request for lens detail is
    // withdrawn here.
    askDetail(nullptr, std::nullopt);
    // The monitor was created without a parent and its callback holds `this`, so nothing else
    // would end it together with the view.
    if (zoomEscapeMonitor_) {
        delete zoomEscapeMonitor_.data();
    }
}

// Keeps at most one request for lens detail, together with the player that received it, and passes
// on changes only. A missing player or a missing detail both mean that no request should stand.
void EventPlaybackView::askDetail(player::ReviewPlayback* player,
                                  std::optional<MagnifierLens::Detail> detail) {
    if (!player || !detail) {
        player = nullptr;
        detail.reset();
    }
    // refreshPicture calls this on every refresh; an unchanged request stops here instead of being
    // sent to the player again.
    if (detailPlayer_.data() == player && detailAsked_ == detail) {
        return;
    }
    // Only a player that is being left, for another one or for none, has its request cleared. The
    // same player simply gets the new region below.
    if (detailPlayer_ && detailPlayer_.data() != player) {
        detailPlayer_->setDetail({}, {});
    }
    detailPlayer_ = player;
    detailAsked_ = detail;
    if (player) {
        player->setDetail(detail->region, detail->size);
    }
}

void EventPlaybackView::buildHeading(QWidget* into) {
    auto* column = widgets::stack(into, 2);
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    row->addWidget(
        new PaintedText(Symbols::glyph("play.rectangle"_sym), Symbols::font(13), Theme::cyan(), into), 0,
        Qt::AlignVCenter);
    QFont title = Typography::systemFont(11, QFont::DemiBold);
    auto* heading = new PaintedText(QString::fromUtf8(Texts::title), title, Theme::textPrimary(), into);
    heading->setObjectName("playbackTitle");
    row->addWidget(heading, 0, Qt::AlignVCenter);
    row->addStretch(1);
    // Text, icon and colour are left to refresh, which sets them to match the zoom state.
    zoomButton_ = new QPushButton(into);
    zoomButton_->setObjectName("review-zoom-button");
    connect(zoomButton_, &QPushButton::clicked, this, [this] { toggleZoom(); });
    row->addWidget(zoomButton_, 0, Qt::AlignVCenter);
    clipChip_ = new widgets::Chip(QString(), Theme::gray(), into);
    clipChip_->setObjectName("clipChip");
    row->addWidget(clipChip_, 0, Qt::AlignVCenter);
    column->addLayout(row);
    subtitle_ = new PaintedText(QString(), Typography::caption(), Theme::textSecondary(), into);
    subtitle_->setObjectName("playbackSubtitle");
    subtitle_->setMaxLines(1);
    column->addWidget(subtitle_);
}

void EventPlaybackView::buildToggles(QWidget* into) {
    auto* row = new QHBoxLayout(into);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    // The pointer to member tells each box which preference it stands for, so one handler serves
    // all three layers.
    auto make = [&](const char* label, const char* name, bool ClientPrefs::*flag) {
        auto* box = new QCheckBox(QString::fromUtf8(label), into);
        box->setObjectName(name);
        box->setFont(Typography::callout());
        // This signal also fires when refresh sets the box from the preferences; setLayer then
        // finds the value already in place and stops, so nothing is saved again.
        connect(box, &QCheckBox::toggled, this, [this, flag](bool on) { setLayer(flag, on); });
        row->addWidget(box);
        return box;
    };
    markerToggle_ = make("Marcar objeto", "markerToggle", &ClientPrefs::showEventMarker);
    trailToggle_ = make("Trajetória recente", "trailToggle", &ClientPrefs::showEventTrail);
    fullPathToggle_ =
        make("Trajetória completa (histórico)", "fullPathToggle", &ClientPrefs::showEventFullPath);
    fullPathToggle_->setToolTip(QStringLiteral(
        "Todo o percurso já medido, pontilhado. É histórico, não o movimento do instante mostrado."));
    row->addStretch(1);
}

void EventPlaybackView::buildProvenance(QWidget* into) {
    auto* column = widgets::stack(into, 3);
    auto* row = new QHBoxLayout();
    row->setSpacing(14);
    fidelity_ = caption(into, "fidelity");
    preRoll_ = caption(into, "preRoll");
    postRoll_ = caption(into, "postRoll");
    fps_ = caption(into, "clipFps");
    size_ = caption(into, "clipSize");
    for (PaintedText* text : {fidelity_, preRoll_, postRoll_, fps_, size_}) {
        row->addWidget(text);
    }
    row->addStretch(1);
    column->addLayout(row);
    measurement_ = caption(into, "measurementFrame");
    column->addWidget(measurement_);
    degraded_ = caption(into, "recordingDegraded", Theme::orange());
    column->addWidget(degraded_);
}

// The model's player if it belongs to this event, otherwise null, which callers must check. The
// pointer is borrowed from the model's shared pointer and is meant for immediate use, not for
// keeping. Being read with peek(), it adds nothing to what the tracker watches.
player::ReviewPlayback* EventPlaybackView::playerOfThisEvent() const {
    player::ReviewPlayback* player = model_.review.playback.peek().get();
    return player && player->eventID == eventID_ ? player : nullptr;
}

// Compares with the clock at each call, so the emphasis ends at its deadline even in a refresh
// that runs before the timer of emphasize has cleared it.
bool EventPlaybackView::emphasized() const {
    return emphasizeUntil_ && *emphasizeUntil_ > clock_.monotonicNow();
}

// Takes the plain values first and then those derived from them: the measurement size needs
// replay, event and scene, the instant needs the still's time and the timeline, and the marker
// needs the instant. The order therefore matters. Calls to get() whose result is dropped are there
// to have the tracker watch that value.
EventPlaybackView::Snapshot EventPlaybackView::read() const {
    Snapshot s;
    s.event = model_.catalogOps.event(eventID_);
    if (s.event) {
        s.source = model_.stationOps.source(s.event->sourceId);
        s.scene = model_.stationOps.scene(s.event->sceneId);
    }
    s.anyPlayer = model_.review.playback.get();
    // Another event's player gives nothing to this view except its readiness; the player fields
    // keep their defaults and the view shows poster, download or clip state instead.
    if (s.anyPlayer && s.anyPlayer->eventID == eventID_) {
        player::ReviewPlayback& p = *s.anyPlayer;
        s.player = &p;
        p.isReady.get(); // part of the opening's trigger
        s.failed = p.failed.get();
        s.stalledFor = p.transferStalledFor.get();
        s.displayReady = p.isDisplayReady.get();
        if (const std::optional<player::FrameStill>& still = p.frameImage.get()) {
            s.still = still->image;
            s.stillDetail = still->detail;
            s.stillDetailRect = still->detailRect;
            s.hasStill = true;
        }
        s.frameClipTime = p.frameClipTime.get();
        if (const std::optional<QSize>& size = p.videoSize.get()) {
            s.videoSize = QSizeF(*size);
        }
        s.playing = p.isPlaying.get();
        s.currentTime = p.currentTime.get();
        s.seekTarget = p.pendingSeekPosition();
        s.duration = p.duration.get();
        s.rate = p.rate.get();
    } else if (s.anyPlayer) {
        s.anyPlayer->isReady.get(); // its readiness is part of the opening's trigger
    }
    s.prefs = model_.settings.prefs.get();
    // Must answer a timeline for every event, even one that is not loaded: it is dereferenced
    // without a check from here on, as the track list is later. Only `chosen` may be null.
    s.timeline = model_.reviewOps.timeline(eventID_);
    s.tracks = model_.reviewOps.replayTracks(eventID_);
    s.chosen = model_.reviewOps.replayTrack(eventID_);
    const auto& choices = model_.review.replayTrackChoice.get();
    if (const auto found = choices.find(eventID_); found != choices.end()) {
        s.choice = found->second;
    }
    const auto& replays = model_.review.replayByEvent.get();
    if (const auto found = replays.find(eventID_); found != replays.end()) {
        s.replay = &found->second;
    }
    s.replayLoading = model_.review.replayLoading.get().contains(eventID_);
    s.replayUnread = model_.review.replayUnavailable.get().contains(eventID_);
    // Loading alone is not enough: a timeline that is already usable, or unusable for another
    // reason, does not wait for the description and is not reported as waiting.
    s.awaitingDescription = s.replayLoading && !s.timeline->kind().isUsable() &&
                            s.timeline->kind().reason == records::ReplayUnavailable::metadataMissing;
    const auto& tracks = model_.catalog.tracksByEvent.get();
    if (const auto found = tracks.find(eventID_); found != tracks.end()) {
        s.storedTracks = &found->second;
    }
    s.playbackLoading = model_.review.playbackLoading.get();
    s.downloadStalledFor = model_.review.playbackDownloadStalledFor.get();
    s.playbackError = model_.review.playbackError.get();
    if (const auto& state = model_.link.state.get()) {
        s.recording = state->recording;
    }
    s.measurement = Rules::measurementSize(s.replay, s.event, s.scene);
    // The instant of the still on screen, never the running playhead.
    if (s.player && s.hasStill && s.frameClipTime) {
        s.instant = s.timeline->instant(*s.frameClipTime);
    }
    // Without a chosen track the marker keeps its unavailable default, and without a still it is
    // worked out from the unavailable instant.
    if (s.chosen) {
        s.marker = s.chosen->marker(s.instant, s.timeline->markerTolerance());
    }
    s.poster = Rules::posterKeyframeName(s.event);
    s.canUseZoom = Rules::canUseZoom(
        {s.player != nullptr, s.failed.has_value(), s.displayReady, s.hasStill, s.videoSize.has_value()});
    return s;
}

// Writes one snapshot to every part of the view. The reactions come last because they can move the
// player or switch the zoom off, and the parts written before should all show the state that was
// read.
void EventPlaybackView::refresh() {
    const Snapshot s = read();

    // Heading.
    const bool on = zoomEnabled_;
    // zoomLook_ is the look last applied. Icon and palette are rebuilt only when it differs from
    // the present state, not on every tick of the playhead.
    if (zoomLook_ != on) {
        zoomLook_ = on;
        zoomButton_->setText(on ? QStringLiteral("Zoom ativo") : QStringLiteral("Zoom"));
        const QColor zoomColor = on ? Theme::cyan() : Theme::textPrimary();
        zoomButton_->setIcon(
            Symbols::icon(on ? "magnifyingglass.circle.fill"_sym : "magnifyingglass"_sym, zoomColor, 14));
        // Only the enabled looks take the colour: a disabled button keeps the theme's dimmed text.
        QPalette palette = zoomButton_->palette();
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            palette.setColor(group, QPalette::ButtonText, zoomColor);
        }
        zoomButton_->setPalette(palette);
    }
    zoomButton_->setEnabled(s.canUseZoom);
    zoomButton_->setToolTip(QString::fromUtf8(!s.canUseZoom ? Texts::zoomUnavailable
                                              : on          ? Texts::zoomOnHelp
                                                            : Texts::zoomOffHelp));
    widgets::setAccessibleDescription(zoomButton_,
                                      on ? QStringLiteral("Ativado") : QStringLiteral("Desativado"));
    const std::optional<records::ClipInfo> clip = s.event ? s.event->clip : std::nullopt;
    clipChip_->setVisible(clip.has_value());
    if (clip) {
        const presentation::StateLabel state = Labels::clipState(clip->state);
        clipChip_->setText(qs(state.text));
        clipChip_->setColor(state.color);
    }
    subtitle_->setText(qs(Texts::subtitle(eventID_, s.event, s.source)));

    refreshPicture(s);
    transport_->setVisible(s.player != nullptr);
    // Without a player the hidden transport keeps its old values and nothing is spoken.
    if (s.player) {
        refreshTransport(s);
    }
    refreshStatus(s);
    markerToggle_->setChecked(s.prefs.showEventMarker);
    trailToggle_->setChecked(s.prefs.showEventTrail);
    fullPathToggle_->setChecked(s.prefs.showEventFullPath);
    refreshProvenance(s);
    applyReactions(s);
}

// Acts on differences between this refresh and the previous one. Empty previous values mean the
// first refresh and do not count. The new values are stored before any reaction runs, so a refresh
// that a reaction sets off does not see the same change again.
void EventPlaybackView::applyReactions(const Snapshot& s) {
    const std::string readiness =
        Rules::readinessToken(s.anyPlayer ? std::optional(s.anyPlayer->eventID) : std::nullopt,
                              s.anyPlayer && s.anyPlayer->isReady.peek());
    // The model rebuilds the timeline and the replay tracks only when what they come from changed.
    const bool changed = (lastReadiness_ && *lastReadiness_ != readiness) ||
                         (lastTimeline_ && lastTimeline_ != s.timeline) ||
                         (lastTracks_ && lastTracks_ != s.tracks);
    lastReadiness_ = readiness;
    lastTimeline_ = s.timeline;
    lastTracks_ = s.tracks;
    // Only the step from usable to unusable ends the zoom; a clip that could not be zoomed so far
    // has nothing to switch off.
    const bool zoomLost = lastCanUseZoom_ && !s.canUseZoom;
    lastCanUseZoom_ = s.canUseZoom;
    if (zoomLost) {
        disableZoom();
    }
    if (changed) {
        applyOpeningPosition();
    }
}

// Builds one PictureInputs and hands it over in a single call. Rules::content decides what fills
// the frame, the switch adds the message or pill for that choice, and a player of this event adds
// overlay, badges, position and lens.
void EventPlaybackView::refreshPicture(const Snapshot& s) {
    using Content = Rules::Content;
    const QSizeF bounds(picture_->size());
    PictureInputs in;
    in.content = Rules::content({s.player != nullptr, s.failed.has_value(), s.playbackLoading,
                                 s.playbackError.has_value(), s.poster.has_value()});
    in.player = s.player;
    in.eventID = eventID_;
    if (s.event && s.poster) {
        in.posterPath = qs("/events/" + s.event->id + "/keyframes/" + *s.poster + ".jpg");
        // The poster's path stays the same while the clip moves from one state to the next; the
        // state in the key is what changes then. A clip without a state gives an empty key.
        in.posterReloadKey =
            qs(s.event->clip && s.event->clip->state ? *s.event->clip->state : std::string());
    }
    const std::optional<records::ClipInfo> clip = s.event ? s.event->clip : std::nullopt;
    // An event without a clip and a clip without a state both take the label for a missing state.
    const presentation::StateLabel clipState = Labels::clipState(clip ? clip->state : std::nullopt);
    auto failure = [&](const char* title, const std::string& detail, bool overPoster) {
        PictureMessage m;
        m.icon = QStringLiteral("exclamationmark.triangle");
        m.title = QString::fromUtf8(title);
        m.detail = qs(detail);
        m.color = Theme::orange();
        // Over a poster the message keeps to a box at the bottom and leaves the image visible;
        // with no image it has the whole area.
        m.look = overPoster ? PictureMessage::Look::boxAtBottom : PictureMessage::Look::plain;
        return m;
    };
    auto downloading = [&](bool overPoster) {
        PictureMessage m;
        m.spinner = true;
        m.title = QString::fromUtf8(Texts::downloading);
        if (s.downloadStalledFor) {
            m.detail = qs(Texts::transferStalled(*s.downloadStalledFor));
        }
        m.look = overPoster ? PictureMessage::Look::capsule : PictureMessage::Look::plain;
        return m;
    };
    switch (in.content) {
    case Content::playerFailedOverPoster:
    case Content::playerFailed:
        in.message =
            failure(Texts::playFailed, s.failed.value_or(""), in.content == Content::playerFailedOverPoster);
        break;
    // A working player draws its own picture, so no message is set.
    case Content::player:
        break;
    case Content::downloadingOverPoster:
    case Content::downloading:
        in.message = downloading(in.content == Content::downloadingOverPoster);
        break;
    case Content::fetchFailedOverPoster:
    case Content::fetchFailed:
        in.message = failure(Texts::fetchFailed, s.playbackError.value_or(""),
                             in.content == Content::fetchFailedOverPoster);
        break;
    case Content::clipStateOverPoster:
        // With a poster to look at, the clip's state shrinks to a pill; without one it becomes the
        // full message built in the next case.
        in.posterPill = qs(clipState.text);
        break;
    case Content::clipState: {
        PictureMessage m;
        m.icon = QStringLiteral("film");
        m.color = Theme::textTertiary();
        m.stateText = qs(clipState.text);
        m.stateColor = clipState.color;
        if (clip && clip->message) {
            m.clipMessage = qs(*clip->message);
        }
        // The promise is made for a clip being prepared only; in any other state the state text
        // and the clip's own message stand alone.
        if (clip && clip->state == "preparing") {
            m.promise = QString::fromUtf8(Texts::preparingPromise);
        }
        in.message = m;
        break;
    }
    }

    if (s.player) {
        in.posterPreparing = !s.displayReady && !s.hasStill && s.poster.has_value();
        // The overlay follows the exact still.
        const bool anyLayer = s.prefs.showEventMarker || s.prefs.showEventTrail || s.prefs.showEventFullPath;
        // Measurements are taken in one frame size and shown in another, so both must be known and
        // have matching proportions. If they do not agree, positions would land beside the
        // objects, so nothing is drawn over the picture; refreshStatus gives the reason in its
        // line.
        if (s.hasStill && s.frameClipTime && s.videoSize && s.measurement &&
            Rules::proportionsAgree(*s.measurement, *s.videoSize) && anyLayer) {
            ReplayOverlayCanvas canvas;
            canvas.geometry = player::ReplayGeometry{*s.measurement, *s.videoSize, bounds};
            canvas.marker = s.marker;
            canvas.label = s.chosen ? s.chosen->label() : std::string();
            if (s.prefs.showEventTrail && s.chosen) {
                // The trail is anchored at the recording time of the still, which only a mapped
                // instant has. The full path below is not tied to an instant and can be drawn
                // without one.
                if (const player::ClipInstant::Mapped* mapped = s.instant.mappedValue()) {
                    canvas.trail = s.chosen->trailSegments(mapped->pts, 2.5, trailContinuity(*s.timeline),
                                                           s.timeline->gaps(), s.timeline->markerTolerance());
                }
            }
            if (s.prefs.showEventFullPath && s.chosen) {
                canvas.fullPath = s.chosen->observations();
            }
            canvas.showMarker = s.prefs.showEventMarker;
            // True for a short while after a jump, see emphasize.
            canvas.emphasized = emphasized();
            in.overlay = canvas;
        }
        in.badges = true;
        in.playing = s.playing;
        // While the description is still being read the marker is unavailable for that reason
        // alone, so the warning is held back until the answer is known.
        if (s.hasStill && s.prefs.showEventMarker && s.chosen && !s.awaitingDescription) {
            if (const std::optional<std::string> warning = Texts::markerWarning(s.marker)) {
                in.warning = qs(*warning);
            }
        }
        // As soon as there is a picture the pill tells the position. Before that, over a poster,
        // it tells how long the transfer has brought nothing or that the clip is being prepared;
        // with neither picture nor poster there is no pill.
        if (s.displayReady || s.hasStill) {
            in.positionPill =
                QString::fromUtf8(Texts::positionPill) + qs(Formatters::mediaTimeShort(s.currentTime));
        } else if (s.poster) {
            in.positionPill = s.stalledFor ? qs(Texts::transferStalled(*s.stalledFor))
                                           : QString::fromUtf8(Texts::preparingPoster);
        }
        // Tracking begins as soon as the zoom is on. The lens itself also needs a pointer position
        // for which samplePoint has an answer, and a still to enlarge.
        if (zoomEnabled_ && s.canUseZoom && s.videoSize) {
            in.trackingRect = player::videoRect(*s.videoSize, bounds);
            if (zoomPoint_) {
                const player::ReviewZoomGeometry lens{bounds, *s.videoSize, *zoomPoint_, 176, 3};
                if (lens.samplePoint() && s.hasStill) {
                    in.lens = lens;
                    in.lensStill = s.still;
                    in.lensDetail = s.stillDetail;
                    in.lensDetailRect = s.stillDetailRect;
                }
            }
        }
    }
    // The player makes only the part of each frame the lens shows, while it shows one.
    askDetail(in.lens ? s.player : nullptr,
              in.lens ? MagnifierLens::detailFor(*in.lens, devicePixelRatioF()) : std::nullopt);
    // The picture keeps this callback and may report later, when the player has been replaced and
    // destroyed. The guarded pointer is null by then and displayReady ignores the call.
    QPointer<player::ReviewPlayback> player = s.player;
    picture_->setInputs(std::move(in),
                        [this, player](const std::string& id) { displayReady(player.data(), id); });
}

void EventPlaybackView::displayReady(player::ReviewPlayback* player, const std::string& reportedID) {
    // Reports of a replaced player or of another event are ignored.
    if (!player || reportedID != eventID_ || model_.review.playback.peek().get() != player ||
        player->eventID != reportedID) {
        return;
    }
    player->noteDisplayReady();
}

void EventPlaybackView::refreshTransport(const Snapshot& s) {
    TransportValues v;
    v.playing = s.playing;
    v.currentTime = s.currentTime;
    v.seekTarget = s.seekTarget;
    v.duration = s.duration;
    v.layoutDuration = Rules::layoutDuration(s.duration);
    if (s.event) {
        // Empty when the timeline cannot place the instant in the clip. canGoToEvent below depends
        // on it, so the button is not offered without a place to go to.
        v.eventStart = Rules::clipTimeOf(s.event->start, *s.timeline);
        v.eventEnd = Rules::clipTimeOf(s.event->end, *s.timeline);
    }
    v.rate = s.rate;
    v.canGoToEvent = v.eventStart.has_value();
    v.canFindObject = model_.reviewOps.replayFocus(eventID_).has_value();
    for (const player::TrackReplay& track : *s.tracks) {
        v.tracks.emplace_back(track.trackID(), track.label());
    }
    // Falls back from the pick to the first track and then to an empty id, so a list without
    // tracks is never asked for its front.
    v.chosenTrack = s.choice ? *s.choice : (s.tracks->empty() ? std::string() : s.tracks->front().trackID());
    v.jumpNote = jumpNote_;
    transport_->setValues(v);
    // Runs after the controls have their new values, so what is spoken matches what they show.
    speakTransport(s);
}

// Gathers the facts, lets Rules::markerRow choose the row from them and then words that row.
void EventPlaybackView::refreshStatus(const Snapshot& s) {
    // While a seek is on its way the still is gone for a moment: the line goes on telling of the
    // last frame instead of a clip that is not there.
    if (s.player && s.displayReady && !s.hasStill && !s.failed && s.player->seeking() && statusShown_) {
        return;
    }
    // From now on there is a line to leave standing during a seek; before the first one the early
    // return above must not apply.
    statusShown_ = true;
    StatusValues v;
    const player::ClipTimeline::Kind& kind = s.timeline->kind();
    // A re-encoded clip's timeline waits for the engine's description of it.
    const bool lacksDescription =
        !kind.isUsable() && kind.reason == records::ReplayUnavailable::metadataMissing;
    Rules::MarkerRowInputs rowIn;
    rowIn.timelineUnavailable = !kind.isUsable();
    rowIn.descriptionLoading = s.awaitingDescription;
    rowIn.clipDownloading = s.playbackLoading && !s.playbackError;
    rowIn.playerOfThisEvent = s.player != nullptr;
    rowIn.playerFailed = s.failed.has_value();
    rowIn.displayReady = s.displayReady;
    rowIn.hasStill = s.hasStill;
    rowIn.hasTrack = s.chosen != nullptr;
    v.row = Rules::markerRow(rowIn);
    switch (v.row) {
    case Rules::MarkerRow::timelineUnavailable:
        // That the description could not be read is mentioned only where its absence is the
        // reason; for any other reason the failed read explains nothing.
        v.text = Texts::timelineReasonText(kind.reason, lacksDescription && s.replayUnread);
        break;
    case Rules::MarkerRow::preparing:
        // Several waits can hold at once and the first match is told: the description, then the
        // whole-file download that runs before a player exists, then the player's own transfer.
        if (rowIn.descriptionLoading) {
            v.text = Texts::descriptionLoadingStatus;
        } else if (!s.player && s.downloadStalledFor) {
            v.text = Texts::transferStalled(*s.downloadStalledFor);
        } else {
            v.text =
                s.stalledFor ? Texts::transferStalled(*s.stalledFor) : std::string(Texts::preparingStatus);
        }
        break;
    case Rules::MarkerRow::marker: {
        const Texts::ColouredText label = Texts::markerLabel(s.marker);
        v.text = label.text;
        v.markerColor = label.color;
        // In these two cases the marker carries an observation belonging to the frame shown, so
        // its recording time can be given. For the others no exact time is claimed.
        if ((s.marker.kind == player::ReplayMarker::Case::measured ||
             s.marker.kind == player::ReplayMarker::Case::repeatedFrame) &&
            s.marker.observation) {
            v.recordingTime = Texts::recordingInstantText(s.marker.observation->pts);
        }
        break;
    }
    case Rules::MarkerRow::noTrack:
        // The second argument separates tracks that are not in the catalog from a stored list that
        // offers none.
        v.text = Texts::noTrackExplanation(s.event, s.storedTracks != nullptr);
        break;
    }
    v.truncated = s.chosen && s.chosen->windowTruncated();
    // Told only where a marker was to be drawn: a track chosen, its layer on and a player that
    // works.
    if (s.chosen && s.prefs.showEventMarker && s.player && !s.failed) {
        v.geometryProblem = Texts::geometryProblem(s.videoSize, s.measurement);
    }
    status_->setValues(v);
}

void EventPlaybackView::refreshProvenance(const Snapshot& s) {
    const std::optional<records::ClipInfo> clip = s.event ? s.event->clip : std::nullopt;
    const Texts::Provenance p = Texts::provenance(clip, s.replay, s.recording);
    fidelity_->setText(qs(p.fidelity));
    // A value that is missing hides its label, so the row closes up instead of leaving a gap.
    // Fidelity is set apart because it always has a text.
    auto show = [](PaintedText* view, const std::optional<std::string>& text) {
        view->setVisible(text.has_value());
        view->setText(text ? qs(*text) : QString());
    };
    show(preRoll_, p.preRoll);
    show(postRoll_, p.postRoll);
    show(fps_, p.fps);
    show(size_, p.size);
    show(measurement_, p.measurement);
    show(degraded_, p.degraded);
}

// Nothing when the event is not loaded or the timeline cannot place its start. It uses the same
// mapping as the transport's event mark, so goToEvent lands on that mark.
std::optional<double> EventPlaybackView::eventStartClipTime() const {
    const std::optional<records::Event> event = model_.catalogOps.event(eventID_);
    if (!event) {
        return std::nullopt;
    }
    return Rules::clipTimeOf(event->start, *model_.reviewOps.timeline(eventID_));
}

// Puts a newly opened clip at its first position. It is tried again whenever readiness, timeline
// or tracks change and when the view is shown, because these arrive in no fixed order; until
// openingStep says to proceed, a call has no effect.
void EventPlaybackView::applyOpeningPosition() {
    player::ReviewPlayback* p = playerOfThisEvent();
    const std::optional<records::Event> event = model_.catalogOps.event(eventID_);
    Rules::OpeningInputs in;
    in.playerOfThisEvent = p != nullptr;
    in.playerReady = p && p->isReady.peek();
    in.openingSpent = p && p->opening.peek().spent;
    in.timelineUsable = model_.reviewOps.timeline(eventID_)->kind().isUsable();
    in.replayLoading = model_.review.replayLoading.peek().contains(eventID_);
    in.tracksStored = model_.catalog.tracksByEvent.peek().contains(eventID_);
    in.eventLoaded = event.has_value();
    in.eventManual = event && event->manual.value_or(false);
    // openingStep must not answer `proceed` without a player of this event: `p` is used unchecked
    // after this test.
    if (Rules::openingStep(in) != Rules::OpeningStep::proceed) {
        return;
    }
    if (const std::optional<double> focus = model_.reviewOps.replayFocus(eventID_)) {
        p->autoStart(*focus);
    } else {
        // With nothing to jump to, the opening is marked as spent, so that a focus that turns up
        // later does not pull the playhead away from where the operator has taken it.
        p->opening.mutate([](player::OpeningPosition& opening) { opening.spent = true; });
    }
}

void EventPlaybackView::toggleZoom() {
    // Reads the state anew, since it may have changed after the refresh that last enabled the
    // button.
    const Snapshot s = read();
    if (!s.canUseZoom) {
        return;
    }
    zoomEnabled_ = !zoomEnabled_;
    if (zoomEnabled_) {
        installZoomEscapeMonitor();
    } else {
        disableZoom();
    }
    tracker_->refreshNow();
}

// Ends the zoom from whichever side it comes: the button, Escape, a hidden view or a picture that
// can no longer be zoomed. Calling it with the zoom already off is harmless.
void EventPlaybackView::disableZoom() {
    zoomEnabled_ = false;
    zoomPoint_.reset();
    if (zoomEscapeMonitor_) {
        // The call may come from the monitor's own callback, so the monitor is dismissed rather
        // than deleted while its code runs. Clearing the pointer lets the next activation install
        // a new one.
        zoomEscapeMonitor_->dismiss();
        zoomEscapeMonitor_.clear();
    }
    picture_->unsetCursor();
    // applyReactions calls this in the middle of a refresh that has already drawn the button and
    // the lens. Another refresh is needed, but queued, so that it does not run inside the present
    // one; if one is pending already, that one will do.
    if (tracker_ && !tracker_->refreshPending()) {
        QPointer<EventPlaybackView> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self) {
                    self->tracker_->refreshNow();
                }
            },
            Qt::QueuedConnection);
    }
}

void EventPlaybackView::installZoomEscapeMonitor() {
    // One monitor is enough for as long as the zoom stays on.
    if (zoomEscapeMonitor_) {
        return;
    }
    zoomEscapeMonitor_ = new ZoomEscapeMonitor([this] { disableZoom(); });
}

void EventPlaybackView::emphasize(const std::string& note) {
    // The timer runs 100 ms past the deadline: after a jump at 0 ms the emphasis ends at 1600 ms
    // and the refresh comes at 1700 ms, when emphasized() is false. A timer set to the deadline
    // itself could leave little margin for that.
    const platform::MonotonicTime deadline = clock_.monotonicNow() + 1600ms;
    emphasizeUntil_ = deadline;
    jumpNote_ = note;
    // A later jump replaces this timer, and with it the deadline it would clear.
    emphasisTimer_ = clock_.singleShot(1700ms, this, [this, deadline] {
        // Only the jump that set this deadline may clear it. With jumps at 0 and 1000 ms the
        // deadline is 2600 ms, and a callback carrying 1600 ms would leave emphasis and note
        // alone.
        if (emphasizeUntil_ == deadline) {
            emphasizeUntil_.reset();
            jumpNote_.reset();
        }
        tracker_->refreshNow();
    });
    tracker_->refreshNow();
}

void EventPlaybackView::setLayer(bool ClientPrefs::*flag, bool on) {
    if (model_.settings.prefs.peek().*flag == on) {
        return;
    }
    // The model is edited first, because the save callback is handed the preferences as they stand
    // after the change.
    model_.settingsOps.editPrefs([flag, on](ClientPrefs& prefs) { prefs.*flag = on; });
    savePrefs_(model_.settings.prefs.peek());
}

// Picks the track under a click on the picture. `point` and `bounds` are in the picture's
// coordinates; pickTrack gets the video and measurement sizes to relate them to the observations.
void EventPlaybackView::selectTrack(QPointF point, QSizeF bounds) {
    player::ReviewPlayback* p = playerOfThisEvent();
    // A click means something only on a frame whose clip time is known and finite. These cheap
    // checks come before the full snapshot is read.
    if (!p || p->failed.peek() || !p->videoSize.peek() || !p->frameImage.peek() || !p->frameClipTime.peek() ||
        !std::isfinite(*p->frameClipTime.peek())) {
        return;
    }
    const Snapshot s = read();
    if (!s.measurement || !s.videoSize) {
        return;
    }
    const player::ClipTimeline& timeline = *s.timeline;
    // Uses the time of the still, as the overlay does, so the click is matched with the positions
    // drawn and not with those of a playhead that has moved on.
    const player::ClipInstant instant = timeline.instant(*p->frameClipTime.peek());
    const std::optional<std::string> chosen =
        Rules::pickTrack(Rules::pickCandidates(*s.tracks, instant, timeline.markerTolerance()), point, bounds,
                         *s.videoSize, *s.measurement);
    // A click beside every track keeps the present choice and leaves the inspector as it is.
    if (!chosen) {
        return;
    }
    model_.reviewOps.chooseReplayTrack(eventID_, *chosen);
    model_.navigationOps.setShowInspector(true);
}

void EventPlaybackView::goToEvent() {
    player::ReviewPlayback* p = playerOfThisEvent();
    const std::optional<double> start = eventStartClipTime();
    if (!p || !start) {
        return;
    }
    p->seek(*start);
    emphasize(Texts::atEventStart);
}

void EventPlaybackView::jumpToFirstObservation() {
    const std::optional<double> focus = model_.reviewOps.replayFocus(eventID_);
    if (!focus) {
        return;
    }
    const std::shared_ptr<const player::TrackReplay> chosen = model_.reviewOps.replayTrack(eventID_);
    player::ReviewPlayback* p = playerOfThisEvent();
    if (!chosen || !p) {
        return;
    }
    p->seek(*focus);
    const std::shared_ptr<const player::ClipTimeline> timeline = model_.reviewOps.timeline(eventID_);
    // Worked out for the target of the seek, because the still on screen is from before the jump.
    // The note claims a measurement only if there is one at that instant; otherwise it calls the
    // position approximate.
    const player::ReplayMarker marker =
        chosen->marker(timeline->instant(*focus), timeline->markerTolerance());
    emphasize(marker.kind == player::ReplayMarker::Case::measured ? Texts::atFirstMeasurement
                                                                  : Texts::approximatePosition);
}

void EventPlaybackView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // If everything was ready when the view was built, the first refresh recorded it as the
    // starting state and no change may follow; showing the view is then what applies the opening
    // position.
    applyOpeningPosition();
}

void EventPlaybackView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A hidden view must not go on reacting to Escape, so the zoom and its monitor end here and
    // the view comes back without zoom.
    disableZoom();
}

} // namespace orvane::playback
