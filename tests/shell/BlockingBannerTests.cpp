// The blocking banners over a real model: which cards show for the link and the processor status,
// what they say about the profile in use, which buttons they offer in each launch phase and what
// those buttons do, and where clicks go around them.

#include "ShellFixture.h"
#include "ShellParts.h"
#include "app-model/AppModelTypes.h"
#include "shell/BlockingBannerOverlay.h"
#include "shell/LaunchPhaseLine.h"
#include "widgets/PaintedText.h"
#include "widgets/SelectableText.h"
#include "widgets/StatusDot.h"
#include "widgets/Symbols.h"

#include <QPushButton>
#include <chrono>

using namespace std::chrono_literals;
using namespace orvane::shell;
using orvane::app::Connection;
using orvane::app::LaunchPhase;
using orvane::app::ProcessorStatus;
using orvane::app::SettingsTab;
using orvane::presentation::Theme;

namespace {

// The name the cards are expected to show for the local profile, both with no other profile
// selected and with a selected id that the store does not hold.
const std::string localName = "Este computador";

// Puts the overlay on the fixture's stage above content that counts clicks. The helpers find cards
// and their parts by object name, so renaming a widget breaks these tests even where nothing on
// screen changes.
class BlockingBanners : public fixtures::ShellFixture {
protected:
    BlockingBanners() {
        // Stores a second profile, so that selecting "prof_remote" resolves to a name and an
        // origin that differ from the local ones and the texts can show which profile they speak
        // of.
        build([](orvane::connection::ProcessorStore& store) {
            orvane::connection::ProcessorProfile remote;
            remote.id = "prof_remote";
            remote.name = "Observatório";
            remote.kind = orvane::connection::ProcessorKind::remote;
            remote.origin = "https://observatorio.example:8443";
            store.upsert(remote);
        });
    }

    BlockingBannerOverlay& overlay() {
        // Made on first use, so a test can set the link before the overlay exists or call this
        // early and have a living overlay follow the changes. The stage is its parent widget;
        // overlay_ just points at it. A test that makes its own overlay assigns overlay_, and the
        // helpers then use that one.
        if (overlay_ == nullptr) {
            overlay_ = new BlockingBannerOverlay(
                bannerParts(model->view()), [this] { ++settingsOpened; }, &stage());
            settle();
        }
        return *overlay_;
    }

    // The overlay once every fade has ended.
    BlockingBannerOverlay& settled() {
        // The first settle lets a pending change start its fade, since waiting before that could
        // end at once with the old cards still up. The second lets through what the end of the
        // fade set off. If the fade never ends, the expectation fails but the overlay is still
        // returned.
        settle();
        EXPECT_TRUE(orvane::testing::waitUntil([&] { return !overlay().animating(); }));
        settle();
        return overlay();
    }

    // Goes through settled(), so this and the helpers built on it read the cards after any fade. A
    // test that looks at a card in the middle of a fade must use overlay().findChild instead.
    QWidget* card(const char* name) { return settled().findChild<QWidget*>(name); }
    // isHidden() reads the card's own state, so the answer does not depend on whether a parent
    // widget is on screen.
    bool shows(const char* name) { return !card(name)->isHidden(); }
    QString text(const char* cardName, const char* part) {
        return card(cardName)->findChild<orvane::widgets::PaintedText*>(part)->text();
    }
    // Finds a button whether it shows or not, so a test can read the text of a hidden one; whether
    // it shows has to be checked with isHidden().
    QPushButton* button(const char* name) { return card("disconnectedCard")->findChild<QPushButton*>(name); }

    // The disconnected card's buttons that show, in their order.
    std::vector<std::string> shownButtons() {
        std::vector<std::string> names;
        for (QPushButton* b : card("disconnectedCard")->findChildren<QPushButton*>()) {
            if (!b->isHidden()) {
                names.push_back(b->objectName().toStdString());
            }
        }
        // findChildren follows the tree of child objects, not the layout, so the names are sorted
        // by position from left to right. x() counts from the parent widget, which makes it an
        // order for buttons that share a parent.
        std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
            return button(a.c_str())->x() < button(b.c_str())->x();
        });
        return names;
    }

    BlockingBannerOverlay* overlay_ = nullptr;
    int settingsOpened = 0;
};

