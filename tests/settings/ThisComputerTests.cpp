// What the settings say about this computer: the shipped engine's data folder is found off the main
// thread (sqlite3 may be slow), only while the general tab is shown and only when its input changed;
// the voice test says when no sound output can be opened; the sleep row says when the system
// refused to keep the computer awake.

#include "SettingsParts.h"
#include "app-model/AppModel.h"
#include "connection/MemoryKeyValueStore.h"
#include "connection/MemoryTokenStore.h"
#include "connection/ProcessorStore.h"
#include "local-engine/AppIdentity.h"
#include "local-engine/EngineLauncher.h"
#include "local-engine/FakeIdleInhibitor.h"
#include "platform/RecordingNotificationCenter.h"
#include "platform/RecordingSpeechSynthesizer.h"
#include "records/Equality.h"
#include "settings/AlertSettingsView.h"
#include "settings/GeneralSettings.h"
#include "support/GatedTool.h"
#include "support/WaitUntil.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace orvane::settings::testing {
namespace {

using local_engine::EngineLauncher;
using orvane::testing::waitUntil;
using namespace std::chrono_literals;

class PublicEdition final : public local_engine::IdentitySource {
public:
    std::optional<std::string> bundleIdentifier() const override { return "app.orvane.desktop"; }
    std::optional<local_engine::InfoDictionary> infoDictionary() const override {
        return local_engine::InfoDictionary{{"QorEdition", local_engine::InfoValue{std::string("public")}}};
    }
    std::optional<std::string> environment(const std::string&) const override { return std::nullopt; }
};

class ThisComputer : public ::testing::Test {
protected:
    void SetUp() override {
        savedData_ = qgetenv("XDG_DATA_HOME");
        savedConfig_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_DATA_HOME", (dir.path() + "/share").toUtf8());
        qputenv("XDG_CONFIG_HOME", (dir.path() + "/config").toUtf8());
        savedTools_ = EngineLauncher::tools();

        auto defaults = std::make_shared<connection::MemoryKeyValueStore>();
        auto store = std::make_unique<connection::ProcessorStore>(
            defaults, std::make_shared<connection::MemoryTokenStore>(), "http://127.0.0.1:9");
        app::AppModel::Services services{.defaults = defaults};
        services.idleInhibitor = inhibitor;
        services.speech = speech;
        services.notifications = std::make_shared<platform::RecordingNotificationCenter>();
        model = std::make_unique<app::AppModel>(std::move(store), std::move(services));
        model->started = true;
    }
    void TearDown() override {
        model.reset();
        EngineLauncher::setTools(savedTools_);
        local_engine::AppIdentity::setSource(nullptr);
        qputenv("XDG_DATA_HOME", savedData_);
        qputenv("XDG_CONFIG_HOME", savedConfig_);
    }

    // A sqlite3 that takes `seconds` to say the catalog has sources, and counts its runs.
    QTemporaryDir dir;
    std::shared_ptr<orvane::testing::FakeIdleInhibitor> inhibitor =
        std::make_shared<orvane::testing::FakeIdleInhibitor>();
    std::shared_ptr<platform::RecordingSpeechSynthesizer> speech =
        std::make_shared<platform::RecordingSpeechSynthesizer>();
    std::unique_ptr<app::AppModel> model;

    // What the alerts tab takes of the model.
    AlertSettingsView::Parts alertParts() const {
        const app::ModelView view = model->view();
        return {{view.link, view.linkOps, view.settings, view.settingsOps, view.busyKeys},
                view.noticesOps,
                view.launch,
                view.catalog};
    }

private:
    QByteArray savedData_;
    QByteArray savedConfig_;
    EngineLauncher::Tools savedTools_;
};

QString valueOf(const QWidget& root, const char* row) {
    auto* widget = root.findChild<QWidget*>(QString::fromLatin1(row));
    EXPECT_NE(widget, nullptr) << row;
    if (widget == nullptr) {
        return {};
    }
    QString text;
    for (QLabel* label : widget->findChildren<QLabel*>()) {
        text += label->text() + QLatin1Char('|');
    }
    return text;
}

} // namespace

