// The station screens over a model linked to the stand-in engine: the source list, the inspector's
// save, activation and removal, the scene tab's forms and panels, and the validation runs; what each
// sends, what each shows, and which answers each keeps.

#include "app-model/AppModel.h"
#include "app-model/ModelDialogs.h"
#include "connection/MemoryKeyValueStore.h"
#include "connection/MemoryTokenStore.h"
#include "connection/ProcessorStore.h"
#include "platform/Async.h"
#include "platform/Clock.h"
#include "presentation/Labels.h"
#include "presentation/Theme.h"
#include "records/Equality.h"
#include "records/Formatters.h"
#include "regions/RegionRow.h"
#include "station/RegionsPanel.h"
#include "station/SceneTab.h"
#include "station/SourceDetail.h"
#include "station/SourceRow.h"
#include "station/SourcesTab.h"
#include "station/StarReviewPanel.h"
#include "station/StationDialogs.h"
#include "station/StationInspector.h"
#include "station/StationTexts.h"
#include "station/StationView.h"
#include "station/TimeCalibrationPanel.h"
#include "station/ValidationTab.h"
#include "support/MarkerRequest.h"
#include "support/QuickPresses.h"
#include "support/Screenshots.h"
#include "support/StandInEngine.h"
#include "support/TestPaths.h"
#include "support/WaitUntil.h"
#include "widgets/AppStyle.h"
#include "widgets/Chip.h"
#include "widgets/EmptyHint.h"
#include "widgets/InfoCaption.h"
#include "widgets/KeyValueRow.h"
#include "widgets/PaintedText.h"
#include "widgets/SelectableText.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>
#include <deque>
#include <gtest/gtest.h>
#include <iterator>

using namespace std::chrono_literals;
using namespace orvane;
using orvane::testing::StandInEngine;
using orvane::testing::waitUntil;

namespace {

// What each screen under test takes of the model.
station::SourcesTab::Parts sourcesParts(const app::ModelView& v) {
    return {v.link, v.linkOps, v.navigation, v.navigationOps, v.station, v.stationOps};
}

station::SourceDetail::Parts sourceParts(const app::ModelView& v) {
    return {v.link, v.navigation, v.station, v.stationOps, v.pictureOps};
}

station::StationInspector::Parts inspectorParts(const app::ModelView& v) {
    return {v.link, v.linkOps, v.navigation, v.station, v.stationOps, v.pictureOps};
}

station::SceneTab::Parts sceneParts(const app::ModelView& v) {
    return {v.link,    v.linkOps,         v.navigation, v.station, v.stationOps,
            v.picture, v.regionEditorOps, v.busyKeys,   v.busyOps};
}

station::ValidationTab::Parts validationParts(const app::ModelView& v) {
    return {v.link, v.linkOps, v.navigation, v.navigationOps, v.station, v.stationOps};
}

station::StationView::Parts stationParts(const app::ModelView& v) {
    return {v.link,       v.linkOps, v.navigation,      v.navigationOps, v.station,
            v.stationOps, v.picture, v.regionEditorOps, v.busyKeys,      v.busyOps};
}

// Answers the station's questions from a script and remembers what was asked.
class ScriptedDialogs final : public station::StationDialogs {
public:
    std::deque<std::optional<std::string>> names;
    std::deque<int> alerts;
    std::deque<std::optional<std::string>> videos;
    std::vector<station::NamePrompt> askedNames;
    std::vector<app::AlertRequest> askedAlerts;
    int videoQuestions = 0;

    std::optional<std::string> askName(const station::NamePrompt& prompt) override {
        askedNames.push_back(prompt);
        return take(names, std::optional<std::string>());
    }
    int runAlert(const app::AlertRequest& alert) override {
        askedAlerts.push_back(alert);
        return take(alerts, -1);
    }
    std::optional<std::string> chooseVideo(const station::FilePrompt&) override {
        ++videoQuestions;
        return take(videos, std::optional<std::string>());
    }

private:
    template <class T>
    static T take(std::deque<T>& queue, T fallback) {
        if (queue.empty()) {
            return fallback;
        }
        T value = queue.front();
        queue.pop_front();
        return value;
    }
};

// Answers every question of the model with its first button ("Excluir" for a saved region).
class FirstButtonAnswers final : public app::ModelDialogs {
public:
    std::vector<app::AlertRequest> asked;
    int runAlert(const app::AlertRequest& alert) override {
        asked.push_back(alert);
        return 0;
    }
    std::optional<std::string> chooseFolder(const app::FolderRequest&) override { return std::nullopt; }
};

class StationScreen : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orvane::widgets::AppStyle::apply(); }

    // Each test gets a fresh engine: the tests rename, remove and recalibrate its sources.
    void SetUp() override {
        engine = std::make_unique<StandInEngine>();
        ASSERT_TRUE(engine->start()) << "the stand-in engine did not start: "
                                     << engine->failure().toStdString();
        engine_ = engine.get();
        auto store =
            std::make_unique<connection::ProcessorStore>(defaults, tokens, engine_->origin().toStdString());
        model = std::make_unique<app::AppModel>(std::move(store), app::AppModel::Services{&clock, defaults});
        model->link.connection.set(app::Connection::connected());
        loadSources();
    }

    void TearDown() override {
        if (model) {
            EXPECT_TRUE(waitUntil([&] { return model->busyKeys.busy.peek().empty(); }));
        }
        model.reset();
        engine_ = nullptr;
        engine.reset();
    }

    // Runs `task` (started already) to its end.
    static void finish(QCoro::Task<void> task) {
        bool done = false;
        platform::detach([](QCoro::Task<void> task, bool& done) -> QCoro::Task<void> {
            co_await std::move(task);
            done = true;
        }(std::move(task), done));
        ASSERT_TRUE(waitUntil([&] { return done; }));
    }

    // The engine's own source list, as a fresh connection would have read it.
    void loadSources() {
        finish(model->reloadSources());
        ASSERT_FALSE(model->station.sources.peek().empty());
    }

    void setActive(const std::string& active, std::optional<std::string> scene = std::nullopt,
                   std::optional<records::TimeCalibrationState> tc = std::nullopt) {
        records::EngineState state;
        state.activeSourceId = active;
        state.capture = records::CaptureStatus{};
        state.capture->state = "live";
        state.capture->timeCalibration = std::move(tc);
        if (scene) {
            state.memory = records::MemoryStatus{};
            state.memory->sceneId = scene;
        }
        model->link.state.set(state);
    }

    static std::vector<QJsonObject> received(const QString& method, const QString& path) {
        const auto log = QJsonDocument::fromJson(engine_->request("GET", "/_test/requests").body).object();
        std::vector<QJsonObject> bodies;
        for (const QJsonValue& item : log["items"].toArray()) {
            const QJsonObject request = item.toObject();
            if (request["method"] == method && request["path"] == path) {
                bodies.push_back(QJsonDocument::fromJson(request["body"].toString().toUtf8()).object());
            }
        }
        return bodies;
    }
    static void clearLog() { engine_->request("POST", "/_test/requests/clear", "{}"); }
    // Whatever the last action was to send has reached the engine: its queued work has run, and a
    // request sent after it through the model's own client has been answered.
    bool actionSent() {
        return orvane::testing::settle() && orvane::testing::passMarker(model->link.api.peek());
    }
    static QJsonObject object(const char* text) { return QJsonDocument::fromJson(text).object(); }

    template <class W>
    static W* find(const QWidget& root, const char* name) {
        auto* widget = root.findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    static QString text(const QWidget& root, const char* name) {
        auto* view = find<widgets::PaintedText>(root, name);
        return view ? view->text() : QString();
    }
    static QString rowValue(const QWidget& root, const char* name) {
        auto* row = find<widgets::KeyValueRow>(root, name);
        return row ? row->value() : QString();
    }

    static void saveShot(QWidget& widget, const QString& name) {
        orvane::testing::saveScreenshot(widget, name);
    }

    std::unique_ptr<StandInEngine> engine;
    static inline StandInEngine* engine_ = nullptr;
    platform::ManualClock clock;
    std::shared_ptr<connection::MemoryKeyValueStore> defaults =
        std::make_shared<connection::MemoryKeyValueStore>();
    std::shared_ptr<connection::MemoryTokenStore> tokens = std::make_shared<connection::MemoryTokenStore>();
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    std::unique_ptr<app::AppModel> model;
};

// ---- Source list -----------------------------------------------------------------------------------