TEST_F(BlockingBanners, NothingShowsWhileTheLinkAndTheProcessorAreFine) {
    struct Case {
        Connection connection;
        ProcessorStatus status;
    };
    // An unpaired or unavailable processor does not block, and neither does a link that is still
    // connecting or unknown; no card shows for these.
    const Case cases[] = {
        {Connection::connecting(), ProcessorStatus::identified()},
        {Connection::connected(), ProcessorStatus::unpaired()},
        {Connection::connected(), ProcessorStatus::unavailable("sem resposta de /processor")},
        {Connection::unknown(), ProcessorStatus::unknown()},
    };
    // Created before the loop, so that the rows test an overlay reacting to changes and not one
    // built afresh for each state.
    overlay();
    for (const Case& c : cases) {
        model->link.connection = c.connection;
        model->link.processorStatus = c.status;
        EXPECT_FALSE(shows("disconnectedCard"));
        EXPECT_FALSE(shows("processorCard"));
        EXPECT_FALSE(overlay().processorAlert().has_value());
        const int before = contentClicks;
        // A card placed first starts at y 14, so y 40 is a height where a leftover card or an
        // overlay that takes the mouse could swallow the click. The count is compared with the one
        // before it because it adds up over the rows.
        clickStage(QPoint(450, 40));
        EXPECT_EQ(contentClicks, before + 1) << "every click reaches the content";
    }
}

TEST_F(BlockingBanners, DisconnectedCardNamesTheProfileAndTheReason) {
    model->link.connection = Connection::disconnected("Conexão recusada");
    overlay();
    ASSERT_TRUE(shows("disconnectedCard"));
    EXPECT_FALSE(shows("processorCard"));
    EXPECT_EQ(text("disconnectedCard", "title").toStdString(), "Motor não conectado (" + localName + ")");
    EXPECT_EQ(text("disconnectedCard", "detail").toStdString(),
              fixtures::localOrigin + " \u2014 Conexão recusada");
    EXPECT_EQ(card("disconnectedCard")->findChild<orvane::widgets::PaintedText*>("detail")->maxLines(), 2);

    // An empty reason leaves the dash and its blanks.
    model->link.connection = Connection::disconnected("");
    EXPECT_EQ(text("disconnectedCard", "detail").toStdString(), fixtures::localOrigin + " \u2014 ");

    // The selected remote profile is named; an id that names no stored profile falls back to the
    // local one.
    model->link.selectedProfileID = std::string("prof_remote");
    EXPECT_EQ(text("disconnectedCard", "title"), "Motor não conectado (Observatório)");
    EXPECT_TRUE(text("disconnectedCard", "detail").startsWith("https://observatorio.example:8443 \u2014"));
    model->link.selectedProfileID = std::string("prof_gone");
    EXPECT_EQ(text("disconnectedCard", "title").toStdString(), "Motor não conectado (" + localName + ")");
}

TEST_F(BlockingBanners, ProcessorCardTellsAMismatchFromARefusedToken) {
    model->link.connection = Connection::connected();
    model->link.selectedProfileID = std::string("prof_remote");
    model->link.processorStatus = ProcessorStatus::mismatch("eng_outro");
    overlay();
    EXPECT_FALSE(shows("disconnectedCard"));
    ASSERT_TRUE(shows("processorCard"));
    EXPECT_EQ(text("processorCard", "title"), "Outro processador respondeu neste endereço");
    // The origin and the name come from the selected profile, not from the processor that
    // answered, so the message speaks of what the user had stored.
    EXPECT_EQ(text("processorCard", "message"),
              "O motor em https://observatorio.example:8443 tem identidade diferente da que o perfil "
              "\u201cObservatório\u201d confirmou. O token guardado não é reutilizado; pareie de novo se a "
              "troca foi intencional.");
    EXPECT_FALSE(text("processorCard", "message").contains("eng_outro")) << "the engine id is not shown";
    // A limit of 0 lines stands for no limit, unlike the 2 lines allowed for the detail of the
    // other card.
    EXPECT_EQ(card("processorCard")->findChild<orvane::widgets::PaintedText*>("message")->maxLines(), 0)
        << "never cut";

    model->link.processorStatus = ProcessorStatus::unauthorized();
    EXPECT_EQ(text("processorCard", "title"), "Token recusado por este processador");
    EXPECT_EQ(text("processorCard", "message"), "https://observatorio.example:8443 respondeu 401/403. "
                                                "Atualize o token do perfil \u201cObservatório\u201d.");

    // Without a stored profile of that id the local profile is named.
    model->link.selectedProfileID = std::string("prof_gone");
    EXPECT_EQ(text("processorCard", "message").toStdString(),
              fixtures::localOrigin + " respondeu 401/403. Atualize o token do perfil \u201c" + localName +
                  "\u201d.");
}

