// The engine tabs keep what the operator typed: across a close and a reopen of the window (Escape,
// Ctrl+W), across settings changes made elsewhere, marked in the tab bar until "Descartar" or a
// save; numbers the engine would refuse are refused in the field; a save says it is under way, the
// usage figures say when they are no longer known, a write that got no answer is read again, and a
// section the engine does not send is told and saved as shown.

#include "SettingsFixture.h"
#include "SettingsParts.h"
#include "settings/SettingsForm.h"
#include "settings/SettingsTexts.h"
#include "settings/SettingsView.h"
#include "shell/WindowPlace.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <chrono>

namespace orvane::settings::testing {
namespace {

using namespace std::chrono_literals;
using app::SettingsTab;
using orvane::testing::waitUntil;

class EngineTabEdits : public SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        linkModel();
    }

    static void type(QAbstractSpinBox* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }

    bool unreadNotice(const std::string& text) const {
        const auto& items = model->noticeBoard.notices.peek().items;
        return std::ranges::any_of(items, [&](const auto& item) { return item.text == text && !item.read; });
    }

    static int tabIndex(const SettingsView& view, SettingsTab tab) {
        return view.tabs()->indexOf(view.page(tab));
    }
};

TEST_F(EngineTabEdits, TypedValuesOutliveTheWindowUntilDiscardedAndAreMarkedMeanwhile) {
    shell::WindowPlace windows(model->view());
    windows.registerWindow(shell::WindowPlace::settings, [](const shell::WindowContext& c) {
        return new SettingsView(windowParts(c.model), [](const app::ClientPrefs&) {});
    });
    model->navigation.settingsTab.set(SettingsTab::monitoring);
    auto* view = static_cast<SettingsView*>(windows.open(shell::WindowPlace::settings));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    spin();
    auto* port = find<QSpinBox>(*view, "port");
    ASSERT_EQ(port->value(), 8765);
    QTabBar* bar = view->tabs()->tabBar();
    const int monitoring = tabIndex(*view, SettingsTab::monitoring);
    auto* note = find<QWidget>(*view->page(SettingsTab::monitoring), "editsNote");
    EXPECT_TRUE(note->isHidden());

    type(port, QStringLiteral("8766"));
    EXPECT_EQ(bar->tabText(monitoring), QStringLiteral("Monitoramento •"));
    EXPECT_EQ(bar->accessibleTabName(monitoring), QStringLiteral("Monitoramento, alterações não salvas"));
    EXPECT_FALSE(note->isHidden());

    // Each way of closing the window, then the window again: the typed port is still there.
    const char* narrators[] = {"voice", "off"};
    int round = 0;
    for (const QKeySequence& close : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view));
        QTest::keySequence(view, close);
        ASSERT_FALSE(view->isVisible()) << close.toString().toStdString();
        // Meanwhile the engine's settings change (a save made elsewhere): the edit stays.
        records::SettingsPatch elsewhere;
        elsewhere.alerts = records::AlertSettings{false, narrators[round++], std::nullopt};
        model->saveSettings(elsewhere);
        ASSERT_TRUE(waitUntil([&] { return !model->busyKeys.busy.peek().contains("settings"); }));
        ASSERT_EQ(windows.open(shell::WindowPlace::settings), view) << "the same window, shown again";
        spin();
        EXPECT_EQ(port->value(), 8766) << close.toString().toStdString();
        EXPECT_EQ(bar->tabText(monitoring), QStringLiteral("Monitoramento •"));
    }
    // A tab without edits shows what the engine holds now.
    EXPECT_EQ(find<QComboBox>(*view, "narrator")->currentText(), QStringLiteral("Desligado"));
    EXPECT_EQ(bar->tabText(tabIndex(*view, SettingsTab::alerts)), QStringLiteral("Alertas"));

    click(*view->page(SettingsTab::monitoring), "discardButton");
    spin();
    EXPECT_EQ(port->value(), 8765) << "the engine's port again";
    EXPECT_EQ(bar->tabText(monitoring), QStringLiteral("Monitoramento"));
    EXPECT_EQ(bar->accessibleTabName(monitoring), QStringLiteral("Monitoramento"));
    EXPECT_TRUE(note->isHidden());
    EXPECT_TRUE(bodies("PUT", "/settings").size() == 2u) << "only the two saves made elsewhere";

    // A saved edit is no edit: the engine's answer replaces it and the mark goes.
    type(port, QStringLiteral("8770"));
    click(*view->page(SettingsTab::monitoring), "saveButton");
    ASSERT_TRUE(waitUntil([&] { return !model->busyKeys.busy.peek().contains("settings"); }));
    spin();
    EXPECT_EQ(port->value(), 8770);
    EXPECT_EQ(bar->tabText(monitoring), QStringLiteral("Monitoramento"));
    view->close();
}

