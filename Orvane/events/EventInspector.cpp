/*
 * Builds the inspector panel for the selected event or live track and keeps it in step with the
 * model. The constructor lays out a permanent frame of slots and tiles once; from then on each run
 * of refresh() reads the model, works out which event and track are meant, and derives one key per
 * part. update() compares that key with the one the slot was last built from and calls the builder
 * only on a difference, so builders draw from their key and not from the model. Clicks go the
 * other way, through eventID_ or a copied event id, to the navigation operations or the relabel
 * sheet. The frame must exist before the first refresh, which uses its pointers without checking
 * them.
 */
#include "events/EventInspector.h"

#include "app-model/BusyState.h"
#include "app-model/LinkState.h"
#include "app-model/NavigationState.h"
#include "app-model/PictureState.h"
#include "events/EventInspectorTexts.h"
#include "events/EventThumbnail.h"
#include "events/EvidenceGalleryStill.h"
#include "events/FlowChips.h"
#include "events/InspectorGroup.h"
#include "events/RelabelSheet.h"
#include "platform/ObservationTracker.h"
#include "presentation/Labels.h"
#include "presentation/Theme.h"
#include "records/Equality.h"
#include "records/EventQueries.h"
#include "records/Formatters.h"
#include "widgets/Chip.h"
#include "widgets/Disclosure.h"
#include "widgets/EmptyHint.h"
#include "widgets/GroupLabel.h"
#include "widgets/HeadlineValue.h"
#include "widgets/PaintedText.h"
#include "widgets/PanelModifier.h"
#include "widgets/SelectableText.h"
#include "widgets/StatTile.h"
#include "widgets/StatusDot.h"
#include "widgets/StrengthMeter.h"
#include "widgets/Symbols.h"
#include "widgets/Typography.h"
#include "widgets/WidgetParts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvane::events {

using presentation::Labels;
using presentation::Theme;
using widgets::divider;
using widgets::PaintedText;
using widgets::qs;
using widgets::stack;
using widgets::Typography;
using widgets::wrappedText;
using Texts = EventInspectorTexts;
using namespace widgets::symbol_literals;

namespace {

// A flat button whose whole rectangle is its label (the thumbnail).
class FrameButton : public QAbstractButton {
public:
    explicit FrameButton(QWidget* parent)
        : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        // The policy announces that the height depends on the width, in line with the
        // height-for-width overrides below, so a picture that keeps its proportions gets the right
        // height from the layout around the button.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    // All three size answers come from the layout of the picture inside. Without a layout they
    // fall back to Qt's own "no preference" values: an invalid size, no height for width, and -1.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
    bool hasHeightForWidth() const override { return layout() && layout()->hasHeightForWidth(); }
    int heightForWidth(int width) const override {
        return layout() ? layout()->totalHeightForWidth(width) : -1;
    }

protected:
    // QAbstractButton leaves painting abstract, so an override is required. It stays empty because
    // the child picture draws the whole surface.
    void paintEvent(QPaintEvent*) override {}
};

// What the inspector's texts read of its parts.
EventInspectorTexts::Parts textParts(const EventInspector::Parts& m) {
    // The values are passed by position, so their order must match the members of
    // EventInspectorTexts::Parts.
    return {m.link, m.navigation, m.catalog, m.catalogOps, m.pictureOps, m.review};
}

// The still of an event's thumbnail keyframe, for when no thumbnail view was given.
QWidget* fallbackThumbnail(KeyframeImageBlock::Parts link, const records::Event& event, QWidget* parent) {
    // An event without a keyframe list and a list without a suitable thumbnail both end as an
    // empty optional, so the one test below covers them.
    const std::optional<records::Keyframe> keyframe =
        event.keyframes ? records::thumbnailKeyframe(*event.keyframes) : std::nullopt;
    // The image block finds its picture by keyframe name, so a keyframe without a name also leads
    // to the placeholder.
    if (keyframe && keyframe->name) {
        return new KeyframeImageBlock(link, event, *keyframe->name, QString(), 8, QMargins(7, 3, 7, 3),
                                      parent);
    }
    // The placeholder is a photo glyph centred by equal stretches on both sides. The minimum
    // height keeps the button around it large enough to see and click.
    auto* box = new QWidget(parent);
    box->setMinimumHeight(70);
    auto* row = new QHBoxLayout(box);
    row->addStretch(1);
    row->addWidget(new PaintedText(widgets::Symbols::glyph("photo"_sym), widgets::Symbols::font(14),
                                   Theme::textTertiary(), box));
    row->addStretch(1);
    return box;
}

} // namespace

