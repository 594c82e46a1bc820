// The tray item: its symbol and menu lines per connection and capture state, its commands, and its
// presence following the preference.

#include "ShellFixture.h"
#include "ShellParts.h"
#include "presentation/Labels.h"
#include "records/Equality.h"
#include "records/Formatters.h"
#include "records/Health.h"
#include "records/ProcessorIdentity.h"
#include "shell/AppCommands.h"
#include "shell/MenuBarItem.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSystemTrayIcon>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

using namespace orvane;
using orvane::shell::MenuBarItem;
using orvane::shell::trayParts;
using orvane::shell::fixtures::ShellFixture;

namespace {

// Builds an engine state with an active source. With no argument value the capture status itself
// is left out, so std::nullopt tests a missing status and not a status whose state is missing.
records::EngineState capturing(std::optional<std::string> captureState) {
    records::EngineState state;
    state.activeSourceId = "cam-1";
    if (captureState) {
        records::CaptureStatus capture;
        capture.state = captureState;
        state.capture = capture;
    }
    return state;
}

class MenuBarItemTest : public ShellFixture {
protected:
    std::unique_ptr<MenuBarItem> makeItem() {
        // The item is built over the parts of the model's view, so a test changes the model, calls
        // settle() and reads the item. The commands only raise counters. They hold a pointer to
        // the fixture, so the item must not outlive it; the tests keep it in a local variable.
        return std::make_unique<MenuBarItem>(
            trayParts(model->view()),
            MenuBarItem::Actions{.openMainWindow = [this] { ++opened; }, .quit = [this] { ++quits; }});
    }

    // Returns the visible lines only, from top to bottom. An index into the result is therefore a
    // place among the shown lines, not the number in an action's name.
    QStringList visibleStatus(const MenuBarItem& item) const {
        QStringList lines;
        // Reads the actions "status0" to "status3". If the menu gains a fifth line, this bound has
        // to grow or the line goes unchecked.
        for (int i = 0; i < 4; ++i) {
            QAction* line = item.action("status" + std::to_string(i));
            if (line->isVisible()) {
                EXPECT_FALSE(line->isEnabled()) << "a status line is text, not a command";
                lines << line->text();
            }
        }
        return lines;
    }

    int opened = 0;
    int quits = 0;
};

} // namespace

// The connection is decided before the capture state: unless connected, the symbol is "moon.zzz"
// even while the last state says "live" or "error".
TEST_F(MenuBarItemTest, TheSymbolFollowsConnectionAndCaptureState) {
    struct Case {
        // An absent value stands for the unknown connection, which the loop fills in.
        std::optional<app::Connection> connection;
        std::optional<records::EngineState> state;
        const char* symbol;
    };
    // When connected, "live" and "replaying" fill the symbol and "error" shows the warning
    // triangle. The remaining rows, a state nobody lists among them, keep the plain "moon.stars".
    const Case cases[] = {
        {std::nullopt, capturing("live"), "moon.zzz"},
        {app::Connection::connecting(), capturing("live"), "moon.zzz"},
        {app::Connection::disconnected("recusado"), capturing("error"), "moon.zzz"},
        {app::Connection::connected(), std::nullopt, "moon.stars"},
        {app::Connection::connected(), capturing(std::nullopt), "moon.stars"},
        {app::Connection::connected(), capturing("live"), "moon.stars.fill"},
        {app::Connection::connected(), capturing("replaying"), "moon.stars.fill"},
        {app::Connection::connected(), capturing("error"), "exclamationmark.triangle"},
        {app::Connection::connected(), capturing("reconnecting"), "moon.stars"},
        {app::Connection::connected(), capturing("interrupted_sleep"), "moon.stars"},
        {app::Connection::connected(), capturing("something-new"), "moon.stars"},
    };
    // One item lives through all rows, so each row also checks the change from the symbol before
    // it.
    auto item = makeItem();
    for (const Case& c : cases) {
        model->link.connection = c.connection.value_or(app::Connection::unknown());
        model->link.state.set(c.state);
        settle();
        // First the symbol worked out afresh from the model, then the one the item really shows.
        // If only the second fails, the item missed a change.
        EXPECT_EQ(MenuBarItem::symbol(trayParts(model->view())).name(), c.symbol);
        EXPECT_EQ(item->shownSymbol().name(), c.symbol);
    }
}

