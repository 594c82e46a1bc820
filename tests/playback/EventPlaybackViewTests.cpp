// The event playback view over a model and a scripted clip player: the one-time opening position
// and what it waits for, the magnifier's button, Esc monitor and switch-off, the track choice by a
// click on the still, the layer switches kept in the preferences, and the emphasis after a jump.

#include "app-model/ModelFixture.h"
#include "playback/EventPlaybackView.h"
#include "playback/MagnifierLens.h"
#include "playback/PlaybackParts.h"
#include "playback/PlaybackPicture.h"
#include "playback/PlaybackStatusLine.h"
#include "playback/PlaybackTexts.h"
#include "playback/PlaybackTransport.h"
#include "playback/PlayerKeys.h"
#include "playback/PlayerLayerView.h"
#include "playback/ReplayOverlayCanvas.h"
#include "player/ScriptedClipDecoder.h"
#include "records/Equality.h"
#include "records/Formatters.h"
#include "support/AccessibilityEvents.h"
#include "support/WaitUntil.h"
#include "widgets/PaintedText.h"
#include "widgets/PointerSlider.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

namespace orvane::playback::testing {
namespace {

using app::testing::ModelFixture;
using orvane::testing::waitUntil;
using namespace std::chrono_literals;

constexpr const char* eventID = "evt_1";

records::Track placedTrack(const std::string& id, double x, double y, std::vector<double> times) {
    records::Track t;
    t.id = id;
    t.label = "Alvo " + id;
    t.observations = std::vector<records::TrackObservation>{};
    for (double time : times) {
        records::TrackObservation o;
        o.time = records::TimeRef{};
        o.time->mediaPtsS = time;
        o.x = x;
        o.y = y;
        o.w = 6;
        o.h = 6;
        t.observations->push_back(o);
    }
    return t;
}

class EventPlaybackViewTest : public ModelFixture {
protected:
    void SetUp() override {
        build();
        records::Event event;
        event.id = eventID;
        event.clip = records::ClipInfo{};
        event.clip->state = "saved";
        event.clip->timeFaithful = "original";
        event.clip->clipStartPtsS = 100;
        event.clip->fps = 25;
        event.start = records::TimeRef{};
        event.start->mediaPtsS = 100.2;
        model->catalog.events.set({event});
        metadata.eventId = eventID;
        // The scripted clip is 8 x 6 pixels: measured in 800 x 600.
        metadata.measurementFrame = records::ReplayMeasurementFrame{800, 600, "clip_video"};
    }

    void TearDown() override {
        view.reset();
        if (model && model->review.playback.peek()) {
            model->review.playback.peek()->shutdown();
        }
    }

    std::shared_ptr<player::ReviewPlayback> player(const std::string& id = eventID) {
        auto clip = player::testing::ScriptedClip::regular(50, 25);
        auto shared = control;
        auto factory = [clip, shared](const std::filesystem::path&) -> std::unique_ptr<player::ClipDecoder> {
            return std::make_unique<player::testing::ScriptedClipDecoder>(clip, shared);
        };
        return std::make_shared<player::ReviewPlayback>(id, QUrl::fromLocalFile("/nowhere/clip.mp4"),
                                                        player::ReviewPlayback::HeaderMap{}, std::nullopt,
                                                        factory);
    }

    void makeView() {
        view = std::make_unique<EventPlaybackView>(
            playbackParts(model->view()), eventID,
            [this](const app::ClientPrefs& prefs) { prefs.save(*defaults); }, clock);
        view->resize(800, 900);
        view->show();
    }

    void storeReplay() {
        model->review.replayByEvent.mutate([&](auto& all) { all[eventID] = metadata; });
    }

    static bool settled(const player::ReviewPlayback& p) {
        return p.isReady.peek() && !p.seeking() && p.frameImage.peek().has_value();
    }

