// The observe screen and its inspector over a model linked to the stand-in engine: what a drag of
// the replay timeline, a choice in the source picker and the recording switch send, and what the
// screen shows meanwhile.

#include "SourceRecord.h"
#include "app-model/AppModel.h"
#include "app-model/BlockingChain.h"
#include "connection/MemoryKeyValueStore.h"
#include "connection/MemoryTokenStore.h"
#include "connection/PreviewFrameDecoder.h"
#include "connection/ProcessorStore.h"
#include "events/EventThumbnail.h"
#include "memory/ZoneEditorView.h"
#include "observe/ObserveOverviewInspector.h"
#include "observe/ObserveParts.h"
#include "observe/ObserveRules.h"
#include "observe/ObserveView.h"
#include "observe/PictureBadge.h"
#include "observe/PreviewView.h"
#include "observe/QuickControls.h"
#include "observe/RegionEditButton.h"
#include "observe/ReplayTimeline.h"
#include "platform/Async.h"
#include "platform/Clock.h"
#include "platform/JpegDecoder.h"
#include "platform/PictureScaler.h"
#include "presentation/Labels.h"
#include "presentation/Theme.h"
#include "records/Equality.h"
#include "records/Formatters.h"
#include "support/AccessibilityEvents.h"
#include "support/EngineModelFixture.h"
#include "support/QuickPresses.h"
#include "widgets/FramePicture.h"
#include "widgets/PaintedText.h"
#include "widgets/RemoteImage.h"
#include "widgets/StatusDot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStyleFactory>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <functional>
#include <gtest/gtest.h>
#include <tuple>

using namespace std::chrono_literals;
using namespace orvane;
using orvane::testing::settle;
using orvane::testing::spinFor;
using orvane::testing::StandInEngine;
using orvane::testing::waitUntil;

using orvane::testing::source;

namespace {

// Each test starts with the same two sources in the model, recording enabled in the engine and an
// empty request log, so a request found later comes from the test itself. Tests write facts
// straight into the model's observable values, let the event loop run, and then read the widgets
// by object name or the engine's log through received().
class ObserveScreen : public orvane::testing::EngineModelFixture {
protected:
    // Puts recording on in the engine itself, so that a test which switches it off can see a real
    // change in the engine's readback and not a value that was false all along.
    void prepareEngine() override {
        engine_->request("PUT", "/api/v1/settings", R"({"recording":{"enabled":true}})");
    }

    // An ASSERT that fails in the base SetUp returns from that function alone, so the failure has
    // to be looked for here before model is used.
    void SetUp() override {
        EngineModelFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // The order matters to the picker tests: "Nenhuma fonte" takes index 0, so src_norte is
        // index 1 and src_arquivo index 2.
        model->station.sources.set(
            {source("src_norte", "Norte", "rtsp"), source("src_arquivo", "Gravação de teste", "file")});
        clearRequests();
    }

    // Builds a whole new state on each call, so memory, recording or frame rate that a test had
    // added to the former state are gone afterwards. A test that wants to keep them copies the
    // current state, changes the copy and sets it again. The last frame is 0.5 s old in every
    // state made here, which the frame age checks build on.
    void setState(const std::string& active, const std::string& capture, std::optional<double> duration = {},
                  std::optional<double> position = {}) {
        records::EngineState state;
        state.activeSourceId = active;
        state.capture = records::CaptureStatus{};
        state.capture->state = capture;
        state.capture->lastFrameAgeS = 0.5;
        state.capture->mediaDurationS = duration;
        state.capture->mediaPositionS = position;
        model->link.state.set(state);
    }

