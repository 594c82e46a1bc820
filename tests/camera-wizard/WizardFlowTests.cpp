// The wizard's flow against the stand-in engine: a file source added through its test and saved,
// what a reconnection and a processor switch do to an open flow, answers that come too late, and
// the edits that save without a new test.

#include "app-model/AwaitTask.h"
#include "app-model/OperationsFixture.h"
#include "camera-wizard/WizardFlow.h"
#include "camera-wizard/WizardParts.h"
#include "records/Source.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

using namespace orvane;
using namespace std::chrono_literals;
using app::CameraWizardDraft;
using app::WizardSourceKind;
using camera_wizard::WizardFlow;
using orvane::testing::waitUntil;
using Step = WizardFlow::Step;

namespace {

class WizardFlowTest : public app::testing::OperationsFixture {
protected:
    void SetUp() override {
        OperationsFixture::SetUp();
        link();
    }

    // A short real video, so that the engine's probe opens it.
    QString makeVideo(const QString& name) {
        const QString path = folder.filePath(name);
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), {"-loglevel", "error", "-f", "lavfi", "-i",
                                                "testsrc=size=64x48:rate=5", "-t", "1", "-y", path});
        EXPECT_TRUE(ffmpeg.waitForFinished(30000));
        EXPECT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
        return path;
    }

    void delayProbes(double seconds, int times) {
        control("delay",
                QJsonObject{{"path", "/api/v1/sources/probe"}, {"seconds", seconds}, {"times", times}});
    }

    void waitForTest(const WizardFlow& flow) {
        ASSERT_TRUE(waitUntil([&] { return !flow.testing(); }));
    }

    records::Source sourceNamed(const std::string& id) { return *model->source(id); }

    QTemporaryDir folder;
};

TEST_F(WizardFlowTest, AFileSourceIsAddedThroughItsPassingTest) {
    const QString video = makeVideo(QStringLiteral("ceu noturno.mp4"));
    WizardFlow flow(camera_wizard::flowParts(model->view()), std::nullopt);
    EXPECT_EQ(flow.step(), Step::origin);
    EXPECT_FALSE(flow.primaryEnabled()) << "no origin chosen";
    flow.select(WizardSourceKind::file);
    EXPECT_EQ(flow.step(), Step::origin) << "choosing a card does not move on";
    flow.pressPrimary();
    EXPECT_EQ(flow.step(), Step::connection);
    EXPECT_EQ(flow.connectionProblem(), "Informe o caminho do arquivo no processador.");
    EXPECT_FALSE(flow.primaryEnabled());

    flow.editDraft([&](CameraWizardDraft& d) { d.path = video.toStdString(); }, true);
    EXPECT_EQ(flow.primaryHelp(), "Pede ao processador que abra a fonte e leia um quadro.");
    flow.pressPrimary();
    EXPECT_TRUE(flow.testing());
    EXPECT_EQ(flow.primaryTitle(), "Testando…");
    waitForTest(flow);
    ASSERT_TRUE(flow.outcome());
    EXPECT_TRUE(flow.outcome()->ok) << flow.outcome()->summary;
    EXPECT_EQ(flow.step(), Step::done);
    EXPECT_TRUE(
        flow.outcome()->summary.starts_with("O processador abriu a fonte e leu um quadro: 64\u00D748"));
    EXPECT_EQ(flow.outcome()->detail, "código: ok");

    // No name yet: the test is valid but nothing is saved.
    EXPECT_TRUE(flow.testIsValid());
    EXPECT_FALSE(flow.canSave());
    // The help names what is missing: here only the name.
    EXPECT_EQ(flow.primaryHelp(), "Dê um nome à câmera para salvar.");
    flow.editDraft([](CameraWizardDraft& d) { d.name = "   "; }, false);
    EXPECT_EQ(flow.primaryHelp(), "Dê um nome à câmera para salvar.") << "blanks are no name";
    flow.editDraft([](CameraWizardDraft& d) { d.name = "Gravação do céu"; }, false);
    EXPECT_TRUE(flow.canSave());
    EXPECT_EQ(flow.primaryTitle(), "Salvar câmera");

    QSignalSpy finished(&flow, &WizardFlow::finished);
    flow.pressPrimary();
    EXPECT_TRUE(flow.saving());
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    const auto posted = requests();
    const auto created = std::find_if(posted.begin(), posted.end(), [](const auto& r) {
        return r.method == "POST" && r.path == "/sources";
    });
    ASSERT_NE(created, posted.end());
    const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(created->body)).object();
    EXPECT_EQ(body["kind"], "file");
    EXPECT_EQ(body["path"].toString(), video);
    EXPECT_EQ(body["label"], "Gravação do céu");
    EXPECT_TRUE(std::any_of(model->station.sources.peek().begin(), model->station.sources.peek().end(),
                            [](const records::Source& s) { return s.label == "Gravação do céu"; }));
}