// Each numeric field refuses, where it is typed, what the engine's rule for it refuses, with that
// rule's sentence; the number it kept is what a save sends.
TEST_F(EngineTabEdits, NumbersTheEngineWouldRefuseAreRefusedInTheField) {
    MonitoringSettings monitoring(engineParts());
    StorageSettingsView storage(storageParts());
    IntelligenceSettings intelligence(intelligenceParts());
    spin();
    const QString kept = QStringLiteral(" O número anterior foi mantido.");
    const QString history =
        QStringLiteral("“Limite do histórico (MB)” deve ficar entre 0 e 1.000.000.000 MB.") + kept;
    const QString timeout = QStringLiteral("O tempo limite deve ser maior que 0 e de até 3600 s.") + kept;
    struct Case {
        QWidget* tab;
        const char* field;
        const char* typed;
        QString problem; // empty: taken
    };
    const Case cases[] = {
        {&monitoring, "continuousBudget", "-100", history},
        {&monitoring, "continuousBudget", "12345678901234", history},
        {&monitoring, "continuousBudget", "0", {}},
        {&storage, "budget", "-1",
         QStringLiteral("“Orçamento (MB)” deve ficar entre 0 e 1.000.000.000 MB.") + kept},
        {&storage, "minFree", "1000000001",
         QStringLiteral("“Espaço livre mínimo (MB)” deve ficar entre 0 e 1.000.000.000 MB.") + kept},
        {&intelligence, "timeout", "-3", timeout},
        {&intelligence, "timeout", "0", timeout},
        {&intelligence, "timeout", "3601", timeout},
        {&intelligence, "timeout", "30", {}},
    };
    for (const Case& c : cases) {
        auto* field = find<NumberField>(*c.tab, c.field);
        const double before = field->value();
        type(field, QString::fromLatin1(c.typed));
        EXPECT_EQ(field->problemLine()->isHidden(), c.problem.isEmpty()) << c.field << " " << c.typed;
        EXPECT_EQ(field->problemLine()->text(), c.problem) << c.typed;
        EXPECT_EQ(field->accessibleDescription(), c.problem) << "read with the field";
        if (!c.problem.isEmpty()) {
            EXPECT_EQ(field->value(), before) << c.typed;
        } else {
            EXPECT_EQ(field->value(), QString::fromLatin1(c.typed).toDouble()) << c.typed;
        }
    }
    type(find<NumberField>(intelligence, "timeout"), QStringLiteral("-3"));
    click(intelligence, "saveProvider");
    ASSERT_TRUE(waitUntil([&] { return !bodies("PUT", "/providers").empty(); }));
    EXPECT_EQ(bodies("PUT", "/providers").back()["timeout_s"].toDouble(), 30) << "the number kept";
    type(find<NumberField>(monitoring, "continuousBudget"), QStringLiteral("-100"));
    click(monitoring, "saveButton");
    ASSERT_TRUE(waitUntil([&] { return !bodies("PUT", "/settings").empty(); }));
    EXPECT_EQ(bodies("PUT", "/settings")
                  .back()["recording"]
                  .toObject()["continuous"]
                  .toObject()["max_mb"]
                  .toDouble(),
              0);
}

