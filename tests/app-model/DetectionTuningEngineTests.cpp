// Detection tuning and the recording switch against the stand-in engine: the request an apply
// sends, how its answer or failure settles the draft, and which answers a change of scope voids.

#include "OperationsFixture.h"

namespace orvane::app::testing {
namespace {

using orvane::testing::spinFor;
using orvane::testing::waitUntil;
using namespace std::chrono_literals;

// Starts each test with a linked model and an engine in a mode that allows ground tuning, and
// offers short ways to edit the draft, pick the settings writes out of the request log and look up
// notices.
class DetectionTuning : public OperationsFixture {
protected:
    // The order matters: setFloorMode() asserts that the model already has an engine state, so it
    // can only come after the link.
    void SetUp() override {
        OperationsFixture::SetUp();
        link();
        setFloorMode("degrau");
    }

    void setFloorMode(const std::string& mode) {
        model->link.state.mutate([&](std::optional<records::EngineState>& engine) {
            // A failed assertion here leaves only the lambda, not the test that called the helper.
            // It is there to keep the lines below from reaching into an empty state.
            ASSERT_TRUE(engine);
            if (!engine->detection) {
                engine->detection = records::DetectionStatus{};
            }
            engine->detection->floorMode = mode;
        });
    }

    const DetectionTuningDraft& draft() const { return model->settings.detectionTuning.peek(); }
    void edit(DetectionNumeric value, double number) {
        // Edits go through the shared draft by way of mutate(), so the model's apply sees the same
        // draft that draft() reads.
        model->settings.detectionTuning.mutate([&](DetectionTuningDraft& d) { d.edit(value, number); });
    }
    void edit(DetectionSwitch value, bool on) {
        model->settings.detectionTuning.mutate([&](DetectionTuningDraft& d) { d.edit(value, on); });
    }

    // Gives the bodies of the settings writes in the order they were logged. The log keeps growing
    // until clearRequests(), so tests that count writes either clear it between steps or count on
    // from the earlier ones.
    std::vector<QJsonObject> settingsWrites() const {
        std::vector<QJsonObject> out;
        for (const LoggedRequest& request : requests()) {
            if (request.method == "PUT" && request.path == "/settings") {
                out.push_back(json(request.body));
            }
        }
        return out;
    }

    // The notice with this text, filed and not yet read (the bell counts it), and whether its toast
    // is on screen.
    bool unreadNotice(const std::string& text) const {
        const auto& items = model->noticeBoard.notices.peek().items;
        return std::ranges::any_of(items, [&](const auto& item) { return item.text == text && !item.read; });
    }
    // Looks up the notice by its text and then asks whether its id is among the toasts. Only the
    // first notice with that text counts, so a test that raises the same text twice has to clear
    // the notices in between.
    bool toastShown(const std::string& text) const {
        for (const auto& item : model->noticeBoard.notices.peek().items) {
            if (item.text == text) {
                return std::ranges::find(model->noticeBoard.toastIDs.peek(), item.id) !=
                       model->noticeBoard.toastIDs.peek().end();
            }
        }
        return false;
    }
    static constexpr const char* timedOutNotice = "Ajustes de detecção: O motor não respondeu a tempo.";

