// The region editor's lifecycle and drawing operations against the stand-in engine, with the
// operator's answers scripted: closing, keeping on editing, a pending save-then-close, a second close
// while one is pending, a failing save, and what leaving the observe screen asks.

#include "AwaitTask.h"
#include "OperationsFixture.h"
#include "records/Equality.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <deque>

namespace orvane::app::testing {
namespace {

using orvane::testing::waitUntil;

// Answers each alert with the next scripted button, after running what the operator "did" meanwhile.
class ScriptedAnswers final : public ModelDialogs {
public:
    struct Answer {
        int button = -1;
        std::function<void()> meanwhile;
    };
    std::deque<Answer> script;
    std::vector<AlertRequest> asked;

    int runAlert(const AlertRequest& alert) override {
        asked.push_back(alert);
        if (script.empty()) {
            return -1;
        }
        Answer next = std::move(script.front());
        script.pop_front();
        if (next.meanwhile) {
            next.meanwhile();
        }
        return next.button;
    }
    std::optional<std::string> chooseFolder(const FolderRequest&) override { return std::nullopt; }
};

constexpr int save = 0;
constexpr int discard = 1;
constexpr int keepEditing = 2;

class RegionEditLifecycleTest : public OperationsFixture {
protected:
    void SetUp() override {
        OperationsFixture::SetUp();
        // A short region and a kindless one sit before the demo's regions: the editor cannot open
        // the first and reads the second as ground.
        QJsonArray regions =
            engineObject("/scenes/" + QString::fromStdString(sceneID)).value("regions").toArray();
        regions.prepend(QJsonObject{
            {"id", "reg_kindless"},
            {"polygon", QJsonArray{QJsonArray{0.0, 0.0}, QJsonArray{0.3, 0.0}, QJsonArray{0.3, 0.3}}}});
        regions.prepend(QJsonObject{{"id", "reg_short"},
                                    {"label", "linha"},
                                    {"polygon", QJsonArray{QJsonArray{0.1, 0.1}, QJsonArray{0.2, 0.2}}}});
        const auto put =
            engine.request("PUT", "/api/v1/scenes/" + QString::fromStdString(sceneID) + "/regions",
                           QJsonDocument(QJsonObject{{"regions", regions}}).toJson());
        ASSERT_EQ(put.status, 200) << put.body.toStdString();
        link();
        model->dialogs = answers;
        ASSERT_EQ(model->link.state.peek()->memory->sceneId, sceneID);
    }

    void open() {
        model->beginRegionEdit();
        ASSERT_TRUE(model->regionEditor.regionEditing.peek());
        ASSERT_TRUE(waitUntil([&] { return !model->station.regionsLoading.peek(); }));
        ASSERT_TRUE(model->regionEditor.regionEditSession.peek());
        clearRequests();
    }

    // One unsaved change: the sky region is switched off.
    void editSomething() { model->setRegionEnabledInSession("reg_ceu0norte", false); }

    std::vector<LoggedRequest> regionPuts() const {
        std::vector<LoggedRequest> out;
        for (const LoggedRequest& request : requests()) {
            if (request.method == "PUT") {
                out.push_back(request);
            }
        }
        return out;
    }

    QJsonArray sentRegions(const LoggedRequest& put) const {
        return QJsonDocument::fromJson(QByteArray::fromStdString(put.body))
            .object()
            .value("regions")
            .toArray();
    }

    QJsonObject engineRegion(const QString& id) const {
        for (const QJsonValue& region :
             engineObject("/scenes/" + QString::fromStdString(sceneID)).value("regions").toArray()) {
            if (region.toObject().value("id").toString() == id) {
                return region.toObject();
            }
        }
        return {};
    }

    bool saving() const { return model->busyKeys.busy.peek().contains("regions-" + sceneID); }