// With the engine silent a save shows that it is under way and the usage figures say their state is
// unknown; the save that got no answer is read again at the engine's next answer, and the tab shows
// what the engine then holds.
TEST_F(EngineTabEdits, ASaveWithoutAnswerIsShownUnderWayAndReadAgainWhenTheEngineAnswers) {
    StorageSettingsView storage(storageParts());
    storage.show();
    spin();
    auto* state = find<QLabel>(storage, "storageState");
    EXPECT_EQ(state->text(), QStringLiteral("Espaço OK"));
    auto* saving = find<QWidget>(storage, "savingIndicator");
    EXPECT_TRUE(saving->isHidden());

    hold("PUT", "/settings");
    type(find<NumberField>(storage, "budget"), QStringLiteral("30000"));
    click(storage, "saveButton");
    ASSERT_TRUE(waitUntil([&] { return bodies("PUT", "/settings").size() == 1; }));
    spin();
    EXPECT_FALSE(saving->isHidden()) << "\"Salvando…\" while the save is under way";
    model->link.engineNotAnswering.set(true);
    spin();
    EXPECT_EQ(state->text(), QString::fromStdString(unknownStorageText(true)));
    EXPECT_TRUE(find<QWidget>(storage, "usageBar")->isHidden());

    clock.advance(61s);
    ASSERT_TRUE(waitUntil([&] { return !model->busyKeys.busy.peek().contains("settings"); }));
    spin();
    EXPECT_TRUE(saving->isHidden());
    EXPECT_TRUE(storage.hasEdits()) << "no answer: the typed budget stays, marked";
    const std::string timedOut = "Salvar ajustes: O motor não respondeu a tempo.";
    EXPECT_TRUE(unreadNotice(timedOut));
    release();
    ASSERT_TRUE(waitUntil(
        [&] { return engineObject("/settings")["storage"].toObject()["budget_mb"].toDouble() == 30000; }));
    clearRequests();

    // The engine's next word brings one read of the settings: it took the budget, so the form holds
    // the engine's value and no edit.
    model->link.engineNotAnswering.set(false);
    model->handleSSE("narrator", QJsonDocument(QJsonObject{{"text", "de volta"}}).toJson());
    ASSERT_TRUE(waitUntil([&] {
        const auto& held = model->settings.engineSettings.peek();
        return held && held->storage && held->storage->budgetMb == 30000;
    }));
    spin();
    EXPECT_FALSE(storage.hasEdits());
    EXPECT_EQ(find<NumberField>(storage, "budget")->value(), 30000);
    EXPECT_EQ(state->text(), QStringLiteral("Espaço OK"));
    EXPECT_FALSE(unreadNotice(timedOut)) << "a save the engine took carries no failure";
    EXPECT_EQ(noticeTexts(), std::vector<std::string>{timedOut}) << "kept in the history";
}

// Settings without a tab's section: the tab says so, and saves the values it shows.
TEST_F(EngineTabEdits, ATabWhoseSectionTheEngineDoesNotSendSaysSoAndSavesWhatItShows) {
    AlertSettingsView alerts(alertParts());
    StorageSettingsView storage(storageParts());
    model->settings.engineSettings.mutate([](std::optional<records::EngineSettings>& settings) {
        settings->alerts.reset();
        settings->storage.reset();
    });
    spin();
    auto* note = find<QLabel>(alerts, "absentNote");
    EXPECT_FALSE(note->isHidden());
    EXPECT_EQ(note->text(), absentSectionsText({{"Alertas", false}}));
    EXPECT_TRUE(note->text().startsWith(QStringLiteral("O motor não enviou a seção “Alertas”")));
    EXPECT_FALSE(find<QLabel>(storage, "absentNote")->isHidden());
    click(alerts, "saveButton");
    ASSERT_TRUE(waitUntil([&] { return bodies("PUT", "/settings").size() == 1; }));
    // What the form shows, nothing else.
    const QJsonObject sent = bodies("PUT", "/settings")[0];
    EXPECT_EQ(sent.keys(), QStringList{"alerts"});
    EXPECT_EQ(sent["alerts"].toObject()["sound"].toBool(),
              find<QCheckBox>(alerts, "engineSound")->isChecked());
    EXPECT_EQ(sent["alerts"].toObject()["narrator"].toString(), QStringLiteral("text"));
    EXPECT_EQ(sent["alerts"].toObject()["narrator_frequency"].toString(), QStringLiteral("relevant_change"));
    ASSERT_TRUE(waitUntil([&] { return !model->busyKeys.busy.peek().contains("settings"); }));
    spin();
    EXPECT_TRUE(note->isHidden()) << "the engine's answer holds the section";
}

} // namespace
} // namespace orvane::settings::testing