TEST_F(StationScreen, TheListCountsRowsMarksTheActiveOneAndSelectsOnClick) {
    station::SourcesTab tab(sourcesParts(model->view()));
    tab.resize(900, 500);
    const QString processor = QString::fromStdString(model->store->localProfile().name);
    EXPECT_EQ(text(tab, "sourceCount"), "3 fontes em " + processor);
    ASSERT_EQ(tab.rows().size(), 3u);
    EXPECT_EQ(tab.findChildren<widgets::Chip*>("activeChip").size(), 0u) << "no chip before the first state";

    setActive("src_quintal");
    ASSERT_TRUE(waitUntil([&] { return tab.findChildren<widgets::Chip*>("activeChip").size() == 1; }));
    station::SourceRow* quintal = tab.findChild<station::SourceRow*>("sourceRow_src_quintal");
    ASSERT_NE(quintal, nullptr);
    EXPECT_NE(quintal->findChild<widgets::Chip*>("activeChip"), nullptr);
    EXPECT_EQ(text(*quintal, "sourceKind"), "Câmera local");
    EXPECT_EQ(find<widgets::PaintedText>(*quintal, "sourceIcon")->property("symbol").toString(), "camera");

    QTest::mouseClick(quintal, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(model->navigation.selectedSourceID.peek(), "src_quintal");
    ASSERT_TRUE(waitUntil([&] {
        auto* row = tab.findChild<station::SourceRow*>("sourceRow_src_quintal");
        return row && row->selected();
    }));

    // One source: the singular; none: the empty hint instead of the list.
    model->station.sources.set({model->station.sources.peek().front()});
    ASSERT_TRUE(waitUntil([&] { return text(tab, "sourceCount") == "1 fonte em " + processor; }));
    model->station.sources.set({});
    ASSERT_TRUE(waitUntil([&] { return text(tab, "sourceCount") == "0 fontes em " + processor; }));
    EXPECT_TRUE(find<widgets::EmptyHint>(tab, "sourcesEmpty")->isVisibleTo(&tab));
    EXPECT_FALSE(find<QWidget>(tab, "sourcesScroll")->isVisibleTo(&tab));
}

// From the keyboard alone: the list is one Tab stop (the row last focused or chosen), Space or
// Enter selects a row, the arrows go to the row above or below, and the focus stays on the chosen
// source when the list is made anew. A screen reader hears a list item named by the source, with
// its kind, selected once chosen.
TEST_F(StationScreen, ARowIsReachedAndChosenFromTheKeyboard) {
    station::SourcesTab tab(sourcesParts(model->view()));
    tab.resize(900, 500);
    tab.show();
    QApplication::setActiveWindow(&tab);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&tab));
    ASSERT_EQ(tab.rows().size(), 3u);
    const auto tabStops = [&] {
        std::vector<std::string> stops;
        for (station::SourceRow* row : tab.rows()) {
            if (row->focusPolicy() & Qt::TabFocus) {
                stops.push_back(row->sourceID());
            }
        }
        return stops;
    };
    EXPECT_EQ(tabStops().size(), 1u) << "Tab enters the list once";
    station::SourceRow* first = tab.rows()[0];
    const std::string second = tab.rows()[1]->sourceID();
    first->setFocus(Qt::TabFocusReason);

    QTest::keyClick(first, Qt::Key_Down);
    ASSERT_EQ(QApplication::focusWidget(), tab.rows()[1]) << "the arrow goes to the row below";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(model->navigation.selectedSourceID.peek(), second);
    station::SourceRow* chosen = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        chosen = tab.findChild<station::SourceRow*>(QString::fromStdString("sourceRow_" + second));
        return chosen && chosen->selected();
    }));
    // The list may be made anew more than once as the choice settles; the keys go to the row that
    // stays.
    ASSERT_TRUE(orvane::testing::settle());
    chosen = tab.findChild<station::SourceRow*>(QString::fromStdString("sourceRow_" + second));
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), chosen) << "the row made anew keeps the focus";
    EXPECT_EQ(tabStops(), std::vector<std::string>{second}) << "the list's Tab stop follows the focus";

    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(chosen);
    EXPECT_EQ(read->role(), QAccessible::ListItem);
    EXPECT_EQ(read->text(QAccessible::Name).toStdString(),
              station::texts::displayName(model->station.sources.peek()[1]));
    EXPECT_TRUE(read->text(QAccessible::Description).contains(QStringLiteral("Hora: ")));
    EXPECT_TRUE(read->state().selected);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(tab.rows()[0])->state().selected);

    // The keys go where the focus is: the list may have been made anew meanwhile.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), tab.rows()[0]);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), tab.rows()[0]) << "the first row stays at the top";
}

TEST_F(StationScreen, AddingAndEditingAskForTheCameraWizardOnlyWhileWritable) {
    station::SourcesTab tab(sourcesParts(model->view()));
    auto* add = find<QPushButton>(tab, "addCamera");
    ASSERT_TRUE(add->isEnabled());
    add->click();
    EXPECT_TRUE(model->station.showCameraWizard.peek());
    EXPECT_FALSE(model->station.cameraWizardSource.peek());

    model->station.showCameraWizard.set(false);
    auto* row = tab.findChild<station::SourceRow*>("sourceRow_src_arquivo");
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->editButton(), nullptr);
    EXPECT_EQ(row->editButton()->accessibleName(), "Editar Gravação de teste");
    row->editButton()->click();
    EXPECT_TRUE(model->station.showCameraWizard.peek());
    ASSERT_TRUE(model->station.cameraWizardSource.peek());
    EXPECT_EQ(model->station.cameraWizardSource.peek()->id, "src_arquivo");

    model->link.connection.set(app::Connection::connecting());
    ASSERT_TRUE(waitUntil([&] { return !add->isEnabled(); }));
    ASSERT_TRUE(waitUntil([&] { return tab.findChildren<QPushButton*>("editSource").empty(); }));
    EXPECT_EQ(tab.rows().size(), 3u) << "the last known sources stay listed";
}

// ---- Source detail -----------------------------------------------------------------------------------

TEST_F(StationScreen, SalvarSendsTheOptionOfTheSourceKindAndOnlyWhatWasEdited) {
    struct Case {
        const char* id;
        const char* expected;
    };
    // Each case unticks the option and renames the source.
    const Case cases[] = {
        {"src_arquivo", R"({"label": "Renomeada", "options": {"loop_file": false}})"},
        {"src_norte", R"({"label": "Renomeada", "options": {"resume_on_start": false}})"},
    };
    station::SourceDetail detail(sourceParts(model->view()), dialogs);
    for (const Case& c : cases) {
        model->navigation.selectedSourceID.set(std::string(c.id));
        ASSERT_TRUE(waitUntil([&] { return detail.optionControl()->isChecked(); })) << c.id;
        clearLog();
        detail.labelField()->setText(QStringLiteral("Renomeada"));
        detail.optionControl()->setChecked(false);
        detail.save();
        const QString path = QStringLiteral("/api/v1/sources/") + c.id;
        ASSERT_TRUE(waitUntil([&] { return received("PATCH", path).size() == 1; })) << c.id;
        EXPECT_EQ(received("PATCH", path).front(), object(c.expected)) << c.id;
        ASSERT_TRUE(waitUntil([&] { return model->busyKeys.busy.peek().empty(); }));
    }

    // Nothing edited: nothing is sent.
    clearLog();
    detail.save();
    ASSERT_TRUE(actionSent());
    EXPECT_TRUE(received("PATCH", "/api/v1/sources/src_norte").empty());
}

TEST_F(StationScreen, ARenameOnTheEngineIsNotRevertedByASaveOfTheOption) {
    model->navigation.selectedSourceID.set(std::string("src_norte"));
    station::SourceDetail detail(sourceParts(model->view()), dialogs);
    ASSERT_EQ(detail.labelField()->text(), "Câmera Norte");

    // Someone else renames the source; the list is read again.
    engine_->request("PATCH", "/api/v1/sources/src_norte", R"j({"label": "Norte (renomeada)"})j");
    loadSources();
    ASSERT_TRUE(waitUntil([&] { return detail.labelField()->text() == "Norte (renomeada)"; }));

    clearLog();
    detail.optionControl()->setChecked(false);
    detail.save();
    ASSERT_TRUE(waitUntil([&] { return received("PATCH", "/api/v1/sources/src_norte").size() == 1; }));
    EXPECT_EQ(received("PATCH", "/api/v1/sources/src_norte").front(),
              object(R"({"options": {"resume_on_start": false}})"));
    ASSERT_TRUE(waitUntil([&] { return model->busyKeys.busy.peek().empty(); }));
    EXPECT_EQ(model->source(std::string("src_norte"))->label, "Norte (renomeada)");

    // A typed label is not overwritten by another change of the same source.
    detail.labelField()->setText(QStringLiteral("Minha"));
    engine_->request("PATCH", "/api/v1/sources/src_norte", R"({"label": "Outra"})");
    loadSources();
    ASSERT_TRUE(orvane::testing::settle());
    EXPECT_EQ(detail.labelField()->text(), "Minha");
}