    // A function that returns a value cannot use ASSERT, so a missing widget is recorded with
    // EXPECT and read as an empty string instead of being dereferenced.
    static QString text(const QWidget& root, const char* name) {
        auto* view = root.findChild<widgets::PaintedText*>(QString::fromLatin1(name));
        EXPECT_NE(view, nullptr) << name;
        return view ? view->text() : QString();
    }
};

TEST_F(ObserveScreen, ADragOfTheTimelineSeeksOnceOnReleaseWithItsPosition) {
    setState("src_arquivo", "replaying", 125, 10);
    observe::ObserveView view(observe::observeParts(model->view()));
    view.resize(1200, 700);
    EXPECT_TRUE(view.findChild<QWidget*>("replayTransport")->isVisibleTo(&view));
    EXPECT_FALSE(view.findChild<QWidget*>("liveTransport")->isVisibleTo(&view));
    EXPECT_EQ(text(view, "currentTime"), "00:10");
    EXPECT_EQ(text(view, "durationText"), "02:05");

    QSlider* timeline = view.timeline();
    ASSERT_TRUE(timeline->isEnabled());
    // Setting the slider down makes the moves that follow count as a drag. The slider works in
    // milliseconds while the model and the requests use seconds, so the last position, 100000, is
    // 100 s and reads 01:40.
    timeline->setSliderDown(true);
    for (const int ms : {20000, 70000, 100000}) {
        timeline->setSliderPosition(ms);
    }
    EXPECT_EQ(text(view, "currentTime"), "01:40"); // the text follows the drag
    // A held control must not reach the engine however long it is held: time passes while it is.
    spinFor(300ms);
    EXPECT_TRUE(received("POST", "/api/v1/sources/src_arquivo/activate").empty())
        << "the drag reached the engine";

    timeline->setSliderDown(false);
    ASSERT_TRUE(waitUntil([&] { return !received("POST", "/api/v1/sources/src_arquivo/activate").empty(); }));
    // The count is read after the operation has ended, not while the first request is still being
    // handled, so that a second activation made along the way would be seen.
    ASSERT_TRUE(waitUntil([&] { return model->busyKeys.busy.peek().empty(); }));
    const auto activations = received("POST", "/api/v1/sources/src_arquivo/activate");
    ASSERT_EQ(activations.size(), 1u);
    // A seek is sent as an activation of the source already playing, with the offset in seconds:
    // the released position of 100000 ms becomes 100.0.
    EXPECT_DOUBLE_EQ(activations[0]["start_offset_s"].toDouble(), 100.0);
    EXPECT_EQ(activations[0]["replay_mode"].toString(), "realtime");
}

// Each part of the screen follows its own facts while pictures keep coming: the replay's time and
// the scoreboard follow each picture, the transport, the top bar and the strip follow the engine's
// state as it changes between pictures.
TEST_F(ObserveScreen, EachPartFollowsItsFactsWhilePicturesArrive) {
    setState("src_arquivo", "replaying", 125, 10);
    observe::ObserveView view(observe::observeParts(model->view()));
    view.resize(1280, 720);
    QCoreApplication::processEvents();
    EXPECT_EQ(text(view, "currentTime"), "00:10");

    // Stands for one picture arriving. The event queue is run afterwards so that the view has
    // refreshed before its texts are read; facts set just before a call reach the view in the same
    // turn.
    const auto showPicture = [&](std::int64_t seq, std::optional<double> pts) {
        connection::PreviewFrame frame;
        frame.seq = seq;
        frame.mediaPts = pts;
        model->picture.latestFrame.set(frame);
        QCoreApplication::processEvents();
    };
    // The engine state says position 10 throughout, so a time of 00:42 can come only from the
    // picture's own mediaPts. Fractions are dropped: 43.5 s reads 00:43.
    for (const auto& [seq, pts, shown] :
         {std::tuple{7, 42.0, "00:42"}, std::tuple{8, 43.5, "00:43"}, std::tuple{9, 61.0, "01:01"}}) {
        showPicture(seq, pts);
        EXPECT_EQ(text(view, "currentTime"), shown) << seq;
        EXPECT_EQ(text(view, "frameReadout"), QString("Q%1").arg(seq));
        EXPECT_EQ(text(view, "clockReadout"), QString::fromStdString(observe::ObserveRules::mediaClock(pts)));
    }

    // The engine turns to a live camera between two pictures: the transport, the station's label
    // and the strip say so, and the scoreboard goes on following the pictures.
    setState("src_norte", "live");
    showPicture(10, std::nullopt);
    EXPECT_TRUE(view.findChild<QWidget*>("liveTransport")->isVisibleTo(&view));
    EXPECT_FALSE(view.findChild<QWidget*>("replayTransport")->isVisibleTo(&view));
    EXPECT_EQ(view.findChild<QPushButton*>("observeButton")->text(), "Parar");
    EXPECT_EQ(text(view, "linkText").left(8), "Norte • ");
    EXPECT_EQ(text(view, "frameReadout"), "Q10");
    // Kept for comparison with the label after the capture stops, so that the test need not know
    // either wording.
    const QString liveLabel = text(view, "captureLabel");

    // The preview's pause asks for a picture: it is held while none is shown and offered again
    // with the next one.
    auto* pauseButton = view.findChild<QPushButton*>("previewPauseButton");
    EXPECT_TRUE(pauseButton->isEnabled());
    model->picture.latestFrame.set(std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_FALSE(pauseButton->isEnabled());
    showPicture(10, std::nullopt);
    EXPECT_TRUE(pauseButton->isEnabled());

    // The state is copied, changed and set as a whole, which keeps the active source and the
    // capture state as they are. Both new values are then expected in the form the shared
    // formatters give them.
    records::EngineState state = *model->link.state.peek();
    state.capture->fpsProc = 12.5;
    state.capture->lastFrameAgeS = 2.0;
    model->link.state.set(state);
    showPicture(11, std::nullopt);
    EXPECT_EQ(text(view, "fpsReadout"),
              QString::fromStdString(records::Formatters::measure(12.5, 1, " q/s")));
    EXPECT_EQ(text(view, "frameAgeText"),
              QString::fromStdString("Último quadro " + records::Formatters::age(2.0)));
    EXPECT_EQ(text(view, "frameReadout"), "Q11");

    // The capture stops while pictures still come: the label and the observe button follow.
    state.capture->state = "stopped";
    model->link.state.set(state);
    showPicture(12, std::nullopt);
    EXPECT_NE(text(view, "captureLabel"), liveLabel);
    EXPECT_NE(view.findChild<QPushButton*>("observeButton")->text(), "Parar");

    // Back to the recording: the time follows the pictures again.
    setState("src_arquivo", "replaying", 125, 10);
    // The state just set says 10 s and the picture says 70 s, so 01:10 proves that the picture's
    // time wins in a replay.
    showPicture(13, 70.0);
    EXPECT_TRUE(view.findChild<QWidget*>("replayTransport")->isVisibleTo(&view));
    EXPECT_EQ(text(view, "currentTime"), "01:10");
}

TEST_F(ObserveScreen, KeysAndClicksOnTheTimelineSeekOnceWhenLetGo) {
    setState("src_arquivo", "replaying", 125, 10);
    observe::ObserveView view(observe::observeParts(model->view()));
    view.resize(1200, 700);
    // The window is really shown because key and mouse events are delivered to the slider and the
    // geometry of its track is measured further down.
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QSlider* timeline = view.timeline();
    ASSERT_TRUE(timeline->isEnabled());
    const QString activate = QStringLiteral("/api/v1/sources/src_arquivo/activate");
    const auto seeks = [&] { return received("POST", activate); };
    // Waits for the first request, then for the operation to end, then for things to settle, so
    // that a late second seek would be in the log before the count is taken. It empties the log at
    // the end, which lets the next gesture count from zero. The tolerance of 0.01 s covers the
    // conversion from whole milliseconds.
    const auto oneSeekTo = [&](double seconds) {
        ASSERT_TRUE(waitUntil([&] { return !seeks().empty(); }));
        ASSERT_TRUE(waitUntil([&] { return model->busyKeys.busy.peek().empty(); }));
        ASSERT_TRUE(settle());
        ASSERT_TRUE(model->busyKeys.busy.peek().empty()) << "no second seek on its way";
        const auto sent = seeks();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_NEAR(sent[0]["start_offset_s"].toDouble(), seconds, 0.01);
        clearRequests();
    };

    // Right held down: the first press, then the key's repeats; nothing is asked until it is let go.
    const double step = timeline->singleStep() / 1000.0;
    QTest::sendKeyEvent(QTest::Press, timeline, Qt::Key_Right, QString(), Qt::NoModifier);
    // Qt can report a held key as pairs of release and press, both flagged as auto-repeat by the
    // last argument. A control that took such a release for the key being let go would seek five
    // times during the hold. One press and five repeats make six steps from 10 s, hence 10 + 6 *
    // step.
    for (int repeat = 0; repeat < 5; ++repeat) {
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(timeline, &release);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(timeline, &press);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(text(view, "currentTime"),
              QString::fromStdString(observe::ObserveRules::mediaClock(10 + 6 * step)))
        << "the time follows the key";
    // A held control must not reach the engine however long it is held: time passes while it is.
    spinFor(300ms);
    EXPECT_TRUE(seeks().empty()) << "a held key reached the engine";
    QTest::sendKeyEvent(QTest::Release, timeline, Qt::Key_Right, QString(), Qt::NoModifier);
    oneSeekTo(10 + 6 * step);

    // A press on the track takes the knob to the point clicked, holds it there and asks once, on
    // release, for that point.
    setState("src_arquivo", "replaying", 125, 10);
    QCoreApplication::processEvents();
    // valueAt belongs to ReplayTimeline, while the view hands its timeline out as a plain QSlider.
    auto* pointer = static_cast<observe::ReplayTimeline*>(timeline);
    int x = 0;
    // Looks for the first pixel whose value reaches 75000 ms, 60 % of 125 s, by asking the control
    // itself, so the test need not know how far the style insets the track. The width ends the
    // search if no pixel gets that far.
    while (x < timeline->width() && pointer->valueAt(QPoint(x, timeline->height() / 2)) < 75000) {
        ++x; // the point of the track at 60 % of the file
    }
    const QPoint track(x, timeline->height() / 2);
    QTest::mousePress(timeline, Qt::LeftButton, {}, track);
    // A held control must not reach the engine however long it is held: time passes while it is.
    spinFor(900ms);
    EXPECT_TRUE(seeks().empty()) << "a held click reached the engine";
    const double reached = timeline->sliderPosition() / 1000.0;
    // The allowance is the media time that two pixels cover: on a timeline 1000 pixels wide it
    // would be 125 / 1000 * 2, or 0.25 s.
    EXPECT_NEAR(reached, 75, 125.0 / timeline->width() * 2) << "the knob went where the click points";
    QTest::mouseRelease(timeline, Qt::LeftButton, {}, track);
    // The seek has to match where the knob stood while it was held, so the release must not move
    // it again.
    oneSeekTo(reached);
}

TEST_F(ObserveScreen, AfterAttachingTheCountsAreThoseOfTheScene) {
    // The scene the engine runs holds two sky regions and two ground ones, one of them off.
    const QString sceneID = QJsonDocument::fromJson(engine_->request("GET", "/api/v1/state").body)
                                .object()["memory"]
                                .toObject()["scene_id"]
                                .toString();
    ASSERT_FALSE(sceneID.isEmpty());
    QJsonArray regions;
    // The badge counts all four regions, on or off. The quick control counts the enabled ones by
    // kind: a and b make 2 for sky, and c alone makes 1 for ground because d is off.
    for (const auto& [id, kind, enabled] : {std::tuple{"a", "sky", true},
                                            {"b", "sky", true},
                                            {"c", "terrain", true},
                                            {"d", "terrain", false}}) {
        regions.append(QJsonObject{
            {"id", id},
            {"kind", kind},
            {"enabled", enabled},
            {"polygon", QJsonArray{QJsonArray{0.1, 0.1}, QJsonArray{0.2, 0.1}, QJsonArray{0.2, 0.2}}}});
    }
    ASSERT_EQ(engine_
                  ->request("PUT", "/api/v1/scenes/" + sceneID + "/regions",
                            QJsonDocument(QJsonObject{{"regions", regions}}).toJson())
                  .status,
              200);

    // The link as a connect makes it; nothing else asks for the scene.
    platform::detach(model->connect());
    ASSERT_TRUE(waitUntil([&] { return model->catalog.eventsLoad.peek() == app::CatalogLoad::loaded(); }));
    observe::ObserveView view(observe::observeParts(model->view()));
    observe::SceneAreasQuickControl areas(observe::areasParts(model->view()));
    // There is no count for a scene whose regions are not in the model yet, so the badge coming
    // into view is the sign that they have arrived. The event queue has to be run inside the
    // condition for the view to take the change in.
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::processEvents();
        return view.findChild<widgets::PaintedText*>("areasBadge")->isVisibleTo(&view);
    }));
    EXPECT_EQ(text(view, "areasBadge"), "4");
    // The button is named "Áreas"; its description is its help and then the count, never the count
    // glued before its name.
    EXPECT_EQ(
        view.findChild<QToolButton*>("areasButton")->accessibleDescription(),
        QString::fromUtf8("Anotar céu e terreno sobre a visualização (não recorta a detecção). 4 áreas."));
    EXPECT_EQ(text(areas, "skyCount"), QString::fromUtf8("2 áreas"));
    EXPECT_EQ(text(areas, "groundCount"), QString::fromUtf8("1 área"));
}