TEST_F(WizardFlowTest, AReconnectionStartsTheAddFlowOver) {
    WizardFlow flow(camera_wizard::flowParts(model->view()), std::nullopt);
    flow.select(WizardSourceKind::network);
    flow.proceed();
    flow.editDraft(
        [](CameraWizardDraft& d) {
            d.name = "Norte";
            d.url = "rtsp://cam.local/s";
        },
        true);
    renewGeneration();
    ASSERT_TRUE(waitUntil([&] { return flow.step() == Step::origin; }));
    EXPECT_EQ(flow.draft(), CameraWizardDraft{});
    EXPECT_FALSE(flow.outcome());
}

TEST_F(WizardFlowTest, AnswersForChangedDataOrAnOldConnectionAreDropped) {
    WizardFlow flow(camera_wizard::flowParts(model->view()), std::nullopt);
    flow.select(WizardSourceKind::online);
    flow.proceed();
    flow.editDraft([](CameraWizardDraft& d) { d.url = "https://cam.local/live.m3u8"; }, true);

    // The address changes while the engine opens the old one.
    delayProbes(0.4, 1);
    flow.runTest();
    flow.editDraft([](CameraWizardDraft& d) { d.url = "https://cam.local/outro.m3u8"; }, true);
    waitForTest(flow);
    EXPECT_FALSE(flow.outcome());
    EXPECT_EQ(flow.step(), Step::connection);

    // A reconnection while the engine answers.
    flow.editDraft([](CameraWizardDraft& d) { d.url = "https://cam.local/live.m3u8"; }, true);
    delayProbes(0.4, 1);
    flow.runTest();
    renewGeneration();
    waitForTest(flow);
    EXPECT_FALSE(flow.outcome());
    EXPECT_EQ(flow.step(), Step::origin) << "adding starts over after a reconnection";

    // A test that passes, then a changed address: the outcome stays but no longer counts.
    flow.select(WizardSourceKind::online);
    flow.proceed();
    flow.editDraft([](CameraWizardDraft& d) { d.url = "https://cam.local/live.m3u8"; }, true);
    flow.runTest();
    waitForTest(flow);
    ASSERT_TRUE(flow.outcome());
    EXPECT_TRUE(flow.testIsValid());
    flow.editDraft([](CameraWizardDraft& d) { d.url = "https://cam.local/b.m3u8"; }, true);
    EXPECT_FALSE(flow.testMatchesConnection());
    flow.editDraft([](CameraWizardDraft& d) { d.url = "https://cam.local/live.m3u8"; }, true);
    EXPECT_TRUE(flow.testMatchesConnection()) << "the tested value back counts again";
}

TEST_F(WizardFlowTest, AFlowClosedDuringItsTestIsLeftAlone) {
    auto flow = std::make_unique<WizardFlow>(camera_wizard::flowParts(model->view()), std::nullopt);
    flow->select(WizardSourceKind::file);
    flow->proceed();
    flow->editDraft([](CameraWizardDraft& d) { d.path = "/nada.mp4"; }, true);
    delayProbes(0.3, 2);
    flow->runTest();
    ASSERT_TRUE(waitUntil([&] { return !paths().empty(); }));
    flow.reset();
    // A later probe under the same delay ends after the first one.
    const auto later =
        app::testing::awaitValue(model->probeSource(boost::json::object{{"path", "/nada.mp4"}}));
    ASSERT_TRUE(later.has_value());
    EXPECT_EQ(paths().size(), 2u);
}

