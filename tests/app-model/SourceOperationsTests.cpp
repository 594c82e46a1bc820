// The source operations, the camera list, the test openings and the camera permission, against the
// stand-in engine.
#include "AwaitTask.h"
#include "EngineLinkFixture.h"
#include "app-model/GuardedOperation.h"
#include "records/Equality.h"
#include "records/Source.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <boost/json.hpp>

namespace orvane::app::testing {
namespace {

using orvane::testing::waitUntil;
using namespace std::chrono_literals;

// Answers the model's camera permission questions from the test.
class FakeCameraAccess final : public CameraAccess {
public:
    CameraPermission system = CameraPermission::authorized;
    CameraPermission answer = CameraPermission::authorized;
    int requests = 0;
    CameraPermission status() override { return system; }
    QCoro::Task<CameraPermission> request() override {
        ++requests;
        system = answer;
        co_return answer;
    }
};

// A wizard operation that answered with no failure text.
const std::optional<std::optional<std::string>> succeeded{std::in_place};

class ScriptedDialogs final : public ModelDialogs {
public:
    int choice = 1;
    std::vector<AlertRequest> alerts;
    int runAlert(const AlertRequest& alert) override {
        alerts.push_back(alert);
        return choice;
    }
    std::optional<std::string> chooseFolder(const FolderRequest&) override { return std::nullopt; }
};

QCoro::Task<void> probeAnAddress(AppModel& model) {
    boost::json::object body;
    body["url"] = "rtsp://cam.local/s";
    co_await model.probeSource(std::move(body));
}

class SourceOperationsTest : public EngineLinkFixture {
protected:
    void connectModel(const std::function<void(connection::ProcessorStore&)>& prepare = {}) {
        build(prepare);
        camera = std::make_shared<FakeCameraAccess>();
        dialogs = std::make_shared<ScriptedDialogs>();
        model->cameraAccess = camera;
        model->dialogs = dialogs;
        connectFully();
        settle();
        clearRequests();
    }

    // The body of the first logged request `request` ("METHOD /path").
    QJsonObject sentBody(const std::string& request) const {
        for (const LoggedRequest& r : requests()) {
            if (r.method + " " + r.path == request) {
                return QJsonDocument::fromJson(QByteArray::fromStdString(r.body)).object();
            }
        }
        ADD_FAILURE() << "no " << request;
        return {};
    }

    std::string lastNotice() const {
        return model->noticeBoard.notices.peek().items.empty()
                   ? std::string()
                   : model->noticeBoard.notices.peek().items.front().text;
    }

    // Runs a wizard operation and waits for its callback.
    std::optional<std::optional<std::string>>
    answerOf(const std::function<void(AppModel::ResultHandler)>& call) {
        std::optional<std::optional<std::string>> answer;
        call([&](std::optional<std::string> text) { answer = std::move(text); });
        waitUntil([&] { return answer.has_value(); }, 30s);
        return answer;
    }

    std::shared_ptr<FakeCameraAccess> camera;
    std::shared_ptr<ScriptedDialogs> dialogs;
};

TEST_F(SourceOperationsTest, AddingASourcePostsItRereadsTheListSelectsItAndSaysSo) {
    connectModel();
    CameraWizardDraft draft;
    draft.kind = WizardSourceKind::network;
    draft.name = " Sul ";
    draft.url = "rtsp://ana:x9@cam-sul.local/s";
    const auto answer = answerOf([&](auto done) { model->addSource(draft, done); });
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, std::nullopt);
    EXPECT_EQ(sentBody("POST /sources"), (QJsonObject{{"label", "Sul"},
                                                      {"kind", "rtsp"},
                                                      {"url", "rtsp://ana:x9@cam-sul.local/s"},
                                                      {"options", QJsonObject{{"resume_on_start", false}}}}));
    EXPECT_GT(indexOf(paths(), "GET /sources"), indexOf(paths(), "POST /sources"));
    const std::vector<records::Source>& listed = model->station.sources.peek();
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_EQ(model->navigation.selectedSourceID.peek(), listed.back().id);
    EXPECT_EQ(listed.back().urlMasked, "rtsp://ana:***@cam-sul.local/s") << "the engine keeps no password";
    EXPECT_EQ(lastNotice(), "\u201CSul\u201D cadastrada em " + model->selectedProfile().name +
                                ". Use \u201CAtivar\u201D quando quiser começar a capturar.");
    settle();
    EXPECT_TRUE(model->busyKeys.busy.peek().empty());