TEST_F(StationScreen, AtivarActivatesInRealTimeAndTheActiveSourceCannotBeActivatedAgain) {
    model->navigation.selectedSourceID.set(std::string("src_arquivo"));
    station::SourceDetail detail(sourceParts(model->view()), dialogs);
    auto* menu = find<QMenu>(detail, "sourceMoreMenu");
    const auto action = [&](const char* name) {
        return menu->findChild<QAction*>(QString::fromLatin1(name));
    };

    // While the link is not up, neither activation asks anything nor says anything.
    for (const app::Connection& link :
         {app::Connection::connecting(), app::Connection::disconnected("Conexão recusada")}) {
        model->link.connection.set(link);
        clearLog();
        const std::size_t notices = model->noticeBoard.notices.peek().items.size();
        detail.activateButton()->click();
        action("activateFast")->trigger();
        ASSERT_TRUE(actionSent());
        EXPECT_TRUE(received("POST", "/api/v1/sources/src_arquivo/activate").empty());
        EXPECT_TRUE(received("GET", "/api/v1/sources").empty());
        EXPECT_EQ(model->noticeBoard.notices.peek().items.size(), notices);
        EXPECT_TRUE(model->busyKeys.busy.peek().empty());
    }
    model->link.connection.set(app::Connection::connected());

    clearLog();
    ASSERT_TRUE(detail.activateButton()->isEnabled());
    detail.activateButton()->click();
    ASSERT_TRUE(
        waitUntil([&] { return received("POST", "/api/v1/sources/src_arquivo/activate").size() == 1; }));
    EXPECT_EQ(received("POST", "/api/v1/sources/src_arquivo/activate").front(),
              object(R"({"replay_mode": "realtime"})"));
    ASSERT_TRUE(waitUntil([&] { return model->busyKeys.busy.peek().empty(); }));

    setActive("src_arquivo");
    ASSERT_TRUE(waitUntil([&] { return !detail.activateButton()->isEnabled(); }));
    EXPECT_TRUE(find<QWidget>(detail, "activeSourceNote")->isVisibleTo(&detail));

    // The menu still offers the fast activation and "Pausar vigilância".
    clearLog();
    action("activateFast")->trigger();
    ASSERT_TRUE(
        waitUntil([&] { return received("POST", "/api/v1/sources/src_arquivo/activate").size() == 1; }));
    EXPECT_EQ(received("POST", "/api/v1/sources/src_arquivo/activate").front(),
              object(R"({"replay_mode": "fast"})"));
    ASSERT_TRUE(waitUntil([&] { return model->busyKeys.busy.peek().empty(); }));
    action("stopCapture")->trigger();
    ASSERT_TRUE(waitUntil([&] { return received("POST", "/api/v1/capture/stop").size() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return model->busyKeys.busy.peek().empty(); }));
}

TEST_F(StationScreen, RemovalAsksFirstAndSendsOnlyAfterRemover) {
    model->navigation.selectedSourceID.set(std::string("src_quintal"));
    station::SourceDetail detail(sourceParts(model->view()), dialogs);
    clearLog();
    dialogs->alerts = {1, 0};

    detail.confirmDelete(); // "Cancelar"
    ASSERT_EQ(dialogs->askedAlerts.size(), 1u);
    EXPECT_EQ(dialogs->askedAlerts.front().message, "Remover a fonte Quintal (USB)?");
    EXPECT_EQ(dialogs->askedAlerts.front().buttons, (std::vector<std::string>{"Remover", "Cancelar"}));
    ASSERT_TRUE(actionSent());
    EXPECT_TRUE(received("DELETE", "/api/v1/sources/src_quintal").empty());

    detail.confirmDelete(); // "Remover"
    ASSERT_TRUE(waitUntil([&] { return received("DELETE", "/api/v1/sources/src_quintal").size() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return !model->source(std::string("src_quintal")); }));
    EXPECT_NE(model->navigation.selectedSourceID.peek(), std::optional<std::string>("src_quintal"));
}