    const std::string sceneID = "scn_norte_2";
    std::shared_ptr<ScriptedAnswers> answers = std::make_shared<ScriptedAnswers>();
};

TEST_F(RegionEditLifecycleTest, OpeningBuildsTheSessionFromTheReadableRegionsOnly) {
    open();
    const RegionEditSession& session = *model->regionEditor.regionEditSession.peek();
    std::vector<std::string> ids;
    for (const EditablePolygon& p : session.polygons) {
        ids.push_back(p.id);
    }
    EXPECT_EQ(ids,
              (std::vector<std::string>{"reg_kindless", "reg_ceu0norte", "reg_chao0morro", "reg_arvore01"}));
    EXPECT_EQ(session.polygons[0].kind, "terrain");
    EXPECT_EQ(model->regionEditor.regionEditSessionSavedSnapshot.peek(), session.polygons);
    EXPECT_TRUE(model->settings.prefs.peek().showRegions);
    EXPECT_FALSE(model->hasUnresolvedRegionEditState());
}

TEST_F(RegionEditLifecycleTest, ClosingWithoutChangesAsksNothingAndKeepingOnEditingRunsNothing) {
    open();
    int closed = 0;
    EXPECT_EQ(model->endRegionEdit([&] { ++closed; }), AppModel::RegionEditEndOutcome::closed);
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(answers->asked.empty());
    EXPECT_FALSE(model->regionEditor.regionEditing.peek());
    EXPECT_FALSE(model->regionEditor.regionEditSession.peek());

    open();
    editSomething();
    answers->script.push_back({keepEditing, {}});
    int failed = 0;
    EXPECT_EQ(model->endRegionEdit([&] { ++closed; }, [&] { ++failed; }),
              AppModel::RegionEditEndOutcome::keptEditing);
    ASSERT_EQ(answers->asked.size(), 1u);
    EXPECT_EQ(answers->asked[0].message, "Descartar as alterações nas anotações?");
    EXPECT_EQ(answers->asked[0].buttons,
              (std::vector<std::string>{"Salvar", "Descartar", "Continuar editando"}));
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(failed, 0);
    EXPECT_TRUE(model->regionEditor.regionEditing.peek());
    EXPECT_TRUE(model->hasUnsavedRegionEdits());

    answers->script.push_back({discard, {}});
    EXPECT_EQ(model->endRegionEdit([&] { ++closed; }), AppModel::RegionEditEndOutcome::closed);
    EXPECT_EQ(closed, 2);
    EXPECT_TRUE(regionPuts().empty());
}

TEST_F(RegionEditLifecycleTest, SaveThenCloseSendsUntouchedRegionsAsTheEngineGaveThem) {
    open();
    editSomething();
    answers->script.push_back({save, {}});
    int closed = 0;
    EXPECT_EQ(model->endRegionEdit([&] { ++closed; }), AppModel::RegionEditEndOutcome::pending);
    EXPECT_TRUE(model->regionEditor.regionEditing.peek()); // open until the save ends
    ASSERT_TRUE(waitUntil([&] { return closed == 1; }));
    EXPECT_FALSE(model->regionEditor.regionEditing.peek());

    const std::vector<LoggedRequest> puts = regionPuts();
    ASSERT_EQ(puts.size(), 1u);
    const QJsonArray sent = sentRegions(puts[0]);
    ASSERT_EQ(sent.size(), 5);
    // The short one and the kindless one went back untouched, without keys they never had.
    EXPECT_EQ(sent[0].toObject(),
              (QJsonObject{{"id", "reg_short"},
                           {"label", "linha"},
                           {"polygon", QJsonArray{QJsonArray{0.1, 0.1}, QJsonArray{0.2, 0.2}}}}));
    EXPECT_FALSE(sent[1].toObject().contains("kind"));
    EXPECT_EQ(sent[2].toObject().value("enabled"), false);
    EXPECT_EQ(engineRegion("reg_short").value("label"), "linha");
}

TEST_F(RegionEditLifecycleTest, ASecondCloseWhileOneIsPendingReplacesItsCallbacks) {
    open();
    editSomething();
    delay("PUT", "/scenes/" + QString::fromStdString(sceneID) + "/regions", 0.5);
    answers->script.push_back({save, {}});
    int first = 0;
    int second = 0;
    EXPECT_EQ(model->endRegionEdit([&] { ++first; }, [&] { ++first; }),
              AppModel::RegionEditEndOutcome::pending);
    EXPECT_EQ(model->endRegionEdit([&] { ++second; }), AppModel::RegionEditEndOutcome::pending);
    EXPECT_EQ(answers->asked.size(), 1u);
    ASSERT_TRUE(waitUntil([&] { return second == 1; }));
    EXPECT_EQ(first, 0);
    EXPECT_FALSE(model->regionEditor.regionEditing.peek());
    EXPECT_EQ(regionPuts().size(), 1u);
}

TEST_F(RegionEditLifecycleTest, AFailedSaveThenCloseKeepsTheEditorAndRunsOnlyTheFailureCallback) {
    open();
    editSomething();
    const RegionEditSession before = *model->regionEditor.regionEditSession.peek();
    refuse("PUT", "/scenes/" + QString::fromStdString(sceneID) + "/regions", "Recusado pelo motor");
    answers->script.push_back({save, {}});
    int closed = 0;
    int failed = 0;
    EXPECT_EQ(model->endRegionEdit([&] { ++closed; }, [&] { ++failed; }),
              AppModel::RegionEditEndOutcome::pending);
    ASSERT_TRUE(waitUntil([&] { return failed == 1 && !saving(); }));
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(model->regionEditor.regionEditing.peek());
    EXPECT_EQ(*model->regionEditor.regionEditSession.peek(), before);
    EXPECT_FALSE(model->regionEditClosePending);
    const std::vector<std::string> texts = noticeTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Salvar regiões: Recusado pelo motor"), texts.end());
}

TEST_F(RegionEditLifecycleTest, ASaveThatNeverStartsAnswersOnceAndNoOutcomeThatDidNotHappenRuns) {
    open();
    // A shape of one or two corners cannot be saved: the answer is "kept editing", and neither
    // callback runs (nothing was closed, nothing failed).
    const ViewScale scale{800, 450};
    model->beginDrawingNewRegion();
    model->regionPointerDown({0.2, 0.2}, 1, scale);
    model->regionPointerDown({0.4, 0.2}, 1, scale);
    int closed = 0;
    int failed = 0;
    EXPECT_EQ(model->saveThenCloseRegionEdit([&] { ++closed; }, [&] { ++failed; }),
              AppModel::RegionEditEndOutcome::keptEditing);
    settle();
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(failed, 0);
    EXPECT_TRUE(model->regionEditor.regionEditing.peek());
    EXPECT_FALSE(model->regionEditClosePending);
    model->cancelDrawingNewRegion();

    // A save refused because the same save is under way: its caller hears a failure once, after
    // `saveRegions` returned; the waiters of the save under way hear that save's own end.
    delay("PUT", "/scenes/" + QString::fromStdString(sceneID) + "/regions", 0.3);
    int firstSaved = 0;
    model->saveRegions(sceneID, model->regionsForSession(), [&] { ++firstSaved; });
    int waiterSaved = 0;
    int waiterFailed = 0;
    model->regionSaveSuccessWaiters[sceneID].push_back([&] { ++waiterSaved; });
    model->regionSaveFailureWaiters[sceneID].push_back([&] { ++waiterFailed; });
    int refusedSaved = 0;
    int refusedFailed = 0;
    model->saveRegions(
        sceneID, model->regionsForSession(), [&] { ++refusedSaved; }, [&] { ++refusedFailed; });
    EXPECT_EQ(refusedFailed, 0) << "told on a turn of its own";
    ASSERT_TRUE(waitUntil([&] { return firstSaved == 1 && !saving(); }));
    settle();
    EXPECT_EQ(refusedFailed, 1);
    EXPECT_EQ(refusedSaved, 0);
    EXPECT_EQ(waiterSaved, 1);
    EXPECT_EQ(waiterFailed, 0);
    EXPECT_EQ(regionPuts().size(), 1u);
}

TEST_F(RegionEditLifecycleTest, ASaveInFlightIsAskedAboutAndWaitedForNotRepeated) {
    open();
    delay("PUT", "/scenes/" + QString::fromStdString(sceneID) + "/regions", 0.5);
    model->saveRegions(sceneID, model->regionsForSession());
    ASSERT_TRUE(saving());
    EXPECT_FALSE(model->hasUnsavedRegionEdits());
    EXPECT_TRUE(model->hasUnresolvedRegionEditState());
    answers->script.push_back({save, {}});
    int closed = 0;
    EXPECT_EQ(model->endRegionEdit([&] { ++closed; }), AppModel::RegionEditEndOutcome::pending);
    EXPECT_EQ(answers->asked.size(), 1u);
    ASSERT_TRUE(waitUntil([&] { return closed == 1; }));
    EXPECT_EQ(regionPuts().size(), 1u);
}

TEST_F(RegionEditLifecycleTest, TheEditStateIsCheckedAgainAfterTheQuestion) {
    open();
    editSomething();
    // The editor ends while the question is up: "Salvar" has nothing left to save.
    answers->script.push_back({save, [&] { model->forceEndRegionEdit(); }});
    int closed = 0;
    EXPECT_EQ(model->endRegionEdit([&] { ++closed; }), AppModel::RegionEditEndOutcome::closed);
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(regionPuts().empty());

    // A new edit opened meanwhile is not closed by an answer about the old one, and the caller
    // does not go on.
    open();
    editSomething();
    answers->script.push_back({discard, [&] {
                                   model->forceEndRegionEdit();
                                   model->beginRegionEdit();
                               }});
    EXPECT_EQ(model->endRegionEdit([&] { ++closed; }), AppModel::RegionEditEndOutcome::keptEditing);
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(model->regionEditor.regionEditing.peek());
    EXPECT_TRUE(model->regionEditor.regionEditSession.peek());
}

TEST_F(RegionEditLifecycleTest, SaveAnsweredForAnEngineTheModelNoLongerFollowsSendsNothingAndSaysSo) {
    open();
    editSomething();
    const std::shared_ptr<connection::APIClient> followed = model->link.api.peek();
    // While the question is up, the profile in use moves to another address and the model follows.
    answers->script.push_back({save, [&] {
                                   connection::ProcessorProfile moved = model->selectedProfile();
                                   moved.origin = "http://127.0.0.1:1";
                                   model->store->upsert(moved);
                                   model->reconnect();
                               }});
    int closed = 0;
    int failed = 0;
    EXPECT_EQ(model->endRegionEdit([&] { ++closed; }, [&] { ++failed; }),
              AppModel::RegionEditEndOutcome::closed);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(failed, 0);
    EXPECT_FALSE(model->regionEditor.regionEditing.peek());
    // The engine's address the model followed until then, asked after the model's tasks ended: a
    // save sent to it would be there before the marker.
    ASSERT_TRUE(orvane::testing::settle());
    ASSERT_TRUE(orvane::testing::passMarker(followed));
    EXPECT_TRUE(regionPuts().empty()) << "the edits went to an engine they were not asked for";
    const std::vector<std::string> texts = noticeTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        "As edições de anotação não foram salvas: o processador mudou enquanto a pergunta "
                        "estava aberta."),
              texts.end());
}