    std::shared_ptr<player::testing::ScriptedClipControl> control =
        std::make_shared<player::testing::ScriptedClipControl>();
    records::ReplayMetadata metadata;
    std::unique_ptr<EventPlaybackView> view;
};

TEST_F(EventPlaybackViewTest, TheClipOpensOnceAtTheFirstMeasurementWhenTheDataIsThere) {
    model->review.replayLoading.set({eventID});
    model->catalog.tracksByEvent.set({{eventID, {placedTrack("t1", 400, 300, {100.6, 100.64, 100.68})}}});
    makeView();
    auto p = player();
    model->review.playback.set(p);
    ASSERT_TRUE(waitUntil([&] { return settled(*p); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(p->opening.peek().spent) << "the replay data is still loading";

    model->review.replayLoading.set({});
    storeReplay();
    ASSERT_TRUE(waitUntil([&] { return p->opening.peek().spent && settled(*p); }));
    EXPECT_FALSE(p->opening.peek().userTookOver);
    ASSERT_TRUE(p->frameClipTime.peek());
    EXPECT_NEAR(*p->frameClipTime.peek(), 0.6, 0.02);
    // The overlay now rings the measured position.
    ASSERT_TRUE(waitUntil([&] { return view->picture()->overlay()->canvas().has_value(); }));
    EXPECT_EQ(view->picture()->overlay()->canvas()->marker.kind, player::ReplayMarker::Case::measured);

    // Later changes of tracks do not move it again.
    p->seek(1.2);
    ASSERT_TRUE(waitUntil([&] { return settled(*p) && std::abs(p->currentTime.peek() - 1.2) < 1e-6; }));
    model->catalog.tracksByEvent.set({{eventID, {placedTrack("t1", 400, 300, {100.6, 100.64})}}});
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_NEAR(p->currentTime.peek(), 1.2, 1e-6);
}

// The status row says what is true while the clip or its description is still on its way, and
// tells a description that could not be read from one the processor does not give.
TEST_F(EventPlaybackViewTest, TheStatusRowTellsWhatIsComingFromWhatIsMissing) {
    const std::string unread =
        PlaybackTexts::timelineReasonText(records::ReplayUnavailable::metadataMissing, true);
    struct Case {
        const char* what;
        const char* timeFaithful;
        bool downloading;
        bool descriptionLoading;
        bool descriptionUnread;
        bool descriptionHeld;
        std::string row;
    };
    const Case cases[] = {
        {"original clip downloading, no player yet", "original", true, false, false, false,
         PlaybackTexts::preparingStatus},
        {"re-encoded clip, description being read", "resampled_cfr", false, true, false, false,
         PlaybackTexts::descriptionLoadingStatus},
        {"re-encoded clip, description not read", "resampled_cfr", false, false, true, false, unread},
        {"re-encoded clip, description without a time map", "resampled_cfr", false, false, false, true,
         PlaybackTexts::reasonText(records::ReplayUnavailable::metadataMissing)},
    };
    model->catalog.tracksByEvent.set({{eventID, {placedTrack("t1", 400, 300, {100.6, 100.64})}}});
    for (const Case& c : cases) {
        records::Event event = model->catalog.events.peek().front();
        event.clip->timeFaithful = c.timeFaithful;
        model->catalog.events.set({event});
        model->review.playbackLoading.set(c.downloading);
        model->review.replayLoading.set(c.descriptionLoading ? std::set<std::string>{eventID}
                                                             : std::set<std::string>{});
        model->review.replayUnavailable.set(c.descriptionUnread ? std::set<std::string>{eventID}
                                                                : std::set<std::string>{});
        model->review.replayByEvent.mutate([&](auto& all) {
            all.erase(eventID);
            if (c.descriptionHeld) {
                records::ReplayMetadata held;
                held.eventId = eventID;
                all[eventID] = held;
            }
        });
        makeView();
        ASSERT_TRUE(orvane::testing::settle());
        const auto* line = view->findChild<PlaybackStatusLine*>();
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->rowText()->text().toStdString(), c.row) << c.what;
        EXPECT_NE(line->rowText()->text(), QString::fromStdString(PlaybackTexts::reasonText(
                                               records::ReplayUnavailable::clipUnavailable)))
            << c.what << ": a saved clip is never told as missing";
        view.reset();
    }
}

// Over a re-encoded clip's frame, the no-sync warning waits for the engine's description: while it
// is being read nobody knows yet whether the marker can follow the video.
TEST_F(EventPlaybackViewTest, TheNoSyncWarningWaitsForTheClipsDescription) {
    records::Event event = model->catalog.events.peek().front();
    event.clip->timeFaithful = "resampled_cfr";
    model->catalog.events.set({event});
    model->catalog.tracksByEvent.set({{eventID, {placedTrack("t1", 400, 300, {100.6, 100.64})}}});
    model->review.replayLoading.set({eventID});
    makeView();
    auto p = player();
    model->review.playback.set(p);
    ASSERT_TRUE(waitUntil([&] { return settled(*p); }));
    ASSERT_TRUE(orvane::testing::settle());
    auto* chip = view->findChild<QWidget*>("markerWarningChip");
    ASSERT_NE(chip, nullptr);
    EXPECT_FALSE(chip->isVisibleTo(view.get())) << "while the description is read";

    // Read, and without a time map: now it is known that the marker cannot follow.
    model->review.replayLoading.set({});
    model->review.replayByEvent.mutate([&](auto& all) {
        records::ReplayMetadata held;
        held.eventId = eventID;
        all[eventID] = held;
    });
    ASSERT_TRUE(waitUntil([&] { return chip->isVisibleTo(view.get()); }));
}

TEST_F(EventPlaybackViewTest, WithoutAMeasuredMomentTheOpeningIsSpentWhereThePrimeLeftIt) {
    storeReplay();
    model->catalog.tracksByEvent.set({{eventID, {}}});
    makeView();
    auto p = player();
    model->review.playback.set(p);
    ASSERT_TRUE(waitUntil([&] { return p->opening.peek().spent; }));
    EXPECT_FALSE(p->opening.peek().userTookOver);
    ASSERT_TRUE(waitUntil([&] { return settled(*p); }));
    EXPECT_NEAR(p->currentTime.peek(), 0, 1e-9);
}

TEST_F(EventPlaybackViewTest, TheLensOpensAfterTheFirstFrameAndClosesOnEscOrWhenUnusable) {
    storeReplay();
    model->catalog.tracksByEvent.set({{eventID, {placedTrack("t1", 400, 300, {100.0, 100.04})}}});
    control->holdOpen(true);
    makeView();
    auto p = player();
    model->review.playback.set(p);
    QCoreApplication::processEvents();
    QPushButton* zoom = view->zoomButton();
    EXPECT_FALSE(zoom->isEnabled());
    EXPECT_EQ(zoom->toolTip(),
              QStringLiteral("O zoom fica disponível quando o primeiro quadro do vídeo aparece."));
    view->toggleZoom();
    EXPECT_FALSE(view->zoomEnabled()) << "switching on is impossible before the first frame";

    control->pass();
    ASSERT_TRUE(waitUntil([&] { return zoom->isEnabled(); }));
    QTest::mouseClick(zoom, Qt::LeftButton);
    EXPECT_TRUE(view->zoomEnabled());
    EXPECT_TRUE(view->zoomMonitorInstalled());
    EXPECT_EQ(zoom->text(), QStringLiteral("Zoom ativo"));
    ASSERT_TRUE(view->picture()->tracking()->isVisible());
    // The video (4:3) sits between bars in the 16:9 area: over a bar there is no lens.
    const QRectF video = view->picture()->tracking()->videoRect();
    ASSERT_GT(video.width(), 0);
    view->picture()->tracking()->pointerAt(QPointF(video.left() - 5, video.center().y()));
    EXPECT_FALSE(view->zoomPoint());
    EXPECT_FALSE(view->picture()->lens()->showsLens());
    view->picture()->tracking()->pointerAt(video.center());
    EXPECT_EQ(view->zoomPoint(), video.center());
    EXPECT_TRUE(view->picture()->lens()->showsLens());
    // The lens asks the player only for the part of the frame it shows, at its own size, and never
    // for whole frames.
    const auto detail =
        MagnifierLens::detailFor(*view->picture()->lens()->geometry(), view->devicePixelRatioF());
    ASSERT_TRUE(detail);
    EXPECT_FALSE(p->frameSizes().whole);
    EXPECT_EQ(p->frameSizes().detail, detail->region);
    EXPECT_EQ(p->frameSizes().detailSize, detail->size);
    ASSERT_TRUE(waitUntil([&] { return !p->frameImage.peek()->detail.isNull(); }));
    EXPECT_FALSE(p->frameImage.peek()->whole);

    // Esc closes the lens and is consumed; the monitor goes with it.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_TRUE(QCoreApplication::sendEvent(zoom, &esc) && esc.isAccepted());
    EXPECT_FALSE(view->zoomEnabled());
    EXPECT_FALSE(view->zoomPoint());
    EXPECT_FALSE(view->zoomMonitorInstalled());
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->picture()->tracking()->isVisible());
    EXPECT_TRUE(p->frameSizes().detail.isEmpty()) << "no part is made once the lens is closed";

    // On again, then the player is replaced by another event's: the lens closes.
    view->toggleZoom();
    EXPECT_TRUE(view->zoomEnabled());
    EXPECT_TRUE(view->zoomMonitorInstalled());
    auto other = player("evt_2");
    p->shutdown();
    model->review.playback.set(other);
    ASSERT_TRUE(waitUntil([&] { return !view->zoomEnabled(); }));
    EXPECT_FALSE(view->zoomMonitorInstalled());
    EXPECT_FALSE(zoom->isEnabled());
    EXPECT_FALSE(view->transport()->isVisible()) << "no transport for another event's player";
}

// Records the key presses that reach it.
class KeyTarget : public QWidget {
public:
    int escapes = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override { escapes += event->key() == Qt::Key_Escape ? 1 : 0; }
};

TEST_F(EventPlaybackViewTest, EscReachesOtherControlsExactlyWhileNoLensIsOn) {
    makeView();
    auto p = player();
    model->review.playback.set(p);
    ASSERT_TRUE(waitUntil([&] { return view->zoomButton()->isEnabled(); }));
    KeyTarget other;
    auto press = [&] {
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&other, &esc);
    };
    press();
    EXPECT_EQ(other.escapes, 1) << "lens off: no monitor";
    view->toggleZoom();
    press();
    EXPECT_EQ(other.escapes, 1) << "lens on: Esc closes it and goes no further";
    EXPECT_FALSE(view->zoomEnabled());
    press();
    EXPECT_EQ(other.escapes, 2);

    // A view that goes away with its lens on leaves no monitor behind.
    view->toggleZoom();
    ASSERT_TRUE(view->zoomMonitorInstalled());
    view.reset();
    press();
    EXPECT_EQ(other.escapes, 3);
}

TEST_F(EventPlaybackViewTest, AClickOnTheStillChoosesTheNearestTrackAndOpensTheInspector) {
    storeReplay();
    model->catalog.tracksByEvent.set({{eventID,
                                       {placedTrack("t1", 400, 300, {100.0, 100.04, 100.08}),
                                        placedTrack("t2", 100, 100, {100.0, 100.04, 100.08})}}});
    model->navigation.showInspector.set(false);
    makeView();
    auto p = player();
    model->review.playback.set(p);
    ASSERT_TRUE(waitUntil([&] { return settled(*p) && p->opening.peek().spent; }));
    QCoreApplication::processEvents();
    PlaybackPicture* picture = view->picture();
    const QRectF video = player::videoRect(QSizeF(8, 6), QSizeF(picture->size()));
    const QPointF t2(video.left() + 100 * video.width() / 800, video.top() + 100 * video.height() / 600);

    // A click in the bars does nothing.
    QTest::mouseClick(picture, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_FALSE(model->review.replayTrackChoice.peek().contains(eventID));
    EXPECT_FALSE(model->navigation.showInspector.peek());

    QTest::mouseClick(picture, Qt::LeftButton, {}, (t2 + QPointF(10, 5)).toPoint());
    EXPECT_EQ(model->review.replayTrackChoice.peek().at(eventID), "t2");
    EXPECT_TRUE(model->navigation.showInspector.peek());
    ASSERT_TRUE(waitUntil(
        [&] { return picture->overlay()->canvas() && picture->overlay()->canvas()->label == "Alvo t2"; }));
    // Two tracks: the picker offers both and follows the choice.
    EXPECT_EQ(view->transport()->trackPicker()->count(), 2);
    EXPECT_EQ(view->transport()->trackPicker()->currentData().toString(), QStringLiteral("t2"));
}

TEST_F(EventPlaybackViewTest, AnotherEventsPlayerIsNeverShown) {
    model->review.playbackLoading.set(true);
    auto other = player("evt_2");
    model->review.playback.set(other);
    makeView();
    ASSERT_TRUE(waitUntil([&] { return settled(*other); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(view->picture()->inputs().content, PlaybackRules::Content::downloading);
    EXPECT_FALSE(view->picture()->playerLayer()->isVisible());
    // A download that stalls says for how long under its title, and stops saying it once bytes flow.
    ASSERT_TRUE(view->picture()->inputs().message);
    EXPECT_EQ(view->picture()->inputs().message->detail, QString());
    model->review.playbackDownloadStalledFor.set(7);
    QCoreApplication::processEvents();
    ASSERT_TRUE(view->picture()->inputs().message);
    EXPECT_EQ(view->picture()->inputs().message->title, QStringLiteral("Baixando o clipe do processador…"));
    EXPECT_EQ(
        view->picture()->inputs().message->detail,
        QStringLiteral("A transferência do clipe está parada há 7 s; o vídeo aparece quando ela voltar."));
    model->review.playbackDownloadStalledFor.set(std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->picture()->inputs().message->detail, QString());
    EXPECT_FALSE(view->transport()->isVisible());
    EXPECT_FALSE(other->isDisplayReady.peek()) << "its picture is not on screen";

    // This event's player shows its first frame and learns it.
    model->review.playbackLoading.set(false);
    auto mine = player();
    other->shutdown();
    model->review.playback.set(mine);
    ASSERT_TRUE(waitUntil([&] { return mine->isDisplayReady.peek(); }));
    EXPECT_EQ(view->picture()->inputs().content, PlaybackRules::Content::player);
    EXPECT_TRUE(view->transport()->isVisible());
}

TEST_F(EventPlaybackViewTest, LayerSwitchesChangeThePreferencesAndStoreThem) {
    makeView();
    EXPECT_TRUE(view->markerToggle()->isChecked());
    EXPECT_TRUE(view->trailToggle()->isChecked());
    EXPECT_FALSE(view->fullPathToggle()->isChecked());
    view->fullPathToggle()->click();
    view->markerToggle()->click();
    EXPECT_TRUE(model->settings.prefs.peek().showEventFullPath);
    EXPECT_FALSE(model->settings.prefs.peek().showEventMarker);
    const app::ClientPrefs stored = app::ClientPrefs::load(*defaults);
    EXPECT_TRUE(stored.showEventFullPath);
    EXPECT_FALSE(stored.showEventMarker);
    EXPECT_TRUE(stored.showEventTrail);
}

TEST_F(EventPlaybackViewTest, TheSecondJumpsNoteStaysUntilItsOwnTimeIsUp) {
    storeReplay();
    model->catalog.tracksByEvent.set({{eventID, {placedTrack("t1", 400, 300, {100.6, 100.64})}}});
    makeView();
    auto p = player();
    model->review.playback.set(p);
    ASSERT_TRUE(waitUntil([&] { return settled(*p) && p->opening.peek().spent; }));
    QCoreApplication::processEvents();

    view->goToEvent();
    EXPECT_EQ(view->jumpNote(), "No início do evento");
    EXPECT_TRUE(view->emphasized());
    clock.advance(1s);
    view->jumpToFirstObservation();
    EXPECT_EQ(view->jumpNote(), "Na primeira medição do objeto");
    clock.advance(800ms); // 1.8 s after the first jump
    EXPECT_EQ(view->jumpNote(), "Na primeira medição do objeto");
    EXPECT_TRUE(view->emphasized());
    clock.advance(850ms); // 1.65 s after the second: no longer emphasized, the note still set
    EXPECT_FALSE(view->emphasized());
    EXPECT_TRUE(view->jumpNote());
    clock.advance(100ms);
    EXPECT_FALSE(view->jumpNote());
    ASSERT_TRUE(waitUntil([&] { return settled(*p) && std::abs(p->currentTime.peek() - 0.6) < 0.05; }));
}

TEST_F(EventPlaybackViewTest, ThePositionSliderGoesWhereClickedStepsFramesByKeyAndLeavesAHeldKnob) {
    storeReplay();
    model->catalog.tracksByEvent.set({{eventID, {placedTrack("t1", 400, 300, {100.6, 100.64})}}});
    makeView();
    auto p = player(); // 50 frames at 25 a second: 2 s
    model->review.playback.set(p);
    ASSERT_TRUE(waitUntil([&] { return settled(*p) && p->opening.peek().spent; }));
    QCoreApplication::processEvents();
    auto* slider = dynamic_cast<widgets::PointerSlider*>(view->transport()->slider());
    ASSERT_NE(slider, nullptr);
    ASSERT_EQ(slider->maximum(), 2000);
    const int y = slider->height() / 2;
    const auto time = [&] { return p->frameClipTime.peek().value_or(-1); };
    // A screen reader reads the position as the text beside it shows it, never a bare number.
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(slider);
    EXPECT_EQ(read->valueInterface(), nullptr);
    EXPECT_EQ(read->text(QAccessible::Description).toStdString(),
              records::Formatters::mediaTimeShort(slider->sliderPosition() / 1000.0));

    // A click on the groove at 60 % goes to 60 % of the clip.
    int x = 0;
    while (x < slider->width() && slider->valueAt(QPoint(x, y)) < 1200) {
        ++x;
    }
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(x, y));
    const double pixel = 2.0 / slider->width();
    ASSERT_TRUE(waitUntil([&] { return settled(*p) && std::abs(p->currentTime.peek() - 1.2) <= 2 * pixel; }))
        << p->currentTime.peek();
    QCoreApplication::processEvents();

    // The arrow keys move one frame of the clip, Page Up and Page Down one second.
    slider->setFocus();
    const double clicked = time();
    QTest::keyClick(slider, Qt::Key_Right);
    ASSERT_TRUE(waitUntil([&] { return settled(*p) && std::abs(time() - (clicked + 0.04)) < 1e-9; }))
        << time() << " after " << clicked;
    QTest::keyClick(slider, Qt::Key_Left);
    QTest::keyClick(slider, Qt::Key_Left);
    ASSERT_TRUE(waitUntil([&] { return settled(*p) && std::abs(time() - (clicked - 0.04)) < 1e-9; }))
        << time() << " after " << clicked;
    QCoreApplication::processEvents();
    const double before = p->currentTime.peek();
    QTest::keyClick(slider, Qt::Key_PageDown);
    ASSERT_TRUE(waitUntil([&] {
        return settled(*p) && std::abs(p->currentTime.peek() - (before - 1)) < 0.002;
    })) << p->currentTime.peek();

    // While the knob is held, the player's updates leave the operator's value alone.
    slider->setSliderDown(true);
    slider->setSliderPosition(1800);
    p->seek(0.4); // the player moves elsewhere meanwhile
    ASSERT_TRUE(waitUntil([&] { return settled(*p) && std::abs(p->currentTime.peek() - 0.4) < 1e-9; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(slider->value(), 1800) << "the held knob was pulled back";
    slider->setSliderDown(false);
    p->seek(0.8);
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::processEvents();
        return settled(*p) && slider->value() == 800;
    })) << "once let go the knob follows the player again";

    // Let go before the frame has come (a slow link): the knob waits at the target rather than
    // jumping back to the frame still shown, whatever refreshes the view meanwhile.
    control->holdSeeks(true);
    slider->setSliderDown(true);
    slider->setSliderPosition(1600);
    slider->setSliderDown(false);
    ASSERT_TRUE(waitUntil([&] { return control->waiting() > 0; }));
    p->setRate(0.5);
    QCoreApplication::processEvents();
    EXPECT_TRUE(p->seeking());
    EXPECT_EQ(slider->value(), 1600) << "the knob went back to " << slider->value();
    control->holdSeeks(false);
    control->pass();
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::processEvents();
        return settled(*p) && std::abs(p->currentTime.peek() - 1.6) < 1e-9;
    }));
    EXPECT_EQ(slider->value(), 1600);
}

// The player's keys act wherever the review's focus is, on a control that has no use for them
// itself; what they did is said once it shows (the slider speaks its own value).
TEST_F(EventPlaybackViewTest, ThePlayerKeysWorkAwayFromTheSliderAndSayWhatTheyDid) {
    storeReplay();
    model->catalog.tracksByEvent.set({{eventID, {placedTrack("t1", 400, 300, {100.6, 100.64})}}});
    makeView();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    auto p = player(); // 50 frames at 25 a second: 2 s
    model->review.playback.set(p);
    ASSERT_TRUE(waitUntil([&] { return settled(*p) && p->opening.peek().spent; }));
    QCoreApplication::processEvents();
    const auto time = [&] { return p->frameClipTime.peek().value_or(-1); };
    const auto said = [&] { return orvane::testing::announcementsIn(view.get()); };

    auto* goToEvent = view->findChild<QPushButton*>("goToEvent");
    ASSERT_NE(goToEvent, nullptr);
    goToEvent->setFocus();
    const double start = time();
    QTest::keyClick(goToEvent, Qt::Key_Right);
    ASSERT_TRUE(waitUntil([&] { return settled(*p) && std::abs(time() - (start + 0.04)) < 1e-9; }))
        << time() << " after " << start;
    EXPECT_EQ(QApplication::focusWidget(), goToEvent) << "the arrow moved no focus";
    ASSERT_TRUE(waitUntil([&] { return !said().isEmpty(); }));
    EXPECT_EQ(said().back().toStdString(), PlaybackTexts::stepPosition(p->currentTime.peek(), 25));
    // A second step is heard as a step: frames 0.04 s apart read two positions.
    const QString first = said().back();
    const qsizetype heard = said().size();
    QTest::keyClick(goToEvent, Qt::Key_Right);
    ASSERT_TRUE(waitUntil([&] { return settled(*p) && said().size() > heard; }));
    EXPECT_NE(said().back(), first);
    EXPECT_EQ(said().back().toStdString(), PlaybackTexts::stepPosition(p->currentTime.peek(), 25));

    const double before = p->currentTime.peek();
    QTest::keyClick(goToEvent, Qt::Key_PageUp);
    ASSERT_TRUE(waitUntil([&] {
        return settled(*p) && std::abs(p->currentTime.peek() - (before + 1)) < 0.002;
    })) << p->currentTime.peek();

    // Space belongs to a focused button or switch; elsewhere it plays and pauses.
    QCheckBox* marker = view->markerToggle();
    marker->setFocus();
    const bool markerWas = marker->isChecked();
    QTest::keyClick(marker, Qt::Key_Space);
    EXPECT_NE(marker->isChecked(), markerWas);
    EXPECT_FALSE(p->isPlaying.peek());
    // From the start at a quarter of the speed, so that the clip is far from its end between the presses.
    p->setRate(0.25);
    p->seek(0);
    ASSERT_TRUE(waitUntil([&] { return settled(*p) && p->currentTime.peek() == 0; }));
    view->transport()->slider()->setFocus();
    QTest::keyClick(view->transport()->slider(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return p->isPlaying.peek() && said().contains("Reproduzindo."); }));
    QTest::keyClick(view->transport()->slider(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return !p->isPlaying.peek() && said().back().startsWith("Pausado em "); }))
        << said().join(" | ").toStdString();
}