TEST_F(StationScreen, ACameraAddressShowsNeitherItsPasswordNorItsQueryInTheRowAndTheInspector) {
    // One camera saved on the engine with its token in the query, and what an engine that masks only
    // the password would send.
    engine_->request(
        "POST", "/api/v1/sources",
        R"({"kind": "rtsp", "label": "Portão", "url": "rtsp://ana:segredo@192.168.0.77:554/stream1?token=8"})");
    loadSources();
    auto withAddress = [](const char* id, const char* kind, std::optional<std::string> url,
                          std::optional<std::string> path = std::nullopt) {
        records::Source source;
        source.id = id;
        source.kind = kind;
        source.urlMasked = std::move(url);
        source.path = std::move(path);
        return source;
    };
    std::vector<records::Source> sources = model->station.sources.peek();
    const std::string saved = sources.back().id;
    sources.push_back(withAddress("cam_token", "rtsp", "rtsp://ana:***@192.168.0.77:554/stream1?token=8"));
    sources.push_back(withAddress("cam_link", "online", "https://cam.example/live.m3u8?key=abc#t=1"));
    sources.push_back(withAddress("cam_plain", "rtsp", "rtsp://192.168.0.78/stream1"));
    sources.push_back(withAddress("file_odd", "file", std::nullopt, "/srv/videos/noite?1#2.mp4"));
    model->station.sources.set(sources);

    const struct {
        std::string id;
        const char* shown;
    } cases[] = {
        {saved, "rtsp://ana:•••••@192.168.0.77:554/stream1?•••••"},
        {"cam_token", "rtsp://ana:•••••@192.168.0.77:554/stream1?•••••"},
        {"cam_link", "https://cam.example/live.m3u8?•••••"},
        {"cam_plain", "rtsp://192.168.0.78/stream1"},
        {"file_odd", "/srv/videos/noite?1#2.mp4"},
    };
    station::SourcesTab tab(sourcesParts(model->view()));
    tab.resize(900, 600);
    station::SourceDetail detail(sourceParts(model->view()), dialogs);
    for (const auto& c : cases) {
        const QString shown = QString::fromUtf8(c.shown);
        auto* row = tab.findChild<station::SourceRow*>(QString::fromStdString("sourceRow_" + c.id));
        ASSERT_NE(row, nullptr) << c.id;
        EXPECT_EQ(text(*row, "sourceLocation"), shown) << c.id;
        model->navigation.selectedSourceID.set(c.id);
        auto origin = [&] {
            auto* value = detail.findChild<widgets::KeyValueRow*>("rowOrigin");
            return value ? value->value() : QString();
        };
        EXPECT_TRUE(waitUntil([&] { return origin() == shown; })) << c.id << ": " << origin().toStdString();
    }
}

TEST_F(StationScreen, TheSourceDetailShowsTheRowsOfEachKind) {
    model->navigation.selectedSourceID.set(std::string("src_quintal"));
    station::SourceDetail detail(sourceParts(model->view()), dialogs);
    EXPECT_EQ(rowValue(detail, "rowKind"), "Câmera local");
    EXPECT_EQ(rowValue(detail, "rowCamera"), "USB Camera");
    EXPECT_EQ(rowValue(detail, "rowFormat"), "1280×720 · 30 q/s");
    EXPECT_EQ(find<widgets::KeyValueRow>(detail, "rowStart")->key(), "Início manual");
    EXPECT_EQ(rowValue(detail, "rowTimeCalibration"), "Não declarada (opcional)");

    model->navigation.selectedSourceID.set(std::string("src_norte"));
    ASSERT_TRUE(waitUntil([&] { return rowValue(detail, "rowKind") == "RTSP"; }));
    EXPECT_EQ(rowValue(detail, "rowTimeCalibration"), "atraso 0,85 s ± 0,25 s (v3)");
    // A scene with a name is shown by it alone; its id only where nothing else names it.
    ASSERT_TRUE(waitUntil([&] { return rowValue(detail, "rowScene") == "Norte"; }));
    EXPECT_EQ(find<widgets::KeyValueRow>(detail, "rowScene")->caption(), std::nullopt);
    model->station.scenesBySource.mutate([](auto& bySource) {
        for (records::Scene& scene : bySource["src_norte"]) {
            scene.label.reset();
        }
    });
    model->station.scenesByID.mutate([](auto& byID) {
        for (auto& [id, scene] : byID) {
            scene.label.reset();
        }
    });
    ASSERT_TRUE(waitUntil([&] { return rowValue(detail, "rowScene") == "Cena sem rótulo"; }));
    EXPECT_EQ(find<widgets::KeyValueRow>(detail, "rowScene")->caption(),
              std::optional<QString>("scn_norte_2"));

    model->navigation.selectedSourceID.set(std::string("src_arquivo"));
    ASSERT_TRUE(waitUntil([&] { return rowValue(detail, "rowKind") == "Arquivo"; }));
    EXPECT_EQ(find<widgets::KeyValueRow>(detail, "rowStart")->key(), "Início (UTC)");
    EXPECT_EQ(detail.findChild<widgets::KeyValueRow*>("rowTimeCalibration"), nullptr);
    EXPECT_EQ(detail.optionControl()->text(), "Repetir arquivo em loop");

    model->navigation.selectedSourceID.set(std::string("gone"));
    ASSERT_TRUE(waitUntil([&] { return find<QWidget>(detail, "noSourceSelected")->isVisibleTo(&detail); }));
}

TEST_F(StationScreen, TheInspectorWrapsALongAddressWithinItsColumn) {
    // A camera whose address is 120 characters long, with a time calibration that has a validity.
    const QString address =
        QStringLiteral("rtsp://operador:segredo@camera-do-telhado-norte.observatorio.local:8554/"
                       "stream/principal/h264/canal_01_perfil_alto_audio");
    ASSERT_EQ(address.size(), 120);
    const QJsonObject created =
        QJsonDocument::fromJson(
            engine_
                ->request(
                    "POST", "/api/v1/sources",
                    QJsonDocument(QJsonObject{{"kind", "rtsp"}, {"label", "Telhado norte"}, {"url", address}})
                        .toJson())
                .body)
            .object();
    ASSERT_FALSE(created["id"].toString().isEmpty());
    const std::string id = created["id"].toString().toStdString();
    engine_->request(
        "PUT", QString::fromStdString("/api/v1/sources/" + id + "/time-calibration"),
        R"({"latency_s": 0.35, "uncertainty_s": 0.05, "method": "clock_in_frame", "valid_for_s": 3600})");
    loadSources();
    model->navigation.selectedSourceID.set(id);

    // The column of the main window: 316 wide, scrolling only up and down.
    station::StationInspector inspector(inspectorParts(model->view()), dialogs);
    inspector.setFixedSize(316, 900);
    inspector.show();
    ASSERT_TRUE(waitUntil([&] { return rowValue(inspector, "rowOrigin").startsWith("rtsp://"); }));

    auto* column = inspector.findChild<station::SourceDetail*>();
    ASSERT_NE(column, nullptr);
    const char* const parts[] = {"rowKind", "rowOrigin", "rowTimeCalibration", "sourceOptionNote"};
    const auto rightEdge = [&](const char* name) {
        auto* part = find<QWidget>(inspector, name);
        return part->mapTo(&inspector, QPoint(part->width(), 0)).x();
    };
    auto* origin = find<widgets::KeyValueRow>(inspector, "rowOrigin");
    const auto originHeight = [&] { return origin->valueView()->height(); };
    const int twoLines = 2 * QFontMetrics(origin->valueView()->font()).height();
    // The rows take their wrapped heights and the column its width over a few turns of the event
    // loop, however many a busy machine needs: the layout is looked at once it has settled.
    waitUntil([&] {
        return column->width() <= 316 - 24 && originHeight() > twoLines &&
               std::all_of(std::begin(parts), std::end(parts),
                           [&](const char* name) { return rightEdge(name) <= 316 - 12; });
    });
    saveShot(inspector, "station-inspector-long-address");

    EXPECT_LE(column->width(), 316 - 24) << "nothing widens the column";
    for (const char* name : parts) {
        EXPECT_LE(rightEdge(name), 316 - 12) << name;
    }
    EXPECT_GT(originHeight(), twoLines) << "the address takes the lines it needs";
    EXPECT_TRUE(
        find<widgets::KeyValueRow>(inspector, "rowTimeCalibration")->caption()->startsWith("válida até "));
}

// ---- Scene tab ----------------------------------------------------------------------------------------

TEST_F(StationScreen, ASiteSaveThatFindsTheEngineHoldingItMendsTheRefusalBefore) {
    model->navigation.selectedSourceID.set(std::string("src_norte"));
    station::SceneTab tab(sceneParts(model->view()), dialogs);
    tab.resize(900, 700);
    tab.show();
    ASSERT_TRUE(waitUntil([&] { return tab.loadedFor() == std::optional<std::string>("scn_norte_2"); }));
    auto* lat = find<QLineEdit>(tab, "siteLat");
    const QString held = lat->text();
    const auto unreadError = [&] {
        return model->noticeBoard.notices.peek().unreadWorstLevel() == notices::NoticeLevel::error;
    };
    ASSERT_FALSE(unreadError());

    // The engine refuses a latitude out of range: the bell counts the error.
    clearLog();
    lat->setText(QStringLiteral("95"));
    tab.saveSite();
    ASSERT_TRUE(waitUntil([&] { return unreadError() && model->busyKeys.busy.peek().empty(); }));
    ASSERT_EQ(received("PATCH", "/api/v1/sources/src_norte").size(), 1u);

    // Put back as the engine holds it, the site is not sent again, and what the error told of is
    // mended: the bell no longer counts it.
    lat->setText(held);
    tab.saveSite();
    QCoreApplication::processEvents();
    EXPECT_EQ(received("PATCH", "/api/v1/sources/src_norte").size(), 1u);
    EXPECT_FALSE(unreadError());
}

TEST_F(StationScreen, SiteCalibrationAndNewSceneSendTheFormsAsTyped) {
    model->navigation.selectedSourceID.set(std::string("src_norte"));
    station::SceneTab tab(sceneParts(model->view()), dialogs);
    tab.resize(900, 700);
    tab.show();
    ASSERT_TRUE(waitUntil([&] { return tab.loadedFor() == std::optional<std::string>("scn_norte_2"); }));
    EXPECT_EQ(find<QLineEdit>(tab, "siteLat")->text(), "-23.5505");
    EXPECT_EQ(find<QLineEdit>(tab, "siteElev")->text(), "760.0");

    // A field that is not a number refuses the save: the engine replaces the whole site, so nothing
    // goes out, and the field says why, right under it.
    clearLog();
    auto* lon = find<QLineEdit>(tab, "siteLon");
    auto* lonProblem = find<widgets::PaintedText>(tab, "siteLonProblem");
    find<QLineEdit>(tab, "siteLat")->setText(QStringLiteral("-23,55"));
    lon->setText(QStringLiteral(" 1.234,5 "));
    find<QLineEdit>(tab, "siteElev")->setText(QString());
    find<QPushButton>(tab, "saveSite")->click();
    ASSERT_TRUE(actionSent());
    EXPECT_TRUE(received("PATCH", "/api/v1/sources/src_norte").empty());
    EXPECT_TRUE(lonProblem->isVisibleTo(&tab));
    EXPECT_EQ(lonProblem->text(), "Não é um número (ex.: -23,55).");
    EXPECT_EQ(lonProblem->mapTo(&tab, QPoint()).x(), lon->mapTo(&tab, QPoint()).x());
    EXPECT_GT(lonProblem->mapTo(&tab, QPoint()).y(), lon->mapTo(&tab, QPoint(0, lon->height())).y() - 1);
    EXPECT_FALSE(find<QWidget>(tab, "siteLatProblem")->isVisibleTo(&tab));
    EXPECT_FALSE(find<QWidget>(tab, "siteElevProblem")->isVisibleTo(&tab)) << "an empty field is left out";
    EXPECT_EQ(lon->text(), " 1.234,5 ") << "the typed text stays to be mended";
    orvane::testing::saveScreenshot(tab, "station-site-refused");

    // Typing in the field takes its message away; an empty field is left out of the site.
    lon->clear();
    QTest::keyClicks(lon, QStringLiteral("-46,7"));
    EXPECT_FALSE(lonProblem->isVisibleTo(&tab));
    tab.saveSite();
    ASSERT_TRUE(waitUntil([&] { return received("PATCH", "/api/v1/sources/src_norte").size() == 1; }));
    EXPECT_EQ(received("PATCH", "/api/v1/sources/src_norte").front(),
              object(R"({"site": {"origin": "manual", "lat": -23.55, "lon": -46.7}})"));

    // Saved again with nothing changed, once the engine's answer is in: what it holds is not sent
    // again; a change is.
    const auto heldSite = [&] {
        const auto& scenes = model->station.scenesBySource.peek();
        const auto found = scenes.find("src_norte");
        if (found == scenes.end()) {
            return std::optional<records::Site>();
        }
        for (const records::Scene& scene : found->second) {
            if (scene.id == "scn_norte_2") {
                return scene.site;
            }
        }
        return std::optional<records::Site>();
    };
    ASSERT_TRUE(waitUntil([&] {
        const std::optional<records::Site> site = heldSite();
        return site && site->lat == -23.55 && !site->elevM && model->busyKeys.busy.peek().empty();
    }));
    find<QPushButton>(tab, "saveSite")->click();
    EXPECT_TRUE(model->busyKeys.busy.peek().empty()) << "no request under way";
    find<QLineEdit>(tab, "siteElev")->setText(QStringLiteral("761"));
    tab.saveSite();
    ASSERT_TRUE(waitUntil([&] { return received("PATCH", "/api/v1/sources/src_norte").size() == 2; }));
    EXPECT_EQ(received("PATCH", "/api/v1/sources/src_norte").back(),
              object(R"({"site": {"origin": "manual", "lat": -23.55, "lon": -46.7, "elev_m": 761}})"));

    // The direction form refuses the same way.
    find<QLineEdit>(tab, "calibAz")->setText(QStringLiteral("norte"));
    tab.saveCalibration();
    ASSERT_TRUE(actionSent());
    EXPECT_TRUE(received("POST", "/api/v1/sources/src_norte/calibration").empty());
    EXPECT_TRUE(find<QWidget>(tab, "calibAzProblem")->isVisibleTo(&tab));

    find<QLineEdit>(tab, "calibAz")->setText(QStringLiteral("45"));
    find<QLineEdit>(tab, "calibAlt")->setText(QString());
    find<QLineEdit>(tab, "calibRoll")->setText(QStringLiteral("0"));
    find<QLineEdit>(tab, "calibFov")->setText(QStringLiteral("1e2"));
    find<QLineEdit>(tab, "calibNotes")->setText(QStringLiteral(" à mão "));
    tab.saveCalibration();
    ASSERT_TRUE(
        waitUntil([&] { return received("POST", "/api/v1/sources/src_norte/calibration").size() == 1; }));
    EXPECT_EQ(received("POST", "/api/v1/sources/src_norte/calibration").front(),
              object(R"({"notes": " à mão ", "center_az_deg": 45, "roll_deg": 0, "fov_h_deg": 100})"));
    ASSERT_TRUE(waitUntil([&] { return model->busyKeys.busy.peek().empty(); }));
    EXPECT_EQ(find<QLineEdit>(tab, "siteLat")->text(), "-23,55") << "typed texts stay after a new version";

    // "Cancelar" sends nothing; an empty name is "Nova cena", and the new scene fills the forms.
    dialogs->names = {std::nullopt, std::string()};
    tab.newScene();
    EXPECT_EQ(dialogs->askedNames.back().message, "Nova cena para Câmera Norte");
    tab.newScene();
    ASSERT_TRUE(waitUntil([&] { return received("POST", "/api/v1/sources/src_norte/scenes").size() == 1; }));
    EXPECT_EQ(received("POST", "/api/v1/sources/src_norte/scenes").front(),
              object(R"({"label": "Nova cena"})"));
    ASSERT_TRUE(waitUntil([&] { return tab.loadedFor() && *tab.loadedFor() != "scn_norte_2"; }));
    EXPECT_EQ(find<QLineEdit>(tab, "calibRoll")->text(), "0");
}

TEST_F(StationScreen, TheStarReviewBelongsToItsScene) {
    model->navigation.selectedSourceID.set(std::string("src_norte"));
    setActive("src_norte", "scn_norte_2");
    station::SceneTab tab(sceneParts(model->view()), dialogs);
    station::StarReviewPanel* review = tab.starReview();
    ASSERT_TRUE(waitUntil([&] { return review->reviewButton()->isEnabled(); }));

    // A double click that lands before the panel shows the review under way asks once.
    clearLog();
    tab.show();
    orvane::testing::postClicks(review->recordButton(), 2);
    ASSERT_TRUE(waitUntil([&] { return review->review().has_value() && !review->reviewing(); }));
    const auto reviews = received("POST", "/api/v1/scenes/scn_norte_2/calibration-review");
    ASSERT_EQ(reviews.size(), 1u);
    EXPECT_EQ(reviews.front(), object(R"({"record": true})"));
    EXPECT_TRUE(find<QWidget>(tab, "reviewAnswer")->isVisibleTo(&tab));

    // Another source: the answer of the old scene is gone.
    model->navigation.selectedSourceID.set(std::string("src_quintal"));
    ASSERT_TRUE(waitUntil([&] { return !review->review().has_value(); }));
    EXPECT_FALSE(find<QWidget>(tab, "reviewAnswer")->isVisibleTo(&tab));

    // An answer that arrives once its scene is no longer the current one is dropped.
    model->navigation.selectedSourceID.set(std::string("src_norte"));
    ASSERT_TRUE(waitUntil([&] { return tab.loadedFor() == std::optional<std::string>("scn_norte_2"); }));
    engine_->request("POST", "/_test/delay",
                     R"({"path": "/api/v1/scenes/scn_norte_2/calibration-review", "seconds": 0.5})");
    review->runReview(false);
    ASSERT_TRUE(review->reviewing());
    model->navigation.selectedSourceID.set(std::string("src_quintal"));
    ASSERT_TRUE(waitUntil([&] { return !review->reviewing(); }, 30s));
    EXPECT_FALSE(review->review().has_value());
    EXPECT_FALSE(review->reviewError().has_value());

    // A refused review shows the engine's text under the buttons and keeps the answer before it.
    model->navigation.selectedSourceID.set(std::string("src_norte"));
    ASSERT_TRUE(waitUntil([&] { return tab.loadedFor() == std::optional<std::string>("scn_norte_2"); }));
    review->runReview(false);
    ASSERT_TRUE(waitUntil([&] { return review->review().has_value() && !review->reviewing(); }));
    engine_->request("POST", "/_test/fail",
                     R"({"path": "/api/v1/scenes/scn_norte_2/calibration-review", "status": 409,
                         "body": "{\"error\": {\"code\": \"no_points\", \"message\": \"Sem luzes quase fixas.\"}}"})");
    review->runReview(false);
    ASSERT_TRUE(waitUntil([&] { return !review->reviewing(); }));
    EXPECT_EQ(review->reviewError(), std::optional<std::string>("Sem luzes quase fixas."));
    EXPECT_TRUE(find<QWidget>(tab, "reviewError")->isVisibleTo(&tab));
    EXPECT_TRUE(review->review().has_value());
    EXPECT_TRUE(find<QWidget>(tab, "reviewAnswer")->isVisibleTo(&tab));
    EXPECT_TRUE(review->reviewButton()->isEnabled());
}