// A test holds the model's probe key until it is answered: a second press, or a second wizard, sends
// nothing meanwhile.
TEST_F(WizardFlowTest, ARepeatWhileATestIsOutSendsOneProbe) {
    WizardFlow flow(camera_wizard::flowParts(model->view()), std::nullopt);
    WizardFlow other(camera_wizard::flowParts(model->view()), std::nullopt);
    for (WizardFlow* each : {&flow, &other}) {
        each->select(WizardSourceKind::file);
        each->proceed();
        each->editDraft([](CameraWizardDraft& d) { d.path = "/nada.mp4"; }, true);
    }
    flow.runTest();
    flow.runTest();
    other.runTest();
    EXPECT_TRUE(flow.testing());
    EXPECT_FALSE(other.testing());
    waitForTest(flow);
    const auto probes = [&] {
        const std::vector<std::string> log = paths();
        return std::count(log.begin(), log.end(), "POST /sources/probe");
    };
    EXPECT_EQ(probes(), 1);
    ASSERT_TRUE(flow.outcome());
    EXPECT_FALSE(other.outcome()) << "the refused press left no outcome";

    other.runTest();
    waitForTest(other);
    EXPECT_EQ(probes(), 2) << "the key went with the answer";
}

TEST_F(WizardFlowTest, RenamingAProtectedStreamSavesWithoutANewTest) {
    WizardFlow flow(camera_wizard::flowParts(model->view()), sourceNamed("src_norte"));
    EXPECT_EQ(flow.step(), Step::connection);
    EXPECT_EQ(flow.draft().url, "rtsp://observador@192.168.0.40:554/stream1");
    EXPECT_FALSE(flow.connectionChanged());
    EXPECT_FALSE(flow.connectionProblem());
    ASSERT_TRUE(flow.canSkipTest());
    flow.proceed();
    EXPECT_EQ(flow.step(), Step::done);
    flow.editDraft([](CameraWizardDraft& d) { d.name = "Norte renomeada"; }, false);
    EXPECT_TRUE(flow.canSave());
    EXPECT_EQ(flow.primaryTitle(), "Salvar alterações");
    EXPECT_EQ(flow.primaryHelp(),
              "Atualiza o cadastro em " + model->selectedProfile().name + ". Não inicia a captura.");
    QSignalSpy finished(&flow, &WizardFlow::finished);
    flow.save();
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    const auto sent = requests();
    const auto patch =
        std::find_if(sent.begin(), sent.end(), [](const auto& r) { return r.method == "PATCH"; });
    ASSERT_NE(patch, sent.end());
    const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(patch->body)).object();
    EXPECT_EQ(body["label"], "Norte renomeada");
    EXPECT_FALSE(body.contains("url")) << "the stored address and its password stay";

    // A changed address: skipping is gone and the test is needed again.
    WizardFlow again(camera_wizard::flowParts(model->view()), sourceNamed("src_norte"));
    again.editDraft([](CameraWizardDraft& d) { d.url = "rtsp://observador@192.168.0.41:554/stream1"; }, true);
    EXPECT_FALSE(again.canSkipTest());
    EXPECT_FALSE(again.canSave());
}