TEST_F(RegionEditLifecycleTest, LeavingTheObserveScreenAsksAndKeepingOnEditingStaysPut) {
    open();
    editSomething();
    model->navigation.reviewEventID.set(std::string("evt"));
    answers->script.push_back({keepEditing, {}});
    model->select(Section::events);
    EXPECT_EQ(model->navigation.section.peek(), Section::observe);
    EXPECT_EQ(model->navigation.reviewEventID.peek(), "evt");

    // Going to the observe section itself never asks.
    model->select(Section::observe);
    EXPECT_EQ(answers->asked.size(), 1u);

    // A save that fails brings the operator back to the editor.
    refuse("PUT", "/scenes/" + QString::fromStdString(sceneID) + "/regions", "Recusado");
    answers->script.push_back({save, {}});
    model->select(Section::station);
    EXPECT_EQ(model->navigation.section.peek(), Section::station);
    ASSERT_TRUE(waitUntil([&] { return model->navigation.section.peek() == Section::observe; }));
    EXPECT_TRUE(model->regionEditor.regionEditing.peek());

    // Activating a source while the operator keeps editing sends nothing.
    clearRequests();
    answers->script.push_back({keepEditing, {}});
    model->activateSource("src_quintal", "realtime", 0);
    ASSERT_TRUE(waitUntil([&] { return answers->asked.size() == 3; }));
    EXPECT_FALSE(model->busyKeys.busy.peek().contains("activate"));
    for (const LoggedRequest& request : requests()) {
        EXPECT_EQ(request.path.find("/activate"), std::string::npos) << request.path;
    }
}

