// The menu commands: labels, presence, enabled state and help texts follow the model.

#include "ShellFixture.h"
#include "ShellParts.h"
#include "records/Equality.h"
#include "records/Health.h"
#include "records/ProcessorIdentity.h"
#include "records/Source.h"
#include "shell/AppCommands.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSet>

using namespace orvane;
using orvane::shell::AppCommands;
using orvane::shell::commandParts;
using orvane::shell::fixtures::ShellFixture;

namespace {

// A state with one active source and a live capture. The capture optional is filled here, which is
// what lets the tests write through capture-> on a copy to change its state, its pause flag or its
// frame age.
records::EngineState liveOn(const std::string& sourceID) {
    records::EngineState state;
    state.activeSourceId = sourceID;
    records::CaptureStatus capture;
    capture.state = "live";
    state.capture = capture;
    return state;
}

// Builds the commands on a real model and a bare window's menu bar. The tests change the model,
// let it settle and then read the actions, so they check the path from model to menu and not the
// setters of the commands.
class AppCommandsTest : public ShellFixture {
protected:
    AppCommandsTest() {
        commands = std::make_unique<AppCommands>(
            commandParts(model->view()), *window.menuBar(),
            AppCommands::Actions{.checkForUpdates = [this] { ++updateChecks; }, .quit = [this] { ++quits; }});
    }

    // Looks an action up by name. The result is dereferenced without a check in the tests, so a
    // name must exist; the one test for an absent command calls action() itself and compares with
    // nullptr.
    QAction* item(const std::string& name) const { return commands->action(name); }

    // Sets the connection and replaces the whole engine state, then settles so that the menu has
    // caught up before the caller reads it. Nothing of an earlier state is merged in: a second
    // call starts from what it is given.
    void connectTo(records::EngineState state) {
        model->link.connection = app::Connection::connected();
        model->link.state.set(std::move(state));
        settle();
    }

    // Puts an identity with read-only access on the link. It leaves the connection and the state
    // alone, so a test connects first and can then see what read-only access alone changes.
    void makeReadOnly() {
        records::ProcessorIdentity identity;
        identity.id = "proc-1";
        identity.access = records::ProcessorAccess{.readOnly = true, .scopes = std::nullopt};
        model->link.processor = identity;
        settle();
    }

    // Declared before the commands, so it is destroyed after them: members go in reverse order,
    // and the commands work on this window's menu bar.
    QMainWindow window;
    std::unique_ptr<AppCommands> commands;
    int updateChecks = 0;
    int quits = 0;
};

// Enabled with the item's own help, or disabled with the reason as help.
void expectGuarded(QAction* action, const std::optional<std::string>& reason, const QString& help) {
    SCOPED_TRACE(action->objectName().toStdString());
    // The caller reads the reason from the model, so this compares the item with the model and
    // passes both for an enabled item without a reason and for a disabled one with it. A test that
    // needs one of the two asserts it separately.
    EXPECT_EQ(action->isEnabled(), !reason.has_value());
    EXPECT_EQ(action->toolTip(), reason ? QString::fromStdString(*reason) : help);
}

} // namespace

TEST_F(AppCommandsTest, TheThreeMenusHoldTheirItemsInOrder) {
    const QList<QAction*> menus = window.menuBar()->actions();
    ASSERT_EQ(menus.size(), 3);
    EXPECT_EQ(menus[0]->text(), "&Orvane");
    EXPECT_EQ(menus[1]->text(), "E&xibir");
    EXPECT_EQ(menus[2]->text(), "&Fonte");
    // Their mnemonics, Alt and a letter, one menu each.
    QSet<QKeySequence> mnemonics;
    for (QAction* menu : menus) {
        // The set drops duplicates, so a size of 3 means three different keys. A title without a
        // mnemonic gives an empty sequence, which would still count as one entry, hence the
        // separate check for it.
        mnemonics.insert(QKeySequence::mnemonic(menu->text()));
    }
    EXPECT_EQ(mnemonics.size(), 3);
    EXPECT_FALSE(mnemonics.contains(QKeySequence()));

    // Turns a menu into a list of object names with "-" for a separator, so that one comparison
    // covers the items, their order and their grouping, including a separator at either end of the
    // view menu.
    auto names = [](QMenu* menu) {
        QStringList out;
        for (QAction* action : menu->actions()) {
            out << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
        }
        return out;
    };
    EXPECT_EQ(names(commands->appMenu()), QStringList({"checkUpdates", "-", "pauseWatch", "shutdownEngine",
                                                       "reconnect", "-", "settings", "-", "quit"}));
    EXPECT_EQ(names(commands->viewMenu()),
              QStringList({"-", "toggleInspector", "-", "section.observe", "section.events", "section.memory",
                           "section.station", "-"}));
    EXPECT_EQ(names(commands->sourceMenu()),
              QStringList({"startPreview", "toggleObserving", "toggleReplay", "-", "markEvent",
                           "togglePreviewPause", "toggleRegionEdit", "-", "pauseMonitoring"}));

    // Shortcuts, with Command as Ctrl and Option as Alt; nothing answers Ctrl+N.
    const std::vector<std::pair<std::string, QKeySequence>> shortcuts = {
        {"toggleInspector", QKeySequence("Ctrl+Alt+I")},
        {"section.observe", QKeySequence("Ctrl+1")},
        {"section.events", QKeySequence("Ctrl+2")},
        {"section.memory", QKeySequence("Ctrl+3")},
        {"section.station", QKeySequence("Ctrl+4")},
        {"markEvent", QKeySequence("Ctrl+M")},
        {"togglePreviewPause", QKeySequence("Ctrl+Shift+P")},
        {"toggleRegionEdit", QKeySequence("Ctrl+Shift+R")},
        {"settings", QKeySequence("Ctrl+,")},
        {"quit", QKeySequence("Ctrl+Q")},
    };
    for (const auto& [name, keys] : shortcuts) {
        EXPECT_EQ(item(name)->shortcut(), keys) << name;
    }
    // findChildren searches the window recursively, so this also covers actions that are not in
    // the table above.
    for (QAction* action : window.findChildren<QAction*>()) {
        EXPECT_NE(action->shortcut(), QKeySequence("Ctrl+N")) << action->objectName().toStdString();
    }
    // QAction answers with its own text when no tooltip was set, so a tooltip equal to the text
    // counts as having no help.
    for (const char* name : {"checkUpdates", "pauseWatch", "shutdownEngine", "reconnect"}) {
        EXPECT_TRUE(item(name)->toolTip().isEmpty() || item(name)->toolTip() == item(name)->text()) << name;
    }
}