// Goes through the link states in one run, each step building on the one before: connected,
// disconnected, connected but read-only, and at last writable again, where the same choice that
// was held back is sent.
TEST_F(ObserveScreen, SourcePickerActivatesOnlyWhenConnectedAndWritable) {
    setState("src_norte", "live");
    observe::ObserveView view(observe::observeParts(model->view()));
    QComboBox* picker = view.sourcePicker();
    ASSERT_EQ(picker->count(), 3);
    EXPECT_EQ(picker->itemText(0), "Nenhuma fonte");
    EXPECT_EQ(picker->currentText(), "Norte");

    const QString activatePath = QStringLiteral("/api/v1/sources/src_arquivo/activate");
    // "Nenhuma fonte" and the active source send nothing.
    emit picker->activated(0);
    emit picker->activated(1);
    // Choosing the source that is already active still records it as the local choice, although
    // there is nothing to ask of the engine.
    EXPECT_EQ(model->navigation.selectedSourceID.peek(), "src_norte");

    // Not connected: only the local choice, and the picker is disabled.
    model->link.connection.set(app::Connection::disconnected("fora"));
    // The choice is made through the view and not through the picker, since the picker is disabled
    // while the link is down.
    view.chooseSource("src_arquivo");
    EXPECT_EQ(model->navigation.selectedSourceID.peek(), "src_arquivo");
    QCoreApplication::processEvents();
    EXPECT_FALSE(picker->isEnabled());
    // The local choice is now src_arquivo, yet the engine state still names src_norte, and the
    // picker shows the engine's source first.
    EXPECT_EQ(picker->currentText(), "Norte") << "the engine's active source wins";

    // Read-only: the picker stays enabled but sends nothing, and says why the camera stays.
    model->link.connection.set(app::Connection::connected());
    records::ProcessorIdentity identity;
    identity.access = records::ProcessorAccess{};
    identity.access->readOnly = true;
    model->link.processor.set(identity);
    QCoreApplication::processEvents();
    EXPECT_TRUE(picker->isEnabled());
    // Notices told by earlier steps are dropped, so that the one counted below belongs to this
    // choice.
    model->clearNotices();
    emit picker->activated(2);
    // Gives a wrongly sent request time to reach the engine; checking the log straight away would
    // prove nothing.
    ASSERT_TRUE(settle());
    EXPECT_TRUE(model->busyKeys.busy.peek().empty()) << "nothing on its way";
    EXPECT_TRUE(received("POST", activatePath).empty());
    const std::vector<notices::NoticeItem>& told = model->noticeBoard.notices.peek().items;
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told.front().text, app::GuardedOperation::readOnlyWarning);
    EXPECT_EQ(picker->currentText(), "Norte") << "the engine's active source stays shown";

    // Dropping the identity lifts the read-only access while the link stays connected, so the same
    // entry as before now leads to an activation.
    model->link.processor.set(std::nullopt);
    emit picker->activated(2);
    ASSERT_TRUE(waitUntil([&] { return received("POST", activatePath).size() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return model->busyKeys.busy.peek().empty(); }));
    EXPECT_EQ(received("POST", activatePath).size(), 1u);
    // Seeks and source choices use the same path. The missing offset is what tells this one from a
    // seek.
    EXPECT_FALSE(received("POST", activatePath)[0].contains("start_offset_s"));
}

// Arrowing through the closed picker is no choice: the engine keeps its camera while the keys move
// (and the screen refreshes meanwhile); Return chooses, and the engine's new source is said.
TEST_F(ObserveScreen, KeysOnTheClosedSourcePickerMoveWithoutSwitchingUntilReturn) {
    // Asks the engine itself and not the model, so an unwanted switch shows even if the model has
    // not heard of it.
    const auto engineSource = [&] {
        return QJsonDocument::fromJson(engine_->request("GET", "/api/v1/state").body)
            .object()
            .value("active_source_id")
            .toString();
    };
    // The source is activated in the engine before the model connects, so the model learns it as
    // the starting camera and the request is not mistaken for one made by the picker.
    ASSERT_EQ(engine_->request("POST", "/api/v1/sources/src_norte/activate", R"({"replay_mode":"realtime"})")
                  .status,
              200);
    const QString before = engineSource();
    ASSERT_EQ(before, "src_norte");
    platform::detach(model->connect());
    ASSERT_TRUE(waitUntil([&] { return model->catalog.eventsLoad.peek() == app::CatalogLoad::loaded(); }));
    observe::ObserveView view(observe::observeParts(model->view()));
    view.resize(1200, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    QComboBox* picker = view.sourcePicker();
    // Connecting replaces the fixture's two sources with the engine's own list, which is why the
    // name is longer here and a third source, src_quintal, sits between the other two.
    ASSERT_TRUE(waitUntil([&] { return picker->isEnabled() && picker->currentText() == "Câmera Norte"; }));
    picker->setFocus(Qt::TabFocusReason);
    clearRequests();

    // The pause after each key gives the screen time to refresh. If a refresh put the engine's
    // source back into the picker, the second Down would start from Norte again and stop at
    // Quintal instead of reaching the recording.
    QTest::keyClick(picker, Qt::Key_Down);
    ASSERT_TRUE(settle());
    QTest::keyClick(picker, Qt::Key_Down);
    ASSERT_TRUE(settle());
    EXPECT_EQ(picker->currentText(), "Gravação de teste") << "the entry the keys reached stays shown";
    EXPECT_EQ(engineSource(), before);
    EXPECT_TRUE(received("POST", "/api/v1/sources/src_quintal/activate").empty());
    EXPECT_TRUE(received("POST", "/api/v1/sources/src_arquivo/activate").empty());
    // Each entry that the keys reach is announced once and in order. An exact list also catches a
    // repeat caused by a refresh.
    EXPECT_EQ(orvane::testing::announcementsIn(&view),
              (QStringList{"Quintal (USB)", QString::fromUtf8("Gravação de teste")}));

    QTest::keyClick(picker, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return engineSource() == "src_arquivo"; }));
    EXPECT_EQ(received("POST", "/api/v1/sources/src_arquivo/activate").size(), 1u);
    // The announcement is waited for separately, because the engine changes its source before the
    // screen has heard of it.
    EXPECT_TRUE(waitUntil([&] {
        return orvane::testing::announcementsIn(&view).contains(
            QString::fromUtf8("Fonte ativa: Gravação de teste."));
    }));
    // The source passed over on the way must not be requested even once Return has been pressed.
    EXPECT_TRUE(received("POST", "/api/v1/sources/src_quintal/activate").empty());
}