TEST_F(WizardFlowTest, AnEditWhileTheStationPatchesTheSameSourceIsRefusedWithItsReason) {
    // The station's patch of the source is on its way, held by the engine.
    delay("PATCH", "/sources/src_norte", 0.8);
    model->patchSource("src_norte", boost::json::object{{"label", "Norte (estação)"}});
    ASSERT_TRUE(waitUntil([&] { return model->busyKeys.busy.peek().contains("patchsrc-src_norte"); }));

    WizardFlow flow(camera_wizard::flowParts(model->view()), sourceNamed("src_norte"));
    flow.proceed();
    flow.editDraft([](CameraWizardDraft& d) { d.name = "Norte renomeada"; }, false);
    ASSERT_TRUE(flow.canSave());
    QSignalSpy finished(&flow, &WizardFlow::finished);
    flow.save();
    EXPECT_FALSE(flow.saving()) << "the button comes back at once";
    EXPECT_EQ(flow.saveError(),
              std::optional<std::string>("Outra alteração desta fonte ainda está em andamento."));
    EXPECT_EQ(finished.count(), 0);

    // Once the station's patch is answered the same edit goes out, after it.
    ASSERT_TRUE(waitUntil([&] { return !model->busyKeys.busy.peek().contains("patchsrc-src_norte"); }));
    ASSERT_TRUE(flow.canSave());
    flow.save();
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    std::vector<std::string> labels;
    for (const auto& r : requests()) {
        if (r.method == "PATCH" && r.path == "/sources/src_norte") {
            labels.push_back(json(r.body)["label"].toString().toStdString());
        }
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"Norte (estação)", "Norte renomeada"}));
}

TEST_F(WizardFlowTest, AnEditedStreamMayMoveToAnAddressWithoutCredentials) {
    WizardFlow flow(camera_wizard::flowParts(model->view()), sourceNamed("src_norte"));
    const std::string asks =
        "O endereço mudou; digite a senha dele (o motor não mostra a atual, e sem ela o teste não passa).";
    flow.editDraft([](CameraWizardDraft& d) { d.url = "rtsp://observador@192.168.0.41:554/stream1"; }, true);
    EXPECT_EQ(flow.connectionProblem(), asks);
    flow.editDraft([](CameraWizardDraft& d) { d.password = "segredo"; }, true);
    EXPECT_FALSE(flow.connectionProblem());
    EXPECT_EQ(flow.composedAddress(), "rtsp://observador:segredo@192.168.0.41:554/stream1");

    flow.editDraft(
        [](CameraWizardDraft& d) {
            d.url = "rtsp://192.168.0.42:554/stream1";
            d.password.clear();
        },
        true);
    EXPECT_FALSE(flow.connectionProblem());
    flow.runTest();
    waitForTest(flow);
    ASSERT_EQ(flow.step(), Step::done);
    QSignalSpy finished(&flow, &WizardFlow::finished);
    flow.save();
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; })) << flow.saveError().value_or("");
    const auto sent = requests();
    const auto patch =
        std::find_if(sent.begin(), sent.end(), [](const auto& r) { return r.method == "PATCH"; });
    ASSERT_NE(patch, sent.end());
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(patch->body)).object()["url"],
              "rtsp://192.168.0.42:554/stream1");
}

TEST_F(WizardFlowTest, AnEditOfAnotherProcessorsSourceNeverSaves) {
    WizardFlow flow(camera_wizard::flowParts(model->view()), sourceNamed("src_norte"));
    QSignalSpy finished(&flow, &WizardFlow::finished);

    // The same processor again, its list without the source: saving is held back.
    model->station.sources.mutate([](std::vector<records::Source>& list) {
        std::erase_if(list, [](const records::Source& s) { return s.id == "src_norte"; });
    });
    renewGeneration();
    ASSERT_TRUE(waitUntil([&] {
        return flow.draft().url == "rtsp://observador@192.168.0.40:554/stream1" &&
               flow.saveHold().has_value();
    }));
    EXPECT_FALSE(flow.canSave());
    flow.proceed();
    ASSERT_EQ(flow.step(), Step::done);
    EXPECT_FALSE(flow.primaryEnabled());
    EXPECT_EQ(flow.primaryHelp(), flow.saveHold());
    EXPECT_EQ(finished.count(), 0);

    // Another processor: the sheet closes.
    model->epochs.counter += 1;
    model->epochs.current =
        connection::EndpointGeneration{"prof_outro", model->epochs.current.origin, model->epochs.counter};
    model->link.api.set(std::make_shared<connection::APIClient>(
        model->link.api.peek()->baseURL(), std::nullopt, model->epochs.current, false, clock));
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
}

} // namespace