// The playing clip moves the knob without a value; paused there, the slider reads the time the
// text beside it shows, as the focus comes to it too (how the bridge is told is tested with it on).
TEST(PlaybackTransportReading, TheSliderReadsWhereAPlayingClipLeftItsKnob) {
    PlaybackTransport transport;
    transport.show();
    QSlider* slider = transport.slider();
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(slider);
    const auto values = [](bool playing, double at) {
        TransportValues v;
        v.playing = playing;
        v.currentTime = at;
        v.duration = 60;
        v.layoutDuration = 60;
        return v;
    };
    transport.setValues(values(false, 4.1));
    EXPECT_EQ(read->text(QAccessible::Description), QStringLiteral("00:00:04"));
    for (const double at : {4.5, 9.0, 15.2}) {
        transport.setValues(values(true, at));
    }
    transport.setValues(values(false, 15.2));
    transport.setValues(values(false, 15.2));
    const QString shown = transport.findChild<widgets::PaintedText*>("positionText")->text();
    EXPECT_EQ(shown, QStringLiteral("00:00:15 / 00:01:00"));
    EXPECT_EQ(read->text(QAccessible::Description), QStringLiteral("00:00:15"));

    // Playing on, the knob moves ahead again; the focus that comes reads it there.
    transport.setValues(values(true, 21.0));
    QFocusEvent tab(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(slider, &tab);
    EXPECT_EQ(read->text(QAccessible::Description), QStringLiteral("00:00:21"));
}

TEST(PlayerKeys, AControlThatUsesAKeyKeepsIt) {
    QWidget window;
    QSlider clipSlider(Qt::Horizontal, &window);
    QSlider otherSlider(Qt::Horizontal, &window);
    QPushButton button(&window);
    QPushButton segment(&window);
    segment.setCheckable(true);
    segment.setAutoExclusive(true);
    QLineEdit field(&window);
    QComboBox combo(&window);
    struct Case {
        const char* what;
        const QWidget* focus;
        int key;
        bool kept;
    };
    const Case cases[] = {
        {"button, arrow", &button, Qt::Key_Right, false},
        {"button, page", &button, Qt::Key_PageUp, false},
        {"button, Space presses it", &button, Qt::Key_Space, true},
        {"picker segment, arrow", &segment, Qt::Key_Left, true},
        {"clip slider, arrow steps itself", &clipSlider, Qt::Key_Left, true},
        {"clip slider, Space", &clipSlider, Qt::Key_Space, false},
        {"another slider, Space", &otherSlider, Qt::Key_Space, true},
        {"field", &field, Qt::Key_Space, true},
        {"combo box", &combo, Qt::Key_Right, true},
        {"the window itself", &window, Qt::Key_Space, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlayerKeys::usesKey(c.focus, c.key, &clipSlider), c.kept) << c.what;
    }
}

TEST(MagnifierLensDetail, TheLensAsksForThePartItShowsAtItsOwnSize) {
    // An area of 800 x 450 points with a 1920 x 1080 video: 0.8 frame pixels a magnified point.
    struct Case {
        const char* name;
        QPointF pointer;
        qreal ratio;
        QRect region;
        QSize size;
    };
    const Case cases[] = {
        // The lens (176 points: 140.8 pixels) around (960, 540), a quarter of it more on each side.
        {"the middle", {400, 225}, 1, QRect(854, 434, 212, 212), QSize(265, 265)},
        {"the middle, on a screen of two pixels a point",
         {400, 225},
         2,
         QRect(854, 434, 212, 212),
         QSize(530, 530)},
        // The lens stays inside the video; the part stops at the frame's edge.
        {"the top-left corner", {2, 2}, 1, QRect(0, 0, 111, 111), QSize(139, 139)},
    };
    for (const Case& c : cases) {
        const player::ReviewZoomGeometry geometry{QSizeF(800, 450), QSizeF(1920, 1080), c.pointer, 176, 3};
        const std::optional<MagnifierLens::Detail> detail = MagnifierLens::detailFor(geometry, c.ratio);
        ASSERT_TRUE(detail) << c.name;
        EXPECT_EQ(detail->region, c.region) << c.name;
        EXPECT_EQ(detail->size, c.size) << c.name;
    }
    const player::ReviewZoomGeometry outside{QSizeF(800, 600), QSizeF(1920, 1080), QPointF(400, 20), 176, 3};
    EXPECT_FALSE(MagnifierLens::detailFor(outside, 1)) << "a pointer over the bars shows no lens";
}

} // namespace
} // namespace orvane::playback::testing