// With the engine gone, frozen or refusing the profile's token, no text of the screen says that
// capture and recording go on: the hint says the capture's state is unknown.
TEST_F(ObserveScreen, NoTextPromisesCaptureWhileTheEngineIsAwayFrozenOrRefusing) {
    // A name for the failure trace and a function that brings one fault into the model.
    struct Case {
        const char* name;
        std::function<void()> apply;
    };
    const std::vector<Case> cases = {
        {"gone", [&] { model->link.connection.set(app::Connection::disconnected("Connection refused")); }},
        {"frozen", [&] { model->link.engineNotAnswering.set(true); }},
        {"refusing", [&] { model->link.processorStatus.set(app::ProcessorStatus::unauthorized()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A former row leaves its fault in the model, so each one starts by putting back a
        // connected, answering engine that has not refused the profile. The healthy hint is
        // checked first, which proves that the text seen later really changed.
        model->link.connection.set(app::Connection::connected());
        model->link.engineNotAnswering.set(false);
        model->link.processorStatus.set(app::ProcessorStatus::unknown());
        setState("src_norte", "live");
        observe::ObserveView view(observe::observeParts(model->view()));
        view.resize(1200, 700);
        ASSERT_TRUE(settle());
        EXPECT_EQ(text(view, "transportHint"),
                  "Captura e gravação continuam durante a pausa da visualização.")
            << "while the engine answers";

        c.apply();
        ASSERT_TRUE(settle());
        EXPECT_EQ(text(view, "transportHint"), "Captura: estado desconhecido.");
        // The search goes through every child widget, hidden ones included, and reads both its
        // painted text and its tooltip, so a promise left in a tooltip is caught too. "continuam"
        // is the telling word of the healthy hint.
        for (QWidget* shown : view.findChildren<QWidget*>()) {
            const auto* painted = qobject_cast<widgets::PaintedText*>(shown);
            const QString said = (painted ? painted->text() : QString()) + shown->toolTip();
            EXPECT_FALSE(said.contains("continuam"))
                << shown->objectName().toStdString() << ": " << said.toStdString();
        }
    }
}

TEST_F(ObserveScreen, RecordingSwitchAppliesThroughTheEngineAndShowsItsReadback) {
    setState("src_norte", "live");
    records::EngineSettings settings;
    settings.recording = records::RecordingSettings{};
    settings.recording->enabled = true;
    // The engine's settings are put into the model first and then synced, which hands the value to
    // the switch's own setting as the confirmed one. The status line and the disabled Apply button
    // below both rest on that confirmed value.
    model->settings.engineSettings.set(settings);
    model->syncAppliedSettings();

    observe::ObserveOverviewInspector inspector(observe::overviewParts(model->view()),
                                                observe::ObserveOverviewInspector::Page::settings);
    inspector.resize(316, 700);
    auto* toggle = inspector.findChild<QCheckBox*>("recordingToggle");
    auto* apply = inspector.findChild<QPushButton*>("recordingApply");
    ASSERT_TRUE(toggle && apply);
    QCoreApplication::processEvents();
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_EQ(text(inspector, "recordingStatus"), "Clipes habilitados no motor");

    // A click on the switch edits the draft and sends nothing. The status goes on naming what the
    // engine confirmed until an answer comes back.
    toggle->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(apply->isEnabled());
    EXPECT_EQ(text(inspector, "recordingStatus"), "Clipes habilitados no motor");

    // These checks come before the wait for the answer, while the write is still under way, when
    // neither the switch nor the button may start another.
    apply->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(toggle->isEnabled());
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_EQ(text(inspector, "recordingStatus"), "Aguardando confirmação do motor…");

    ASSERT_TRUE(waitUntil([&] { return !model->settings.recordingEnabled.peek().inFlight; }));
    QCoreApplication::processEvents();
    const auto writes = received("PUT", "/api/v1/settings");
    ASSERT_EQ(writes.size(), 1u);
    // The whole body is compared, so a request that carried any other setting along with this one
    // would fail.
    EXPECT_EQ(writes[0], QJsonDocument::fromJson(R"({"recording":{"enabled":false}})").object());
    EXPECT_EQ(text(inspector, "recordingStatus"), "Clipes desabilitados no motor");
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(apply->isEnabled());
    const auto readback = QJsonDocument::fromJson(engine_->request("GET", "/api/v1/settings").body).object();
    // The default of true makes a readback without the field fail instead of passing as disabled.
    EXPECT_FALSE(readback["recording"].toObject()["enabled"].toBool(true));
    saveShot(inspector, "observe-inspector-settings");
}

TEST_F(ObserveScreen, OverviewListsTheFiveNewestEventsOfTheActiveSource) {
    setState("src_norte", "live");
    std::vector<records::Event> events;
    // Twelve events belong to the active source, more than the list has room for. They carry no
    // time, so the order in which they are given decides: the rows run from evt_0 to evt_4.
    for (int i = 0; i < 12; ++i) {
        records::Event event;
        event.id = "evt_" + std::to_string(i);
        event.label = "Evento " + std::to_string(i);
        if (i == 0) {
            // Longer than the column: cut, not widening the list.
            event.label = *event.label + " visto sobre o horizonte norte durante a madrugada inteira";
        }
        event.sourceId = "src_norte";
        events.push_back(event);
    }
    // These events name no source, so they cannot be listed under the active one; they are counted
    // in the footnote instead.
    for (int i = 0; i < 3; ++i) {
        records::Event orphan;
        orphan.id = "orphan_" + std::to_string(i);
        events.push_back(orphan);
    }
    model->catalog.events.set(events);
    model->catalog.eventsLoad.set(app::CatalogLoad::loaded());

    observe::ObserveOverviewInspector inspector(observe::overviewParts(model->view()));
    inspector.resize(316, 700);
    inspector.show();
    QCoreApplication::processEvents();
    const auto rows = inspector.findChildren<QAbstractButton*>("eventRow");
    ASSERT_EQ(rows.size(), 5);
    // Everything fits the inspector column: nothing runs past its right edge.
    for (QWidget* widget :
         std::initializer_list<QWidget*>{rows[0], inspector.findChild<QWidget*>("showAllEvents"),
                                         inspector.findChild<QWidget*>("settingsPage")}) {
        ASSERT_NE(widget, nullptr);
        EXPECT_LE(widget->mapTo(&inspector, QPoint(widget->width(), 0)).x(), inspector.width())
            << widget->objectName().toStdString();
    }
    EXPECT_EQ(text(*rows[1], "eventMeta").left(10), "Evento 1 ·");
    EXPECT_EQ(text(inspector, "withoutSourceFootnote"),
              "3 evento(s) sem fonte informada ficaram fora desta lista.");
    EXPECT_EQ(text(inspector, "sourceText"), "Norte");

    // The count of measured tracks follows each frame; the rows stay as they are.
    for (const int tracks : {1, 2, 0}) {
        connection::PreviewFrame frame;
        frame.seq = 40 + tracks;
        std::string list;
        for (int i = 0; i < tracks; ++i) {
            list += std::string(i > 0 ? "," : "") + R"({"id": "trk_)" + std::to_string(i) +
                    R"(", "state": "confirmed", "observed_this_frame": true, "x": 10, "y": 10})";
        }
        // The overlay is read from JSON text by the records' own reader, so the tracks take the
        // shape the rest of the program gets from a picture. With no tracks the joined list is
        // empty and the array is "[]".
        frame.overlay = records::readOverlayHeader(R"({"w": 640, "h": 360, "tracks": [)" + list + "]}");
        model->picture.latestFrame.set(frame);
        QCoreApplication::processEvents();
        auto* count = inspector.findChild<widgets::PaintedText*>("tracksText");
        ASSERT_NE(count, nullptr);
        EXPECT_EQ(!count->isHidden(), tracks > 0) << tracks;
        if (tracks > 0) {
            EXPECT_EQ(count->text().toStdString(), tracks == 1 ? "1 trilha" : "2 trilhas");
        }
        // The lists hold widget pointers, so equality means the very same rows and not new ones
        // that look alike. Rebuilding them with each picture would take the focus and any press
        // under way from them.
        EXPECT_EQ(inspector.findChildren<QAbstractButton*>("eventRow"), rows);
    }

    rows[1]->click();
    EXPECT_EQ(model->navigation.selection.peek(), app::Selection::event("evt_1"));

    // The events are still in the model at this point. The failed load alone brings up the failure
    // message and hides the footnote.
    model->catalog.eventsLoad.set(app::CatalogLoad::failed("O catálogo de eventos não pôde ser lido."));
    QCoreApplication::processEvents();
    EXPECT_TRUE(inspector.findChild<QWidget*>("catalogFailed")->isVisibleTo(&inspector));
    EXPECT_FALSE(inspector.findChild<QWidget*>("withoutSourceFootnote")->isVisibleTo(&inspector));

    // Without an engine state there is no active source to list events for. That holds although
    // the catalogue is loaded and not empty.
    model->link.state.set(std::nullopt);
    model->catalog.eventsLoad.set(app::CatalogLoad::loaded());
    QCoreApplication::processEvents();
    EXPECT_EQ(text(inspector, "eventsEmpty"), "Ative uma fonte para ver os eventos dela aqui.");
    EXPECT_EQ(text(inspector, "sourceText"), "Sem fonte ativa");

    // A catalogue not read yet is told as loading only while the engine answers.
    model->catalog.eventsLoad.set(app::CatalogLoad::idle());
    QCoreApplication::processEvents();
    EXPECT_TRUE(inspector.findChild<QWidget*>("catalogLoading")->isVisibleTo(&inspector));
    // The catalogue stays idle; only the link changes. With nobody to read it from, the text says
    // when it will be read instead of showing it as loading.
    model->link.connection.set(app::Connection::disconnected("recusado"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(inspector.findChild<QWidget*>("catalogLoading")->isVisibleTo(&inspector));
    EXPECT_EQ(text(inspector, "eventsEmpty"), "O catálogo é lido quando o motor responder.");
}

TEST_F(ObserveScreen, OverviewScrollsOnlyWhenItsPageDoesNotFit) {
    setState("src_norte", "live");
    std::vector<records::Event> events;
    for (int i = 0; i < 3; ++i) {
        records::Event event;
        event.id = "evt_" + std::to_string(i);
        event.sourceId = "src_norte";
        events.push_back(event);
    }
    model->catalog.events.set(events);
    model->catalog.eventsLoad.set(app::CatalogLoad::loaded());

    observe::ObserveOverviewInspector inspector(observe::overviewParts(model->view()));
    inspector.resize(316, 700);
    inspector.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&inspector));
    auto* scroll = inspector.findChild<QScrollArea*>("overviewScroll");
    ASSERT_NE(scroll, nullptr);
    // The event queue is run first because a resize or a change of page reaches the layout, and
    // with it the scroll bar, through events.
    const auto scrollBarShown = [&] {
        QCoreApplication::processEvents();
        return scroll->verticalScrollBar()->isVisible();
    };
    // Three rows fit a tall column: the hidden settings page must not lend them its height.
    EXPECT_FALSE(scrollBarShown());
    // The same window is used for both pages and then set back to its first page and height, so
    // the last check also proves that the taller page leaves no height behind.
    inspector.setPage(observe::ObserveOverviewInspector::Page::settings);
    inspector.resize(316, 260);
    EXPECT_TRUE(scrollBarShown()) << "the quick controls do not fit a short column";
    inspector.setPage(observe::ObserveOverviewInspector::Page::events);
    inspector.resize(316, 700);
    EXPECT_FALSE(scrollBarShown());
}