TEST_F(RegionEditLifecycleTest, DrawingANewRegionSavesItWithTheRestAndRebuildsTheSession) {
    open();
    model->beginDrawingNewRegion();
    model->regionEditor.regionKind.set("terrain");
    const ViewScale scale{800, 450};
    model->regionPointerDown({0.1, 0.8}, 1, scale);
    model->regionPointerDown({0.3, 0.8}, 1, scale);
    // A double press: the first press adds a vertex, the second removes it again and closes; with
    // only two others left the close fails.
    model->regionPointerDown({0.3, 0.95}, 1, scale);
    model->regionPointerDown({0.3, 0.95}, 2, scale);
    EXPECT_EQ(model->regionEditor.regionDraft.peek().size(), 2u);
    EXPECT_FALSE(model->regionEditor.regionDraftClosed.peek());
    EXPECT_EQ(noticeTexts().front(), "Um polígono precisa de pelo menos 3 pontos.");

    // A single press, then a double click elsewhere: its first press adds a vertex, its second
    // takes it back and closes.
    model->regionPointerDown({0.2, 0.95}, 1, scale);
    model->regionPointerDown({0.1, 0.95}, 1, scale);
    model->regionPointerDown({0.1, 0.95}, 2, scale);
    EXPECT_EQ(model->regionEditor.regionDraft.peek().size(), 3u);
    EXPECT_TRUE(model->regionEditor.regionDraftClosed.peek());
    model->regionPointerDown({0.9, 0.9}, 1, scale); // a closed draft takes no vertex
    EXPECT_EQ(model->regionEditor.regionDraft.peek().size(), 3u);

    model->regionEditor.regionLabel.set("  telhado \t");
    ASSERT_TRUE(model->canSaveRegionDraft());
    model->saveRegionDraft();
    ASSERT_TRUE(waitUntil([&] { return !model->regionEditor.regionDrawingNew.peek(); }));
    const QJsonArray sent = sentRegions(regionPuts().at(0));
    ASSERT_EQ(sent.size(), 6);
    const QJsonObject added = sent[5].toObject();
    EXPECT_EQ(added.value("label"), "telhado");
    EXPECT_EQ(added.value("kind"), "terrain");
    EXPECT_EQ(added.value("enabled"), true);
    EXPECT_EQ(added.value("polygon").toArray().size(), 3);
    EXPECT_EQ(sent[0].toObject().value("id"), "reg_short");
    // The session holds the new polygon, nothing is unsaved and there is nothing to undo.
    EXPECT_EQ(model->regionEditor.regionEditSession.peek()->polygons.size(), 5u);
    EXPECT_FALSE(model->hasUnsavedRegionEdits());
    EXPECT_TRUE(model->regionEditor.regionEditSession.peek()->undoStack.empty());
}