TEST_F(BlockingBanners, BothCardsStackDisconnectedFirstTenApart) {
    model->link.connection = Connection::disconnected("Tempo esgotado");
    model->link.processorStatus = ProcessorStatus::mismatch("x");
    // The stage is made again at a known size, since the widths below are worked out from it.
    // overlay_ is set by hand so that card() and settled() find this overlay.
    views.reset();
    stage(QSize(1000, 600));
    overlay_ = new BlockingBannerOverlay(
        bannerParts(model->view()), [this] { ++settingsOpened; }, views.get());
    QWidget* first = card("disconnectedCard");
    QWidget* second = card("processorCard");
    ASSERT_FALSE(first->isHidden());
    ASSERT_FALSE(second->isHidden());
    EXPECT_EQ(first->geometry().top(), 14);
    // QRect::bottom() is the last row inside the card, one less than top plus height, so the 1
    // leads to the first free row and the 10 is the gap itself.
    EXPECT_EQ(second->geometry().top(), first->geometry().bottom() + 1 + 10);
    // 1000 less 14 on each side leaves 972, more than a card takes, so the width stops at 720. At
    // 500 the same margins leave 472, and the card takes that.
    EXPECT_EQ(first->width(), 720) << "a card takes the full 720 where the area allows";
    EXPECT_EQ(first->geometry().center().x(), overlay().rect().center().x());
    EXPECT_EQ(second->width(), 720);
    save(*views, "banners-both");

    // A narrower area: the cards keep 14 from each side.
    views->resize(500, 600);
    settle();
    EXPECT_EQ(card("disconnectedCard")->width(), 500 - 28);
}