TEST_F(StationScreen, TimeCalibrationSavesRemovesAndRevalidatesOnTheEngine) {
    model->navigation.selectedSourceID.set(std::string("src_norte"));
    station::SceneTab tab(sceneParts(model->view()), dialogs);
    tab.show();
    station::TimeCalibrationPanel* panel = tab.timeCalibration();
    panel->setExpanded(true);
    ASSERT_TRUE(waitUntil([&] { return find<QLineEdit>(tab, "tcLatency")->text() == "0.85"; }));
    EXPECT_EQ(find<QLineEdit>(tab, "tcUncertainty")->text(), "0.25");

    clearLog();
    find<QLineEdit>(tab, "tcLatency")->setText(QStringLiteral("2,5"));
    find<QLineEdit>(tab, "tcUncertainty")->setText(QStringLiteral("0.5"));
    find<QLineEdit>(tab, "tcNote")->setText(QStringLiteral("  relógio  "));
    ASSERT_TRUE(find<QPushButton>(tab, "tcSave")->isEnabled());
    // A second press before the panel shows the save under way saves nothing more.
    panel->save();
    panel->save();
    ASSERT_TRUE(waitUntil([&] {
        return !received("PUT", "/api/v1/sources/src_norte/time-calibration").empty() && !panel->saving();
    }));
    ASSERT_EQ(received("PUT", "/api/v1/sources/src_norte/time-calibration").size(), 1u);
    EXPECT_EQ(
        received("PUT", "/api/v1/sources/src_norte/time-calibration").front(),
        object(R"({"latency_s": 2.5, "uncertainty_s": 0.5, "method": "clock_in_frame", "valid_for_s": 21600,
                         "note": "relógio"})"));
    ASSERT_TRUE(panel->result());
    EXPECT_EQ(panel->result()->message, "Calibração de tempo v4 registrada.");
    EXPECT_EQ(text(tab, "tcCorrelation"), "Habilita: estrelas, aeronaves, satélites.");
    EXPECT_EQ(find<QLineEdit>(tab, "tcLatency")->text(), "2.5");
    EXPECT_EQ(model->source(std::string("src_norte"))->timeCalibration->version, 4);
    EXPECT_EQ(rowValue(tab, "tcVersionRow"), "v4");

    // Revalidation outside a suspension: the engine's message; a field being edited keeps its text.
    find<QLineEdit>(tab, "tcLatency")->setText(QStringLiteral("3"));
    panel->revalidate();
    ASSERT_TRUE(waitUntil([&] { return !panel->saving(); }));
    EXPECT_EQ(panel->result()->message, "A calibração não estava suspensa.");
    EXPECT_EQ(find<QLineEdit>(tab, "tcLatency")->text(), "3");

    panel->remove();
    panel->remove();
    ASSERT_TRUE(waitUntil([&] {
        return !received("DELETE", "/api/v1/sources/src_norte/time-calibration").empty() && !panel->saving();
    }));
    EXPECT_EQ(received("DELETE", "/api/v1/sources/src_norte/time-calibration").size(), 1u);
    EXPECT_FALSE(model->source(std::string("src_norte"))->timeCalibration);
    EXPECT_EQ(find<QLineEdit>(tab, "tcLatency")->text(), "");
    EXPECT_FALSE(find<QPushButton>(tab, "tcRemove")->isVisibleTo(&tab));

    // Revalidating without a declaration fails with the engine's text.
    panel->revalidate();
    ASSERT_TRUE(waitUntil([&] { return !panel->saving(); }));
    EXPECT_EQ(panel->error(), "A fonte não tem calibração de tempo declarada.");
}

