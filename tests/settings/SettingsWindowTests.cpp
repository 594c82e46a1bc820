// The settings window and the sensitivity editor over a model linked to the stand-in engine: the tab
// the model asks for, the engine tabs on a read-only processor, the editor's states, a reconnect
// while an apply waits, and screenshots of every tab.

#include "SettingsFixture.h"
#include "SettingsParts.h"
#include "connection/PreviewStream.h"
#include "local-engine/EngineLauncher.h"
#include "settings/GeneralSettings.h"
#include "settings/SensitivityControl.h"
#include "settings/SensitivityIconButton.h"
#include "settings/SettingsView.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>

namespace orvane::settings::testing {
namespace {

using app::DetectionNumeric;
using app::SettingsTab;
using orvane::testing::waitUntil;

// Shared ground for these tests: a model already linked, a way to open the window on it, and
// helpers that read labels by object name. The tests mostly change the model, call spin() to let
// the widgets catch up, and then read them.
class SettingsWindow : public SettingsFixture {
protected:
    // The base set-up has to run first, because linkModel works on the model it prepares.
    void SetUp() override {
        SettingsFixture::SetUp();
        linkModel();
    }

    // Preferences are written to the fixture's own store through the callback. It captures the
    // fixture, so the window must not outlive the test.
    std::unique_ptr<SettingsView> window() {
        return std::make_unique<SettingsView>(
            windowParts(model->view()), [this](const app::ClientPrefs& prefs) { prefs.save(*defaults); });
    }

    // Changes the engine state in the model directly, without a message from the engine. It
    // creates the detection record when there is none, but needs an engine state to be present,
    // hence a linked model. Callers spin afterwards before reading widgets.
    void setFloorMode(const std::string& mode) {
        model->link.state.mutate([&](std::optional<records::EngineState>& engine) {
            if (!engine->detection) {
                engine->detection = records::DetectionStatus{};
            }
            engine->detection->floorMode = mode;
        });
    }