TEST_F(RegionEditLifecycleTest, AShapeBeingDrawnCountsAsUnsavedAndSalvarKeepsIt) {
    struct Case {
        const char* name;
        int points;
        bool closed;
        // "Salvar" sends the shape with the rest; one of fewer than 3 points keeps the editor open.
        bool saves;
    };
    const ViewScale scale{800, 450};
    for (const Case& c : {Case{"closed, unnamed", 3, true, true}, Case{"unclosed, unnamed", 4, false, true},
                          Case{"a single point", 1, false, false}}) {
        SCOPED_TRACE(c.name);
        answers->asked.clear();
        open();
        model->beginDrawingNewRegion();
        for (int i = 0; i < c.points; ++i) {
            model->regionPointerDown({0.1 + 0.2 * i, 0.2 + 0.1 * (i % 2)}, 1, scale);
        }
        if (c.closed) {
            model->closeRegionDraft(std::nullopt, RegionEditingState::regionCloseTolerance);
        }
        EXPECT_FALSE(model->hasUnsavedRegionEdits()) << "the session itself is untouched";
        EXPECT_TRUE(model->hasUnresolvedRegionEditState()) << "the quit flow asks";

        // Leaving for another section asks the editor's question.
        answers->script.push_back({save, {}});
        model->select(Section::events);
        ASSERT_EQ(answers->asked.size(), 1u);
        EXPECT_EQ(answers->asked[0].message, "Descartar as alterações nas anotações?");
        if (!c.saves) {
            EXPECT_EQ(model->navigation.section.peek(), Section::observe);
            EXPECT_TRUE(model->regionEditor.regionEditing.peek());
            EXPECT_EQ(model->regionEditor.regionDraft.peek().size(), 1u);
            EXPECT_EQ(noticeTexts().front(), "A área desenhada tem menos de 3 pontos e não foi salva: "
                                             "complete-a ou use “Voltar” para descartá-la.");
            EXPECT_TRUE(regionPuts().empty());
            answers->script.push_back({discard, {}});
            EXPECT_EQ(model->endRegionEdit(), AppModel::RegionEditEndOutcome::closed);
            model->select(Section::observe);
            continue;
        }
        ASSERT_TRUE(waitUntil([&] { return !model->regionEditor.regionEditing.peek(); }));
        EXPECT_EQ(model->navigation.section.peek(), Section::events);
        const std::vector<LoggedRequest> puts = regionPuts();
        ASSERT_EQ(puts.size(), 1u);
        const QJsonArray sent = sentRegions(puts[0]);
        const QJsonObject drawn = sent.last().toObject();
        EXPECT_EQ(drawn.value("polygon").toArray().size(), c.points);
        EXPECT_EQ(drawn.value("kind"), "sky");
        EXPECT_EQ(drawn.value("label"), QString("Céu %1").arg(sent.size()));
        // The engine holds it: the next editor shows it among the scene's regions.
        EXPECT_EQ(engineRegion(drawn.value("id").toString()).value("polygon").toArray().size(), c.points);
        model->select(Section::observe);
    }
}