TEST_F(BlockingBanners, ButtonsFollowTheLaunchPermissionTheProjectFolderAndThePhase) {
    // Taken from the fixture's clock, so that the start time in the phases below comes from the
    // same clock the fixture uses.
    const auto now = clock.now();
    struct Case {
        const char* name;
        bool canLaunch;
        bool needsRepoRoot;
        LaunchPhase phase;
        std::vector<std::string> buttons;
        // Has no effect in the rows with canLaunch false, where the launch button is not expected
        // and its state is not read.
        bool launchEnabled;
    };
    // Listed from left to right, the order in which shownButtons() returns them.
    const std::vector<std::string> onlyRetry{"retry", "settings"};
    const std::vector<std::string> withLaunch{"launchLocalEngine", "retry", "settings"};
    const std::vector<std::string> withFolder{"chooseRepoRoot", "launchLocalEngine", "retry", "settings"};
    // The remote rows ask for a folder in one and carry a failed launch in the other, yet expect
    // the same two buttons: without the permission to launch, neither the folder flag nor the
    // phase adds one.
    const Case cases[] = {
        {"remote, folder wanted", false, true, LaunchPhase::idle(), onlyRetry, true},
        {"remote", false, false, LaunchPhase::failed("x"), onlyRetry, true},
        {"local, folder wanted", true, true, LaunchPhase::idle(), withFolder, true},
        {"starting", true, false, LaunchPhase::starting(now, ""), withLaunch, false},
        {"waiting for health", true, false, LaunchPhase::waitingHealth(now, "/dados"), withLaunch, false},
        {"failed", true, false, LaunchPhase::failed("Falhou"), withLaunch, true},
        {"running", true, false, LaunchPhase::running("/dados"), withLaunch, true},
        {"idle", true, false, LaunchPhase::idle(), withLaunch, true},
    };
    model->link.connection = Connection::disconnected("Conexão recusada");
    overlay();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The permission cannot be set directly; it follows from the selected profile, and the
        // assertion below stops the test if the model does not agree with the row.
        model->link.selectedProfileID = std::string(c.canLaunch ? "prof_local" : "prof_remote");
        model->launch.launchNeedsRepoRoot = c.needsRepoRoot;
        model->launch.launchPhase = c.phase;
        settle();
        ASSERT_EQ(model->canLaunchLocalEngine(), c.canLaunch);
        EXPECT_EQ(shownButtons(), c.buttons);
        // The launch line tells of the engine on this computer: a remote profile's card has none,
        // whatever that launch says.
        QWidget* disconnectedCard = card("disconnectedCard");
        // isVisibleTo() also takes into account the widgets between the box and the card, so a box
        // inside a hidden container counts as not shown, even if the card itself is not on screen.
        EXPECT_EQ(disconnectedCard->findChild<QWidget*>("launchBox")->isVisibleTo(disconnectedCard),
                  c.canLaunch);
        if (c.canLaunch) {
            EXPECT_EQ(button("launchLocalEngine")->isEnabled(), c.launchEnabled);
            // The tooltip changes together with the enabled state: while the engine is starting or
            // its health is awaited the button is off and says that it is waiting.
            EXPECT_EQ(button("launchLocalEngine")->toolTip(),
                      c.launchEnabled ? "Executa scripts/run_engine.sh --background na pasta do projeto."
                                      : "Já em andamento; aguardando a resposta do motor.");
        }
    }
    EXPECT_EQ(orvane::shell::launchButtonHelp(true),
              QString::fromUtf8("Inicia o motor que acompanha o Orvane, sem terminal."))
        << "the edition with the engine inside starts that engine, not a project script";
    EXPECT_EQ(orvane::shell::launchButtonHelp(false),
              "Executa scripts/run_engine.sh --background na pasta do projeto.");
    // The last row wants no folder, so this button is hidden by now; its text can be read all the
    // same.
    EXPECT_EQ(button("chooseRepoRoot")->text(), "Escolher pasta do projeto…");
    EXPECT_EQ(button("launchLocalEngine")->text(), "Iniciar motor local");
    EXPECT_EQ(button("retry")->text(), "Tentar novamente");
    EXPECT_EQ(button("settings")->text(), "Ajustes…");
}

TEST_F(BlockingBanners, SettingsButtonsChooseTheTabAndAlwaysOpenTheSettings) {
    model->link.connection = Connection::disconnected("Conexão recusada");
    model->link.processorStatus = ProcessorStatus::unauthorized();
    overlay();
    int tabChanges = 0;
    // Counts changes instead of comparing values, so a click that leaves the tab as it was shows
    // up as 0. It is set up after the overlay, so building the overlay adds nothing to the count.
    const auto watch = model->navigation.settingsTab.onChange([&] { ++tabChanges; });

    QTest::mouseClick(button("settings"), Qt::LeftButton);
    EXPECT_EQ(model->navigation.settingsTab.peek(), SettingsTab::general);
    EXPECT_EQ(tabChanges, 0) << "already the general tab: nothing changes";
    EXPECT_EQ(settingsOpened, 1) << "the settings open all the same";

    // The processor card leads to the editor of the profile it names, where its token is changed.
    EXPECT_FALSE(model->navigation.profileEditorRequest.peek().has_value());
    QTest::mouseClick(card("processorCard")->findChild<QPushButton*>("processors"), Qt::LeftButton);
    EXPECT_EQ(model->navigation.settingsTab.peek(), SettingsTab::processors);
    EXPECT_EQ(tabChanges, 1);
    EXPECT_EQ(settingsOpened, 2);
    EXPECT_EQ(model->navigation.profileEditorRequest.peek(), model->link.selectedProfileID.peek());
    // Cleared so that the value checked after the next click must come from that click and not
    // from the one before.
    model->navigation.profileEditorRequest = std::nullopt;
    model->selectProfile("prof_remote");
    // Set again after the change of profile, so that the processor card is there to be clicked
    // whatever the change did to the status.
    model->link.processorStatus = ProcessorStatus::unauthorized();
    QTest::mouseClick(card("processorCard")->findChild<QPushButton*>("processors"), Qt::LeftButton);
    EXPECT_EQ(model->navigation.profileEditorRequest.peek(), std::optional<std::string>("prof_remote"));

    // Without an action of its own the overlay asks the model for the settings window.
    auto* plain = new BlockingBannerOverlay(bannerParts(model->view()), views.get());
    settle();
    const auto before = model->navigation.settingsWindowRequests.peek();
    QTest::mouseClick(plain->findChild<QWidget*>("disconnectedCard")->findChild<QPushButton*>("settings"),
                      Qt::LeftButton);
    // The tab was left on the processors by the clicks before, so this shows that the button does
    // choose the general tab and does not merely find it there.
    EXPECT_EQ(model->navigation.settingsTab.peek(), SettingsTab::general);
    EXPECT_EQ(model->navigation.settingsWindowRequests.peek(), before + 1);
}