// One part of the inspector: holds the widget built for the part's key, replaced in place when
// the key changes; hidden while the part shows nothing. The keyboard focus on a control of the
// part moves to the control of the same name in the part that replaces it (a new event heading the
// list rebuilds the parts under the operator's Tab), rather than to whatever follows.
class EventInspector::Slot : public QWidget {
public:
    // A slot starts empty and hidden, so it takes no room in the column until put() gives it a
    // widget.
    explicit Slot(QWidget* parent)
        : QWidget(parent) {
        layout_ = stack(this, 0);
        hide();
    }
    // Takes over the child, which from then on belongs to the slot, and retires the previous one.
    // Null empties and hides the slot. The order matters: the focused name is read while the old
    // part is still in place, the new part is shown, the focus moves, and only then is the old
    // part hidden.
    void put(QWidget* child) {
        QWidget* old = child_;
        QWidget* focused = old ? QApplication::focusWidget() : nullptr;
        // Only a focus inside the old part counts; a focus elsewhere in the window is left alone.
        // A focused control without an object name gives an empty string, which skips the
        // hand-over below.
        const QString focusedName =
            focused && (focused == old || old->isAncestorOf(focused)) ? focused->objectName() : QString();
        child_ = child;
        if (old) {
            // Out of the layout before the new part comes, which gets the whole slot.
            layout_->removeWidget(old);
        }
        if (child_) {
            child_->setParent(this);
            layout_->addWidget(child_);
            // Qt does not show a widget by itself when it is added to a parent that is already
            // visible, so the call is needed for every part after the first display.
            child_->show();
        }
        // The slot becomes visible before the focus is handed over, because a hidden widget cannot
        // take the keyboard focus at once.
        setVisible(child_ != nullptr);
        if (!focusedName.isEmpty() && child_) {
            // findChild() searches descendants only, so the part itself is compared first. The
            // match is by object name, so renaming a control in just one variant of a part breaks
            // the hand-over.
            QWidget* same =
                child_->objectName() == focusedName ? child_ : child_->findChild<QWidget*>(focusedName);
            // A control that cannot take the focus is passed over. For example, "openEvent" is
            // disabled when the selection goes from an event to a bare live track, and the focus
            // is then not forced onto it.
            if (same && same->isEnabled() && same->focusPolicy() != Qt::NoFocus) {
                same->setFocus(Qt::OtherFocusReason);
            }
        }
        // Hiding comes after the focus has moved. Hidden earlier, a focused control would make Qt
        // pass the focus to the next widget in the Tab order.
        if (old) {
            // Out of the tree at once (no look-up finds it), deleted once its events are done.
            old->hide();
            old->setParent(nullptr);
            old->deleteLater();
        }
    }

private:
    QVBoxLayout* layout_;
    QWidget* child_ = nullptr;
};