TEST_F(StationScreen, TheTimeCalibrationStatusOfTheActiveSourceComesFromTheEngineState) {
    model->navigation.selectedSourceID.set(std::string("src_norte"));
    station::SceneTab tab(sceneParts(model->view()), dialogs);
    tab.timeCalibration()->setExpanded(true);
    ASSERT_TRUE(waitUntil([&] { return find<QLineEdit>(tab, "tcLatency")->text() == "0.85"; }));
    auto* revalidate = find<QPushButton>(tab, "tcRevalidate");

    struct Case {
        const char* state;
        std::optional<double> remaining;
        const char* validity;
        bool canRevalidate;
    };
    const Case cases[] = {
        {"active", 5400, "válida por mais 1 h 30 min", false},
        {"suspended", 59.4, "válida por menos de 1 min", true},
        {"active", 0, "validade encerrada", false},
        {"expired", std::nullopt, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        records::TimeCalibrationState applied;
        applied.state = c.state;
        applied.message = "Calibração aplicada pelo motor.";
        applied.latencyS = 1.5;
        applied.uncertaintyS = 0.4;
        applied.remainingS = c.remaining;
        applied.validUntil = "2025-06-10T12:00:00Z";
        applied.version = 7;
        setActive("src_norte", "scn_norte_2", applied);
        const presentation::StateLabel label = presentation::Labels::timeCalibrationState(c.state);
        ASSERT_TRUE(
            waitUntil([&] { return rowValue(tab, "tcState") == QString::fromStdString(label.text); }));
        EXPECT_EQ(find<widgets::KeyValueRow>(tab, "tcState")->dot(), std::optional<QColor>(label.color));
        EXPECT_EQ(rowValue(tab, "tcLatencyRow"), "1,5 s") << "the engine's values, not the stored 0,85 s";
        EXPECT_EQ(rowValue(tab, "tcUncertaintyRow"), "± 0,4 s");
        EXPECT_EQ(rowValue(tab, "tcVersionRow"), "v7");
        // Without a remaining time the row says until when.
        const std::string validity =
            *c.validity ? c.validity
                        : "até " + records::Formatters::utc(std::string_view("2025-06-10T12:00:00Z"));
        EXPECT_EQ(rowValue(tab, "tcValidityRow").toStdString(), validity);
        EXPECT_EQ(find<widgets::KeyValueRow>(tab, "tcValidityRow")->caption(),
                  std::optional<QString>("valid_until: 2025-06-10T12:00:00Z"));
        EXPECT_TRUE(find<QWidget>(tab, "tcStateMessage")->isVisibleTo(&tab));
        EXPECT_EQ(revalidate->isEnabled(), c.canRevalidate);
    }

    // The engine captures from another source: the stored declaration, and no revalidation.
    setActive("src_quintal");
    ASSERT_TRUE(waitUntil([&] { return rowValue(tab, "tcLatencyRow") == "0,85 s"; }));
    EXPECT_FALSE(find<widgets::KeyValueRow>(tab, "tcValidityRow")->caption());
    EXPECT_FALSE(revalidate->isEnabled());
}

TEST_F(StationScreen, ATimeCalibrationAnswerFillsOnlyTheFormOfItsSource) {
    model->navigation.selectedSourceID.set(std::string("src_norte"));
    station::SceneTab tab(sceneParts(model->view()), dialogs);
    station::TimeCalibrationPanel* panel = tab.timeCalibration();
    ASSERT_TRUE(waitUntil([&] { return find<QLineEdit>(tab, "tcLatency")->text() == "0.85"; }));
    engine_->request("POST", "/_test/delay",
                     R"({"path": "/api/v1/sources/src_norte/time-calibration", "seconds": 0.5})");
    find<QLineEdit>(tab, "tcLatency")->setText(QStringLiteral("7"));
    panel->save();
    // Meanwhile the operator moves to the USB camera, which declares nothing.
    model->navigation.selectedSourceID.set(std::string("src_quintal"));
    ASSERT_TRUE(waitUntil([&] { return find<QLineEdit>(tab, "tcLatency")->text().isEmpty(); }));
    ASSERT_TRUE(waitUntil([&] { return !panel->saving(); }, 30s));
    ASSERT_TRUE(orvane::testing::settle());
    EXPECT_EQ(find<QLineEdit>(tab, "tcLatency")->text(), "") << "the other source's latency stays out";
    EXPECT_FALSE(panel->result());
    // The save itself happened, for its own source, and the list shows it.
    ASSERT_TRUE(
        waitUntil([&] { return model->source(std::string("src_norte"))->timeCalibration->latencyS == 7.0; }));
}

TEST_F(StationScreen, APanelDestroyedWhileItsRequestWaitsIsLeftAlone) {
    model->navigation.selectedSourceID.set(std::string("src_norte"));
    setActive("src_norte", "scn_norte_2");
    auto tab = std::make_unique<station::SceneTab>(sceneParts(model->view()), dialogs);
    ASSERT_TRUE(waitUntil([&] { return tab->loadedFor().has_value(); }));
    engine_->request("POST", "/_test/delay",
                     R"({"path": "/api/v1/sources/src_norte/time-calibration", "seconds": 0.3})");
    engine_->request("POST", "/_test/delay",
                     R"({"path": "/api/v1/scenes/scn_norte_2/calibration-review", "seconds": 0.3})");
    tab->timeCalibration()->remove();
    tab->starReview()->runReview(false);
    tab.reset();
    // Both requests reach the engine and their answers come back to panels that are gone.
    ASSERT_TRUE(waitUntil([&] {
        const QJsonArray sources =
            QJsonDocument::fromJson(engine_->request("GET", "/api/v1/sources").body).array();
        for (const QJsonValue& source : sources) {
            if (source["id"] == "src_norte") {
                return !source.toObject().contains("time_calibration");
            }
        }
        return false;
    }));
    ASSERT_TRUE(waitUntil(
        [&] { return !received("POST", "/api/v1/scenes/scn_norte_2/calibration-review").empty(); }));
    // The engine answers 0.3 s after it received the review; the busy mark goes once that answer
    // came back to the gone panel, however long a busy machine takes to bring it.
    EXPECT_TRUE(waitUntil([&] { return model->busyKeys.busy.peek().empty(); }));
}

TEST_F(StationScreen, TheMaskPanelListsTheModelsCopyAndOpensTheEditorOnlyForTheActiveScene) {
    model->navigation.selectedSourceID.set(std::string("src_norte"));
    station::SceneTab tab(sceneParts(model->view()), dialogs);
    ASSERT_TRUE(waitUntil([&] { return tab.findChildren<regions::RegionRow*>().size() == 3; }));
    auto* edit = tab.regions()->editButton();
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_EQ(edit->toolTip(), "Ative esta fonte para desenhar regiões sobre a visualização ao vivo");
    setActive("src_norte", "scn_norte_2");
    ASSERT_TRUE(waitUntil([&] { return edit->isEnabled(); }));
    EXPECT_EQ(edit->toolTip(), "Abre a tela Observar em modo de edição");

    clearLog();
    auto* row = tab.findChild<regions::RegionRow*>("regionRow_reg_arvore01");
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->enabledSwitch()->isChecked());
    row->enabledSwitch()->click();
    ASSERT_TRUE(waitUntil([&] { return received("PUT", "/api/v1/scenes/scn_norte_2/regions").size() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return model->busyKeys.busy.peek().empty(); }));
    ASSERT_TRUE(waitUntil([&] {
        auto* fresh = tab.findChild<regions::RegionRow*>("regionRow_reg_arvore01");
        return fresh && fresh->enabledSwitch()->isChecked();
    }));

    // Deleting a row, once the operator confirmed it, sends the list without it, and the panel
    // lists what the engine stored.
    const std::int64_t version = model->scene("scn_norte_2")->regionsVersion.value_or(0);
    auto confirming = std::make_shared<FirstButtonAnswers>();
    model->dialogs = confirming;
    clearLog();
    auto* doomed = tab.findChild<regions::RegionRow*>("regionRow_reg_arvore01");
    ASSERT_NE(doomed, nullptr);
    find<QAbstractButton>(*doomed, "regionDelete")->click();
    ASSERT_TRUE(waitUntil([&] { return received("PUT", "/api/v1/scenes/scn_norte_2/regions").size() == 1; }));
    const QJsonArray sent =
        received("PUT", "/api/v1/scenes/scn_norte_2/regions").front()["regions"].toArray();
    EXPECT_EQ(sent.size(), 2);
    for (const QJsonValue& region : sent) {
        EXPECT_NE(region["id"].toString(), "reg_arvore01");
    }
    ASSERT_TRUE(waitUntil([&] { return tab.findChildren<regions::RegionRow*>().size() == 2; }));
    EXPECT_EQ(tab.findChild<regions::RegionRow*>("regionRow_reg_arvore01"), nullptr);
    EXPECT_GT(model->scene("scn_norte_2")->regionsVersion.value_or(0), version);
    EXPECT_EQ(confirming->asked.size(), 1u);
}