TEST_F(ObserveScreen, OverviewRetriesAFailedCatalogueAndShowsThumbnails) {
    setState("src_norte", "live");
    model->catalog.eventsLoad.set(app::CatalogLoad::failed("O catálogo de eventos não pôde ser lido."));
    observe::ObserveOverviewInspector inspector(observe::overviewParts(model->view()));
    inspector.resize(316, 700);
    inspector.show();
    QCoreApplication::processEvents();
    auto* retry = inspector.findChild<QPushButton*>("retryCatalog");
    ASSERT_NE(retry, nullptr);
    EXPECT_TRUE(retry->isVisibleTo(&inspector));
    EXPECT_EQ(retry->text(), "Tentar novamente");
    retry->click();
    // Checked without waiting: the click itself moves the catalogue to loading, before any answer
    // can have come.
    EXPECT_EQ(model->catalog.eventsLoad.peek(), app::CatalogLoad::loading());
    ASSERT_TRUE(waitUntil([&] { return model->catalog.eventsLoad.peek() == app::CatalogLoad::loaded(); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(retry->isVisibleTo(&inspector));
    // The request's query is needed here, so the engine's own log is read and filtered by path.
    // One entry means that the single click led to one read.
    const auto log = QJsonDocument::fromJson(engine_->request("GET", "/_test/requests").body).object();
    std::vector<QString> queries;
    for (const QJsonValue& item : log["items"].toArray()) {
        if (item.toObject()["path"] == "/api/v1/events") {
            queries.push_back(item.toObject()["query"].toString());
        }
    }
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_TRUE(queries[0].contains("limit=300")) << queries[0].toStdString();

    // Each row carries its event's keyframe thumbnail, 44 by 27, or the placeholder without one.
    records::Event withFrames;
    withFrames.id = "evt_frames";
    withFrames.sourceId = "src_norte";
    // "edge" is put second on purpose. The thumbnail has to pick it by its name and not take the
    // first keyframe.
    withFrames.keyframes = std::vector<records::Keyframe>{{"before", 0.5}, {"edge", 1.0}};
    records::Event bare;
    bare.id = "evt_bare";
    bare.sourceId = "src_norte";
    model->catalog.events.set({withFrames, bare});
    QCoreApplication::processEvents();
    const auto rows = inspector.findChildren<QAbstractButton*>("eventRow");
    ASSERT_EQ(rows.size(), 2);
    const std::vector<std::optional<std::string>> keyframes{"edge", std::nullopt};
    for (int i = 0; i < 2; ++i) {
        auto* thumbnail = rows[i]->findChild<events::EventThumbnailView*>();
        ASSERT_NE(thumbnail, nullptr) << i;
        // The event without keyframes keeps a thumbnail widget of the same size but names no
        // keyframe, so the rows stay aligned.
        EXPECT_EQ(thumbnail->keyframe(), keyframes[static_cast<std::size_t>(i)]);
        EXPECT_EQ(thumbnail->size(), QSize(44, 27));
    }
    EXPECT_EQ(rows[0]->findChild<events::EventThumbnailView*>()->path(),
              "/events/evt_frames/keyframes/edge.jpg");
    // Rows made while the column is shown appear on the next turn.
    ASSERT_TRUE(waitUntil([&] { return rows[1]->isVisible(); }));
    saveShot(inspector, "observe-inspector-events");
}

// From the keyboard: when an event comes or one shown changes, the operator on a row stays on that
// event's row (the very row when the event shows as it did, so nothing new is heard; when it left the
// list, the row in its place), shown, without the focus going anywhere else meanwhile.
TEST_F(ObserveScreen, TheFocusedEventRowKeepsTheFocusWhenTheRowsAreMadeAnew) {
    setState("src_norte", "live");
    const auto event = [](const std::string& id) {
        records::Event out;
        out.id = id;
        out.label = "Evento " + id;
        out.sourceId = "src_norte";
        return out;
    };
    // The list starts with c in the middle, so that later steps can add a row above it, remove it,
    // and leave fewer rows than its position.
    model->catalog.events.set({event("b"), event("c"), event("d")});
    model->catalog.eventsLoad.set(app::CatalogLoad::loaded());
    std::vector<std::string> focusMoves; // outlives the inspector, which moves the focus as it goes
    observe::ObserveOverviewInspector inspector(observe::overviewParts(model->view()));
    inspector.resize(316, 700);
    inspector.show();
    QApplication::setActiveWindow(&inspector);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&inspector));
    QCoreApplication::processEvents();
    const auto rows = [&] { return inspector.findChildren<QAbstractButton*>("eventRow"); };
    // Returns the label of the row in focus. If the focus is elsewhere or the row is not visible,
    // it returns that widget's name in brackets, so a failed comparison tells where the focus
    // went.
    const auto focusedRow = [&]() -> std::string {
        auto* focused = QApplication::focusWidget();
        if (!focused || focused->objectName() != "eventRow" || !focused->isVisible()) {
            return "(" + (focused ? focused->objectName().toStdString() : std::string("nothing")) + ")";
        }
        return text(*focused, "eventMeta").section(QStringLiteral(" ·"), 0, 0).toStdString(); // its label
    };
    ASSERT_EQ(rows().size(), 3);
    rows()[1]->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(focusedRow(), "Evento c");

    // Connected after the first setFocus, so that move is not counted. The inspector is the
    // context object, which ends the connection when it is destroyed.
    QObject::connect(qApp, &QApplication::focusChanged, &inspector, [&](QWidget*, QWidget* now) {
        focusMoves.push_back(now ? now->objectName().toStdString() : "");
    });
    // In the second step c leaves index 2 of a, b, c, d, and index 2 of the new list is d. In the
    // third, d leaves index 2 again, but the list has one row, so the focus falls to the last, a.
    // In the first step the very same row widget keeps the focus, so no move is reported at all.
    const struct {
        std::vector<std::string> events;
        std::string focused;
        bool moves;
    } steps[] = {
        {{"a", "b", "c", "d"}, "Evento c", false}, // a new event on top: the row moved down one
        {{"a", "b", "d"}, "Evento d", true},       // its event left the list: the row in its place
        {{"a"}, "Evento a", true},                 // no row in its place: the last
    };
    for (const auto& step : steps) {
        std::vector<records::Event> shown;
        for (const std::string& id : step.events) {
            shown.push_back(event(id));
        }
        model->catalog.events.set(shown);
        ASSERT_TRUE(settle());
        EXPECT_EQ(rows().size(), static_cast<qsizetype>(step.events.size()));
        EXPECT_EQ(focusedRow(), step.focused);
        EXPECT_EQ(!focusMoves.empty(), step.moves) << step.focused;
        // Looking at each move and not just at the end result catches a focus that jumped to
        // another widget, or to none, before it came back to a row.
        for (const std::string& move : focusMoves) {
            EXPECT_EQ(move, "eventRow") << "the focus went elsewhere on its way";
        }
        focusMoves.clear();
    }
}

TEST_F(ObserveScreen, ChipsAndLayersSaveThePreferencesAtOnce) {
    setState("src_norte", "live");
    int saves = 0;
    // The callback given to the view stores the preferences in the test's own defaults and counts
    // the calls, so a write that changes nothing would still be noticed.
    observe::ObserveView view(observe::observeParts(model->view()), [&](const app::ClientPrefs& prefs) {
        ++saves;
        prefs.save(*defaults);
    });
    EXPECT_EQ(saves, 0) << "the first values were written back";
    auto* trails = view.findChild<QAbstractButton*>("trailsChip");
    ASSERT_TRUE(trails);
    EXPECT_TRUE(trails->isChecked());
    EXPECT_EQ(trails->accessibleDescription(), "ativado");
    trails->click();
    // The model and the stored copy are read before the event queue runs, so both have to be
    // written within the click. The chip's description and the picture's inputs follow after the
    // events.
    EXPECT_FALSE(model->settings.prefs.peek().showTrails);
    EXPECT_FALSE(app::ClientPrefs::load(*defaults).showTrails) << "the switch was not stored";
    QCoreApplication::processEvents();
    EXPECT_EQ(trails->accessibleDescription(), "desativado");
    EXPECT_FALSE(view.picture()->inputs().prefs.showTrails);

    auto* layers = view.findChild<QToolButton*>("layersMenu");
    ASSERT_TRUE(layers && layers->menu());
    // The layers are found by their position in the menu, so a new entry above this one would
    // shift the index. This is the second change, which makes two saves in all.
    layers->menu()->actions()[1]->trigger(); // "Estrelas aproximadas"
    EXPECT_TRUE(app::ClientPrefs::load(*defaults).showStars);
    EXPECT_EQ(saves, 2);
}

// The live picture tells the preview stream the area it shows its pictures in, and the pictures that
// reach the model come at the size they take there, also after the window is resized; while the
// screen is hidden they come as the engine sent them.
TEST_F(ObserveScreen, ThePreviewMakesEachPictureAtTheSizeTheLivePictureShowsIt) {
    setState("src_norte", "live");
    observe::ObserveView view(observe::observeParts(model->view()));
    view.resize(1280, 800);
    view.show();
    model->preview.start();
    observe::PreviewView* picture = view.picture();
    // The test compares against the size the sent picture takes when fitted into the widget's area
    // in device pixels, so it also holds on a screen with a pixel ratio above 1. Without a
    // picture, or with one that has no image, the condition is just not met yet.
    const auto madeForTheView = [&] {
        const std::optional<connection::PreviewFrame>& frame = model->picture.latestFrame.peek();
        if (!frame || !frame->image) {
            return false;
        }
        const QSize area =
            widgets::FramePicture::deviceSize(QSizeF(picture->size()), picture->devicePixelRatioF());
        return frame->image->size() == platform::PictureScaler::fittedSize(frame->sentSize(), area);
    };
    // While nothing shows the pictures, the smallest do.
    const auto smallest = [&] {
        // The expected size is what the decoder makes of the sent size at unseenScale, the scale
        // for pictures that nobody is looking at.
        const std::optional<connection::PreviewFrame>& frame = model->picture.latestFrame.peek();
        return frame && frame->image &&
               frame->image->size() == platform::JpegDecoder::scaledSize(
                                           frame->sentSize(), connection::PreviewFrameDecoder::unseenScale);
    };
    ASSERT_TRUE(waitUntil(madeForTheView, 20s));
    const QSize first = model->picture.latestFrame.peek()->image->size();
    for (const QSize window : {QSize(900, 640), QSize(1500, 760)}) {
        view.resize(window);
        // Pictures made before the resize still have the old size, so the test waits until one
        // made for the new area comes through.
        ASSERT_TRUE(waitUntil(madeForTheView, 20s)) << window.width();
        // Guards against a window that would happen to give the same fit as the first; then the
        // wait above would have proved nothing.
        EXPECT_NE(model->picture.latestFrame.peek()->image->size(), first) << window.width();
    }
    view.hide();
    EXPECT_TRUE(waitUntil(smallest, 20s));
    model->preview.stop();
}

TEST_F(ObserveScreen, QuickPressesOnTheTransportSendOneRequestEach) {
    // Six presses that all land before the screen shows the first one under way.
    struct Case {
        const char* button;
        const char* capture;
        QString path;
    };
    const Case cases[] = {
        {"liveMarkButton", "live", "/api/v1/events/mark"},
        {"observeButton", "live", "/api/v1/capture/stop"},
        {"replayPauseButton", "replaying", "/api/v1/capture/pause"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Each button sits on the transport of its capture state, so the replay button gets the
        // recording and the other two get the camera. A new view is made for each row, so no
        // button carries over what an earlier row did to it.
        setState(std::string(c.capture) == "live" ? "src_norte" : "src_arquivo", c.capture, 125, 10);
        observe::ObserveView view(observe::observeParts(model->view()));
        view.resize(1280, 720);
        view.show();
        QCoreApplication::processEvents();
        auto* button = view.findChild<QPushButton*>(c.button);
        ASSERT_TRUE(button->isEnabled()) << button->toolTip().toStdString();
        clearRequests();
        // The clicks are queued and not sent one by one, so the later ones are handled without
        // waiting for the engine's answer to the first.
        orvane::testing::postClicks(button, 6);
        // Both halves are needed: the operation is also idle before the first click is handled, so
        // idleness alone would end the wait too early.
        ASSERT_TRUE(waitUntil(
            [&] { return !received("POST", c.path).empty() && model->busyKeys.busy.peek().empty(); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(received("POST", c.path).size(), 1u);
    }
}

// "Marcar evento" is held back while its mark is sent, yet keeps the focus (Qt would hand it to the
// inspector column, which is rebuilt); without a capture it hands it to the pause button beside it.
TEST_F(ObserveScreen, AMarkSentFromTheKeyboardKeepsTheFocus) {
    setState("src_norte", "live");
    observe::ObserveView view(observe::observeParts(model->view()));
    view.resize(1280, 720);
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    QCoreApplication::processEvents();
    auto* mark = view.findChild<QPushButton*>("liveMarkButton");
    ASSERT_TRUE(mark->isEnabled()) << mark->toolTip().toStdString();
    // The focus is placed before the watcher is connected, so the list below holds only moves made
    // after that.
    mark->setFocus(Qt::TabFocusReason);
    QStringList went;
    // Context object for the connection. It is declared last and so destroyed first, which ends
    // the connection before the list it writes to is gone and before the view moves the focus
    // while closing.
    QObject watching;
    QObject::connect(qApp, &QApplication::focusChanged, &watching, [&](QWidget*, QWidget* now) {
        went.append(now != nullptr ? now->objectName() : QStringLiteral("(nothing)"));
    });
    clearRequests();
    QTest::keyClick(mark, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] {
        return !received("POST", "/api/v1/events/mark").empty() && model->busyKeys.busy.peek().empty();
    }));
    QCoreApplication::processEvents();
    // The end state alone would miss a focus that left the button and was put back, which is why
    // the record of moves has to be empty as well.
    EXPECT_EQ(QApplication::focusWidget(), mark);
    EXPECT_TRUE(mark->isEnabled());
    EXPECT_EQ(went, QStringList()) << "the focus never moved";
}

TEST_F(ObserveScreen, LiveTransportAndStripShowTheEngineState) {
    setState("src_norte", "live");
    observe::ObserveView view(observe::observeParts(model->view()));
    view.resize(1280, 720);
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.findChild<QWidget*>("liveTransport")->isVisibleTo(&view));
    auto* observeButton = view.findChild<QPushButton*>("observeButton");
    EXPECT_EQ(observeButton->text(), "Parar");
    EXPECT_EQ(text(view, "transportHint"), "Captura e gravação continuam durante a pausa da visualização.");
    EXPECT_EQ(text(view, "linkText").left(8), "Norte • ");
    EXPECT_EQ(text(view, "frameAgeText"),
              QString::fromStdString("Último quadro " + records::Formatters::age(0.5)));

    // Every optional item at once: the row grows wider than the strip instead of wrapping.
    records::EngineState state = *model->link.state.peek();
    state.capture->reconnects = 4;
    state.capture->limitations = std::vector<std::string>{"sem_calibracao", "baixa_luz", "fps_baixo"};
    state.storage = records::StorageStatus{};
    state.storage->state = "low";
    state.wakeNotice = records::WakeNotice{"2025-06-12T23:10:00Z", 125.4};
    state.publicContext = records::PublicContextStatus{};
    state.publicContext->autoQueue = records::AutoContextQueueStatus{};
    state.publicContext->autoQueue->pending = 2;
    model->link.state.set(state);
    model->launch.keepingMacAwake.set(true);
    QCoreApplication::processEvents();
    // The wake notice lasts 125.4 s and is written in whole seconds.
    EXPECT_EQ(text(view, "wakeText"), "Suspensão: 125 s");
    auto* stripRow = view.findChild<QWidget*>("statusStripRow");
    auto* scroll = view.findChild<QWidget*>("statusStripScroll");
    EXPECT_GT(stripRow->width(), scroll->width());
    // The cut end fades, so the operator sees there is more; scrolled to the end, the start does.
    auto* fadeLeft = scroll->findChild<QWidget*>("statusStripFadeLeft");
    auto* fadeRight = scroll->findChild<QWidget*>("statusStripFadeRight");
    // At the start position nothing is cut on the left, so the fade belongs on the right alone;
    // scrolled to the end, the two change places.
    EXPECT_FALSE(fadeLeft->isVisibleTo(scroll));
    EXPECT_TRUE(fadeRight->isVisibleTo(scroll));
    // A chevron at that edge says so in so many strokes: a word cut there does not end a sentence.
    const auto drawsChevron = [](QWidget* fade, bool right) {
        // Strokes far lighter than the dark ground, in the outer part of the fade.
        const QImage picture = fade->grab().toImage();
        const int from = right ? picture.width() - picture.width() * 2 / 5 : 0;
        const int to = right ? picture.width() : picture.width() * 2 / 5;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = from; x < to; ++x) {
                if (picture.pixelColor(x, y).lightness() > 90) {
                    return true;
                }
            }
        }
        return false;
    };
    EXPECT_TRUE(drawsChevron(fadeRight, true));
    QScrollBar* sideways = view.findChild<QScrollArea*>("statusStripScroll")->horizontalScrollBar();
    sideways->setValue(sideways->maximum());
    EXPECT_TRUE(fadeLeft->isVisibleTo(scroll));
    EXPECT_FALSE(fadeRight->isVisibleTo(scroll));
    EXPECT_TRUE(drawsChevron(fadeLeft, false));
    // Scrolled back so that the picture saved next shows the strip from its start.
    sideways->setValue(sideways->minimum());
    saveShot(view, "observe-screen-live");

    // As narrow as the observe screen gets in the smallest window: the buttons stay whole, the hint
    // gives way and keeps its whole text in its tooltip.
    view.show();
    view.resize(740, 720);
    QCoreApplication::processEvents();
    for (const char* name : {"previewButton", "observeButton", "previewPauseButton", "liveMarkButton"}) {
        auto* button = view.findChild<QPushButton*>(name);
        // A button at least as wide as its size hint has room for its whole label, so this checks
        // that the hint text gives up its width first.
        EXPECT_GE(button->width(), button->sizeHint().width()) << name;
    }
    auto* hint = view.findChild<widgets::PaintedText*>("transportHint");
    EXPECT_TRUE(hint->isCut());
    // The help event is sent by hand in place of hovering and waiting. QToolTip keeps one text for
    // the whole application, so it is hidden afterwards and not left for the tests that follow.
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), hint->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(hint, &help);
    EXPECT_EQ(QToolTip::text(), hint->text());
    QToolTip::hideText();
}

} // namespace

