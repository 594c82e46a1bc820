// One press, one request: every write the model sends, asked for several times in one turn of the
// event loop (as quick presses land before any screen shows the first one under way), reaches the
// stand-in engine once; once it has ended, the next press sends again.

#include "OperationsFixture.h"
#include "platform/OperatorPress.h"
#include "records/Equality.h"
#include "records/SettingsPatch.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>
#include <functional>

namespace orvane::app::testing {
namespace {

class RepeatedPresses : public OperationsFixture {
protected:
    void SetUp() override {
        OperationsFixture::SetUp();
        link();
    }

    // The requests that change something on the engine, as "METHOD path".
    std::vector<std::string> writes() const {
        std::vector<std::string> out;
        for (const LoggedRequest& request : requests()) {
            if (request.method != "GET") {
                out.push_back(request.method + " " + request.path);
            }
        }
        return out;
    }

    // A click of the operator's with the given timestamp (milliseconds), as the application receives
    // one: the press and its release.
    void click(quint64 at, QPointF where = QPointF(4, 4)) {
        QMouseEvent press(QEvent::MouseButtonPress, where, where, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        press.setTimestamp(at);
        QCoreApplication::sendEvent(&clicked_, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, where, where, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        release.setTimestamp(at + 1);
        QCoreApplication::sendEvent(&clicked_, &release);
    }

    // A key pressed and let go with the given timestamp (milliseconds), `pressed` run after each
    // press; a held key sends its repeats as more presses before it is let go.
    void key(Qt::Key which, quint64 at, const std::function<void()>& pressed = {}, int repeats = 0) {
        for (int i = 0; i <= repeats; ++i) {
            QKeyEvent press(QEvent::KeyPress, which, Qt::NoModifier, QString(), i > 0);
            press.setTimestamp(at + quint64(i) * 30);
            QCoreApplication::sendEvent(&clicked_, &press);
            if (pressed) {
                pressed();
            }
        }
        QKeyEvent release(QEvent::KeyRelease, which, Qt::NoModifier);
        release.setTimestamp(at + quint64(repeats) * 30 + 1);
        QCoreApplication::sendEvent(&clicked_, &release);
    }

    // A key as a screen reader's bridge hands it on: the press and release the window system sent
    // (with `at`, none when 0) reach the application first and act on nothing; a copy of each,
    // without a timestamp, follows, and the copy's press acts (`pressed`).
    void relayedKey(Qt::Key which, quint64 at, const std::function<void()>& pressed) {
        if (at != 0) {
            for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                QKeyEvent original(type, which, Qt::NoModifier);
                original.setTimestamp(type == QEvent::KeyPress ? at : at + 1);
                QCoreApplication::sendEvent(&clicked_, &original);
            }
        }
        QKeyEvent press(QEvent::KeyPress, which, Qt::NoModifier);
        QCoreApplication::sendEvent(&clicked_, &press);
        pressed();
        QKeyEvent release(QEvent::KeyRelease, which, Qt::NoModifier);
        QCoreApplication::sendEvent(&clicked_, &release);
    }

    // Until no write is under way. The analysis follows its job with a poll a second, on the test's clock.
    void waitForTheWrites() {
        ASSERT_TRUE(orvane::testing::waitUntil([&] {
            clock.advance(std::chrono::milliseconds(100));
            return model->busyKeys.busy.peek().empty();
        })) << ::testing::PrintToString(model->busyKeys.busy.peek());
    }

    const quint64 interval = quint64(platform::OperatorPress::doubleClickInterval());

    QObject clicked_;
};

// Every write the model sends, with the requests that one press of it makes.
struct WriteCase {
    const char* name;
    std::function<void(AppModel&)> press;
    std::vector<std::string> requests;
};

std::vector<WriteCase> everyWrite() {
    const auto pattern = [](const char* label) {
        boost::json::object fields;
        fields["label"] = label;
        return fields;
    };
    return {
        {"mark", [](AppModel& m) { m.markEvent(); }, {"POST /events/mark"}},
        {"wake notice", [](AppModel& m) { m.ackWake(); }, {"POST /engine/ack-wake"}},
        {"context", [](AppModel& m) { m.queryContext("evt_0010"); }, {"POST /events/evt_0010/context"}},
        {"verdict", [](AppModel& m) { m.submitReview("evt_0010"); }, {"POST /events/evt_0010/reviews"}},
        {"revert",
         [](AppModel& m) { m.revertReview("evt_0010", 1); },
         {"POST /events/evt_0010/reviews/1/revert"}},
        {"protect", [](AppModel& m) { m.setProtected("evt_0010", true); }, {"POST /events/evt_0010/protect"}},
        {"analysis", [](AppModel& m) { m.requestAnalysis("evt_0011"); }, {"POST /events/evt_0011/analysis"}},
        {"delete", [](AppModel& m) { m.deleteEvent("evt_0012"); }, {"DELETE /events/evt_0012"}},
        {"settings",
         [](AppModel& m) {
             // The other value than the engine holds: a save of what it holds sends nothing.
             records::SettingsPatch patch;
             patch.recording = records::RecordingSettings{};
             patch.recording->enabled = !m.settings.engineSettings.peek()->recording->enabled.value_or(false);
             m.saveSettings(std::move(patch));
         },
         {"PUT /settings"}},
        {"recording switch",
         [](AppModel& m) {
             m.editRecordingEnabled(false);
             m.applyRecordingEnabled();
         },
         {"PUT /settings"}},
        {"provider",
         [](AppModel& m) { m.saveProvider(*m.settings.providerConfig.peek()); },
         {"POST /providers/confirmation", "PUT /providers"}},
        {"provider test", [](AppModel& m) { m.testProvider(); }, {"POST /providers/test"}},
        {"source edit",
         [&](AppModel& m) { m.patchSource("src_norte", pattern("Norte")); },
         {"PATCH /sources/src_norte"}},
        {"scene",
         [](AppModel& m) { m.newScene("src_norte", "Cena nova"); },
         {"POST /sources/src_norte/scenes"}},
        {"regions",
         [](AppModel& m) { m.saveRegions("scn_norte_2", {}); },
         {"PUT /scenes/scn_norte_2/regions"}},
        {"rule edit",
         [&](AppModel& m) { m.patchPattern("pat_norte_poste", pattern("Poste")); },
         {"PATCH /patterns/pat_norte_poste"}},
        {"new rule",
         [](AppModel& m) { m.createPattern("scn_norte_2", "ignore_zone", "Telhado", boost::json::object{}); },
         {"POST /scenes/scn_norte_2/patterns"}},
        {"rule forgotten",
         [](AppModel& m) { m.forgetPattern("pat_norte_poste"); },
         {"POST /patterns/pat_norte_poste/forget"}},
        {"camera search", [](AppModel& m) { m.discoverCameras(); }, {"POST /sources/discover"}},
        {"activation",
         [](AppModel& m) { m.activateSource("src_arquivo", "realtime", 0); },
         {"POST /sources/src_arquivo/activate"}},
        {"source removed",
         [](AppModel& m) { m.deleteSource("src_quintal"); },
         {"DELETE /sources/src_quintal"}},
        {"stop", [](AppModel& m) { m.stopCapture(); }, {"POST /capture/stop"}},
    };
}

TEST_F(RepeatedPresses, EachWriteAskedThriceInOneTurnIsSentOnce) {
    for (const WriteCase& c : everyWrite()) {
        SCOPED_TRACE(c.name);
        clearRequests();
        for (int press = 0; press < 3; ++press) {
            c.press(*model);
        }
        waitForTheWrites();
        EXPECT_EQ(writes(), c.requests) << "notices: " << ::testing::PrintToString(noticeTexts());
    }
}

TEST_F(RepeatedPresses, EachWriteClickedTwiceWithinADoubleClickIsSentOnceEvenAfterItsAnswer) {
    quint64 at = 1'000'000;
    for (const WriteCase& c : everyWrite()) {
        SCOPED_TRACE(c.name);
        clearRequests();
        click(at);
        c.press(*model);
        waitForTheWrites();
        // The answer is in; the second click of the double click comes after it.
        click(at + interval - 1);
        c.press(*model);
        waitForTheWrites();
        EXPECT_EQ(writes(), c.requests) << "notices: " << ::testing::PrintToString(noticeTexts());
        at += 10 * interval;
    }
}

TEST_F(RepeatedPresses, BurstsOfClicksSendOneMarkEachAndAClickAfterTheIntervalSendsAgain) {
    // Ten bursts of six clicks 40 ms apart, then ten double clicks, each answered between clicks.
    quint64 at = 2'000'000;
    const auto clicks = [&](int count, quint64 apart) {
        for (int i = 0; i < count; ++i) {
            click(at + quint64(i) * apart);
            model->markEvent();
            settle();
        }
        at += 5 * interval;
    };
    for (int burst = 0; burst < 10; ++burst) {
        clicks(6, 40);
    }
    EXPECT_EQ(writes().size(), 10U);
    for (int pair = 0; pair < 10; ++pair) {
        clicks(2, 120);
    }
    EXPECT_EQ(writes().size(), 20U);
    // Two clicks a double-click interval apart are two intents.
    clearRequests();
    clicks(2, interval);
    EXPECT_EQ(writes().size(), 2U);
}

TEST_F(RepeatedPresses, TheSecondClickOfADoubleClickStartsNoOtherWriteWhereTheFirstLanded) {
    // The first click marks; the second lands on what took the button's place (the wake notice's
    // acknowledgement, say) and starts nothing. A click as quick elsewhere is another intent.
    click(6'000'000, QPointF(200, 300));
    model->markEvent();
    waitForTheWrites();
    click(6'000'000 + interval / 2, QPointF(201, 301));
    model->ackWake();
    waitForTheWrites();
    EXPECT_EQ(writes(), (std::vector<std::string>{"POST /events/mark"}));
    click(6'000'000 + interval - 1, QPointF(600, 300));
    model->ackWake();
    waitForTheWrites();
    EXPECT_EQ(writes(), (std::vector<std::string>{"POST /events/mark", "POST /engine/ack-wake"}));
}

TEST_F(RepeatedPresses, WhatTheKeyboardOrCodeAsksAfterAClickIsNoRepeatOfIt) {
    // A click ages on the test's clock.
    platform::OperatorPress::useClock(&clock);
    const std::shared_ptr<void> systemClockAgain(nullptr,
                                                 [](void*) { platform::OperatorPress::useClock(nullptr); });
    // A mark asked by code a double-click interval after the last click.
    click(3'000'000);
    model->markEvent();
    settle();
    clock.advance(std::chrono::milliseconds(interval));
    model->markEvent();
    settle();
    EXPECT_EQ(writes().size(), 2U);
    // A key press ends the click: Enter on the button asks again.
    click(4'000'000);
    model->markEvent();
    settle();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QObject target;
    QCoreApplication::sendEvent(&target, &enter);
    model->markEvent();
    settle();
    EXPECT_EQ(writes().size(), 4U);
}

TEST_F(RepeatedPresses, ReturnOrSpacePressedAsQuicklyAsADoubleClickIsOneIntent) {
    // Presses age on a clock of their own, which only the cases move (the model's stands still, so
    // the live picture never grows too old to mark).
    platform::ManualClock pressClock;
    platform::OperatorPress::useClock(&pressClock);
    const std::shared_ptr<void> systemClockAgain(nullptr,
                                                 [](void*) { platform::OperatorPress::useClock(nullptr); });
    // Each press marks; the answer of each mark is in before the next press.
    const auto mark = [&] {
        model->markEvent();
        ASSERT_TRUE(orvane::testing::waitUntil([&] { return model->busyKeys.busy.peek().empty(); }));
    };
    struct Case {
        const char* name;
        std::function<void(quint64 at)> presses;
        std::size_t marks;
    };
    const std::vector<Case> cases{
        {"Return twice within the interval",
         [&](quint64 at) {
             key(Qt::Key_Return, at, mark);
             key(Qt::Key_Return, at + 300, mark);
         },
         1},
        {"Return twice an interval apart",
         [&](quint64 at) {
             key(Qt::Key_Return, at, mark);
             key(Qt::Key_Return, at + interval, mark);
         },
         2},
        {"Space, then Enter",
         [&](quint64 at) {
             key(Qt::Key_Space, at, mark);
             key(Qt::Key_Enter, at + 200, mark);
         },
         1},
        // Held far longer than an interval, its repeats each asking again.
        {"Return held down", [&](quint64 at) { key(Qt::Key_Return, at, mark, 40); }, 1},
        {"a click, then Return",
         [&](quint64 at) {
             click(at);
             mark();
             key(Qt::Key_Return, at + 100, mark);
         },
         2},
        {"Return, then a click",
         [&](quint64 at) {
             key(Qt::Key_Return, at, mark);
             click(at + 100);
             mark();
         },
         2},
        // Typing ends the press: what is asked next is no repeat of it.
        {"Return, a letter, then code",
         [&](quint64 at) {
             key(Qt::Key_Return, at, mark);
             key(Qt::Key_A, at + 100);
             mark();
         },
         2},
        // Through a screen reader's bridge: what acts is a copy of each key, without its time.
        {"Return twice within the interval, relayed",
         [&](quint64 at) {
             relayedKey(Qt::Key_Return, at, mark);
             relayedKey(Qt::Key_Return, at + 300, mark);
         },
         1},
        {"Return twice an interval apart, relayed",
         [&](quint64 at) {
             relayedKey(Qt::Key_Return, at, mark);
             relayedKey(Qt::Key_Return, at + interval, mark);
         },
         2},
        // Copies alone, as when the bridge looks at the keys first: timed by the clock.
        {"Return twice at once, copies alone",
         [&](quint64) {
             relayedKey(Qt::Key_Return, 0, mark);
             relayedKey(Qt::Key_Return, 0, mark);
         },
         1},
        {"Return twice an interval apart, copies alone",
         [&](quint64) {
             relayedKey(Qt::Key_Return, 0, mark);
             pressClock.advance(std::chrono::milliseconds(interval));
             relayedKey(Qt::Key_Return, 0, mark);
         },
         2},
        {"Ctrl+Return twice",
         [&](quint64 at) {
             for (const quint64 when : {at, at + 200}) {
                 QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier);
                 press.setTimestamp(when);
                 QCoreApplication::sendEvent(&clicked_, &press);
                 mark();
             }
         },
         2},
    };
    quint64 at = 8'000'000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearRequests();
        c.presses(at);
        EXPECT_EQ(writes().size(), c.marks);
        at += 10'000;
        pressClock.advance(std::chrono::seconds(10));
    }
}

TEST_F(RepeatedPresses, ASettingsSaveOfWhatTheEngineHoldsSendsNothing) {
    const records::EngineSettings held = *model->settings.engineSettings.peek();
    ASSERT_TRUE(held.recording && held.recording->preRollS && held.detection);
    struct Case {
        const char* name;
        // What the save changes in the sections it sends, and what the model knows of the engine.
        std::function<void(records::SettingsPatch&, records::EngineSettings&)> change;
        std::size_t sent;
    };
    const Case cases[] = {
        {"the sections as held", [](records::SettingsPatch&, records::EngineSettings&) {}, 0},
        {"one nested value changed",
         [](records::SettingsPatch& patch, records::EngineSettings&) { *patch.recording->preRollS += 1; }, 1},
        {"a field the engine did not tell",
         [](records::SettingsPatch&, records::EngineSettings& known) { known.recording->preRollS.reset(); },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        records::SettingsPatch patch;
        patch.recording = held.recording;
        patch.detection = held.detection;
        records::EngineSettings known = held;
        c.change(patch, known);
        model->settings.engineSettings.set(known);
        clearRequests();
        model->saveSettings(std::move(patch));
        waitForTheWrites();
        EXPECT_EQ(writes().size(), c.sent);
        ASSERT_FALSE(noticeTexts().empty());
        EXPECT_EQ(noticeTexts().back(), "Ajustes salvos no motor.");
    }
}

TEST_F(RepeatedPresses, AWriteThatEndedCanBeSentAgain) {
    // A refused mark and a successful one both give the key back.
    refuse("POST", "/events/mark", "Captura ocupada.");
    model->markEvent();
    model->markEvent();
    settle();
    model->markEvent();
    model->markEvent();
    settle();
    EXPECT_EQ(writes(), (std::vector<std::string>{"POST /events/mark", "POST /events/mark"}));
    EXPECT_TRUE(model->busyKeys.busy.peek().empty());
}

TEST_F(RepeatedPresses, TheSameWriteOnAnotherTargetIsNotHeldBack) {
    model->setProtected("evt_0010", true);
    model->setProtected("evt_0011", true);
    settle();
    std::vector<std::string> sent = writes();
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(sent,
              (std::vector<std::string>{"POST /events/evt_0010/protect", "POST /events/evt_0011/protect"}));
}

} // namespace
} // namespace orvane::app::testing