// ---- Validation ------------------------------------------------------------------------------------------

TEST_F(StationScreen, TheRunsListAcceptsAnArrayItemsOrRuns) {
    const char* bodies[] = {
        R"([{"id": "run_a", "status": "done"}, {"id": "run_b"}])",
        R"({"items": [{"id": "run_a", "status": "done"}, {"id": "run_b"}]})",
        R"({"runs": [{"id": "run_a", "status": "done"}, {"id": "run_b"}]})",
    };
    for (const char* body : bodies) {
        model->station.validationRuns.set({});
        QJsonObject rule{{"path", "/api/v1/validation/runs"},
                         {"method", "GET"},
                         {"status", 200},
                         {"body", QString::fromUtf8(body)}};
        engine_->request("POST", "/_test/fail", QJsonDocument(rule).toJson());
        station::ValidationTab tab(validationParts(model->view()), dialogs);
        ASSERT_TRUE(waitUntil([&] { return tab.table()->rowCount() == 2; })) << body;
        EXPECT_EQ(tab.table()->item(0, 0)->text(), "run_a");
        EXPECT_EQ(text(tab, "runCount"), "2 execuções");
    }
}

TEST_F(StationScreen, ARunStartsFromAChosenVideoAndTheInspectorFollowsTheSelection) {
    model->navigation.stationTab.set(app::StationTab::validation);
    station::ValidationTab tab(validationParts(model->view()), dialogs);
    station::StationInspector inspector(inspectorParts(model->view()), dialogs);
    ASSERT_TRUE(waitUntil([&] { return !model->station.validationRuns.peek().empty(); }));
    EXPECT_TRUE(find<QWidget>(inspector, "noRunSelected")->isVisibleTo(&inspector));

    clearLog();
    dialogs->videos = {std::nullopt, std::string("/srv/orvane/videos/ref.mp4")};
    find<QCheckBox>(tab, "runAnnotate")->setChecked(false);
    tab.addVideo(); // cancelled
    ASSERT_TRUE(actionSent());
    EXPECT_TRUE(received("POST", "/api/v1/validation/runs").empty());
    tab.addVideo();
    ASSERT_TRUE(waitUntil([&] { return received("POST", "/api/v1/validation/runs").size() == 1; }));
    EXPECT_EQ(received("POST", "/api/v1/validation/runs").front(),
              object(R"({"path": "/srv/orvane/videos/ref.mp4", "fast": true, "annotate": false})"));
    ASSERT_TRUE(waitUntil([&] { return model->navigation.selectedRunID.peek().has_value(); }));
    ASSERT_TRUE(waitUntil([&] { return inspector.findChild<widgets::PaintedText*>("runTitle") != nullptr; }));
    EXPECT_EQ(text(inspector, "runTitle"),
              QString::fromStdString("Execução " + *model->navigation.selectedRunID.peek()));
}

TEST_F(StationScreen, TheRunDetailShowsMetricsOutputsAndErrorsAndAtualizarRereadsTheRun) {
    model->navigation.stationTab.set(app::StationTab::validation);
    station::StationInspector inspector(inspectorParts(model->view()), dialogs);
    platform::detach(model->loadValidationRuns());
    ASSERT_TRUE(waitUntil([&] { return model->station.validationRuns.peek().size() == 2; }));

    model->navigation.selectedRunID.set(std::string("run_0001"));
    ASSERT_TRUE(waitUntil([&] { return inspector.findChild<QWidget*>("runTitle") != nullptr; }));
    EXPECT_EQ(text(inspector, "runTitle"), "Execução run_0001");
    std::vector<QString> keys;
    for (auto* row : inspector.findChildren<widgets::KeyValueRow*>()) {
        if (row->objectName().startsWith("metric_")) {
            keys.push_back(row->key());
        }
    }
    // Known metrics read in Portuguese, in the order of their keys.
    EXPECT_EQ(keys, (std::vector<QString>{"Eventos detectados", "Eventos esperados", "Falsos positivos",
                                          "Atraso mediano de início (s)", "Precisão", "Revocação"}));
    EXPECT_EQ(rowValue(inspector, "metric_events_detected"), "14");
    EXPECT_EQ(rowValue(inspector, "output_annotated_path"), "/srv/orvane/validacao/run_0001/anotado.mp4");
    EXPECT_EQ(find<widgets::KeyValueRow>(inspector, "output_metrics_path")->key(), "Arquivo de métricas");
    EXPECT_EQ(rowValue(inspector, "output_metrics_path"), "/srv/orvane/validacao/run_0001/metricas.json");
    EXPECT_EQ(text(inspector, "runMessage"), "Validação concluída.");
    EXPECT_EQ(inspector.findChild<QWidget*>("runError"), nullptr);

    model->navigation.selectedRunID.set(std::string("run_0002"));
    ASSERT_TRUE(waitUntil([&] { return inspector.findChild<QWidget*>("runError") != nullptr; }));
    EXPECT_TRUE(text(inspector, "runError").contains("O vídeo de referência não pôde ser lido."));
    EXPECT_EQ(inspector.findChildren<widgets::KeyValueRow*>("metricUnmeasured").size(), 3u);

    // "Atualizar" reads the run again and puts the answer in place; the selection stays.
    model->navigation.selectedRunID.set(std::string("run_0001"));
    ASSERT_TRUE(waitUntil([&] { return inspector.findChild<QWidget*>("metric_recall") != nullptr; }));
    engine_->request("POST", "/_test/fail",
                     R"({"path": "/api/v1/validation/runs/run_0001", "method": "GET", "status": 200,
                         "body": "{\"id\": \"run_0001\", \"state\": \"running\", \"metrics\": {\"frames\": 120, \"brilho_medio\": 3, \"calibrado\": true}}"})");
    clearLog();
    find<QPushButton>(inspector, "refreshRun")->click();
    const QString running = QString::fromStdString(presentation::Labels::analysisState("running").text);
    ASSERT_TRUE(waitUntil([&] {
        auto* state = inspector.findChild<widgets::PaintedText*>("runState");
        return state && state->text() == running;
    }));
    EXPECT_EQ(rowValue(inspector, "metric_frames"), "120");
    auto* frames = find<widgets::KeyValueRow>(inspector, "metric_frames");
    auto* unknown = find<widgets::KeyValueRow>(inspector, "metric_brilho_medio");
    ASSERT_TRUE(frames && unknown);
    EXPECT_EQ(frames->key(), "Quadros");
    EXPECT_EQ(unknown->key(), "brilho medio")
        << "a metric the application does not know is shown with its underscores as blanks";
    EXPECT_EQ(rowValue(inspector, "metric_calibrado"), "Sim") << "a Boolean row value reads Sim or Não";
    EXPECT_EQ(inspector.findChild<QWidget*>("metric_recall"), nullptr);
    EXPECT_EQ(model->navigation.selectedRunID.peek(), std::optional<std::string>("run_0001"));
    EXPECT_EQ(model->station.validationRuns.peek().size(), 2u);
}