TEST_F(ObserveScreen, NaoOlharOpensTheZoneEditorForTheEngineMemoryScene) {
    setState("src_norte", "live");
    observe::SceneAreasQuickControl control(observe::areasParts(model->view()));
    auto* button = control.findChild<QPushButton*>("zonesButton");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "Não olhar…");
    EXPECT_FALSE(button->isEnabled()) << "the engine names no memory scene";
    // Calling the method directly goes past the disabled button, so the method itself has to
    // refuse when the engine names no scene.
    control.openZones();
    EXPECT_EQ(control.zoneEditor(), nullptr);

    // The scene comes from the memory part of the engine state, which setState leaves out, so it
    // is added to a copy of the current state.
    records::EngineState state = *model->link.state.peek();
    state.memory = records::MemoryStatus{};
    state.memory->sceneId = "scn_norte_2";
    model->link.state.set(state);
    QCoreApplication::processEvents();
    ASSERT_TRUE(button->isEnabled());
    button->click();
    ASSERT_NE(control.zoneEditor(), nullptr);
    EXPECT_EQ(control.zoneEditor()->sceneID(), "scn_norte_2");
    // The zones are not there as soon as the editor opens; the engine's scene holds two, and the
    // test waits for them to arrive.
    ASSERT_TRUE(waitUntil([&] { return control.zoneEditor()->zones().size() == 2; }));
    control.zoneEditor()->reject();
    // The pointer is not expected to be null straight after the dialog is rejected, so the test
    // waits for the control to let go of it.
    ASSERT_TRUE(waitUntil([&] { return control.zoneEditor() == nullptr; }));
}