    // A source that an engine answers without a label is named by its id; when the re-read fails it
    // is appended anyway.
    control("fail", QJsonObject{{"path", "/api/v1/sources"}, {"method", "GET"}, {"status", 500}});
    control("fail",
            QJsonObject{{"path", "/api/v1/sources"},
                        {"method", "POST"},
                        {"status", 200},
                        {"body", R"({"id": "src_semnome", "kind": "file", "path": "/videos/noite.mp4"})"}});
    CameraWizardDraft file;
    file.kind = WizardSourceKind::file;
    file.path = "/videos/noite.mp4";
    ASSERT_EQ(answerOf([&](auto done) { model->addSource(file, done); }), succeeded);
    ASSERT_EQ(model->station.sources.peek().size(), 5u);
    const records::Source& appended = model->station.sources.peek().back();
    EXPECT_EQ(appended.id, "src_semnome");
    EXPECT_EQ(appended.path, "/videos/noite.mp4");
    EXPECT_EQ(model->navigation.selectedSourceID.peek(), appended.id);
    EXPECT_TRUE(lastNotice().starts_with("\u201C" + appended.id + "\u201D cadastrada em "));

    // The engine's refusals reach the sheet, not the notices; a draft without kind sends nothing.
    const std::size_t notices = model->noticeBoard.notices.peek().items.size();
    const struct {
        std::string name;
        std::string path;
        std::string refusal;
    } refused[] = {
        {"", "/videos/noite.mp4", "D\u00EA um nome \u00E0 fonte."},
        {"Noite", "", "Informe o caminho do arquivo."},
        {"Noite", "/videos/noite.mp4",
         "Arquivo n\u00E3o encontrado no computador do motor: /videos/noite.mp4"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.refusal);
        CameraWizardDraft badFile = file;
        badFile.name = c.name;
        badFile.path = c.path;
        EXPECT_EQ(answerOf([&](auto done) { model->addSource(badFile, done); }),
                  std::optional<std::optional<std::string>>(c.refusal));
    }
    clearRequests();
    EXPECT_EQ(answerOf([&](auto done) { model->addSource(CameraWizardDraft{}, done); }),
              std::optional<std::optional<std::string>>("Escolha a origem da câmera."));
    EXPECT_TRUE(paths().empty());
    EXPECT_EQ(model->noticeBoard.notices.peek().items.size(), notices);
}

TEST_F(SourceOperationsTest, AnAddAnsweredAfterASwitchChangesNothingAndSaysSo) {
    connectModel();
    control("delay", QJsonObject{{"path", "/api/v1/sources"}, {"method", "POST"}, {"seconds", 0.6}});
    QTemporaryDir folder;
    const QString video = folder.filePath(QStringLiteral("tarde.mp4"));
    QFile(video).open(QIODevice::WriteOnly);
    CameraWizardDraft draft;
    draft.kind = WizardSourceKind::file;
    draft.name = "Tarde";
    draft.path = video.toStdString();
    std::vector<std::optional<std::string>> answers;
    model->addSource(draft, [&](std::optional<std::string> text) { answers.push_back(std::move(text)); });
    ASSERT_TRUE(waitUntil([&] { return indexOf(paths(), "POST /sources") >= 0; }));
    const std::size_t notices = model->noticeBoard.notices.peek().items.size();
    model->reconnect();
    ASSERT_TRUE(waitUntil([&] { return !model->busyKeys.busy.peek().contains("addsource"); }, 30s));
    ASSERT_TRUE(orvane::testing::settle());
    // The sheet that waited hears once that nothing was applied here; no notice, no selection.
    EXPECT_EQ(answers,
              (std::vector<std::optional<std::string>>{std::string(GuardedOperation::staleAnswerText)}));
    EXPECT_EQ(model->noticeBoard.notices.peek().items.size(), notices);
}

TEST_F(SourceOperationsTest, AnEditSendsTheNewCameraAndFormatAndSaysToActivateAgain) {
    connectModel();
    CameraWizardDraft draft;
    draft.kind = WizardSourceKind::usb;
    draft.name = "Quintal";
    draft.deviceID = "usb-1";
    draft.format = "640x480";
    draft.fps = "10";
    const auto answer = answerOf([&](auto done) { model->updateSource("src_quintal", draft, true, done); });
    ASSERT_EQ(answer, succeeded);
    EXPECT_EQ(sentBody("PATCH /sources/src_quintal"),
              (QJsonObject{{"label", "Quintal"},
                           {"capture_start_utc", ""},
                           {"device", QJsonObject{{"id", "usb-1"}}},
                           {"options",
                            QJsonObject{{"camera", QJsonObject{{"width", 640}, {"height", 480}, {"fps", 10}}},
                                        {"resume_on_start", false}}}}));
    const std::optional<records::Source> stored = model->source("src_quintal");
    ASSERT_TRUE(stored && stored->device && stored->options && stored->options->camera);
    EXPECT_EQ(stored->device->id, "usb-1") << "the engine took the new camera";
    EXPECT_EQ(stored->options->camera->width, 640);
    EXPECT_EQ(lastNotice(), "\u201CQuintal\u201D atualizada. Ative de novo para valer a nova conexão.");

    // Only the name: no connection keys, the shorter notice.
    clearRequests();
    draft.name = "Quintal dos fundos";
    ASSERT_EQ(answerOf([&](auto done) { model->updateSource("src_quintal", draft, false, done); }),
              succeeded);
    EXPECT_EQ(sentBody("PATCH /sources/src_quintal"),
              (QJsonObject{{"label", "Quintal dos fundos"},
                           {"capture_start_utc", ""},
                           {"options", QJsonObject{{"resume_on_start", false}}}}));
    EXPECT_EQ(lastNotice(), "\u201CQuintal dos fundos\u201D atualizada.");

    // A new address typed without its password is refused before anything is sent.
    clearRequests();
    CameraWizardDraft address;
    address.kind = WizardSourceKind::network;
    address.name = "Norte";
    address.url = "rtsp://observador@192.0.2.9/s";
    EXPECT_EQ(answerOf([&](auto done) { model->updateSource("src_norte", address, true, done); }),
              std::optional<std::optional<std::string>>(
                  "O endereço mudou; digite a senha dele (o motor não mostra a atual)."));
    EXPECT_TRUE(paths().empty());
}

TEST_F(SourceOperationsTest, PatchingAndRemovingRunUnderTheirKeys) {
    connectModel();
    model->navigation.selectedSourceID.set("src_norte");
    model->patchSource("src_arquivo", boost::json::object{{"label", "Arquivo"}});
    EXPECT_TRUE(model->busyKeys.busy.peek().contains("patchsrc-src_arquivo"));
    settle();
    EXPECT_EQ(model->source("src_arquivo")->label, "Arquivo");
    EXPECT_EQ(sentBody("PATCH /sources/src_arquivo"), (QJsonObject{{"label", "Arquivo"}}));

    // The engine refuses to remove the source it captures from; once the capture stops it may go.
    model->deleteSource("src_norte");
    settle();
    EXPECT_EQ(lastNotice(), "Remover fonte: O motor recusa a remoção enquanto a fonte estiver ativa. Pare a "
                            "captura ou ative outra fonte antes de removê-la.");
    ASSERT_TRUE(model->source("src_norte"));
    ASSERT_EQ(engine.request("POST", "/api/v1/capture/stop").status, 200);
    model->deleteSource("src_norte");
    EXPECT_TRUE(model->busyKeys.busy.peek().contains("delsrc-src_norte"));
    settle();
    EXPECT_FALSE(model->source("src_norte"));
    EXPECT_EQ(model->navigation.selectedSourceID.peek(), std::optional<std::string>("src_quintal"))
        << "the first remaining source is selected";

    // A refusal is one error notice with the context.
    control("fail", QJsonObject{{"path", "/api/v1/sources/src_quintal"},
                                {"method", "DELETE"},
                                {"status", 409},
                                {"body", R"({"error":{"code":"active","message":"Fonte ativa."}})"}});
    model->deleteSource("src_quintal");
    settle();
    EXPECT_EQ(lastNotice(), "Remover fonte: Fonte ativa.");
    ASSERT_TRUE(model->source("src_quintal"));

    // Removing the last sources leaves no selection.
    model->deleteSource("src_quintal");
    model->deleteSource("src_arquivo");
    settle();
    EXPECT_TRUE(model->station.sources.peek().empty());
    EXPECT_EQ(model->navigation.selectedSourceID.peek(), std::nullopt);
}

TEST_F(SourceOperationsTest, DiscoveryFillsItsResultOrTheTextOfItsFailure) {
    connectModel();
    model->discoverCameras();
    EXPECT_TRUE(model->station.discovering.peek());
    ASSERT_TRUE(waitUntil([&] { return !model->station.discovering.peek(); }));
    ASSERT_TRUE(model->station.discovery.peek());
    EXPECT_EQ(model->station.discovery.peek()->status, "ok");
    EXPECT_EQ(model->station.discovery.peek()->candidates->size(), 2u);
    EXPECT_EQ(sentBody("POST /sources/discover"), QJsonObject{});

    struct Case {
        int status;
        std::string message;
    };
    for (const Case& c :
         {Case{404, "Este motor não oferece busca de câmeras (/api/v1/sources/discover). Informe o "
                    "endereço da câmera à mão."},
          Case{503, "Busca indisponível."}}) {
        SCOPED_TRACE(c.status);
        control("fail", QJsonObject{{"path", "/api/v1/sources/discover"},
                                    {"status", c.status},
                                    {"body", R"({"error":{"code":"x","message":"Busca indisponível."}})"}});
        model->discoverCameras();
        EXPECT_EQ(model->station.discovery.peek(), std::nullopt) << "the last result goes at once";
        ASSERT_TRUE(waitUntil([&] { return !model->station.discovering.peek(); }));
        records::DiscoveryResult expected;
        expected.status = "error";
        expected.message = c.message;
        expected.candidates = std::vector<records::DiscoveryCandidate>{};
        EXPECT_EQ(model->station.discovery.peek(), expected);
    }
}

TEST_F(SourceOperationsTest, CameraListAndProbes) {
    connectModel();
    ASSERT_TRUE(awaitDone(model->loadCameras()));
    ASSERT_TRUE(model->station.cameras.peek());
    EXPECT_EQ(model->station.cameras.peek()->devices->size(), 2u);
    EXPECT_FALSE(model->station.camerasLoading.peek());

    control("fail", QJsonObject{{"path", "/api/v1/sources/cameras"},
                                {"status", 500},
                                {"body", R"({"error":{"code":"x","message":"Sem acesso às câmeras."}})"}});
    ASSERT_TRUE(awaitDone(model->loadCameras()));
    records::CameraList failed;
    failed.supported = false;
    failed.code = "enumeration_failed";
    failed.message = "Sem acesso às câmeras.";
    EXPECT_EQ(model->station.cameras.peek(), failed);

    // A camera without options sends only the device; with options, only those set.
    clearRequests();
    std::optional<std::optional<records::ProbeResult>> probed =
        awaitValue(model->probeCamera("usb-0", std::nullopt));
    ASSERT_TRUE(probed && *probed);
    EXPECT_EQ((*probed)->ok, true);
    EXPECT_EQ(sentBody("POST /sources/probe"), (QJsonObject{{"device", QJsonObject{{"id", "usb-0"}}}}));
    clearRequests();
    probed = awaitValue(model->probeCamera("usb-0", records::CameraOptions{640, 480, std::nullopt}));
    ASSERT_TRUE(probed && *probed);
    EXPECT_EQ((*probed)->width, 640);
    EXPECT_EQ(
        sentBody("POST /sources/probe"),
        (QJsonObject{{"device", QJsonObject{{"id", "usb-0"}}},
                     {"options", QJsonObject{{"camera", QJsonObject{{"width", 640}, {"height", 480}}}}}}));

    // An address and a file; a failed request is a failed result, not nothing.
    probed = awaitValue(model->probeSource(boost::json::object{{"url", "rtsp://cam.invalid/s"}}));
    ASSERT_TRUE(probed && *probed);
    EXPECT_EQ((*probed)->ok, false);
    EXPECT_EQ((*probed)->code, "timeout");
    control("fail", QJsonObject{{"path", "/api/v1/sources/probe"},
                                {"status", 400},
                                {"body", R"({"error":{"code":"bad","message":"Corpo inválido."}})"}});
    probed = awaitValue(model->probeSource(boost::json::object{{"path", "/x.mp4"}}));
    ASSERT_TRUE(probed && *probed);
    EXPECT_EQ(**probed, records::probeFailure("Corpo inválido."));
}

TEST_F(SourceOperationsTest, TheCameraPermissionIsSettledOnlyWhenTheOperatorActsAndOnlyHere) {
    connectModel();
    ASSERT_TRUE(model->engineIsLocal());
    struct Case {
        const char* name;
        CameraPermission system;
        CameraPermission answer;
        int choice;
        bool opens;
        int requests;
        int alerts;
        std::string notice; // empty: no notice, the probe is sent
    };
    const Case cases[] = {
        {"authorized", CameraPermission::authorized, CameraPermission::authorized, 1, true, 0, 0, ""},
        {"asked and granted", CameraPermission::notDetermined, CameraPermission::authorized, 1, true, 1, 0,
         ""},
        {"asked and declined", CameraPermission::notDetermined, CameraPermission::denied, 1, false, 1, 0,
         "Acesso à câmera não autorizado. A câmera não foi aberta."},
        {"denied, cancelled", CameraPermission::denied, CameraPermission::denied, 1, false, 0, 1,
         "Acesso à câmera negado para este aplicativo. A câmera não foi aberta."},
        {"restricted, looked at again", CameraPermission::restricted, CameraPermission::restricted, 0, false,
         1, 1, "Acesso à câmera negado para este aplicativo. A câmera não foi aberta."},
        {"denied, granted meanwhile", CameraPermission::denied, CameraPermission::authorized, 0, true, 1, 1,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        *camera = FakeCameraAccess{};
        camera->system = c.system;
        camera->answer = c.answer;
        dialogs->alerts.clear();
        dialogs->choice = c.choice;
        clearRequests();
        const std::size_t notices = model->noticeBoard.notices.peek().items.size();
        const auto probed = awaitValue(model->probeCamera("usb-0", std::nullopt));
        ASSERT_TRUE(probed);
        EXPECT_EQ(probed->has_value(), c.opens);
        EXPECT_EQ(indexOf(paths(), "POST /sources/probe") >= 0, c.opens);
        EXPECT_EQ(camera->requests, c.requests);
        ASSERT_EQ(dialogs->alerts.size(), static_cast<std::size_t>(c.alerts));
        if (c.alerts) {
            EXPECT_EQ(dialogs->alerts[0].message, "Acesso à câmera negado para este aplicativo");
            EXPECT_EQ(dialogs->alerts[0].informativeText,
                      CameraAccessPolicy::decide(c.system, true).explanation);
            EXPECT_EQ(dialogs->alerts[0].buttons,
                      (std::vector<std::string>{"Verificar de novo", "Cancelar"}));
        }
        EXPECT_EQ(model->station.cameraPermission.peek(), c.answer);
        if (c.notice.empty()) {
            EXPECT_EQ(model->noticeBoard.notices.peek().items.size(), notices);
        } else {
            EXPECT_EQ(lastNotice(), c.notice);
        }
    }

    // Activating a USB source asks the same, with its own action; a refusal activates nothing.
    *camera = FakeCameraAccess{};
    camera->system = CameraPermission::denied;
    dialogs->choice = 1;
    clearRequests();
    model->activateSource("src_quintal", "realtime", 0);
    ASSERT_TRUE(waitUntil([&] { return lastNotice().starts_with("Acesso à câmera negado"); }));
    EXPECT_EQ(lastNotice(), "Acesso à câmera negado para este aplicativo. A captura não foi iniciada.");
    settle();
    EXPECT_EQ(indexOf(paths(), "POST /sources/src_quintal/activate"), -1);
    // Other kinds never look at the permission.
    model->activateSource("src_arquivo", "realtime", 0);
    ASSERT_TRUE(waitUntil([&] { return indexOf(paths(), "POST /sources/src_arquivo/activate") >= 0; }));
    settle();
}

TEST_F(SourceOperationsTest, AnEngineElsewhereNeverAsksThisComputersPermission) {
    connectModel([&](connection::ProcessorStore& store) {
        store.upsert(remote("prof_remoto"));
        store.select("prof_remoto");
    });
    ASSERT_FALSE(model->engineIsLocal());
    camera->system = CameraPermission::denied;
    const auto probed = awaitValue(model->probeCamera("usb-0", std::nullopt));
    ASSERT_TRUE(probed && *probed);
    EXPECT_EQ(camera->requests, 0);
    EXPECT_TRUE(dialogs->alerts.empty());
    EXPECT_EQ(model->station.cameraPermission.peek(), CameraPermission::denied)
        << "the status is read and stored";
}

TEST_F(SourceOperationsTest, AModelGoneWhileALoaderWaitsIsLeftAlone) {
    connectModel();
    control("stall", QJsonObject{{"path", "/api/v1/sources/cameras"}, {"seconds", 2}});
    control("stall", QJsonObject{{"path", "/api/v1/sources/probe"}, {"seconds", 2}});
    const std::shared_ptr<bool> cameras = start(model->loadCameras());
    const std::shared_ptr<bool> probe = start(probeAnAddress(*model));
    model->discoverCameras();
    ASSERT_TRUE(waitUntil([&] { return indexOf(paths(), "POST /sources/probe") >= 0; }));
    model->sse.stop();
    model->preview.stop();
    const std::weak_ptr<orvane::connection::APIClient> client = model->link.api.peek();
    model.reset();
    control("release", QJsonObject{});
    EXPECT_TRUE(waitUntil([&] { return *cameras && *probe; }, 30s));
    // Every task that held the client ended, and the client with them: no answer has anywhere left
    // to go.
    ASSERT_TRUE(waitUntil([&] { return client.expired(); }));
}

} // namespace
} // namespace orvane::app::testing