// Walks one item from no connection to connected and back, so lines that were shown must also
// disappear again.
TEST_F(MenuBarItemTest, StatusLinesPerState) {
    auto item = makeItem();
    EXPECT_EQ(visibleStatus(*item), QStringList{"Motor não conectado"});
    EXPECT_EQ(item->action("title")->text(), "Orvane");
    EXPECT_FALSE(item->action("title")->isEnabled());

    // Connected before the first state: the labels of an absent state, no frame, no wake line.
    model->link.connection = app::Connection::connected();
    settle();
    QStringList lines = visibleStatus(*item);
    // An assertion that stops the test, because the lines are read by index below.
    ASSERT_EQ(lines.size(), 3);
    // The expected text comes from the label function, so a new wording there does not break this
    // test. What is checked is which label the line uses.
    EXPECT_EQ(lines[0].toStdString(), presentation::Labels::captureState(std::nullopt).text);
    EXPECT_EQ(lines[1], "Sem quadro");
    EXPECT_EQ(lines[2].toStdString(), presentation::Labels::recordingState(std::nullopt).text);

    struct Wake {
        std::optional<double> gap;
        const char* line;
    };
    // A wake notice adds the fourth line even when its length is unknown. An absent, infinite or
    // NaN gap is written as a dash, and 42.4 is rounded to "42 s".
    for (const Wake& wake :
         {Wake{std::nullopt, "Captura interrompida por suspensão (—)"},
          Wake{std::numeric_limits<double>::infinity(), "Captura interrompida por suspensão (—)"},
          Wake{std::nan(""), "Captura interrompida por suspensão (—)"},
          Wake{42.4, "Captura interrompida por suspensão (42 s)"}}) {
        records::EngineState state = capturing("live");
        state.capture->replayMode = "realtime";
        records::RecordingStatus recording;
        recording.state = "recording";
        state.recording = recording;
        state.wakeNotice = records::WakeNotice{.at = std::nullopt, .gapS = wake.gap};
        // The age reported in the capture status is enough for the frame line; no frame has been
        // received by the model itself here.
        state.capture->lastFrameAgeS = 3.0;
        model->link.state.set(state);
        settle();
        lines = visibleStatus(*item);
        ASSERT_EQ(lines.size(), 4);
        EXPECT_EQ(lines[0].toStdString(), presentation::Labels::captureState("live", "realtime").text);
        EXPECT_EQ(lines[1].toStdString(), "Último quadro " + records::Formatters::age(3.0));
        EXPECT_EQ(lines[2].toStdString(), presentation::Labels::recordingState("recording").text);
        EXPECT_EQ(lines[3], wake.line);
    }

    // Back to disconnected: one line, whatever the last state said.
    model->link.connection = app::Connection::disconnected("sem resposta");
    settle();
    EXPECT_EQ(visibleStatus(*item), QStringList{"Motor não conectado"});
}

TEST_F(MenuBarItemTest, TheMenuReadsTheFrameAgeAgainWhenItOpens) {
    auto item = makeItem();
    model->link.connection = app::Connection::connected();
    // This time the age comes from the moment a frame was received, measured against the test
    // clock: zero seconds now, 40 after the clock is moved on.
    model->picture.lastFrameReceivedAt.set(clock.now());
    settle();
    EXPECT_EQ(item->action("status1")->text().toStdString(),
              "Último quadro " + records::Formatters::age(0.0));

    // Time passes with no change the menu observes: opening it shows the age of now.
    clock.advance(std::chrono::seconds(40));
    settle();
    // QMenu emits this signal just before it appears. Emitting it by hand runs the refresh without
    // putting a menu on the screen.
    emit item->menu()->aboutToShow();
    EXPECT_EQ(item->action("status1")->text().toStdString(),
              "Último quadro " + records::Formatters::age(40.0));
}