TEST_F(ObserveScreen, AjustarNoVideoOpensTheEditorOnlyWhereRegionsCanBeEdited) {
    observe::SceneAreasQuickControl control(observe::areasParts(model->view()));
    auto* button = control.findChild<QPushButton*>("editAreasButton");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QString::fromUtf8("Ajustar no vídeo…"));
    const QString enabledHelp = QString::fromUtf8("Marcar céu e chão sobre a imagem");
    const QString noScene = QString::fromUtf8("Ative uma fonte com cena para marcar as áreas");
    const QString readOnlyHelp = QString::fromUtf8(app::BlockingChain::readOnlyText.data());
    const QString notConnected = QString::fromUtf8(app::BlockingChain::notConnectedText.data());
    // The reason in force is told: the link first, then write access, then the scene.
    const QString areas = QString::fromUtf8("Áreas. ");
    const QString areasEnabled =
        areas + QString::fromUtf8("Anotar céu e terreno sobre a visualização (não recorta a detecção)");
    const QString areasNoScene =
        areas + QString::fromUtf8("Ative uma fonte (com cena definida) para editar regiões");
    // Both ways into the region editor run through the same table, so they cannot disagree about
    // when editing is allowed or which reason they give.
    observe::RegionEditButton areasButton(observe::regionButtonParts(model->view()));
    auto* areasTool = areasButton.findChild<QToolButton*>("areasButton");
    ASSERT_NE(areasTool, nullptr);

    records::ProcessorIdentity readOnly;
    readOnly.access = records::ProcessorAccess{};
    readOnly.access->readOnly = true;
    const struct {
        const char* what;
        bool scene;
        app::Connection link;
        bool readOnly;
        bool enabled;
        QString help;
        QString areasHelp;
    } cases[] = {
        {"no scene", false, app::Connection::connected(), false, false, noScene, areasNoScene},
        {"a scene", true, app::Connection::connected(), false, true, enabledHelp, areasEnabled},
        {"not connected", true, app::Connection::disconnected("fora"), false, false, notConnected,
         areas + notConnected},
        {"read-only without a scene", false, app::Connection::connected(), true, false, readOnlyHelp,
         areas + readOnlyHelp},
        {"read-only with a scene", true, app::Connection::connected(), true, false, readOnlyHelp,
         areas + readOnlyHelp},
    };
    for (const auto& c : cases) {
        // Starts each row from a state without a memory scene; otherwise the scene of the row
        // before would still be there.
        setState("src_norte", "live");
        if (c.scene) {
            records::EngineState state = *model->link.state.peek();
            state.memory = records::MemoryStatus{};
            state.memory->sceneId = "scn_norte_2";
            model->link.state.set(state);
        }
        model->link.connection.set(c.link);
        model->link.processor.set(c.readOnly ? std::optional(readOnly) : std::nullopt);
        QCoreApplication::processEvents();
        // The areas button is refreshed by hand before it is read, while the quick control has
        // taken the changes in with the event queue.
        areasButton.refresh();
        EXPECT_EQ(button->isEnabled(), c.enabled) << c.what;
        EXPECT_EQ(button->toolTip(), c.help) << c.what;
        EXPECT_EQ(areasTool->isEnabled(), c.enabled) << c.what;
        EXPECT_EQ(areasTool->toolTip(), c.areasHelp) << c.what;
    }

    // The last row left the model read-only but with its scene. Lifting the access and setting the
    // link again is enough to make the button usable.
    model->link.processor.set(std::nullopt);
    model->link.connection.set(app::Connection::connected());
    QCoreApplication::processEvents();
    ASSERT_TRUE(button->isEnabled());
    button->click();
    EXPECT_TRUE(model->regionEditor.regionEditing.peek());
    EXPECT_EQ(model->station.regionsSceneID.peek(), "scn_norte_2");
    // The load that the click started is waited for before the edit is ended, so the test does not
    // finish with it still under way.
    ASSERT_TRUE(waitUntil([&] { return !model->station.regionsLoading.peek(); }));
    model->forceEndRegionEdit();
}