TEST_F(BlockingBanners, RetryReconnectsAndLaunchStartsTheLocalEngine) {
    model->link.connection = Connection::disconnected("Conexão recusada");
    overlay();
    const auto counter = model->epochs.counter;
    QTest::mouseClick(button("retry"), Qt::LeftButton);
    // A higher counter is enough; by how much one retry raises it is left open.
    EXPECT_GT(model->epochs.counter, counter) << "a new connection";

    // No project folder chosen yet: the launch asks for one, and the folder button asks the panel.
    QTest::mouseClick(button("launchLocalEngine"), Qt::LeftButton);
    settle();
    // The launch ends as failed and sets the flag, and that flag is what brings up the folder
    // button checked next. So the launch has to be clicked and settled before the folder button
    // can be.
    EXPECT_EQ(model->launch.launchPhase.peek().kind(), LaunchPhase::Kind::failed);
    EXPECT_TRUE(model->launch.launchNeedsRepoRoot.peek());
    ASSERT_FALSE(button("chooseRepoRoot")->isHidden());
    QTest::mouseClick(button("chooseRepoRoot"), Qt::LeftButton);
    // One request recorded by the fixture's dialogs: the click asked for a folder once, and the
    // launch before it did not ask.
    EXPECT_EQ(dialogs->folderRequests.size(), 1u);
}

TEST_F(BlockingBanners, ClicksReachTheContentAroundTheCards) {
    model->link.connection = Connection::disconnected("Conexão recusada");
    overlay();
    QWidget* shown = card("disconnectedCard");
    // Just inside the card's corner, away from its buttons. Both counts stay at 0: the click
    // neither falls through to the content nor travels up to the stage as an unhandled press.
    clickStage(shown->geometry().topLeft() + QPoint(4, 4));
    EXPECT_EQ(contentClicks, 0) << "a click on a card stays on it";
    EXPECT_EQ(pressesOnStage.count, 0);
    clickStage(QPoint(shown->geometry().center().x(), shown->geometry().bottom() + 80));
    EXPECT_EQ(contentClicks, 1) << "below the card";
    // The cards keep 14 from each side, so x 4 is outside them at any height, while it is still
    // over the overlay's area.
    clickStage(QPoint(4, 300));
    EXPECT_EQ(contentClicks, 2) << "beside it";
}