TEST_F(RegionEditLifecycleTest, AnotherWayIntoTheOpenEditorKeepsItsWork) {
    open();
    editSomething();
    model->beginDrawingNewRegion();
    model->regionPointerDown({0.2, 0.2}, 1, ViewScale{800, 450});
    model->navigation.section.set(Section::station);
    model->beginRegionEdit();
    EXPECT_EQ(model->navigation.section.peek(), Section::observe) << "the open editor comes forward";
    EXPECT_TRUE(model->hasUnsavedRegionEdits());
    EXPECT_EQ(model->regionEditor.regionDraft.peek().size(), 1u);
    EXPECT_TRUE(model->regionEditor.regionDrawingNew.peek());
    EXPECT_TRUE(answers->asked.empty());
}

TEST_F(RegionEditLifecycleTest, AnEditorWhoseSceneIsNoLongerShownEndsWithTheQuestion) {
    const auto showScene = [&](const std::string& scene) {
        model->link.state.mutate(
            [&](std::optional<records::EngineState>& held) { held->memory->sceneId = scene; });
    };
    // Unchanged: it closes without a word once the engine shows another scene.
    open();
    showScene("scn_quintal");
    EXPECT_FALSE(model->regionEditSceneShown());
    ASSERT_TRUE(waitUntil([&] { return !model->regionEditor.regionEditing.peek(); }));
    EXPECT_TRUE(answers->asked.empty());

    // With a change, the question of "Cancelar" comes; keeping on editing draws nothing and takes no
    // vertex over the other picture, and says so.
    showScene(sceneID);
    open();
    editSomething();
    answers->script.push_back({keepEditing, {}});
    showScene("scn_quintal");
    showScene("scn_outra"); // asked once, for the first change
    ASSERT_TRUE(waitUntil([&] { return answers->asked.size() == 1; }));
    ASSERT_TRUE(orvane::testing::settle());
    EXPECT_EQ(answers->asked.size(), 1u);
    EXPECT_TRUE(model->regionEditor.regionEditing.peek());
    EXPECT_EQ(model->station.regionsSceneID.peek(), sceneID);
    EXPECT_NE(noticeTexts().front().find("não é mais a exibida"), std::string::npos);
    model->beginDrawingNewRegion();
    model->regionPointerDown({0.2, 0.2}, 1, ViewScale{800, 450});
    EXPECT_TRUE(model->regionEditor.regionDraft.peek().empty());

    // "Salvar" sends the edits to the scene they were made on.
    answers->script.push_back({save, {}});
    model->beginRegionEdit();
    ASSERT_TRUE(waitUntil([&] { return model->station.regionsSceneID.peek() == "scn_outra"; }));
    const std::vector<LoggedRequest> puts = regionPuts();
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_EQ(puts[0].path, "/scenes/" + sceneID + "/regions");
    EXPECT_EQ(engineRegion("reg_ceu0norte").value("enabled"), false);
}