EventInspector::EventInspector(Parts model, EventInspectorParts parts, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , parts_(std::move(parts)) {
    setObjectName("eventInspector");
    build();
    // refresh() uses hint_, body_, the slots and the tiles without null checks, so build() has to
    // run first. refreshNow() then fills the panel before the constructor returns.
    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
    adopt(this);
}

EventInspector::~EventInspector() = default;

// Creates everything that outlives a change of selection: scroll area, hint, body, slots, evidence
// section and tiles. The order of the calls is the order on screen. The slots stay empty here;
// refresh() fills them.
void EventInspector::build() {
    auto* layout = stack(this, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setFocusPolicy(Qt::NoFocus); // it only scrolls: not a Tab stop
    scroll_->setObjectName("inspectorScroll");
    scroll_->setFrameShape(QFrame::NoFrame);
    // The content takes the width of the viewport, which is why the horizontal bar can be off:
    // texts wrap or shrink instead of running out to the side.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layout->addWidget(scroll_);

    auto* content = new QWidget();
    auto* panels = stack(content, 0);
    auto* hint =
        new widgets::EmptyHint(QStringLiteral("Nenhum evento selecionado"),
                               QStringLiteral("Selecione um evento para ver suas medições e revisão."),
                               "list.bullet.rectangle"_sym, content);
    hint->setObjectName("noSelectionHint");
    hint->setMinimumHeight(300);
    hint_ = hint;
    // The hint and the body share one column and refresh() shows exactly one of them, so neither
    // needs to know about the other.
    panels->addWidget(hint_);

    body_ = new QWidget(content);
    body_->setObjectName("inspectorBody");
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(12);
    // Works for every Part type, whatever its key. The slot is created under body_, and adding it
    // to a layout of another widget, such as the evidence content, moves it to that widget.
    const auto slot = [&](QVBoxLayout* into, auto& part) {
        part.slot = new Slot(body_);
        into->addWidget(part.slot);
    };
    slot(column, header_);
    slot(column, profile_);
    slot(column, actions_);

    // "Evidências do evento": collapsed at first; open or closed for as long as the inspector lives.
    auto* evidence =
        new widgets::Disclosure(QStringLiteral("Evidências do evento"), Typography::callout(), body_);
    evidence->setObjectName("evidenceSection");
    evidenceToggle_ = evidence->toggle();
    evidenceToggle_->setObjectName("evidenceToggle");
    evidenceContent_ = evidence->content();
    evidenceContent_->setObjectName("evidenceContent");
    auto* inner = stack(evidenceContent_, 12);
    inner->setContentsMargins(0, 8, 0, 0);
    slot(inner, thumbnail_);
    slot(inner, verdict_);
    auto* tiles = new QWidget(evidenceContent_);
    tiles->setObjectName("evidenceTiles");
    auto* grid = new QGridLayout(tiles);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    // Equal stretch on both columns gives the tiles of a row the same share of the width, however
    // long their texts are.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    // The tiles are made once with empty texts and filled by updateTiles(). Index 5 lands in row 5
    // / 2 = 2 and column 5 % 2 = 1, the bottom right; its object name counts from one, so it is
    // "tile6".
    for (std::size_t index = 0; index < tiles_.size(); ++index) {
        tiles_[index] = new widgets::StatTile(QString(), QString(), Theme::textPrimary(), std::nullopt,
                                              std::nullopt, tiles);
        tiles_[index]->setObjectName(QStringLiteral("tile%1").arg(index + 1));
        grid->addWidget(tiles_[index], static_cast<int>(index / 2), static_cast<int>(index % 2));
    }
    inner->addWidget(tiles);
    // evidenceOpen_ only mirrors the toggle for evidenceOpen(). No key contains it, so opening the
    // section rebuilds nothing.
    connect(evidenceToggle_, &QToolButton::toggled, this, [this](bool open) { evidenceOpen_ = open; });
    column->addWidget(evidence);

    // "Diagnóstico técnico": a heading that is not a group, then the four groups.
    auto* technical = new QWidget(body_);
    technical->setObjectName("technicalSection");
    auto* technicalColumn = stack(technical, 8);
    auto* heading = new widgets::GroupLabel(QStringLiteral("Diagnóstico técnico"), std::nullopt, technical);
    heading->setContentsMargins(2, 2, 2, 0);
    technicalColumn->addWidget(heading);
    slot(technicalColumn, context_);
    slot(technicalColumn, time_);
    slot(technicalColumn, measurement_);
    slot(technicalColumn, clip_);
    column->addWidget(technical);
    // The stretch takes the spare height, so the parts stay packed at the top when the panel is
    // taller than its content.
    column->addStretch(1);
    panels->addWidget(body_);
    // QScrollArea needs the content's layout to be in place before setWidget(), so this comes
    // last. The call also gives the parentless content its owner.
    scroll_->setWidget(content);
}

// Before the first call `shown` is empty, so even a default key is built once. After that an equal
// key returns early and leaves the widget, with its scroll, focus and open state, untouched. A
// builder that returns null counts as a rebuild too.
template <typename Key, typename Build>
void EventInspector::update(Part<Key>& part, Key key, Build build) {
    if (part.shown && *part.shown == key) {
        return;
    }
    // The key is stored first and the builder is given the stored copy, so it reads exactly what
    // later keys are compared with.
    part.shown = std::move(key);
    ++rebuilds_;
    part.slot->put(build(*part.shown));
}

// Resolves the selection first, then brings the parts up to date from top to bottom. A value shown
// by a part has to be in its key: a change outside the key never reaches the screen.
void EventInspector::refresh() {
    const bool observe = model_.navigation.section.get() == app::Section::observe;
    const std::optional<records::Event> event = Texts::selectedEvent(textParts(model_));
    const std::optional<std::string> profileTrackID = Texts::profileTrackID(textParts(model_));
    const std::optional<records::Track> track =
        Texts::selectedTrack(textParts(model_), event, profileTrackID);
    // In the observe section a live profile track is enough to show the body, even when neither an
    // event nor a track could be resolved. The header then shows a dash.
    const bool liveProfile = observe && model_.pictureOps.liveProfileTrackID().has_value();
    const bool body = event || track || liveProfile;
    hint_->setVisible(!body);
    body_->setVisible(body);
    // Set before the early return below, so the relabel action never works with the event of an
    // earlier selection.
    eventID_ = event ? std::optional<std::string>(event->id) : std::nullopt;
    if (sheet_ && !event) {
        // Nothing to classify any more.
        sheet_->reject();
    }
    // The hidden parts keep their keys and widgets. Selecting the same event again therefore finds
    // equal keys and shows the body without rebuilding it.
    if (!body) {
        return;
    }

    std::optional<records::RecordingStatus> recording;
    if (const std::optional<records::EngineState>& state = model_.link.state.get()) {
        recording = state->recording;
    }
    const std::string duration = Texts::durationValue(textParts(model_), track, event);

    HeaderKey header;
    header.title = "\u2014";
    // A track takes precedence over the event that holds it. An empty label counts as none: a
    // track with label "" and id "t7" is titled "t7".
    if (track) {
        header.title = track->label && !track->label->empty() ? *track->label : track->id;
    } else if (event) {
        header.title = records::eventName(*event);
    }
    // The accessible name is empty, not a dash, when nothing is selected by name. It is announced
    // only on a change, so a screen reader does not repeat it at every model update.
    if (const QString title = track || event ? qs(header.title) : QString(); title != title_) {
        title_ = title;
        nameChanged(this);
    }
    if (event) {
        header.event = true;
        // The flag is optional in the record; comparing with true makes an unset value count as
        // not manual.
        header.manual = event->manual == true;
        header.transient = records::isTransient(*event);
        header.active = records::isActive(*event);
    }
    // The local key hides the method of the same name, hence the explicit `this`. The thumbnail
    // and verdict calls below do the same.
    update(header_, std::move(header), [this](const HeaderKey& key) { return this->header(key, body_); });

    // The live card follows the live track itself: in the observe section it stays for every event.
    update(profile_, ProfileKey{observe, observe ? std::nullopt : eventID_},
           [this](const ProfileKey& key) { return this->profile(key, body_); });
    // The review state is in the key because it changes the wording of the second button; the
    // review's content is not, so a corrected label does not rebuild the buttons.
    update(actions_, ActionsKey{eventID_, event && event->review.has_value()},
           [this](const ActionsKey& key) { return this->actions(key, body_); });

    // Evidence: thumbnail, verdict card (or the note that it belongs to the main object), tiles.
    ThumbnailKey thumbnailKey;
    // Without an event the key stays empty, the builder returns null and the slot hides itself.
    if (event) {
        thumbnailKey = {event->id, event->keyframes, EventThumbnail::reloadKey(*event)};
    }
    // Capturing the local event by reference is sound because update() runs the builder before it
    // returns.
    update(thumbnail_, std::move(thumbnailKey), [&](const ThumbnailKey& key) -> QWidget* {
        return key.eventID ? this->thumbnail(*event, evidenceContent_) : nullptr;
    });
    const bool primary = Texts::isPrimary(event, profileTrackID);
    VerdictKey verdict;
    verdict.primary = primary;
    // For a track that is not the event's main object the other fields stay at their defaults. All
    // such selections share one key, and the note stays in place while the event changes.
    if (primary) {
        const std::optional<records::Hypothesis> top = event ? records::topHypothesis(*event) : std::nullopt;
        if (event && event->review) {
            verdict.reviewed = true;
            verdict.reviewClassification = event->review->classification;
            // A review without a revision number is shown as revision 0.
            verdict.revision = event->review->revision.value_or(0);
        }
        verdict.title = Labels::verdictTitle(top);
        verdict.engineText = Texts::engineVerdictText(top, event, track);
        verdict.hasHypothesis = top.has_value();
        verdict.strength = top ? top->strength : std::nullopt;
        verdict.resume = Texts::resumeText(textParts(model_), track, event);
        verdict.notExcluded = Texts::notExcludedLine(event);
        verdict.patterns = Texts::patternLine(event);
        verdict.limitations = Texts::limitationLabels(textParts(model_), event);
    }
    update(verdict_, std::move(verdict), [this](const VerdictKey& key) -> QWidget* {
        if (!key.primary) {
            return wrappedText(
                QStringLiteral("A revisão e as hipóteses do evento se referem ao objeto principal."),
                Typography::caption(), Theme::textSecondary(), evidenceContent_, "notPrimaryNote");
        }
        return this->verdict(key, evidenceContent_);
    });

    // The tiles read the event only when the profile track is its main object.
    const std::optional<records::Event> tileEvent = primary ? event : std::nullopt;
    const bool measured = Texts::hasMeasuredTrajectory(track, tileEvent);
    const std::optional<records::TrackFeatures> features = Texts::features(tileEvent, track, profileTrackID);
    // Reads one measurement through a pointer to member. Missing features and a missing field both
    // give an empty optional, so the tile texts handle a single case.
    const auto field = [&](std::optional<double> records::TrackFeatures::*member) {
        return features ? (*features).*member : std::nullopt;
    };
    // The event's own start wins; the track's first time stands in when the event has none or is
    // not about this track.
    std::optional<double> start;
    if (tileEvent && tileEvent->start) {
        start = tileEvent->start->mediaPtsS;
    } else if (track && track->firstTime) {
        start = track->firstTime->mediaPtsS;
    }
    // The last tile has two meanings: the state of the event's clip when the event applies,
    // otherwise the state of the engine's recording. Its label in the list below switches on the
    // same condition.
    const presentation::StateLabel clipLabel =
        tileEvent ? Labels::clipState(tileEvent->clip ? tileEvent->clip->state : std::nullopt)
                  : Labels::recordingState(recording ? recording->state : std::nullopt);
    // The position in this list fixes the place in the grid, left to right and row by row. The
    // duration reuses the value above only for the main object; for another track it is worked out
    // without the event.
    updateTiles({{
        {QStringLiteral("Duração"),
         qs(primary ? duration : Texts::durationValue(textParts(model_), track, std::nullopt)), std::nullopt,
         std::nullopt},
        {QStringLiteral("Velocidade média"),
         qs(Texts::measuredValue(measured, field(&records::TrackFeatures::meanSpeedPxS), 1, "px/s")),
         std::nullopt, QStringLiteral("Velocidade média na imagem, em pixels por segundo.")},
        {QStringLiteral("Trajetória"),
         qs(Texts::measuredValue(measured, field(&records::TrackFeatures::pathLengthPx), 0, "px")),
         std::nullopt, QStringLiteral("Comprimento total do caminho percorrido na imagem.")},
        {QStringLiteral("Brilho de pico"),
         qs(Texts::measuredValue(measured, field(&records::TrackFeatures::peakBrightness), 0, "")),
         std::nullopt, QStringLiteral("Maior brilho medido (0 a 255).")},
        {QStringLiteral("Início na imagem"), qs(records::Formatters::mediaTime(start)), std::nullopt,
         std::nullopt},
        {tileEvent ? QStringLiteral("Clipe") : QStringLiteral("Gravação"), qs(clipLabel.text),
         clipLabel.color, std::nullopt},
    }});

    // The technical groups.
    update(context_,
           ContextKey{eventID_, event ? event->context : std::nullopt, model_.linkOps.isReadOnly(),
                      event && model_.busyKeys.busy.get().count("context-" + event->id) > 0},
           [this](const ContextKey& key) { return contextGroup(key, body_); });
    TimeKey time;
    // Start and end fall back separately, so an event with a start but no end yet combines its own
    // start with the last time of the track.
    time.start = event && event->start ? event->start : track ? track->firstTime : std::nullopt;
    time.end = event && event->end ? event->end : track ? track->lastTime : std::nullopt;
    // A selected track counts as running even when the event beside it has ended.
    time.running = (event && records::isActive(*event)) || track;
    time.duration = duration;
    update(time_, std::move(time), [this](const TimeKey& key) { return timeGroup(key, body_); });
    MeasurementKey measurement;
    measurement.observation = Texts::observationText(track, event);
    if (event) {
        measurement.qualification = event->qualification;
        measurement.regionsVersion = event->regionsVersion;
    }
    if (track) {
        // The track's quality figures enter the key only with a track selected; otherwise they
        // stay empty and an event alone does not bring them up.
        measurement.track = true;
        measurement.observedRatio = track->observedRatio;
        measurement.evaluated = track->nEvaluated;
        measurement.truncated = track->windowTruncated == true;
        // A selected track narrows the list to itself. With event tracks t1 and t2 and t1
        // selected, only t1 is listed; without a track, both are.
        measurement.trackIDs = {track->id};
    } else if (event && event->trackIds) {
        measurement.trackIDs = *event->trackIds;
    }
    update(measurement_, std::move(measurement),
           [this](const MeasurementKey& key) { return measurementGroup(key, body_); });
    // Of the engine's recording, the group shows its state without an event, and whether it is
    // degraded (with its message) in every case.
    ClipKey clip;
    clip.event = event.has_value();
    clip.clip = event ? event->clip : std::nullopt;
    const std::optional<std::string> recordingState = recording ? recording->state : std::nullopt;
    // An empty optional compares unequal to the text, so an engine without a recording state
    // counts as not degraded. A true result also proves that `recording` holds a value, which the
    // message line relies on.
    const bool degraded = recordingState == "degraded";
    // With an event shown, a change between two states that are not degraded leaves the key equal,
    // so the group is not rebuilt for something it does not show.
    clip.recordingState = !event || degraded ? recordingState : std::nullopt;
    clip.recordingMessage = degraded ? recording->message : std::nullopt;
    update(clip_, std::move(clip), [this](const ClipKey& key) { return statusGroup(key, body_); });
}

// Writes only the fields that differ, so tiles keep their identity and an unchanged one is not
// touched. The label is compared too, since the last tile changes its label.
void EventInspector::updateTiles(const std::array<Tile, 6>& tiles) {
    for (std::size_t index = 0; index < tiles.size(); ++index) {
        widgets::StatTile* view = tiles_[index];
        const Tile& tile = tiles[index];
        if (view->label() != tile.label) {
            view->setLabel(tile.label);
        }
        if (view->value() != tile.value) {
            view->setValue(tile.value);
        }
        if (view->dot() != tile.dot) {
            view->setDot(tile.dot);
        }
        if (view->help() != tile.help) {
            view->setHelp(tile.help);
        }
    }
}

QWidget* EventInspector::header(const HeaderKey& key, QWidget* parent) {
    auto* view = new QWidget(parent);
    view->setObjectName("inspectorHeader");
    auto* row = new QHBoxLayout(view);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    QFont font = Typography::caption();
    font.setWeight(QFont::DemiBold);
    auto* titleView = new widgets::SelectableText(qs(key.title), font, Theme::textSecondary(), view);
    titleView->setObjectName("inspectorTitle");
    titleView->setMaxLines(1);
    // The title takes all the spare width and is held to one line, which pushes the chips to the
    // right edge.
    row->addWidget(titleView, 1);
    row->addSpacing(4);
    const auto chip = [&](const char* text, const QColor& color, const char* name) {
        // The texts contain accented letters in UTF-8, so they are decoded explicitly.
        auto* c = new widgets::Chip(QString::fromUtf8(text), color, view);
        c->setObjectName(name);
        c->setShrinks(true);
        row->addWidget(c, 0, Qt::AlignVCenter);
    };
    if (key.manual) {
        chip("Manual", Theme::textSecondary(), "manualChip");
    }
    if (key.transient) {
        chip("Transitório", Theme::orange(), "transientChip");
    }
    if (key.active) {
        chip("Em andamento", Theme::red(), "activeChip");
    }
    return view;
}

// Null is a normal result: no factory was given, or no event is selected outside the observe
// section. The slot then hides.
QWidget* EventInspector::profile(const ProfileKey& key, QWidget* parent) {
    QWidget* card = nullptr;
    if (key.observe) {
        if (parts_.liveProfile) {
            card = parts_.liveProfile(parent);
        }
    } else if (key.eventID && parts_.savedProfile) {
        card = parts_.savedProfile(*key.eventID, parent);
    }
    // A name set by the factory is kept. The default gives unnamed cards one that look-ups can
    // use.
    if (card && card->objectName().isEmpty()) {
        card->setObjectName(QStringLiteral("profileCard"));
    }
    return card;
}

QWidget* EventInspector::actions(const ActionsKey& key, QWidget* parent) {
    auto* view = new QWidget(parent);
    view->setObjectName("inspectorActions");
    auto* column = stack(view, 6);
    auto* open = new QPushButton(widgets::Symbols::icon("play.rectangle"_sym, Theme::textPrimary()),
                                 QStringLiteral("Ver evento"), view);
    open->setObjectName("openEvent");
    open->setDefault(true);
    open->setMinimumHeight(30);
    // The buttons are also built for a live track without an event, but disabled, so the layout
    // does not jump when an event arrives.
    open->setEnabled(key.eventID.has_value());
    column->addWidget(open);
    auto* relabel = new QPushButton(
        widgets::Symbols::icon("tag"_sym, Theme::textPrimary()),
        key.reviewed ? QStringLiteral("Corrigir rótulo…") : QStringLiteral("Classificar…"), view);
    relabel->setObjectName("relabelEvent");
    relabel->setEnabled(key.eventID.has_value());
    column->addWidget(relabel);
    // The click handler holds its own copy of the id. A different event changes the key and brings
    // a new button, so the copy always belongs to the event this part was built for.
    const std::string eventID = key.eventID.value_or(std::string());
    connect(open, &QPushButton::clicked, this, [this, eventID] {
        if (!eventID.empty()) {
            model_.navigationOps.openReview(eventID);
        }
    });
    connect(relabel, &QPushButton::clicked, this, &EventInspector::presentRelabel);
    return view;
}

// Does nothing without an event or while a sheet still exists. sheet_ is a QPointer and becomes
// null when the sheet is deleted, which allows the next one.
void EventInspector::presentRelabel() {
    if (!eventID_ || sheet_) {
        return;
    }
    showRelabel_ = true;
    // The sheet is opened for the event shown at this moment. refresh() closes it when no event is
    // left, but not when another one is selected.
    sheet_ = new RelabelSheet({model_.linkOps, model_.catalog, model_.catalogOps, model_.reviewOps},
                              *eventID_, window());
    // Deletion on close is what clears sheet_; a sheet that was only hidden would block every
    // later call.
    sheet_->setAttribute(Qt::WA_DeleteOnClose);
    // QDialog emits finished for both accepting and rejecting, so the flag is reset whichever way
    // the sheet ends.
    connect(sheet_, &QDialog::finished, this, [this] { showRelabel_ = false; });
    // open() shows the sheet as a window-modal dialog and returns at once, so model updates keep
    // reaching the inspector meanwhile.
    sheet_->open();
}

QWidget* EventInspector::thumbnail(const records::Event& event, QWidget* parent) {
    auto* button = new FrameButton(parent);
    button->setObjectName("eventThumbnail");
    button->setToolTip(QStringLiteral("Abrir imagens e revisão deste evento"));
    auto* frame = stack(button, 0);
    // The picture is used at once, so a thumbnail factory that is given must return a widget.
    QWidget* picture = parts_.thumbnail ? parts_.thumbnail(event, button)
                                        : fallbackThumbnail({model_.link, model_.linkOps}, event, button);
    // Mouse events pass through the picture and its children to the button; otherwise a click on
    // the image would not open the review.
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    frame->addWidget(picture);
    // The id is copied because the event is a local of refresh() and is gone by the time of a
    // click.
    const std::string eventID = event.id;
    connect(button, &QAbstractButton::clicked, this,
            [this, eventID] { model_.navigationOps.openReview(eventID); });
    return button;
}

// Builds one of two cards. With a review, the person's classification is the headline and the
// engine's text moves below a divider; without one, the engine's hypothesis is the headline,
// followed by a note that nobody has reviewed it. The reason and the limitations end both.
QWidget* EventInspector::verdict(const VerdictKey& key, QWidget* parent) {
    const QString engineText = qs(key.engineText);
    auto* content = new QWidget();
    auto* column = stack(content, 9);
    if (key.reviewed) {
        auto* headline = new widgets::HeadlineValue(QStringLiteral("Revisado como"),
                                                    qs(Labels::classification(key.reviewClassification)),
                                                    Theme::green(), content);
        headline->setObjectName("verdictHeadline");
        column->addWidget(headline);
        auto* human = new QHBoxLayout();
        human->setSpacing(6);
        human->addWidget(new widgets::StatusDot(Theme::green(), 6, content), 0, Qt::AlignVCenter);
        auto* revision = new PaintedText(QStringLiteral("revisão humana, rev. %1").arg(key.revision),
                                         Typography::caption(), Theme::green(), content);
        revision->setObjectName("reviewRevision");
        human->addWidget(revision, 1);
        column->addLayout(human);
        column->addWidget(divider(content));
        auto* engine = new QHBoxLayout();
        engine->setSpacing(6);
        // Aligned to the top so that the label stays beside the first line when the engine's text
        // wraps.
        engine->addWidget(
            new PaintedText(QStringLiteral("Motor:"), Typography::caption(), Theme::textTertiary(), content),
            0, Qt::AlignTop);
        auto* engineView =
            wrappedText(engineText, Typography::caption(), Theme::textSecondary(), content, "engineVerdict");
        engine->addWidget(engineView, 1);
        column->addLayout(engine);
        column->addWidget(new widgets::StrengthMeter(key.strength, content));
    } else {
        // The accent colour is used only when there is a hypothesis; a title that merely says
        // there is none stays in the secondary colour.
        auto* headline = new widgets::HeadlineValue(
            qs(key.title), engineText, key.hasHypothesis ? Theme::cyan() : Theme::textSecondary(), content);
        headline->setObjectName("verdictHeadline");
        column->addWidget(headline);
        column->addWidget(new widgets::StrengthMeter(key.strength, content));
        auto* unreviewed = new QHBoxLayout();
        unreviewed->setSpacing(6);
        unreviewed->addWidget(new widgets::StatusDot(Theme::gray(), 6, content), 0, Qt::AlignVCenter);
        unreviewed->addWidget(new PaintedText(QStringLiteral("não revisado por uma pessoa"),
                                              Typography::caption(), Theme::textTertiary(), content),
                              1);
        column->addLayout(unreviewed);
    }
    if (QWidget* line = reasonLine(key, content)) {
        column->addWidget(line);
    }
    if (QWidget* chips = limitationChips(key, content)) {
        column->addWidget(chips);
    }
    auto* card = widgets::panel(content, 12, true);
    card->setObjectName("verdictCard");
    // The content was built without a parent, so the finished card is attached here; the slot
    // later takes it over.
    card->setParent(parent);
    return card;
}

QWidget* EventInspector::reasonLine(const VerdictKey& key, QWidget* parent) {
    const QString text = qs(key.resume);
    // A lone dash is the placeholder for "no summary" and is treated like an empty text. The
    // not-excluded and pattern lines are part of this view, so they appear only under a summary.
    if (text.isEmpty() || text == QStringLiteral("\u2014")) {
        return nullptr;
    }
    auto* view = new QWidget(parent);
    view->setObjectName("reasonLine");
    auto* column = stack(view, 4);
    auto* sentence = new widgets::SelectableText(text, Typography::callout(), Theme::textSecondary(), view);
    sentence->setObjectName("resumeText");
    // Zero lifts the limit of three lines. The choice lives in the inspector and not in the key,
    // so it carries over to rebuilt cards and to other events.
    sentence->setMaxLines(reasonExpanded_ ? 0 : 3);
    column->addWidget(sentence);
    if (Texts::offersMore(key.resume)) {
        auto* more =
            new QPushButton(reasonExpanded_ ? QStringLiteral("Menos") : QStringLiteral("Mais"), view);
        more->setObjectName("moreButton");
        more->setFlat(true);
        more->setCursor(Qt::PointingHandCursor);
        more->setFont(Typography::caption());
        QPalette palette = more->palette();
        palette.setColor(QPalette::ButtonText, Theme::cyan());
        more->setPalette(palette);
        // Both widgets are changed in place, without a refresh. The raw pointers hold because the
        // button and the sentence share one parent and are deleted together.
        connect(more, &QPushButton::clicked, this, [this, more, sentence] {
            reasonExpanded_ = !reasonExpanded_;
            sentence->setMaxLines(reasonExpanded_ ? 0 : 3);
            more->setText(reasonExpanded_ ? QStringLiteral("Menos") : QStringLiteral("Mais"));
        });
        column->addWidget(more, 0, Qt::AlignLeft);
    }
    if (key.notExcluded) {
        column->addWidget(wrappedText(qs(*key.notExcluded), Typography::caption(), Theme::textTertiary(),
                                      view, "notExcluded"));
    }
    if (key.patterns) {
        column->addWidget(
            wrappedText(qs(*key.patterns), Typography::caption(), Theme::cyan(), view, "patternMatches"));
    }
    return view;
}

QWidget* EventInspector::limitationChips(const VerdictKey& key, QWidget* parent) {
    // Null instead of an empty view, so the card shows no heading without chips beneath it.
    if (key.limitations.empty()) {
        return nullptr;
    }
    auto* view = new QWidget(parent);
    view->setObjectName("limitations");
    auto* column = stack(view, 5);
    column->addWidget(new PaintedText(QStringLiteral("Limitações desta medição"),
                                      Typography::systemFont(9, QFont::Bold, 0.8), Theme::textTertiary(),
                                      view));
    QStringList items;
    for (const std::string& label : key.limitations) {
        items << qs(label);
    }
    column->addWidget(new FlowChips(items, Theme::orange(), view));
    return view;
}

} // namespace orvane::events