TEST_F(BlockingBanners, TheDisconnectedCardFadesOutAndTheProcessorCardTakesTheTop) {
    model->link.connection = Connection::disconnected("Conexão recusada");
    model->link.processorStatus = ProcessorStatus::mismatch("x");
    overlay();
    settled();
    // Looked up without card(), which would wait for the fade to end. The pointer stays good
    // through the whole test, since a card that goes is hidden and not deleted.
    QWidget* fading = overlay().findChild<QWidget*>("disconnectedCard");
    model->link.connection = Connection::connected();
    // Settles without waiting, so the fade has started but not ended and the card is still shown
    // at this point.
    settle();
    EXPECT_TRUE(overlay().animating()) << "the card fades";
    EXPECT_FALSE(fading->isHidden());
    const auto counter = model->epochs.counter;
    // geometry() counts from the button's parent, so the centre is moved by that parent's place in
    // the stage before clicking there.
    clickStage(fading->findChild<QPushButton*>("retry")->geometry().center() +
               fading->findChild<QPushButton*>("retry")->parentWidget()->mapTo(views.get(), QPoint(0, 0)));
    EXPECT_EQ(model->epochs.counter, counter) << "a fading card's buttons do nothing";
    settled();
    EXPECT_TRUE(card("disconnectedCard")->isHidden());
    // The same 14 that the upper card had: while both showed, this one stood below the other.
    EXPECT_EQ(card("processorCard")->y(), 14) << "the card that stays moves to the top";

    // A change of the processor status alone shows at once.
    model->link.processorStatus = ProcessorStatus::identified();
    // settle() alone is enough here, without a wait, which is the point: no fade runs and the card
    // is already hidden.
    settle();
    EXPECT_FALSE(overlay().animating());
    EXPECT_TRUE(overlay().findChild<QWidget*>("processorCard")->isHidden());

    // With no card left to show, clicks reach the content even while the last card fades.
    model->link.connection = Connection::disconnected("Conexão recusada");
    settled();
    model->link.connection = Connection::connecting();
    settle();
    ASSERT_TRUE(overlay().animating());
    clickStage(fading->geometry().topLeft() + QPoint(4, 4));
    // The total for the whole test. It also shows that the earlier click on the fading retry
    // button did not reach the content, as the processor card was still showing then.
    EXPECT_EQ(contentClicks, 1);
}

TEST_F(BlockingBanners, LaunchPhaseLineShowsThePhaseUnderTheDetail) {
    model->link.connection = Connection::disconnected("Conexão recusada");
    overlay();
    auto* line = card("disconnectedCard")->findChild<LaunchPhaseLine*>("launchPhaseLine");
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isHidden()) << "idle without a note: no line";

    model->launch.launchPhase = LaunchPhase::starting(clock.now(), "");
    settle();
    EXPECT_FALSE(line->isHidden());
    EXPECT_FALSE(line->findChild<QWidget*>("spinner")->isHidden());
    auto* message = line->findChild<orvane::widgets::SelectableText*>("message");
    // The text ends with a number of seconds in brackets; just the ending is compared, so the test
    // does not depend on the figure.
    EXPECT_TRUE(message->fullText().endsWith(" s)"));
    EXPECT_EQ(message->palette().color(QPalette::WindowText), Theme::cyan());
    // The line's position is converted to the card's coordinates first, because y() alone counts
    // from the direct parent.
    EXPECT_GT(line->mapTo(card("disconnectedCard"), QPoint(0, 0)).y(),
              card("disconnectedCard")->findChild<QWidget*>("detail")->y());

    // A running engine whose folder is not known: the message is expected to be the plain
    // sentence, without a path.
    model->launch.launchPhase = LaunchPhase::running(std::nullopt);
    settle();
    EXPECT_TRUE(line->findChild<QWidget*>("spinner")->isHidden());
    EXPECT_FALSE(line->findChild<orvane::widgets::StatusDot*>("dot")->isHidden());
    EXPECT_EQ(message->fullText(), "Motor local respondendo.");
    EXPECT_EQ(message->palette().color(QPalette::WindowText), Theme::green());
}