TEST_F(ThisComputer, TheDataFolderIsFoundOffTheMainThreadOnlyWhileShownAndWhenItsInputChanged) {
    local_engine::AppIdentity::setSource(std::make_shared<PublicEdition>());
    const std::filesystem::path data = std::filesystem::path(dir.path().toStdString()) / "share" / "Orvane";
    std::filesystem::create_directories(data);
    std::ofstream(data / "catalog.sqlite3") << "catalog";
    // This sqlite3 answers only once the test lets it.
    const orvane::testing::GatedTool sqlite(dir.path().toStdString(), "sqlite3", "0");
    EngineLauncher::Tools tools = EngineLauncher::tools();
    tools.sqlite3 = sqlite.program().string();
    EngineLauncher::setTools(tools);

    GeneralSettings general(generalParts(model->view()), {});
    general.resize(900, 700);
    // A look is started on the main thread and holds a thread of the pool until the tool, which is
    // held back, answers.
    ASSERT_TRUE(orvane::testing::settle());
    EXPECT_EQ(QThreadPool::globalInstance()->activeThreadCount(), 0) << "no look on its way";
    EXPECT_EQ(sqlite.runs(), 0) << "nothing runs while the tab is not shown";

    // Showing the tab does not wait for sqlite3: it is shown while sqlite3 has yet to answer.
    general.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&general));
    EXPECT_EQ(sqlite.answers(), 0) << "the main thread waited for the child process";
    EXPECT_TRUE(valueOf(general, "bundledDataDir").contains(QStringLiteral("Verificando")));
    sqlite.open();
    EXPECT_TRUE(waitUntil(
        [&] { return valueOf(general, "bundledDataDir").contains(QString::fromStdString(data.string())); },
        10s));
    EXPECT_EQ(sqlite.runs(), 1);

    // Model changes that leave the input alone start nothing.
    for (int i = 0; i < 5; ++i) {
        model->link.connection = i % 2 ? app::Connection::connected() : app::Connection::connecting();
        ASSERT_TRUE(orvane::testing::settle());
        EXPECT_FALSE(valueOf(general, "bundledDataDir").contains(QStringLiteral("Verificando")))
            << "no look on its way";
    }
    EXPECT_EQ(sqlite.runs(), 1);

    // A new project folder is a new input: one more look.
    model->settings.prefs.mutate([&](app::ClientPrefs& prefs) { prefs.repoRoot = dir.path().toStdString(); });
    EXPECT_TRUE(waitUntil([&] { return sqlite.runs() == 2; }, 10s));

    // Hidden again, a change starts nothing.
    general.hide();
    model->settings.prefs.mutate([](app::ClientPrefs& prefs) { prefs.repoRoot = "/somewhere/else"; });
    // The tool answers at once by now: a look started would have run it once the pool is idle.
    ASSERT_TRUE(orvane::testing::settle());
    ASSERT_TRUE(waitUntil([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }));
    EXPECT_EQ(sqlite.runs(), 2);
}

TEST_F(ThisComputer, TheTechnicalDetailsSayWhatTheBundledEngineRunsWithHere) {
    local_engine::AppIdentity::setSource(std::make_shared<PublicEdition>());
    GeneralSettings general(generalParts(model->view()), {});
    general.resize(900, 700);
    general.show();
    auto* toggle = general.findChild<QToolButton*>("inAppDetails");
    ASSERT_NE(toggle, nullptr);
    toggle->click();
    QStringList shown;
    for (QLabel* label : general.findChildren<QLabel*>()) {
        if (label->isVisibleTo(&general)) {
            shown << label->text();
        }
    }
    EXPECT_TRUE(
        shown.contains("O motor vem dentro do app e roda com o Python 3 do sistema, com o Pillow (pacote "
                       "python3-pil); os clipes são gravados pelo ffmpeg do sistema (pacote ffmpeg)."))
        << shown.join('\n').toStdString();
    for (const QString& text : shown) {
        EXPECT_FALSE(text.contains("Contents/") || text.contains("QorBackend")) << text.toStdString();
    }
}