TEST_F(AppCommandsTest, DisconnectedTheEngineCommandsAreOffAndTheSourceItemsSayWhy) {
    EXPECT_FALSE(item("pauseWatch")->isEnabled());
    EXPECT_FALSE(item("pauseMonitoring")->isEnabled());
    EXPECT_TRUE(item("reconnect")->isEnabled());
    EXPECT_TRUE(item("checkUpdates")->isEnabled());
    EXPECT_FALSE(item("shutdownEngine")->isVisible());

    expectGuarded(item("startPreview"), model->previewActionBlockReason(),
                  "Ativa a câmera e mostra o vídeo.");
    expectGuarded(item("toggleObserving"), model->observeBlockReason(),
                  "Liga e desliga a vigilância (detecção, eventos e gravação).");
    expectGuarded(item("markEvent"), model->markEventBlockReason(),
                  "Registra um evento manual no instante atual da captura.");
    expectGuarded(item("togglePreviewPause"), model->previewPauseBlockReason(),
                  "Pausa apenas a visualização; a captura e a gravação continuam.");
    // expectGuarded would also accept an enabled item without a reason; this makes sure that the
    // disconnected model does give one for observing.
    EXPECT_TRUE(model->observeBlockReason().has_value());
    EXPECT_EQ(item("toggleObserving")->text(), "Observar: ativar a vigilância");
    EXPECT_EQ(item("toggleRegionEdit")->text(), "Editar regiões");
    EXPECT_FALSE(item("toggleRegionEdit")->isEnabled());

    // trigger() runs the connected callbacks before it returns, so the counters can be read at
    // once without settling.
    item("checkUpdates")->trigger();
    item("quit")->trigger();
    EXPECT_EQ(updateChecks, 1);
    EXPECT_EQ(quits, 1);
}

TEST_F(AppCommandsTest, EngineCommandsNeedAWritableConnection) {
    struct Case {
        const char* name;
        bool connected;
        bool readOnly;
        bool enabled;
    };
    for (const Case& c : {Case{"disconnected", false, false, false}, Case{"connected", true, false, true},
                          Case{"read-only", true, true, false}}) {
        SCOPED_TRACE(c.name);
        // Each row starts over: after build() the commands are made again from the model's view.
        // The menu bar is cleared in between, so that the menus of the previous row do not stay
        // beside the new ones.
        build();
        commands.reset();
        window.menuBar()->clear();
        commands = std::make_unique<AppCommands>(commandParts(model->view()), *window.menuBar(),
                                                 AppCommands::Actions{});
        if (c.connected) {
            connectTo(liveOn("cam-1"));
        }
        if (c.readOnly) {
            makeReadOnly();
        }
        EXPECT_EQ(item("pauseWatch")->isEnabled(), c.enabled);
        EXPECT_EQ(item("pauseMonitoring")->isEnabled(), c.enabled);
        EXPECT_TRUE(item("reconnect")->isEnabled());
        // Shown only while the local engine may be stopped from here; then guarded the same way.
        records::Health health;
        health.supervisor = "app";
        model->link.health = health;
        settle();
        // Whether the item shows is taken from the model and has no column in the table; its
        // enabled state is compared just where the model allows the shutdown.
        EXPECT_EQ(item("shutdownEngine")->isVisible(), model->canShutdownEngine());
        if (model->canShutdownEngine()) {
            EXPECT_EQ(item("shutdownEngine")->isEnabled(), c.enabled);
        }
    }
}