// ---- The screen with its inspector ---------------------------------------------------------------------

// On a processor paired with a read key nothing of the scene or the runs can be changed, yet every
// tab can be read to its end, and looking posts no error.
TEST_F(StationScreen, OnAReadOnlyProcessorEveryTabCanBeReadButOnlyTheSourceListActs) {
    const StandInEngine::Reply share =
        engine_->request("POST", "/api/v1/shares", R"({"name":"Vizinho"})", engine_->asAdministrator());
    const std::string readKey =
        QJsonDocument::fromJson(share.body).object().value("token").toString().toStdString();
    ASSERT_FALSE(readKey.empty()) << share.body.toStdString();
    connection::ProcessorProfile profile;
    profile.id = "prof_ro";
    profile.name = "Vizinho";
    profile.kind = connection::ProcessorKind::remote;
    profile.origin = engine_->origin().toStdString();
    profile = model->store->upsert(profile);
    model->store->setToken(readKey, profile);
    model->refreshProfiles();
    model->selectProfile("prof_ro");
    ASSERT_TRUE(
        waitUntil([&] { return model->isReadOnly() && model->link.connection.peek().isConnected(); }, 30s));
    ASSERT_TRUE(waitUntil([&] { return !model->station.sources.peek().empty(); }));
    model->clearNotices();

    station::StationView view(
        stationParts(model->view()), [] {}, dialogs);
    view.resize(1100, 640);
    view.show();

    auto* sources = view.findChild<station::SourcesTab*>();
    ASSERT_NE(sources, nullptr);
    EXPECT_TRUE(sources->isEnabled());
    EXPECT_FALSE(find<QPushButton>(view, "addCamera")->isEnabled());
    EXPECT_TRUE(view.findChildren<QPushButton*>("editSource").empty());
    auto* row = view.findChild<station::SourceRow*>("sourceRow_src_quintal");
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(model->navigation.selectedSourceID.peek(), std::optional<std::string>("src_quintal"));

    // The inspector beside it: every field and button inert, the column still scrolls.
    station::StationInspector inspector(inspectorParts(model->view()), dialogs);
    inspector.resize(320, 300);
    inspector.show();
    ASSERT_TRUE(waitUntil([&] { return inspector.detail() != nullptr && inspector.detail()->isVisible(); }));
    EXPECT_FALSE(find<QWidget>(inspector, "stationInspectorColumn")->isEnabled());
    EXPECT_TRUE(inspector.findChild<QScrollArea*>()->isEnabled());
    EXPECT_TRUE(inspector.findChild<QScrollArea*>()->viewport()->isEnabled());

    // The scene tab: its forms and panels are inert, its scroll area is not.
    view.tabButton(app::StationTab::scene)->click();
    ASSERT_TRUE(waitUntil([&] {
        auto* tab = view.findChild<station::SceneTab*>();
        return tab != nullptr && tab->isVisible();
    }));
    auto* scene = view.findChild<station::SceneTab*>();
    EXPECT_TRUE(find<widgets::InfoCaption>(*scene, "sceneReadOnlyNote")->isVisible());
    for (const char* name : {"newScene", "saveSite", "saveCalibration"}) {
        EXPECT_FALSE(find<QPushButton>(*scene, name)->isEnabled()) << name;
    }
    for (const char* name : {"siteLat", "calibAz", "calibNotes"}) {
        EXPECT_FALSE(find<QLineEdit>(*scene, name)->isEnabled()) << name;
    }
    auto* scroll = find<QScrollArea>(*scene, "sceneScroll");
    ASSERT_TRUE(waitUntil([&] { return scroll->verticalScrollBar()->maximum() > 0; }))
        << "taller than the view";
    EXPECT_TRUE(scroll->isEnabled());
    EXPECT_TRUE(scroll->verticalScrollBar()->isEnabled());
    QWidget* viewport = scroll->viewport();
    const QPoint middle = viewport->rect().center();
    QWheelEvent wheel(middle, viewport->mapToGlobal(middle), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0) << "the wheel scrolls the read-only tab";

    // The validation tab: a read key does not read the runs, and the tab says so rather than "never
    // run"; nothing that starts a run acts.
    view.tabButton(app::StationTab::validation)->click();
    ASSERT_TRUE(waitUntil([&] {
        auto* tab = view.findChild<station::ValidationTab*>();
        return tab != nullptr && tab->isVisible();
    }));
    auto* runs = view.findChild<station::ValidationTab*>();
    EXPECT_TRUE(runs->isEnabled());
    EXPECT_EQ(text(*runs, "runCount"), QString::fromUtf8(station::texts::runsReadOnlyCount));
    EXPECT_EQ(runs->findChild<widgets::EmptyHint*>()->title(),
              QString::fromUtf8(station::texts::runsReadOnlyTitle));
    for (const char* name : {"addVideo", "reloadRuns"}) {
        EXPECT_FALSE(find<QPushButton>(*runs, name)->isEnabled()) << name;
    }
    for (const char* name : {"runFast", "runAnnotate"}) {
        EXPECT_FALSE(find<QCheckBox>(*runs, name)->isEnabled()) << name;
    }
    // The tab read the runs as it was made, and the read key is refused them. The same read, made
    // here and awaited, has been refused and handled once it ends: had a refusal posted an error,
    // it would be among the notices by then.
    finish(model->loadValidationRuns());
    for (const notices::NoticeItem& item : model->noticeBoard.notices.peek().items) {
        EXPECT_NE(item.level, notices::NoticeLevel::error) << item.text;
    }
    saveShot(view, "station-read-only-runs");
}

TEST_F(StationScreen, EachTabWithItsInspectorForTheScreenshots) {
    model->navigation.selectedSourceID.set(std::string("src_norte"));
    setActive("src_norte", "scn_norte_2");
    QWidget window;
    window.resize(1500, 900);
    auto* row = new QHBoxLayout(&window);
    row->setContentsMargins(0, 0, 0, 0);
    std::optional<int> updates;
    auto* view = new station::StationView(
        stationParts(model->view()), [&] { updates = 1; }, dialogs, &window);
    auto* inspector = new station::StationInspector(inspectorParts(model->view()), dialogs, &window);
    inspector->setFixedWidth(360);
    row->addWidget(view, 1);
    row->addWidget(inspector);
    window.show();

    EXPECT_EQ(text(*view, "stationSubtitle"), "Câmera Norte");
    // The help says what this edition's update window does.
    EXPECT_EQ(find<QPushButton>(*view, "checkUpdates")->toolTip().toStdString(),
              station::texts::updatesHelp(local_engine::AppIdentity::isPublicEdition()));
    find<QPushButton>(*view, "checkUpdates")->click();
    EXPECT_TRUE(updates);
    ASSERT_TRUE(waitUntil([&] {
        return [&] {
            auto* row = inspector->findChild<widgets::KeyValueRow*>("rowScene");
            return row && row->value() == "Norte";
        }();
    }));
    QTest::qWait(100);
    saveShot(window, "station-sources");

    view->tabButton(app::StationTab::scene)->click();
    EXPECT_EQ(model->navigation.stationTab.peek(), app::StationTab::scene);
    ASSERT_TRUE(waitUntil([&] { return view->findChild<station::SceneTab*>() != nullptr; }));
    auto* scene = view->findChild<station::SceneTab*>();
    ASSERT_TRUE(waitUntil([&] { return scene->loadedFor().has_value(); }));
    ASSERT_TRUE(
        waitUntil([&] { return inspector->findChild<QWidget*>("sceneCard_scn_norte_2") != nullptr; }));
    EXPECT_NE(inspector->findChild<QWidget*>("sceneCard_scn_norte_2")
                  ->findChild<widgets::Chip*>("currentSceneChip"),
              nullptr);
    scene->timeCalibration()->setExpanded(true);
    QTest::qWait(100);
    saveShot(window, "station-scene");

    view->tabButton(app::StationTab::validation)->click();
    ASSERT_TRUE(waitUntil([&] { return !model->station.validationRuns.peek().empty(); }));
    model->navigation.selectedRunID.set(model->station.validationRuns.peek().front().id());
    ASSERT_TRUE(waitUntil([&] { return inspector->findChild<QWidget*>("runTitle") != nullptr; }));
    QTest::qWait(100);
    saveShot(window, "station-validation");
}

} // namespace