TEST_F(ThisComputer, TheTrayBoxSaysWhenTheDesktopHasNoTray) {
    GeneralSettings general(generalParts(model->view()), {});
    bool trayPresent = false;
    general.setTrayProbe([&] { return trayPresent; });
    general.show();
    auto* box = general.findChild<QCheckBox*>("menuBarToggle");
    auto* note = general.findChild<QLabel*>("trayMissingNote");
    ASSERT_NE(box, nullptr);
    ASSERT_NE(note, nullptr);
    ASSERT_TRUE(box->isChecked());
    EXPECT_TRUE(note->isVisibleTo(&general)) << "the box is on and nothing can show the icon";
    EXPECT_TRUE(note->text().startsWith(QStringLiteral("Nenhuma bandeja do sistema")));

    // Turned off, nothing is wanted from a tray; on again, the note is back.
    box->click();
    EXPECT_TRUE(waitUntil([&] { return !note->isVisibleTo(&general); }));
    box->click();
    EXPECT_TRUE(waitUntil([&] { return note->isVisibleTo(&general); }));

    // A tray that starts later is noticed by the next look.
    trayPresent = true;
    EXPECT_TRUE(waitUntil([&] { return !note->isVisibleTo(&general); }, 10s));
}

TEST_F(ThisComputer, TheVoiceTestSaysWhenNothingCanBeHeard) {
    AlertSettingsView alerts(alertParts());
    auto* button = alerts.findChild<QPushButton*>("voiceTest");
    ASSERT_NE(button, nullptr);
    auto* problem = alerts.findChild<QLabel*>("voiceProblem");
    ASSERT_NE(problem, nullptr);

    speech->noOutput = "nenhuma saída de som disponível neste computador";
    button->click();
    EXPECT_TRUE(waitUntil([&] { return !problem->isHidden(); }, 5s));
    EXPECT_EQ(problem->text(), QStringLiteral("Não foi possível falar a frase de teste: nenhuma saída de som "
                                              "disponível neste computador."));
    EXPECT_TRUE(speech->spoken.empty());

    // With a sound output the sentence is spoken and the line goes.
    speech->noOutput.reset();
    button->click();
    EXPECT_TRUE(waitUntil([&] { return !speech->spoken.empty(); }, 5s));
    EXPECT_EQ(speech->spoken.front().text, AlertSettingsView::voiceTestSentence);
    EXPECT_TRUE(problem->isHidden());
}

TEST_F(ThisComputer, TheSleepRowSaysWhatIsTrue) {
    AlertSettingsView alerts(alertParts());
    auto capture = [&](const char* state) {
        records::EngineState engine;
        records::CaptureStatus status;
        status.state = state;
        engine.capture = status;
        model->link.connection = app::Connection::connected();
        model->link.state.set(engine);
        EXPECT_TRUE(orvane::testing::settle());
    };
    ASSERT_TRUE(model->engineIsLocal());
    EXPECT_TRUE(valueOf(alerts, "sleepState").contains("Impedida durante a captura"));

    inhibitor->acquireResult = 5;
    capture("live");
    EXPECT_FALSE(model->launch.keepingMacAwake.peek());
    EXPECT_TRUE(valueOf(alerts, "sleepState").contains("Não impedida: o sistema recusou o pedido|"))
        << "the value ends there, naming no system service";

    inhibitor->acquireResult = 0;
    capture("stopped");
    capture("live");
    EXPECT_TRUE(valueOf(alerts, "sleepState").contains("Impedida agora"));
    capture("stopped");
    EXPECT_TRUE(valueOf(alerts, "sleepState").contains("Impedida durante a captura"));
}

} // namespace orvane::settings::testing