TEST_F(RegionEditLifecycleTest, KeysDeleteUndoAndEscapeLayerByLayer) {
    open();
    const ViewScale scale{1000, 1000};
    // The ground polygon of the demo, selected: a press on its first vertex grabs it.
    const EditablePolygon ground = *model->regionEditor.regionEditSession.peek()->polygon("reg_chao0morro");
    const QPointF first = ground.vertices[0];
    model->regionEditor.regionEditSession.mutate(
        [](std::optional<RegionEditSession>& s) { s->selectPolygon("reg_chao0morro"); });
    model->regionPointerDown(first, 1, scale);
    model->regionPointerReleased();
    ASSERT_EQ(model->regionEditor.regionEditSession.peek()->selectedVertexIndex, 0u);
    const std::size_t count = ground.vertices.size();
    model->regionDeleteKeyPressed();
    EXPECT_EQ(model->regionEditor.regionEditSession.peek()->polygon("reg_chao0morro")->vertices.size(),
              count - 1);
    EXPECT_TRUE(model->canSaveRegionEdits());
    model->undoRegionEdit();
    EXPECT_EQ(model->regionEditor.regionEditSession.peek()->polygon("reg_chao0morro")->vertices.size(),
              count);
    EXPECT_FALSE(model->hasUnsavedRegionEdits());

    // Escape clears the selection first, then closes the editor.
    model->regionEscapePressed();
    EXPECT_FALSE(model->regionEditor.regionEditSession.peek()->selectedPolygonID);
    EXPECT_TRUE(model->regionEditor.regionEditing.peek());
    model->regionEscapePressed();
    EXPECT_FALSE(model->regionEditor.regionEditing.peek());
}

} // namespace
} // namespace orvane::app::testing