    // The engine's active source changes, as its state message tells.
    void activeSourceBecomes(const std::string& id) {
        // Starts from the engine's own state and changes one field, so that the model sees a
        // change of source and nothing else. The message is handed straight to the model, and the
        // engine itself is not told.
        QJsonObject state = engineObject("/state");
        state["active_source_id"] = QString::fromStdString(id);
        model->handleSSE("state", QJsonDocument(state).toJson());
    }
};

TEST_F(DetectionTuning, AnApplySendsOnlyTheChangedValuesAndTheAnswerConfirmsThem) {
    ASSERT_TRUE(draft().numeric.at(DetectionNumeric::maxGapS).effective) << "the refresh fed the draft";
    EXPECT_FALSE(model->hasApplicableDetectionChanges());
    // An apply with nothing to send must not take the busy key or raise the revision. The revision
    // is 1 after the real apply below, so it counts applies that were sent.
    model->applyDetectionTuning();
    EXPECT_TRUE(model->busyKeys.busy.peek().empty()) << "nothing changed, nothing sent";
    EXPECT_EQ(model->detectionTuningRevision, 0);

    // 2.04 is snapped to 2.0 as it is edited, so the request, the answer and the engine's stored
    // value below all say 2.0.
    edit(DetectionNumeric::maxGapS, 2.04);
    edit(DetectionNumeric::skyReserve, 12);
    edit(DetectionSwitch::detectDarkObjects, false);
    EXPECT_TRUE(model->hasApplicableDetectionChanges());
    model->applyDetectionTuning();
    // Checked before settling: the busy key, the pending draft and the new revision must be in
    // place as soon as the call returns, so that a second apply finds them.
    EXPECT_TRUE(model->busyKeys.busy.peek().contains("detection-tuning"));
    EXPECT_TRUE(draft().isPending());
    EXPECT_EQ(model->detectionTuningRevision, 1);
    settle();

    // The three edits travel in a single write, and values that were not edited are absent from
    // it.
    ASSERT_EQ(settingsWrites().size(), 1u);
    EXPECT_EQ(settingsWrites()[0], json(R"({"detection":{"max_gap_s":2.0,"sky_reserve":12,
                                                           "detect_dark_objects":false}})"));
    EXPECT_FALSE(draft().isPending());
    const AppliedSetting<double>& gap = draft().numeric.at(DetectionNumeric::maxGapS);
    EXPECT_EQ(gap.accepted, 2.0);
    EXPECT_EQ(gap.effective, 2.0);
    EXPECT_FALSE(gap.inFlight);
    EXPECT_EQ(draft().switches.at(DetectionSwitch::detectDarkObjects).accepted, false);
    EXPECT_EQ(model->settings.engineSettings.peek()->detection->skyReserve, 12) << "the answer is stored";
    // Asks the engine itself, so the test does not rest only on what the model believes was
    // stored.
    EXPECT_EQ(engineObject("/settings")["detection"].toObject()["max_gap_s"].toDouble(), 2.0);
    EXPECT_TRUE(noticeTexts().empty());
}

TEST_F(DetectionTuning, TheGroundFloorIsTunedOnlyInTheGroundModes) {
    setFloorMode("faixa_unica");
    EXPECT_FALSE(model->groundTuningAvailable());
    // The draft takes the edit even though the mode does not allow it to be sent. The value then
    // waits there, and the apply further down sends the same 40 without a new edit.
    edit(DetectionNumeric::floorGround, 40);
    EXPECT_FALSE(model->hasApplicableDetectionChanges());
    model->applyDetectionTuning();
    EXPECT_EQ(model->detectionTuningRevision, 0);

    for (const char* mode : {"degrau_ext", "degrau", "horizonte_estimado"}) {
        setFloorMode(mode);
        EXPECT_TRUE(model->groundTuningAvailable()) << mode;
    }
    // The loop ends in a ground mode, so the waiting floor edit now counts as a change.
    model->applyDetectionTuning();
    settle();
    ASSERT_EQ(settingsWrites().size(), 1u);
    const QJsonObject detection = settingsWrites()[0]["detection"].toObject();
    // Checking the key lists as well as the value makes sure that no other section or field slips
    // into the write.
    EXPECT_EQ(settingsWrites()[0].keys(), QStringList{"detection"});
    EXPECT_EQ(detection.keys(), QStringList{"floor_ground"});
    EXPECT_EQ(detection["floor_ground"].toDouble(), 40.0);

    // Restoring the standards leaves the floor alone while it cannot be tuned.
    setFloorMode("faixa_unica");
    // 45 is neither the standard nor the 40 the engine now holds, so the check below shows that
    // restoring did not touch it.
    edit(DetectionNumeric::floorGround, 45);
    model->restoreDetectionDefaults();
    EXPECT_EQ(draft().numeric.at(DetectionNumeric::floorGround).draft, 45);
    EXPECT_EQ(draft().numeric.at(DetectionNumeric::maxGapS).draft, 1.5) << "the others go to their standard";
}

TEST_F(DetectionTuning, AFailureRestoresTheValuesAndNamesTheOperation) {
    // The engine's refusal text should appear twice: bare on the value that failed, and in the
    // notice with the operation's name in front, since a notice is read away from the field it
    // concerns.
    refuse("PUT", "/settings", "Valor recusado pelo detector.", 400);
    edit(DetectionNumeric::maxGapS, 2.3);
    model->applyDetectionTuning();
    settle();
    const AppliedSetting<double>& gap = draft().numeric.at(DetectionNumeric::maxGapS);
    EXPECT_EQ(gap.failure, "Valor recusado pelo detector.");
    // The draft goes back to what the engine holds, while the refused 2.3 remains as the requested
    // value.
    EXPECT_EQ(gap.draft, *gap.effective);
    EXPECT_EQ(gap.requested, 2.3);
    EXPECT_FALSE(draft().isPending());
    EXPECT_EQ(noticeTexts(),
              (std::vector<std::string>{"Ajustes de detecção: Valor recusado pelo detector."}));
}

TEST_F(DetectionTuning, AnApplyThatTimedOutIsReadAgainAtTheEnginesNextAnswer) {
    // The engine takes the change only after the client gave up waiting for it.
    hold("PUT", "/settings");
    const std::optional<double> before = draft().numeric.at(DetectionNumeric::maxGapS).effective;
    ASSERT_TRUE(before);
    edit(DetectionNumeric::maxGapS, 2.3);
    model->applyDetectionTuning();
    // The write must have reached the engine before the clock is moved, so that what runs out is
    // the wait for its answer.
    ASSERT_TRUE(waitUntil([&] { return settingsWrites().size() == 1; }));
    // The test clock jumps past the client's time limit, so nothing here waits a minute in real
    // time.
    clock.advance(61s);
    ASSERT_TRUE(waitUntil([&] { return !draft().isPending(); }));
    const AppliedSetting<double>* gap = &draft().numeric.at(DetectionNumeric::maxGapS);
    EXPECT_EQ(gap->failure, "O motor não respondeu a tempo.");
    EXPECT_EQ(gap->draft, *before);
    EXPECT_TRUE(unreadNotice(timedOutNotice));
    EXPECT_TRUE(toastShown(timedOutNotice));
    release();
    // Waits until the engine has really taken 2.3. A read sent earlier could still bring the old
    // value, and the failure would rightly stay.
    ASSERT_TRUE(waitUntil(
        [&] { return engineObject("/settings")["detection"].toObject()["max_gap_s"].toDouble() == 2.3; }));
    // From here on the log holds only what the engine's next messages cause, which lets the path
    // check below count the reads exactly.
    clearRequests();

    // The engine's next message brings one read of the settings, and the value it took shows as its
    // own, without the failure line.
    model->handleSSE("narrator", QJsonDocument(QJsonObject{{"text", "de volta"}}).toJson());
    ASSERT_TRUE(waitUntil([&] { return !draft().numeric.at(DetectionNumeric::maxGapS).failure; }));
    // Looks the value up again after the readback instead of relying on the earlier pointer into
    // the draft.
    gap = &draft().numeric.at(DetectionNumeric::maxGapS);
    EXPECT_EQ(gap->effective, 2.3);
    EXPECT_EQ(gap->draft, 2.3);
    // The readback equals what was requested, so it counts as the confirmation that never arrived:
    // the value is accepted, as it would be after an ordinary answer.
    EXPECT_EQ(gap->accepted, 2.3);
    // Its notice goes with the failure line: off the screen and out of the bell's count, kept in the
    // history.
    EXPECT_FALSE(unreadNotice(timedOutNotice));
    EXPECT_FALSE(toastShown(timedOutNotice));
    EXPECT_EQ(noticeTexts(), std::vector<std::string>{timedOutNotice});
    // A second message checks that the wait for a readback has ended. If it had not, another read
    // would follow each message from the engine.
    model->handleSSE("narrator", QJsonDocument(QJsonObject{{"text", "de novo"}}).toJson());
    ASSERT_TRUE(orvane::testing::settle());
    EXPECT_EQ(paths(), std::vector<std::string>{"GET /settings"}) << "read once, not at every answer";

    // A refusal is an answer: nothing is read again for it.
    refuse("PUT", "/settings", "Valor recusado pelo detector.", 400);
    // The contrast to a timeout: after a refusal it is known that the engine did not take the
    // value, so there is nothing to find out and the failure line has to stay.
    edit(DetectionNumeric::maxGapS, 2.6);
    model->applyDetectionTuning();
    settle();
    clearRequests();
    model->handleSSE("narrator", QJsonDocument(QJsonObject{{"text", "outra"}}).toJson());
    // Time is given for a read to show up before its absence is checked; an immediate check would
    // pass even if one were about to be sent.
    ASSERT_TRUE(orvane::testing::settle());
    EXPECT_TRUE(paths().empty());
    EXPECT_EQ(draft().numeric.at(DetectionNumeric::maxGapS).failure, "Valor recusado pelo detector.");
}

// The engine's first answer may come while the link is still being restored; and any readback of
// the settings, whatever asked for it, shows a value taken after all without the failure line.
TEST_F(DetectionTuning, AnApplyThatTimedOutIsSettledByTheFirstReadbackOnceTheLinkIsBack) {
    hold("PUT", "/settings");
    edit(DetectionNumeric::maxGapS, 2.3);
    model->applyDetectionTuning();
    ASSERT_TRUE(waitUntil([&] { return settingsWrites().size() == 1; }));
    clock.advance(61s);
    // The value is now in doubt: the client has reported a failure, while the engine still has the
    // write and takes it after the release.
    ASSERT_TRUE(waitUntil([&] { return !draft().isPending(); }));
    release();
    ASSERT_TRUE(waitUntil(
        [&] { return engineObject("/settings")["detection"].toObject()["max_gap_s"].toDouble() == 2.3; }));
    clearRequests();

    // An answer while the link is not back reads nothing yet, and is not the end of the wait.
    const app::Connection linked = model->link.connection.peek();
    // The link is marked as down by hand while a message still arrives, as can happen during a
    // reconnect.
    model->link.connection.set(app::Connection::disconnected("fora"));
    model->handleSSE("narrator", QJsonDocument(QJsonObject{{"text", "voltando"}}).toJson());
    ASSERT_TRUE(orvane::testing::settle());
    EXPECT_TRUE(paths().empty());
    // The earlier connection is put back as it was, and only a new message triggers the read. That
    // works only if the message received while disconnected did not use up the one re-read.
    model->link.connection.set(linked);
    model->handleSSE("narrator", QJsonDocument(QJsonObject{{"text", "de volta"}}).toJson());
    ASSERT_TRUE(waitUntil([&] { return !draft().numeric.at(DetectionNumeric::maxGapS).failure; }));
    // Just one read in all: the message during the disconnection added none.
    EXPECT_EQ(paths(), std::vector<std::string>{"GET /settings"});
    EXPECT_EQ(draft().numeric.at(DetectionNumeric::maxGapS).effective, 2.3);

    // Another value times out; the tuning's own refresh reads the settings before the next answer
    // does, and settles it.
    hold("PUT", "/settings");
    // A new value, 2.6, so that the wait below cannot be met by the 2.3 the engine already holds.
    edit(DetectionNumeric::maxGapS, 2.6);
    model->applyDetectionTuning();
    ASSERT_TRUE(waitUntil([&] { return settingsWrites().size() == 1; }));
    clock.advance(61s);
    ASSERT_TRUE(waitUntil([&] { return !draft().isPending(); }));
    release();
    ASSERT_TRUE(waitUntil(
        [&] { return engineObject("/settings")["detection"].toObject()["max_gap_s"].toDouble() == 2.6; }));
    // Makes sure the failure line is there before the refresh; without this check the wait for it
    // to vanish could pass at once.
    EXPECT_EQ(draft().numeric.at(DetectionNumeric::maxGapS).failure, "O motor não respondeu a tempo.");
    // No engine message is sent this time. The refresh is started without being awaited, and its
    // readback alone has to settle the value.
    platform::detach(model->refreshDetectionTuning());
    ASSERT_TRUE(waitUntil([&] { return !draft().numeric.at(DetectionNumeric::maxGapS).failure; }));
    EXPECT_EQ(draft().numeric.at(DetectionNumeric::maxGapS).accepted, 2.6);
    EXPECT_FALSE(unreadNotice(timedOutNotice));
}

// A write that timed out and that the engine does not hold (another client set the value meanwhile)
// keeps its failure line and its notice; so does one whose values the operator edited since.
TEST_F(DetectionTuning, AnApplyThatTimedOutAndWasNotTakenKeepsItsNotice) {
    // Both passes end with a readback that must not clear the notice: in the first because the
    // engine's value is not the one sent, in the second because the operator has touched the value
    // since, even though the engine does hold it.
    for (const bool editedSince : {false, true}) {
        SCOPED_TRACE(editedSince ? "edited since" : "overwritten by another client");
        model->clearNotices();
        hold("PUT", "/settings");
        // Flipping whatever the engine last reported is a real change in either pass, whatever
        // state the previous one left behind.
        edit(DetectionSwitch::detectFixedPoints,
             !*draft().switches.at(DetectionSwitch::detectFixedPoints).effective);
        model->applyDetectionTuning();
        ASSERT_TRUE(waitUntil([&] { return settingsWrites().size() == 1; }));
        clock.advance(61s);
        ASSERT_TRUE(waitUntil([&] { return !draft().isPending(); }));
        // The requested value outlives the failure, so it still tells what was sent once the draft
        // has gone back.
        const bool sent = *draft().switches.at(DetectionSwitch::detectFixedPoints).requested;
        release();
        ASSERT_TRUE(waitUntil([&] {
            return engineObject("/settings")["detection"].toObject()["detect_fixed_points"].toBool() == sent;
        }));
        if (editedSince) {
            // The failure put the draft back to the opposite of what was sent, so it is moved to
            // the sent value and back again. The first edit already removes the failure line, and
            // the second leaves a draft that disagrees with the engine.
            edit(DetectionSwitch::detectFixedPoints, sent);
            EXPECT_FALSE(draft().switches.at(DetectionSwitch::detectFixedPoints).failure);
            edit(DetectionSwitch::detectFixedPoints, !sent);
        } else {
            // Writes the opposite value directly to the engine, past the model, as another client
            // would. The model learns of it only through the re-read.
            const QByteArray other =
                QJsonDocument(QJsonObject{{"detection", QJsonObject{{"detect_fixed_points", !sent}}}})
                    .toJson(QJsonDocument::Compact);
            ASSERT_EQ(engine.request("PUT", "/api/v1/settings", other).status, 200);
        }
        // Cleared last, so that the writes of this pass, the direct one included, do not mix with
        // the single read expected below.
        clearRequests();
        // The re-read's answer is awaited: settling the views alone does not wait for the engine.
        bool reread = false;
        // The model and the flag are passed as parameters rather than captured, because the lambda
        // object is gone at the end of the statement while the coroutine may still be suspended.
        // Both objects outlive it, since the test waits for the flag.
        platform::detach([](AppModel& m, bool& flag) -> QCoro::Task<void> {
            co_await m.refreshDetectionTuning();
            flag = true;
        }(*model, reread));
        ASSERT_TRUE(waitUntil([&] { return reread; }));
        EXPECT_EQ(paths(), std::vector<std::string>{"GET /settings"});
        ASSERT_TRUE(orvane::testing::settle());
        // The effective value follows the engine in both passes: what was sent when only the
        // operator edited, and its opposite when another client wrote over it.
        EXPECT_EQ(draft().switches.at(DetectionSwitch::detectFixedPoints).effective,
                  editedSince ? sent : !sent);
        EXPECT_EQ(draft().switches.at(DetectionSwitch::detectFixedPoints).failure.has_value(), !editedSince);
        // The notice stays unread and on screen even where the edit removed the failure line.
        // Editing the value is not proof that the engine took the write.
        EXPECT_TRUE(unreadNotice(timedOutNotice));
        EXPECT_TRUE(toastShown(timedOutNotice));
        clearRequests();
        // Puts the draft back to the engine's value so that the next pass starts without a
        // leftover edit.
        model->settings.detectionTuning.mutate([](DetectionTuningDraft& d) { d.discardChanges(); });
    }
}

TEST_F(DetectionTuning, ABlockedApplySendsNothingAndMarksTheChangedValues) {
    edit(DetectionNumeric::maxGapS, 2.3);
    // The edit comes before the link goes down, so the apply has a change to mark and is stopped
    // only by the connection.
    model->link.connection.set(Connection::disconnected("Recusado"));
    model->applyDetectionTuning();
    EXPECT_EQ(draft().numeric.at(DetectionNumeric::maxGapS).failure,
              "Sem conexão com o motor: nada é enviado.");
    // Restoring would have put the gap at its standard 1.5; the draft still at 2.3 shows that the
    // call was ignored.
    model->restoreDetectionDefaults();
    EXPECT_EQ(draft().numeric.at(DetectionNumeric::maxGapS).draft, 2.3) << "no restore while disconnected";

    // The link has to be back first, or the missing connection would still be the reason given
    // instead of the read-only profile.
    model->link.connection.set(Connection::connected());
    makeReadOnly();
    model->applyDetectionTuning();
    EXPECT_EQ(draft().numeric.at(DetectionNumeric::maxGapS).failure,
              "Perfil somente leitura: este processador não aceita alterações deste app.");
    EXPECT_FALSE(draft().isPending());
    EXPECT_TRUE(model->busyKeys.busy.peek().empty());
    // Nothing was sent, so nothing failed at the engine: the reason appears on the value only,
    // without a notice.
    EXPECT_TRUE(noticeTexts().empty());
    // Lets any queued work run before looking again, so that a write started late would be caught.
    ASSERT_TRUE(orvane::testing::settle());
    EXPECT_TRUE(model->busyKeys.busy.peek().empty()) << "nothing on its way";
    EXPECT_TRUE(settingsWrites().empty());
}

TEST_F(DetectionTuning, AnAnswerAfterTheActiveSourceChangedIsDropped) {
    // A copy rather than a reference, so that it keeps the old settings whatever happens to the
    // stored ones afterwards.
    const records::EngineSettings held = *model->settings.engineSettings.peek();
    hold("PUT", "/settings");
    edit(DetectionNumeric::maxGapS, 2.3);
    model->applyDetectionTuning();
    // The source must change while the request is under way, so the test first waits for the
    // engine to receive it.
    ASSERT_TRUE(waitUntil([&] { return !settingsWrites().empty(); }));
    activeSourceBecomes("src_quintal");
    EXPECT_FALSE(draft().isPending()) << "a fresh draft for the new source";
    release();
    // The busy key is released even for an answer that is dropped; otherwise the new source could
    // not be tuned. It also tells the test that the late answer has come in.
    ASSERT_TRUE(waitUntil([&] { return model->busyKeys.busy.peek().empty(); })) << "the answer came";
    settle();
    EXPECT_EQ(model->settings.engineSettings.peek()->detection->maxGapS, held.detection->maxGapS)
        << "the answer is not stored";
    // The engine did take 2.3, but the draft now belongs to another source and must not show it as
    // confirmed.
    EXPECT_FALSE(draft().numeric.at(DetectionNumeric::maxGapS).accepted);
    EXPECT_TRUE(noticeTexts().empty());

    // The same for a failure after a reconnect to the same engine; the values can be sent again.
    refuse("PUT", "/settings", "Tarde demais.");
    hold("PUT", "/settings");
    // The draft was replaced when the source changed, and a value without an engine reading takes
    // no edit, so it is brought up to date before the next one.
    model->syncAppliedSettings();
    edit(DetectionNumeric::maxGapS, 2.5);
    model->applyDetectionTuning();
    // Two writes, because the log still holds the one from the first half.
    ASSERT_TRUE(waitUntil([&] { return settingsWrites().size() == 2; }));
    // The renewed generation makes the scope of the pending request outdated, though engine and
    // source are the same. The sync that follows notices this and ends the request without waiting
    // for its answer.
    renewGeneration();
    model->syncAppliedSettings();
    EXPECT_FALSE(draft().isPending()) << "a request that can no longer be answered ends";
    release();
    ASSERT_TRUE(waitUntil([&] { return model->busyKeys.busy.peek().empty(); })) << "the refusal came";
    settle();
    // The late refusal belongs to a request that has already ended, so it gives neither a notice
    // nor a failure line.
    EXPECT_TRUE(noticeTexts().empty());
    EXPECT_FALSE(draft().numeric.at(DetectionNumeric::maxGapS).failure);
}

TEST_F(DetectionTuning, ARereadBegunBeforeAnApplyDoesNotOverwriteIt) {
    // The re-read answers what the engine held when it was asked, but only after the apply.
    script("GET", "/settings", 200, engineObject("/settings"));
    // The answer was fixed above with the settings as they are now, before the apply. Held back,
    // it arrives as an outdated reading.
    hold("GET", "/settings");
    bool reread = false;
    platform::detach([](AppModel& m, bool& flag) -> QCoro::Task<void> {
        co_await m.refreshDetectionTuning();
        flag = true;
    }(*model, reread));
    // Fixes the order the test is about: the read has to be under way before the apply starts.
    ASSERT_TRUE(waitUntil([&] { return !paths().empty(); }));
    edit(DetectionNumeric::maxGapS, 2.3);
    model->applyDetectionTuning();
    ASSERT_TRUE(waitUntil([&] { return settingsWrites().size() == 1; }));
    release();
    // Both the old read and the apply must have finished, because either could be the last to
    // store its settings.
    ASSERT_TRUE(waitUntil([&] { return reread && model->busyKeys.busy.peek().empty(); }));
    // The read carried the settings from before the apply, so 2.3 here means that its answer was
    // not allowed to replace the newer one.
    EXPECT_EQ(model->settings.engineSettings.peek()->detection->maxGapS, 2.3);
    EXPECT_EQ(draft().numeric.at(DetectionNumeric::maxGapS).draft, 2.3);

    // A re-read on its own stores what the engine holds now; its failure is told.
    engine.request("PUT", "/api/v1/settings", R"({"detection":{"moment_silence_s":6.0}})");
    // The flag is lowered before each new read; left raised from the last one, it would end the
    // wait at once.
    reread = false;
    platform::detach([](AppModel& m, bool& flag) -> QCoro::Task<void> {
        co_await m.refreshDetectionTuning();
        flag = true;
    }(*model, reread));
    ASSERT_TRUE(waitUntil([&] { return reread; }));
    // With no apply in between, the readback is stored and the unedited draft follows it to 6.0.
    EXPECT_EQ(draft().numeric.at(DetectionNumeric::momentSilenceS).draft, 6.0);

    refuse("GET", "/settings", "Motor ocupado.", 503);
    reread = false;
    platform::detach([](AppModel& m, bool& flag) -> QCoro::Task<void> {
        co_await m.refreshDetectionTuning();
        flag = true;
    }(*model, reread));
    ASSERT_TRUE(waitUntil([&] { return reread; }));
    // A read that fails has its own operation name in the notice, so the operator can tell it from
    // a failed apply.
    EXPECT_EQ(noticeTexts(), (std::vector<std::string>{"Ler ajustes de detecção: Motor ocupado."}));
}

TEST_F(DetectionTuning, TheRecordingSwitchIsSentEvenUnchangedAndAnUnconfirmedAnswerShows) {
    // Unlike the detection values, the switch is sent without any edit, so applying it states the
    // current choice to the engine again.
    model->applyRecordingEnabled();
    settle();
    ASSERT_EQ(settingsWrites().size(), 1u);
    EXPECT_EQ(settingsWrites()[0], json(R"({"recording":{"enabled":true}})"));

    // The answer is a success that leaves out the switch's value, the one case where the request
    // goes through and yet confirms nothing.
    script("PUT", "/settings", 200, QJsonObject{{"recording", QJsonObject{}}});
    model->editRecordingEnabled(false);
    model->applyRecordingEnabled();
    model->editRecordingEnabled(true); // in flight: no effect
    // Checked before settling, while the request is still open: the draft holds the false that was
    // sent, not the later true.
    EXPECT_FALSE(model->settings.recordingEnabled.peek().draft);
    settle();
    // The empty answer is shown as unconfirmed, and the draft returns to the true the engine last
    // reported instead of keeping the false that was sent.
    EXPECT_TRUE(model->settings.recordingEnabled.peek().readbackMissing);
    EXPECT_TRUE(model->settings.recordingEnabled.peek().draft) << "back to the engine's value";
}

} // namespace
} // namespace orvane::app::testing