// Takes the commands through three situations: not connected, connected, and connected to a
// read-only processor.
TEST_F(MenuBarItemTest, CommandsAndTheirGuards) {
    auto item = makeItem();
    EXPECT_FALSE(item->action("pauseMonitoring")->isEnabled());
    EXPECT_TRUE(item->action("reconnect")->isEnabled());
    EXPECT_TRUE(item->action("openWindow")->isEnabled());
    // Without a connection the shutdown command is hidden, while pausing stays visible in the
    // menu's list of actions but is disabled.
    EXPECT_FALSE(item->action("shutdownEngine")->isVisible());

    // QAction ignores trigger() while disabled, so the counters also show that both commands work
    // without a connection.
    item->action("openWindow")->trigger();
    item->action("quit")->trigger();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(quits, 1);

    model->link.connection = app::Connection::connected();
    records::Health health;
    health.supervisor = "app";
    model->link.health = health;
    settle();
    EXPECT_TRUE(item->action("pauseMonitoring")->isEnabled());
    // Checks the model's own answer first, so that a wrong setup is not mistaken for a fault in
    // the menu.
    ASSERT_TRUE(model->canShutdownEngine());
    EXPECT_TRUE(item->action("shutdownEngine")->isVisible());
    EXPECT_TRUE(item->action("shutdownEngine")->isEnabled());

    // A read-only processor: both engine commands are off although connected.
    records::ProcessorIdentity identity;
    identity.id = "proc-1";
    identity.access = records::ProcessorAccess{.readOnly = true, .scopes = std::nullopt};
    model->link.processor = identity;
    settle();
    EXPECT_FALSE(item->action("pauseMonitoring")->isEnabled());
    // Two outcomes are accepted: the command is hidden, or it is shown but disabled. Only a shown
    // command that can be used fails.
    if (item->action("shutdownEngine")->isVisible()) {
        EXPECT_FALSE(item->action("shutdownEngine")->isEnabled());
    }
}

TEST_F(MenuBarItemTest, TheItemIsShownExactlyWhileThePreferenceIsOn) {
    // The stored preference is put in place before build(), so the item is created with the
    // preference already off.
    defaults->values[app::ClientPrefs::Keys::menuBarEnabled] = "false";
    build();
    auto item = makeItem();
    EXPECT_FALSE(item->trayIcon()->isVisible());

    // With the store emptied, a single write would be visible, while the model still holds false.
    defaults->values.clear();
    model->setMenuBarEnabled(false);
    EXPECT_TRUE(defaults->values.empty()) << "the value it already has is not written again";

    model->setMenuBarEnabled(true);
    settle();
    EXPECT_TRUE(item->trayIcon()->isVisible());
    // Reads the preference back from the store, which shows that the change was saved and not only
    // applied to the icon.
    EXPECT_EQ(app::ClientPrefs::load(*defaults).menuBarEnabled, true);

    model->setMenuBarEnabled(false);
    settle();
    EXPECT_FALSE(item->trayIcon()->isVisible());
    EXPECT_EQ(app::ClientPrefs::load(*defaults).menuBarEnabled, false);
}

// A command the tray's menu offers beside the application's menus has the same name in each (and a
// failure of it is told under that name).
TEST_F(MenuBarItemTest, ACommandHasTheSameNameInTheTrayAndTheMenus) {
    auto item = makeItem();
    QMainWindow window;
    shell::AppCommands commands(shell::commandParts(model->view()), *window.menuBar(), {});
    // Pairs each tray action with the menu actions that must carry its text. Pausing has two of
    // them, "pauseWatch" and "pauseMonitoring".
    const std::vector<std::pair<std::string, std::vector<std::string>>> same = {
        {"pauseMonitoring", {"pauseWatch", "pauseMonitoring"}},
        {"shutdownEngine", {"shutdownEngine"}},
        {"reconnect", {"reconnect"}},
        {"quit", {"quit"}},
    };
    for (const auto& [trayName, menuNames] : same) {
        for (const std::string& menuName : menuNames) {
            SCOPED_TRACE(trayName + " / " + menuName);
            // A mistyped name stops the test here instead of leading to a null pointer on the next
            // line.
            ASSERT_NE(commands.action(menuName), nullptr);
            EXPECT_EQ(item->action(trayName)->text(), commands.action(menuName)->text());
        }
    }
    // The loop only proves that the names agree; this pins what one of them says.
    EXPECT_EQ(item->action("pauseMonitoring")->text(), QString::fromUtf8("Pausar vigilância"));
}