TEST_F(BlockingBanners, LaunchPhaseLineMarksEachPhaseInItsColour) {
    // The line by itself, without a card around it, so its marks and colours are checked apart
    // from the overlay's rules for showing it. It is handed the stage as its parent, which deletes
    // it, so the reference needs no delete.
    auto& line = *new LaunchPhaseLine({model->view().launch, model->view().launchOps}, &stage());
    line.setGeometry(10, 10, 400, 120);
    const auto now = clock.now();
    auto* message = line.findChild<orvane::widgets::SelectableText*>("message");
    auto* symbol = line.findChild<orvane::widgets::PaintedText*>("symbol");
    struct Case {
        const char* name;
        LaunchPhase phase;
        bool needsRepoRoot;
        const char* mark; // "spinner", "dot" or a symbol name
        // An empty QColor in the spinner rows, where it is never compared: the colour is read for
        // a symbol or a dot.
        QColor markColor;
        QColor textColor;
    };
    // Wanting a folder while idle turns the text orange but leaves the symbol in its tertiary
    // colour, so the two colours need their own columns.
    const Case cases[] = {
        {"starting", LaunchPhase::starting(now, ""), false, "spinner", QColor(), Theme::cyan()},
        {"waiting", LaunchPhase::waitingHealth(now, "/dados"), false, "spinner", QColor(), Theme::cyan()},
        {"running", LaunchPhase::running("/dados"), false, "dot", Theme::green(), Theme::green()},
        {"failed", LaunchPhase::failed("Falhou"), false, "exclamationmark.triangle", Theme::orange(),
         Theme::orange()},
        {"idle with a note", LaunchPhase::idle(), false, "info.circle", Theme::textTertiary(),
         Theme::textSecondary()},
        {"idle, folder wanted", LaunchPhase::idle(), true, "info.circle", Theme::textTertiary(),
         Theme::orange()},
    };
    // Needed by the two idle rows, since an idle phase without a note hides the line, as the check
    // after the loop shows. It stays set for the other phases, whose marks and colours must not
    // change because of it.
    model->launch.launchNote = std::string("Conectado a um motor de outra pasta: /outra");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model->launch.launchPhase = c.phase;
        model->launch.launchNeedsRepoRoot = c.needsRepoRoot;
        settle();
        // Stops here if the line is hidden, before the message, which might then be empty, is
        // dereferenced at the end of the loop.
        ASSERT_FALSE(line.isHidden());
        const std::string mark = c.mark;
        EXPECT_EQ(!line.findChild<QWidget*>("spinner")->isHidden(), mark == "spinner");
        EXPECT_EQ(!line.findChild<orvane::widgets::StatusDot*>("dot")->isHidden(), mark == "dot");
        // Any mark other than the two widgets is the name of a symbol, so in each row exactly one
        // of the three is expected to show.
        EXPECT_EQ(!symbol->isHidden(), mark != "spinner" && mark != "dot");
        if (!symbol->isHidden()) {
            EXPECT_EQ(symbol->text(), orvane::widgets::Symbols::glyph(orvane::widgets::SymbolName(mark)));
            EXPECT_EQ(symbol->color(), c.markColor);
        }
        if (mark == "dot") {
            EXPECT_EQ(line.findChild<orvane::widgets::StatusDot*>("dot")->color(), c.markColor);
        }
        EXPECT_EQ(message->palette().color(QPalette::WindowText), c.textColor);
        EXPECT_EQ(message->fullText().toStdString(), *model->launchMessage());
    }

    // Idle without a note: no line at all.
    model->launch.launchNote = std::nullopt;
    settle();
    EXPECT_TRUE(line.isHidden());

    // A message of more than five lines is cut after the fifth.
    model->launch.launchPhase = LaunchPhase::failed("um\ndois\ntrês\nquatro\ncinco\nseis\nsete");
    settle();
    // Seven short lines come in and five are shown, so two are left out and the message must
    // report that it is cut.
    EXPECT_EQ(message->shownLineCount(), 5);
    EXPECT_TRUE(message->isCut());
}

// Saves one picture for each of three states. The checks it makes are those inside the helpers,
// such as the wait for a fade to end, so it does not compare the pictures with anything.
TEST_F(BlockingBanners, Screenshots) {
    model->link.connection = Connection::disconnected("Conexão recusada (127.0.0.1:8765)");
    model->launch.launchNeedsRepoRoot = true;
    model->launch.launchPhase =
        LaunchPhase::failed("Pasta do projeto não encontrada. Escolha a pasta que contém "
                            "scripts/run_engine.sh.");
    overlay();
    settled();
    save(*views, "banner-disconnected");

    // Takes the folder button away again, so that the second picture shows the card with a launch
    // in progress and nothing asked of the user.
    model->launch.launchNeedsRepoRoot = false;
    model->launch.launchPhase = LaunchPhase::starting(clock.now(), "");
    settled();
    save(*views, "banner-disconnected-starting");

    model->link.connection = Connection::connected();
    model->link.selectedProfileID = std::string("prof_remote");
    model->link.processorStatus = ProcessorStatus::mismatch("eng_outro");
    // The disconnected card fades out after the link changes; waiting for that keeps a half-faded
    // card out of the picture of the processor card.
    settled();
    save(*views, "banner-processor");
}

} // namespace