    // A missing label fails the test and yields an empty text, so the test goes on and reports the
    // other mismatches instead of stopping on a null pointer.
    static QString labelText(const QWidget& root, const char* name) {
        auto* label = root.findChild<QLabel*>(QString::fromLatin1(name));
        EXPECT_NE(label, nullptr) << name;
        return label ? label->text() : QString();
    }
    // The label name "status" is shared by the rows, so the search starts at the named row.
    // Searching from the whole control could return another row's status.
    static QString statusOf(const QWidget& control, const char* row) {
        auto* widget = control.findChild<QWidget*>(QString::fromLatin1(row));
        EXPECT_NE(widget, nullptr) << row;
        return widget ? widget->findChild<QLabel*>("status")->text() : QString();
    }
};

TEST_F(SettingsWindow, OpensOnTheModelsTabAndWritesTheOperatorsChoice) {
    auto view = window();
    EXPECT_EQ(view->tabs()->currentIndex(), 0) << "a new model shows \"Geral\"";
    EXPECT_EQ(view->tabs()->tabText(0), QStringLiteral("Geral"));
    QStringList labels;
    for (int i = 0; i < view->tabs()->count(); ++i) {
        labels << view->tabs()->tabText(i);
    }
    EXPECT_EQ(labels, (QStringList{"Geral", "Processadores", "Monitoramento", "Alertas", "Armazenamento",
                                   "Inteligência"}));
    // First direction: the model asks for a tab and the window follows, which needs a turn of the
    // event loop before the tabs are read.
    model->navigation.settingsTab.set(SettingsTab::storage);
    spin();
    EXPECT_EQ(view->tabs()->currentWidget(), view->page(SettingsTab::storage));
    // Second direction: a tab chosen in the window reaches the model at once, with no spin()
    // between. Index 3 is "Alertas" in the order checked above.
    view->tabs()->setCurrentIndex(3);
    EXPECT_EQ(model->navigation.settingsTab.peek(), SettingsTab::alerts);
    EXPECT_EQ(
        find<QLabel>(*view, "settingsFooter")->text(),
        QStringLiteral(
            "Fechar a janela mantém o motor ativo. Suspender este computador interrompe a captura local."));
    EXPECT_EQ(view->size(), QSize(640, 520));
}

// Ctrl+Tab and Ctrl+Shift+Tab turn the tabs from any control of a page, round the ends, and leave the
// focus on the tab bar: a combo box that holds the focus does not keep the key for a search.
TEST_F(SettingsWindow, CtrlTabTurnsTheTabsFromAnyControlAndFocusesTheTabBar) {
    auto view = window();
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    view->activateWindow();
    // Qt gives keyboard focus only within the active window, so without this wait focusWidget()
    // could be null and the key presses would go nowhere.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    auto* fps = find<QComboBox>(*view, "previewFPS");
    fps->setFocus(Qt::TabFocusReason);
    // Remembered because a combo box with the focus may react to keys itself. The tab has to
    // change while the chosen rate stays.
    const int rate = fps->currentIndex();
    QTest::keyClick(fps, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(view->tabs()->currentIndex(), 1);
    EXPECT_EQ(QApplication::focusWidget(), view->tabs()->tabBar());
    EXPECT_EQ(fps->currentIndex(), rate);
    // Qt reports Shift+Tab as Key_Backtab, not as Key_Tab with Shift. The first press goes from
    // tab 1 to 0 and the second from 0 round to the last. Each is sent to the widget focused at
    // that moment.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(view->tabs()->currentIndex(), view->tabs()->count() - 1) << "back round the first tab";
    EXPECT_EQ(QApplication::focusWidget(), view->tabs()->tabBar());
}

// Every tab is reached by keys (Ctrl+Tab), and from its tab bar Tab goes through the page's controls
// without coming back to the bar before it has been through them.
TEST_F(SettingsWindow, EveryTabIsReachedByKeysAndTabGoesThroughItsPage) {
    auto view = window();
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    QTabBar* bar = view->tabs()->tabBar();
    bar->setFocus(Qt::TabFocusReason);
    // Tab 0 is already open, so Ctrl+Tab is pressed only from the second round on. The assertions
    // on index and focus stop the test when a round does not start on the right tab with the bar
    // focused.
    for (int tab = 0; tab < view->tabs()->count(); ++tab) {
        if (tab > 0) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        }
        spin();
        ASSERT_EQ(view->tabs()->currentIndex(), tab);
        ASSERT_EQ(QApplication::focusWidget(), bar);
        QWidget* page = view->tabs()->widget(tab);
        int inPage = 0;
        // The limit of 200 presses ends the loop even when the focus circles inside the page and
        // never comes out.
        for (int press = 0; press < 200; ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            // The walk is over when the focus returns to the bar, vanishes, or lands on a widget
            // outside this page.
            if (focus == bar || focus == nullptr || !page->isAncestorOf(focus)) {
                break;
            }
            ++inPage;
        }
        // The page's own controls, all of them, before the focus leaves it.
        int focusable = 0;
        // Counts what Tab should stop at: visible within the page, enabled, accepting Tab focus
        // and without a focus proxy. A widget with a proxy passes its focus on, so counting it
        // would expect a stop that never happens.
        for (QWidget* control : page->findChildren<QWidget*>()) {
            if (control->isVisibleTo(page) && control->isEnabled() &&
                (control->focusPolicy() & Qt::TabFocus) && control->focusProxy() == nullptr) {
                ++focusable;
            }
        }
        // The walk counts key presses that stayed in the page, not distinct controls, so it may
        // exceed the expected number but must not fall below it.
        EXPECT_GE(inPage, focusable) << view->tabs()->tabText(tab).toStdString()
                                     << ": Tab left the page before it went through it";
        EXPECT_GT(inPage, 0) << view->tabs()->tabText(tab).toStdString();
        // Puts the focus back where the next round expects it, since the walk may have ended
        // anywhere outside the page.
        bar->setFocus(Qt::TabFocusReason);
    }

    view->hide();
}

TEST_F(SettingsWindow, OnAReadOnlyProcessorTheEngineTabsAreInertButScrollToTheirEnd) {
    auto view = window();
    view->show();
    // The window is already open when the processor becomes read-only, so the pages have to change
    // in place and not merely start out inert.
    makeReadOnly();
    spin();
    const std::vector<SettingsTab> engineTabs{SettingsTab::monitoring, SettingsTab::alerts,
                                              SettingsTab::storage, SettingsTab::intelligence};
    int scrolled = 0;
    for (SettingsTab tab : engineTabs) {
        model->navigation.settingsTab.set(tab);
        spin();
        QWidget* page = view->page(tab);
        auto* area = page->findChild<QScrollArea*>();
        ASSERT_NE(area, nullptr) << app::rawValue(tab);
        // Only the content inside the scroll area may be disabled. Qt disables children along with
        // their parent, so disabling the page or the area would take the scrolling away too.
        EXPECT_TRUE(page->isEnabled()) << app::rawValue(tab);
        EXPECT_TRUE(area->isEnabled() && area->viewport()->isEnabled()) << app::rawValue(tab);
        EXPECT_FALSE(area->widget()->isEnabled()) << app::rawValue(tab) << ": nothing here takes input";
        // The wheel over the inert content still brings the page's end into view: the content
        // passes it on, and the viewport is where it lands.
        QScrollBar* bar = area->verticalScrollBar();
        // A page that fits the window has nothing to scroll. It is skipped here, and the counter
        // checked after the loop makes sure that at least one page really was scrolled.
        if (bar->maximum() == 0) {
            continue;
        }
        QWidget* viewport = area->viewport();
        const QPoint inside = viewport->rect().center();
        // Stops at the end of the range or after 200 turns, so a page that ignores the wheel fails
        // the comparison below instead of looping for ever.
        for (int turn = 0; turn < 200 && bar->value() < bar->maximum(); ++turn) {
            // An angle delta of 120 is one notch of an ordinary wheel, and the negative sign
            // scrolls down. The event carries both the local and the global position of the
            // viewport's centre.
            QWheelEvent wheel(inside, viewport->mapToGlobal(inside), QPoint(0, -120), QPoint(0, -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &wheel);
        }
        EXPECT_EQ(bar->value(), bar->maximum()) << app::rawValue(tab) << " scrolls to its end";
        ++scrolled;
    }
    EXPECT_GT(scrolled, 0) << "some engine tab is longer than the window";
    // The other two tabs hold settings that do not depend on writing to the engine, so the
    // read-only state must leave them usable.
    EXPECT_TRUE(view->page(SettingsTab::general)->findChild<QScrollArea*>()->widget()->isEnabled());
    EXPECT_TRUE(view->page(SettingsTab::processors)->isEnabled());
    for (SettingsTab tab : app::allCases<SettingsTab>()) {
        model->navigation.settingsTab.set(tab);
        spin();
        saveShot(*view, QStringLiteral("settings-readonly-") +
                            QString::fromStdString(std::string(app::rawValue(tab))));
    }
    view->hide();
}

// Takes pictures for the eye and expects nothing itself. The names are built from the tab's raw
// value, and the read-only pictures carry another prefix so that neither set overwrites the other.
TEST_F(SettingsWindow, ScreenshotsOfEveryTab) {
    auto view = window();
    view->show();
    for (SettingsTab tab : app::allCases<SettingsTab>()) {
        model->navigation.settingsTab.set(tab);
        spin();
        saveShot(*view,
                 QStringLiteral("settings-") + QString::fromStdString(std::string(app::rawValue(tab))));
    }
    view->hide();
}

TEST_F(SettingsWindow, TheAlertFrequencyShowsEachChoiceWhole) {
    auto view = window();
    view->show();
    model->navigation.settingsTab.set(SettingsTab::alerts);
    spin();
    auto* picker = find<QComboBox>(*view, "frequency");
    ASSERT_NE(picker, nullptr);
    // The style is asked how much of the combo box is left for text once frame and arrow are taken
    // off. The option must describe this very picker, as font, size and state influence the
    // result.
    QStyleOptionComboBox option;
    option.initFrom(picker);
    option.editable = false;
    const QRect field =
        picker->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, picker);
    // Goes through the whole list and not just the current entry, because a longer choice could be
    // cut off only after the operator picks it.
    for (int i = 0; i < picker->count(); ++i) {
        EXPECT_GE(field.width(), picker->fontMetrics().horizontalAdvance(picker->itemText(i)))
            << picker->itemText(i).toStdString();
    }
    // And the window shows the picker whole: nothing of it lies past the page's right edge.
    QWidget* page = view->tabs()->currentWidget();
    // The picker's right edge is translated into the page's coordinates first. Its own x position
    // is relative to its direct parent and could not be compared with the page's width.
    EXPECT_LE(picker->mapTo(page, QPoint(picker->width(), 0)).x(), page->width());
    view->hide();
}

TEST_F(SettingsWindow, TheGeneralTabTellsTheLinkAndSavesItsPreferences) {
    // The tab's widget is built on its own, without the window around it, over the same model and
    // preferences store.
    GeneralSettings general(generalParts(model->view()),
                            [this](const app::ClientPrefs& prefs) { prefs.save(*defaults); });
    spin();
    auto* link = find<QWidget>(general, "linkState");
    // The version in this text depends on the engine, so only its beginning is checked. The full
    // text is kept to prove later that the row returns to exactly the same words.
    const QString linked = link->findChild<QLabel*>("value")->text();
    EXPECT_TRUE(linked.startsWith(QStringLiteral("Conectado (v")));
    // An engine found silent vouches for neither the link nor its uptime, until it answers again.
    auto* uptime = find<QWidget>(general, "uptime")->findChild<QLabel*>("value");
    const QString running = uptime->text();
    model->link.engineNotAnswering.set(true);
    spin();
    EXPECT_EQ(link->findChild<QLabel*>("value")->text(),
              QStringLiteral("Conectado, mas o motor não responde."));
    EXPECT_EQ(uptime->text(), QStringLiteral("Desconhecido enquanto o motor não responde."));
    // Only the flag is cleared; no new health record is delivered. The old texts can come back
    // because the silence merely hid the values.
    model->link.engineNotAnswering.set(false);
    spin();
    EXPECT_EQ(link->findChild<QLabel*>("value")->text(), linked);
    EXPECT_EQ(uptime->text(), running);
    click(general, "contoursToggle");
    EXPECT_FALSE(model->settings.prefs.peek().showContours);
    EXPECT_EQ(app::ClientPrefs::load(*defaults).showContours, false) << "saved at once";
    auto* fps = find<QComboBox>(general, "previewFPS");
    fps->setCurrentIndex(3);
    // Setting the index from code does not emit activated, which Qt reserves for a choice by the
    // user. The test emits it itself, and entry 3 then stands for 25 frames per second in the
    // store.
    emit fps->activated(3);
    EXPECT_EQ(app::ClientPrefs::load(*defaults).previewFPS, 25);
    // The project road (no bundled edition in the tests): a folder without the script is not found.
    EXPECT_EQ(find<QWidget>(general, "repoInUse")->findChild<QLabel*>("value")->text(),
              QStringLiteral("não encontrada"));
    model->link.connection.set(app::Connection::disconnected("fora"));
    spin();
    EXPECT_EQ(link->findChild<QLabel*>("value")->text(), QStringLiteral("Não conectado"));
}

TEST_F(SettingsWindow, TheProjectRoadNamesOnlyWhatTheLauncherTriesAndOffersTheAppsOwnFolder) {
    QTemporaryDir root;
    // A small project on disk with the one file that marks it, scripts/run_engine.sh. The
    // temporary folder is removed when the test ends.
    const std::filesystem::path project = std::filesystem::path(root.path().toStdString()) / "projeto";
    std::filesystem::create_directories(project / "scripts");
    std::ofstream(project / "scripts" / "run_engine.sh") << "echo status=running\n";
    GeneralSettings general(generalParts(model->view()),
                            [this](const app::ClientPrefs& prefs) { prefs.save(*defaults); });
    const auto value = [&](const char* row) {
        return find<QWidget>(general, row)->findChild<QLabel*>("value")->text();
    };
    auto* field = find<QLineEdit>(general, "repoRootField");
    // The bundle's path as the running application gives it (ending in a separator) and as a test
    // may set it: both lie in the project's dist/ folder.
    for (const std::string& bundle :
         {(project / "dist" / "Orvane.app").string() + "/", (project / "dist" / "Orvane.app").string()}) {
        SCOPED_TRACE(bundle);
        // This path is static and shared by the whole process. It is cleared after the loop so
        // that later tests start without a bundle.
        local_engine::EngineLauncher::setBundlePath(std::filesystem::path(bundle));
        field->clear();
        // Clearing the field from code does not emit textEdited, which Qt sends only for typing,
        // so the signal is given by hand.
        emit field->textEdited(QString());
        spin();
        EXPECT_EQ(value("repoInUse"), QStringLiteral("não encontrada"));
        EXPECT_EQ(
            find<QLabel>(general, "repoNotFound")->text(),
            QStringLiteral("Nenhuma pasta com scripts/run_engine.sh foi encontrada (tentado: —). Escolha a "
                           "pasta do projeto."))
            << "an empty field is no folder: the launcher looks nowhere else";

        click(general, "useAppFolder");
        spin();
        // The bundle lies at projeto/dist/Orvane.app, so the folder offered is projeto, two levels
        // up. The field and the row showing the folder in use must both name it.
        EXPECT_EQ(field->text().toStdString(), project.string());
        EXPECT_EQ(value("repoInUse").toStdString(), project.string());
        // The widget is never shown here, so isVisible would be false in any case. isVisibleTo
        // asks whether the label would appear if its parent did.
        EXPECT_FALSE(find<QLabel>(general, "repoNotFound")->isVisibleTo(&general));
        EXPECT_EQ(app::ClientPrefs::load(*defaults).repoRoot, "") << "saved only by a launch";
    }
    local_engine::EngineLauncher::setBundlePath(std::nullopt);

    // A folder without the script is named as typed.
    field->setText(QStringLiteral(" /sem/projeto "));
    emit field->textEdited(field->text());
    spin();
    EXPECT_EQ(
        find<QLabel>(general, "repoNotFound")->text(),
        QStringLiteral("Nenhuma pasta com scripts/run_engine.sh foi encontrada (tentado:  /sem/projeto ). "
                       "Escolha a pasta do projeto."));
}

TEST_F(SettingsWindow, PickingTheRateInUseAgainLeavesThePreviewAlone) {
    GeneralSettings general(generalParts(model->view()),
                            [this](const app::ClientPrefs& prefs) { prefs.save(*defaults); });
    spin();
    // The request maker shares ownership of the counter, so a copy of it held by the stream can
    // still count after this function's variables are gone. The counter is atomic in case requests
    // are made on another thread.
    auto attempts = std::make_shared<std::atomic<int>>(0);
    connection::PreviewStream::RequestMaker original = model->preview.makeRequest;
    // Wraps the original maker instead of replacing it, so the preview still builds real requests
    // and only the count is added.
    model->preview.makeRequest = [attempts, original] {
        ++*attempts;
        return original();
    };
    auto* fps = find<QComboBox>(general, "previewFPS");
    // Looks the rate up by its data and not by position, then reports the choice as a user's,
    // since changing the index alone does not emit activated.
    const auto pick = [&](int rate) {
        const int index = fps->findData(rate);
        fps->setCurrentIndex(index);
        emit fps->activated(index);
    };
    const std::int64_t inUse = model->settings.prefs.peek().previewFPS;
    // Whatever rate is in use, the first pick has to differ from it: 10 when that is 25, otherwise
    // 25. Picking the rate already in use would make the wait below run out.
    const int other = inUse == 25 ? 10 : 25;
    pick(other);
    EXPECT_EQ(model->settings.prefs.peek().previewFPS, other);
    ASSERT_TRUE(waitUntil([&] { return *attempts >= 1; })) << "a new rate connects the preview again";
    const int before = *attempts;
    pick(other);
    // A third rate connects again, after whatever the same rate did: one attempt more in all.
    pick(5);
    ASSERT_TRUE(waitUntil([&] { return *attempts > before; }));
    ASSERT_TRUE(orvane::testing::settle());
    EXPECT_EQ(*attempts, before + 1) << "the same rate again does not";
    model->preview.stop();
}

TEST_F(SettingsWindow, TheSensitivityEditorFollowsTheLinkAndTheDraft) {
    // In this mode there is a separate ground band, so the ground floor row and its presets are
    // usable for the first half of the test.
    setFloorMode("degrau");
    SensitivityControl control(tuningParts(), true);
    spin();
    EXPECT_EQ(labelText(control, "footerNote"),
              QStringLiteral("Nenhuma alteração preparada. A gravação não é alterada aqui."));
    auto* apply = find<QPushButton>(control, "applyButton");
    EXPECT_FALSE(apply->isEnabled());
    // Restoring defaults is offered although nothing is prepared, while applying is not: the two
    // buttons follow different conditions.
    EXPECT_TRUE(find<QPushButton>(control, "restoreButton")->isEnabled());

    // "Mais sensível" sets the ground floor to 20 and takes the cyan tint.
    click(control, "preset20");
    EXPECT_EQ(model->settings.detectionTuning.peek().numeric.at(DetectionNumeric::floorGround).draft, 20);
    EXPECT_TRUE(find<QPushButton>(control, "preset20")->property("chosen").toBool());
    EXPECT_FALSE(find<QPushButton>(control, "preset30")->property("chosen").toBool());
    spin();
    EXPECT_EQ(labelText(control, "footerNote"),
              QStringLiteral("1 alteração(ões) preparada(s). A captura e a gravação continuam."));
    EXPECT_TRUE(statusOf(control, "floorGroundRow").endsWith(QStringLiteral(" · alteração preparada")));
    EXPECT_TRUE(apply->isEnabled());

    // The scale of the minimum duration.
    auto* durationRow = find<QWidget>(control, "minTrackDurationSRow");
    EXPECT_EQ(durationRow->findChild<QLabel*>("scaleLower")->text(), QStringLiteral("0,1 s"));
    EXPECT_EQ(durationRow->findChild<QLabel*>("scaleStandard")->text(), QStringLiteral("Padrão: 0,7 s"));
    EXPECT_EQ(durationRow->findChild<QLabel*>("scaleUpper")->text(), QStringLiteral("5,0 s"));

    // Without a ground band the floor row and presets rest, the prepared floor still counts.
    setFloorMode("faixa_unica");
    spin();
    EXPECT_FALSE(find<QWidget>(control, "groundPresets")->isEnabled());
    EXPECT_TRUE(find<QWidget>(control, "groundNote")->isVisibleTo(&control));
    EXPECT_FALSE(apply->isEnabled()) << "the floor alone is not applicable";
    EXPECT_TRUE(find<QPushButton>(control, "discardButton")->isEnabled());

    // Link down: nothing can be edited or sent.
    model->link.connection.set(app::Connection::disconnected("fora"));
    spin();
    EXPECT_EQ(labelText(control, "footerNote"), QStringLiteral("Sem conexão com o motor: nada é enviado."));
    // Restore and discard were both available just before, so this shows that the lost link
    // overrides the reasons that had enabled them.
    for (const char* name : {"restoreButton", "discardButton", "applyButton"}) {
        EXPECT_FALSE(find<QPushButton>(control, name)->isEnabled()) << name;
    }
    EXPECT_FALSE(find<QWidget>(control, "maxGapSRow")->findChild<QSlider*>("slider")->isEnabled());
    saveShot(control, "sensitivity-disconnected");
}

// While the link is down every value rests; the control the operator was on keeps the editor where
// it was (Qt alone would hand its focus to the readout at the bottom, and the list would scroll
// there), and has the focus again once the link is back.
TEST_F(SettingsWindow, TheSensitivityEditorKeepsItsPlaceWhileTheLinkIsDown) {
    setFloorMode("degrau");
    SensitivityControl control(tuningParts(), true);
    // Makes the editor small enough that its list has to scroll. The assertion on the scroll range
    // below stops the test if it does not, since a list without scrolling cannot lose its place.
    control.resize(460, 560);
    control.show();
    control.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&control));
    spin();
    QScrollBar* bar = find<QScrollArea>(control, "sensitivityScroll")->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the list is taller than its area";
    // Three kinds of control in three different rows: a slider, a step button and a preset. Each
    // must both give up the focus quietly and get it back.
    const struct {
        const char* row;
        const char* name;
    } cases[] = {{"skyReserveRow", "slider"}, {"floorGroundRow", "stepUp"}, {"groundPresets", "preset20"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The row is found first, then the control within it, because names such as "slider" and
        // "stepUp" occur in more than one row.
        auto* focused = find<QWidget>(*find<QWidget>(control, c.row), c.name);
        focused->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(focused->hasFocus());
        // Giving a control the focus may itself scroll the list to it. Going back to the top
        // afterwards means that any movement seen later comes from the link going down or
        // returning.
        bar->setValue(0);

        model->link.connection.set(app::Connection::disconnected("fora"));
        spin();
        // If the control stayed enabled it would keep the focus by itself, and the checks that
        // follow would prove nothing.
        ASSERT_FALSE(focused->isEnabled());
        EXPECT_EQ(bar->value(), 0) << "the list stays where the operator had it";
        EXPECT_FALSE(find<QToolButton>(control, "readoutToggle")->hasFocus());

        model->link.connection.set(app::Connection::connected());
        spin();
        EXPECT_TRUE(focused->hasFocus()) << "back on the control once it can be used";
        EXPECT_EQ(bar->value(), 0);
    }
}

TEST_F(SettingsWindow, TheStepperOffersNoStepPastTheEndsOfTheRange) {
    SensitivityControl control(tuningParts(), true);
    spin();
    auto* row = find<QWidget>(control, "minTrackDurationSRow");
    auto* down = row->findChild<QToolButton*>("stepDown");
    auto* up = row->findChild<QToolButton*>("stepUp");
    // Writes the draft straight into the model, which allows values the buttons could not reach,
    // such as 0.05, and then lets the row update.
    const auto draftTo = [&](double value) {
        model->settings.detectionTuning.mutate([&](app::DetectionTuningDraft& draft) {
            draft.edit(DetectionNumeric::minTrackDurationS, value);
        });
        spin();
    };
    // The range runs from 0.1 to 5.0. At either end one direction is off, one step inside it both
    // are on, and 0.05 lies below the range: no step down is offered, but the way back up is.
    const struct {
        double value;
        bool down;
        bool up;
    } cases[] = {
        {0.1, false, true}, {0.2, true, true}, {4.9, true, true}, {5.0, true, false}, {0.05, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        draftTo(c.value);
        EXPECT_EQ(down->isEnabled(), c.down);
        EXPECT_EQ(up->isEnabled(), c.up);
    }
    // A step from the lower end reaches the next value and frees the button.
    draftTo(0.1);
    up->click();
    spin();
    // The step is 0.1, so 0.1 becomes 0.2. Decimal fractions are not exact in binary, hence the
    // tiny tolerance instead of equality.
    EXPECT_NEAR(model->settings.detectionTuning.peek().numeric.at(DetectionNumeric::minTrackDurationS).draft,
                0.2, 1e-9);
    EXPECT_TRUE(down->isEnabled());
}

TEST_F(SettingsWindow, AFreshDraftShowsNoEngineValue) {
    // Replaces the values read while linking with a draft that has seen nothing from the engine,
    // although the link itself is up.
    model->settings.detectionTuning.set(app::DetectionTuningDraft{});
    SensitivityControl control(tuningParts(), false);
    spin();
    auto* row = find<QWidget>(control, "maxGapSRow");
    EXPECT_EQ(row->findChild<QLabel*>("stepperText")->text(), QStringLiteral("Não informado"));
    EXPECT_EQ(statusOf(control, "maxGapSRow"), QStringLiteral("Não disponível neste motor."));
    EXPECT_FALSE(row->findChild<QSlider*>("slider")->isEnabled());
    EXPECT_FALSE(find<QPushButton>(control, "applyButton")->isEnabled());
    // Restoring defaults needs no value from the engine, so it stays available when the rows have
    // nothing to show.
    EXPECT_TRUE(find<QPushButton>(control, "restoreButton")->isEnabled());
    // The control was built with false as its second argument, which leaves the heading out.
    EXPECT_FALSE(control.findChild<QWidget*>("sensitivityHeading"));

    // A read key never reads the values: they are not read, not absent from the engine.
    makeReadOnly();
    // The draft has not changed; only the right to write has gone. The same missing values must
    // now be explained by the key and not by the engine.
    spin();
    for (const char* name : {"maxGapSRow", "floorGroundRow"}) {
        EXPECT_EQ(statusOf(control, name), QStringLiteral("Não lido com uma chave de leitura.")) << name;
    }
}

TEST_F(SettingsWindow, TryingToReconnectDuringAnApplySettlesIt) {
    // Needed only for its reconnect button. No preference is saved in this test, so the callback
    // is left empty.
    GeneralSettings general(generalParts(model->view()), {});
    SensitivityControl control(tuningParts(), true);
    // Holds back the answer to the settings request until release() is called, which keeps the
    // apply pending for as long as the test needs. It must be in place before the button is
    // clicked.
    hold("PUT", "/settings");
    auto* row = find<QWidget>(control, "maxGapSRow");
    row->findChild<QToolButton*>("stepUp")->click();
    // The step changed only the draft, so the effective value read here is still the engine's own.
    // It is what the draft should return to.
    const double engineValue =
        *model->settings.detectionTuning.peek().numeric.at(DetectionNumeric::maxGapS).effective;
    click(control, "applyButton");
    // Waits until the request has really arrived, so that the reconnect cuts off an apply under
    // way and not one that has yet to be sent.
    ASSERT_TRUE(waitUntil([&] { return !bodies("PUT", "/settings").empty(); }));
    spin();
    EXPECT_EQ(labelText(control, "footerNote"), QStringLiteral("Aplicando ajustes…"));
    EXPECT_EQ(find<QPushButton>(control, "applyButton")->text(), QStringLiteral("Aplicando…"));
    EXPECT_EQ(statusOf(control, "maxGapSRow"), QStringLiteral("Aguardando confirmação do motor…"));

    // The connection is replaced while its request is unanswered. The pending state has to end
    // here, since otherwise the editor would keep waiting on an answer meant for the old
    // connection.
    click(general, "reconnectButton");
    spin();
    EXPECT_FALSE(model->settings.detectionTuning.peek().isPending())
        << "the request of the old connection is settled";
    EXPECT_NE(labelText(control, "footerNote"), QStringLiteral("Aplicando ajustes…"));
    EXPECT_EQ(find<QPushButton>(control, "applyButton")->text(), QStringLiteral("Aplicar"));
    EXPECT_EQ(model->settings.detectionTuning.peek().numeric.at(DetectionNumeric::maxGapS).draft, engineValue)
        << "back to the engine's value";
    // Only now does the old answer go out. After settling, it must have neither revived the
    // pending state nor produced a message for the operator.
    release();
    settle();
    EXPECT_FALSE(model->settings.detectionTuning.peek().isPending());
    EXPECT_TRUE(noticeTexts().empty()) << "the late answer is dropped without a notice";
}

TEST_F(SettingsWindow, TheLoadoutButtonShowsWithADetectionRecordAndOpensTheEditor) {
    QWidget host;
    // The host owns the button through Qt's parent relation and deletes it, so there is no delete
    // here.
    auto* button = new SensitivityIconButton(tuningParts(), &host);
    // The engine state stays and only its detection record goes, so the button must follow that
    // record and not merely the link.
    model->link.state.mutate([](std::optional<records::EngineState>& engine) { engine->detection.reset(); });
    spin();
    // The host is not on screen yet, so isVisible would be false either way. isHidden tells
    // whether the button itself was hidden.
    EXPECT_TRUE(button->isHidden());
    setFloorMode("degrau");
    spin();
    EXPECT_FALSE(button->isHidden());
    EXPECT_EQ(button->toolTip(), QStringLiteral("Sensibilidade confirmada pelo motor"));
    // The host is shown before the click so that the popover opens from a button that is really on
    // screen.
    host.show();
    button->click();
    ASSERT_NE(button->popover(), nullptr);
    EXPECT_EQ(button->popover()->width(), 460);
    auto* editor = button->popover()->findChild<SensitivityControl*>();
    ASSERT_NE(editor, nullptr);
    // In the popover the editor stands alone, so it has to bring its own heading.
    EXPECT_TRUE(editor->showHeading());
    spin();
    saveShot(*button->popover(), "sensitivity-popover");
    button->popover()->close();
}

} // namespace
} // namespace orvane::settings::testing