TEST_F(ObserveScreen, WithTheEngineGoneTheLiveReadoutsSayWhatTheModelKnows) {
    setState("src_norte", "live");
    // setState gives no rate and no recorder, so they are added here; otherwise their later
    // absence would prove nothing.
    records::EngineState state = *model->link.state.peek();
    state.capture->fpsProc = 25;
    state.recording = records::RecordingStatus{};
    state.recording->state = "armed";
    state.recording->continuous = records::ContinuousStatus{};
    state.recording->continuous->state = "recording";
    state.recording->continuous->retentionHours = 6;
    model->link.state.set(state);
    observe::ObserveView view(observe::observeParts(model->view()));
    observe::ObserveOverviewInspector inspector(observe::overviewParts(model->view()));
    view.resize(1280, 720);
    QCoreApplication::processEvents();
    EXPECT_EQ(text(view, "continuousText"), QString::fromUtf8("Histórico contínuo: 6 h"));
    EXPECT_TRUE(view.findChild<QWidget*>("fpsReadout")->isVisibleTo(&view));
    EXPECT_EQ(text(inspector, "captureText"), "Ao vivo");

    // The event stream is down and nothing new comes: the frame age grows with the time, a second
    // at a time, and the continuous history stops counting as healthy.
    model->link.sseConnected.set(false);
    // The clock moves only when the test moves it, and raising ageTick is what has the ages worked
    // out again. The frame was 0.5 s old, so 4 s later it is 4.5 s old and reads as 4 s.
    clock.advance(4s);
    model->link.ageTick.set(model->link.ageTick.peek() + 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(text(view, "frameAgeText"), QString::fromUtf8("Último quadro há 4 s"));
    EXPECT_EQ(view.findChild<QWidget*>("frameAge")->findChild<widgets::StatusDot*>()->color(),
              presentation::Theme::orange());
    // No longer healthy, the history falls back to the plain state word of the engine instead of
    // its hours.
    EXPECT_EQ(text(view, "continuousText"), "Histórico contínuo: recording");

    // The engine does not answer: the link is down and what its state said is no longer shown as
    // the engine's present.
    model->link.connection.set(app::Connection::disconnected("Conexão recusada"));
    // The ages add up across the steps: 0.5 s, then 4 s, then 6 s make 10.5 s, which reads as 10
    // s. The frame age is still told without a link, because it is counted on this side and
    // promises nothing about the engine.
    clock.advance(6s);
    model->link.ageTick.set(model->link.ageTick.peek() + 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(text(view, "linkText"), QString::fromUtf8("Motor não conectado"));
    EXPECT_EQ(text(view, "recordingText"), QString::fromUtf8("Gravação: estado desconhecido."));
    // With the link down the continuous history is hidden altogether, while the recorder and the
    // scene's learning stay and say that their state is unknown.
    EXPECT_FALSE(view.findChild<QWidget*>("continuous")->isVisibleTo(&view));
    EXPECT_EQ(text(view, "memoryText"), QString::fromUtf8("Aprendizado da cena: estado desconhecido."));
    EXPECT_EQ(text(view, "frameAgeText"), QString::fromUtf8("Último quadro há 10 s"));
    EXPECT_EQ(text(view, "captureLabel"), QString::fromUtf8("Motor não conectado"));
    EXPECT_FALSE(view.findChild<QWidget*>("fpsReadout")->isVisibleTo(&view))
        << "no rate of the engine beside an engine that is not connected";
    EXPECT_EQ(text(inspector, "captureText"), QString::fromUtf8("Motor não conectado"));
    auto* observeButton = view.findChild<QPushButton*>("observeButton");
    EXPECT_FALSE(observeButton->isEnabled());
    EXPECT_EQ(observeButton->toolTip(), "Motor não conectado");
    saveShot(view, "observe-screen-engine-gone");
}

// Linked, but the engine answers neither on its streams nor to a health request: nothing says it
// is live, the mark and the capture commands are held with that as their help, and all of it comes
// back when it answers again.
TEST_F(ObserveScreen, AnEngineThatDoesNotAnswerIsNeverShownAsLive) {
    setState("src_norte", "live");
    records::EngineState state = *model->link.state.peek();
    state.capture->fpsProc = 25;
    state.recording = records::RecordingStatus{};
    state.recording->state = "armed";
    state.recording->continuous = records::ContinuousStatus{};
    state.recording->continuous->state = "recording";
    state.recording->continuous->message = "Gravando o histórico contínuo.";
    model->link.state.set(state);
    // The picture needs an image and a time of arrival, since the badge for a frozen picture tells
    // how long ago it came. The time is set in both places that the model keeps it.
    connection::PreviewFrame frame;
    frame.seq = 7;
    frame.image = QImage(64, 36, QImage::Format_RGB32);
    frame.image->fill(Qt::darkGray);
    frame.receivedAt = clock.now();
    model->picture.latestFrame.set(frame);
    model->picture.lastFrameReceivedAt.set(frame.receivedAt);
    observe::ObserveView view(observe::observeParts(model->view()));
    observe::ObserveOverviewInspector inspector(observe::overviewParts(model->view()));
    view.resize(1280, 720);
    QCoreApplication::processEvents();
    const QString armed =
        QString::fromStdString(presentation::Labels::recordingState(std::string("armed")).text);
    // The healthy texts are checked or kept here, before the fault, because the end of the test
    // compares against them to prove that everything comes back.
    ASSERT_EQ(text(view, "recordingText"), armed);
    const QString continuous = text(view, "continuousText");
    auto* frozen = view.findChild<observe::PictureBadge*>("frozenBadge");
    ASSERT_NE(frozen, nullptr);
    EXPECT_FALSE(frozen->isVisibleTo(&view));
    auto* mark = view.findChild<QAbstractButton*>("liveMarkButton");
    auto* observeButton = view.findChild<QPushButton*>("observeButton");
    ASSERT_TRUE(mark && observeButton);
    const QString live = QString::fromStdString(presentation::Labels::captureState(std::string("live")).text);
    ASSERT_EQ(text(view, "captureLabel"), live);
    ASSERT_TRUE(view.findChild<QWidget*>("fpsReadout")->isVisibleTo(&view));
    const QString markHelp = mark->toolTip();

    // The link itself stays connected; this flag alone makes the difference. That is why the link
    // text still has other words before the reason, and the check looks at its end.
    model->link.engineNotAnswering.set(true);
    QCoreApplication::processEvents();
    const QString notAnswering = QString::fromUtf8("Motor não responde");
    EXPECT_EQ(text(view, "captureLabel"), notAnswering);
    EXPECT_EQ(text(inspector, "captureText"), notAnswering);
    EXPECT_TRUE(text(view, "linkText").endsWith(notAnswering)) << text(view, "linkText").toStdString();
    EXPECT_FALSE(view.findChild<QWidget*>("fpsReadout")->isVisibleTo(&view));
    EXPECT_FALSE(mark->isEnabled());
    EXPECT_EQ(mark->toolTip(), notAnswering);
    EXPECT_FALSE(observeButton->isEnabled());
    EXPECT_EQ(observeButton->toolTip(), notAnswering);
    // Nothing says the recorder is ready or recording; the frozen picture says how old it is.
    EXPECT_EQ(text(view, "recordingText"), QString::fromUtf8("Gravação: estado desconhecido."));
    EXPECT_EQ(text(view, "continuousText"), QString::fromUtf8("Histórico contínuo: estado desconhecido."));
    // The picture arrived at the clock's former time, so moving it by 9 s gives exactly the age in
    // the badge. Again ageTick has to be raised for the age to be told anew.
    clock.advance(9s);
    model->link.ageTick.set(model->link.ageTick.peek() + 1);
    QCoreApplication::processEvents();
    ASSERT_TRUE(frozen->isVisibleTo(&view));
    EXPECT_EQ(frozen->text(), QString::fromUtf8("Imagem parada há 9 s: o motor não responde."));
    saveShot(view, "observe-screen-engine-not-answering");

    // The engine answers with its state, whose frame is fresh again.
    model->link.state.set(state);
    model->link.engineNotAnswering.set(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(text(view, "recordingText"), armed);
    EXPECT_EQ(text(view, "continuousText"), continuous);
    EXPECT_FALSE(frozen->isVisibleTo(&view));
    EXPECT_EQ(text(view, "captureLabel"), live);
    EXPECT_EQ(text(inspector, "captureText"), live);
    EXPECT_TRUE(view.findChild<QWidget*>("fpsReadout")->isVisibleTo(&view));
    EXPECT_EQ(mark->toolTip(), markHelp);
}

// Escape ends whatever is selected, so the overview inspector comes back; a click that misses every
// track leaves the selection as it was, and Escape leaves the region editor its own key.
TEST_F(ObserveScreen, EscapeEndsTheSelectionSoTheOverviewComesBack) {
    setState("src_norte", "live");
    // The view is placed inside a plain window, as a child among others. The keys further down are
    // sent to that window, so Escape has to work for the window and not just for a key that
    // arrives at the view. The window owns the view and deletes it.
    QWidget window;
    auto* column = new QHBoxLayout(&window);
    auto* view = new observe::ObserveView(observe::observeParts(model->view()), &window);
    column->addWidget(view);
    window.resize(1280, 720);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    view->setFocus();
    const struct {
        const char* what;
        app::Selection selection;
    } cases[] = {
        {"a live track", app::Selection::track("trk_1")},
        {"a recent event", app::Selection::event("evt_0001")},
    };
    for (const auto& c : cases) {
        model->select(c.selection);
        settle();
        // No picture with tracks has been set, so a click near the corner hits none of them. The
        // selection is compared before Escape is pressed; a click that cleared it would make the
        // Escape check meaningless.
        QTest::mouseClick(view->picture(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        EXPECT_EQ(model->navigation.selection.peek(), c.selection) << c.what << ": a miss keeps it";
        QTest::keyClick(&window, Qt::Key_Escape);
        settle();
        EXPECT_EQ(model->navigation.selection.peek(), app::Selection::none()) << c.what;
    }
    model->select(app::Selection::track("trk_1"));
    // Set directly, without opening the editor, because the flag alone has to be enough to make
    // the view leave Escape alone.
    model->regionEditor.regionEditing.set(true);
    settle();
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(model->navigation.selection.peek(), app::Selection::track("trk_1"))
        << "while the region editor is open Escape is its own";
    // Put back so that the model is not left in the middle of a region edit when the fixture is
    // taken down.
    model->regionEditor.regionEditing.set(false);
}

TEST_F(ObserveScreen, TheAddCameraButtonAsksForTheWizardWhileItMayWrite) {
    observe::ObserveView view(observe::observeParts(model->view()));
    auto* add = view.findChild<QAbstractButton*>("addCamera");
    ASSERT_NE(add, nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(add->isEnabled());
    EXPECT_EQ(add->toolTip(),
              QStringLiteral("Adicionar câmera em ") + QString::fromStdString(model->selectedProfile().name));
    // A source is left in place as if a camera had been edited before. The click has to clear it,
    // or the wizard would be shown with that source still set.
    model->station.cameraWizardSource.set(model->station.sources.peek().front());
    add->click();
    EXPECT_TRUE(model->station.showCameraWizard.peek());
    EXPECT_FALSE(model->station.cameraWizardSource.peek()) << "the button adds";

    model->link.connection.set(app::Connection::disconnected("fora"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(add->isEnabled());
    // The link is restored before the access is taken away, so read-only is the one reason left
    // for the disabled button.
    model->link.connection.set(app::Connection::connected());
    records::ProcessorIdentity identity;
    identity.access = records::ProcessorAccess{};
    identity.access->readOnly = true;
    model->link.processor.set(identity);
    QCoreApplication::processEvents();
    EXPECT_FALSE(add->isEnabled()) << "read-only";
}