TEST_F(AppCommandsTest, TheReplayItemExistsOnlyForAFileSource) {
    records::Source camera;
    camera.id = "cam-1";
    camera.kind = "rtsp";
    records::Source file;
    file.id = "file-1";
    file.kind = "file";
    // Both sources are known before either becomes active, because the item depends on the kind of
    // the source that activeSourceId names: "rtsp" hides it and "file" shows it.
    model->station.sources = std::vector<records::Source>{camera, file};

    connectTo(liveOn("cam-1"));
    EXPECT_FALSE(item("toggleReplay")->isVisible());

    records::EngineState replaying = liveOn("file-1");
    replaying.capture->state = "replaying";
    connectTo(replaying);
    EXPECT_TRUE(item("toggleReplay")->isVisible());
    EXPECT_EQ(item("toggleReplay")->text(),
              model->isReplayPaused() ? "Retomar reprodução" : "Pausar reprodução");
    expectGuarded(item("toggleReplay"), model->replayPauseBlockReason(),
                  "Congela e retoma a reprodução do arquivo.");

    records::EngineState paused = replaying;
    // The same file source as before with just the pause flag changed, so the new label can come
    // from nothing else.
    paused.capture->paused = true;
    connectTo(paused);
    ASSERT_TRUE(model->isReplayPaused());
    EXPECT_EQ(item("toggleReplay")->text(), "Retomar reprodução");

    // A read-only processor disables it with the read-only reason.
    makeReadOnly();
    // With a reason present expectGuarded compares the tooltip with that reason and never looks at
    // the help, which is why the help passed next is empty.
    ASSERT_TRUE(model->replayPauseBlockReason().has_value());
    expectGuarded(item("toggleReplay"), model->replayPauseBlockReason(), "");
}

TEST_F(AppCommandsTest, MarkingIsOffWhileAMarkIsUnderWayEvenWithoutAReason) {
    records::EngineState fresh = liveOn("cam-1");
    // A recent frame, 0.5 s old; the assertion after connecting confirms that nothing blocks
    // marking, so the busy key set later is the sole cause of the item going off.
    fresh.capture->lastFrameAgeS = 0.5;
    connectTo(fresh);
    ASSERT_FALSE(model->markEventBlockReason().has_value());
    EXPECT_TRUE(item("markEvent")->isEnabled());
    EXPECT_EQ(item("markEvent")->toolTip(), "Registra um evento manual no instante atual da captura.");

    model->busyKeys.busy = std::set<std::string>{"mark"};
    settle();
    // Not expectGuarded: that helper expects a disabled item to have a reason, while here the item
    // is off and keeps its ordinary help.
    EXPECT_FALSE(item("markEvent")->isEnabled());
    EXPECT_EQ(item("markEvent")->toolTip(), "Registra um evento manual no instante atual da captura.");
}

TEST_F(AppCommandsTest, LabelsFollowTheirStateAndTheViewItemsOnlyFlipMemory) {
    connectTo(liveOn("cam-1"));
    EXPECT_EQ(item("toggleObserving")->text(), "Parar a vigilância");
    model->picture.previewPaused = true;
    settle();
    EXPECT_EQ(item("togglePreviewPause")->text(), "Retomar visualização");

    // Emptied here so that the check after the toggle sees just what the toggle itself may have
    // stored.
    defaults->values.clear();
    // The navigation (the header's section tabs) cannot be hidden, so no command claims to.
    EXPECT_EQ(commands->action("toggleSidebar"), nullptr);
    EXPECT_EQ(item("toggleInspector")->text(), "Ocultar detalhes");
    item("toggleInspector")->trigger();
    settle();
    EXPECT_FALSE(model->navigation.showInspector.peek());
    EXPECT_EQ(item("toggleInspector")->text(), "Mostrar detalhes");
    // Memory only: the stored preference is neither changed nor written.
    EXPECT_TRUE(defaults->values.empty());
    EXPECT_FALSE(model->settings.prefs.peek().showSidebar);

    // The section items choose the section and close an open review.
    model->navigation.reviewEventID = std::optional<std::string>("evt-1");
    item("section.station")->trigger();
    EXPECT_EQ(model->navigation.section.peek(), app::Section::station);
    EXPECT_FALSE(model->navigation.reviewEventID.peek().has_value());
    for (const auto& [name, title] :
         std::vector<std::pair<std::string, QString>>{{"section.observe", "Observar"},
                                                      {"section.events", "Eventos"},
                                                      {"section.memory", "Aprendizado"},
                                                      {"section.station", "Estação"}}) {
        EXPECT_EQ(item(name)->text(), title);
        EXPECT_TRUE(item(name)->isEnabled());
    }

    // Ctrl+, asks for the settings window.
    const std::uint64_t requests = model->navigation.settingsWindowRequests.peek();
    item("settings")->trigger();
    EXPECT_EQ(model->navigation.settingsWindowRequests.peek(), requests + 1);
}
