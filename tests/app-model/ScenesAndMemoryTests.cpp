// Scene loading, region saves with their waiters, scene memory and scene and calibration writes,
// against the stand-in engine.
#include "AwaitTask.h"
#include "EngineLinkFixture.h"
#include "records/Equality.h"
#include "records/Source.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <boost/json.hpp>

namespace orvane::app::testing {
namespace {

using orvane::testing::waitUntil;
using namespace std::chrono_literals;

// Each case looks at two sides: what the model stores (scenes, notices, busy keys) and what the
// engine saw or holds (its request log, its own answers). The control calls stage failures, delays
// and stalls for one path, so they have to come before the action they are meant to disturb.
class ScenesAndMemoryTest : public EngineLinkFixture {
protected:
    // Settles before it loads, so the requests of connecting are over, and clears the log last:
    // paths() then holds only what the test itself causes. Of the scenes, only the list of
    // src_norte is asked for here; cases about src_quintal rely on it being absent.
    void connectModel() {
        build();
        connectFully();
        settle();
        ASSERT_TRUE(awaitDone(model->loadScenes("src_norte")));
        clearRequests();
    }

    // The newest notice stands at the front of the list. With no notice at all this gives an empty
    // string, so a comparison fails with a readable value instead of reading past the end.
    std::string lastNotice() const {
        return model->noticeBoard.notices.peek().items.empty()
                   ? std::string()
                   : model->noticeBoard.notices.peek().items.front().text;
    }
    bool noticed(const std::string& text) const {
        const auto& items = model->noticeBoard.notices.peek().items;
        return std::any_of(items.begin(), items.end(), [&](const auto& item) { return item.text == text; });
    }

    // Asks the engine directly rather than the model, so it shows what a save really left there,
    // in the engine's order. A reply without a regions array gives an empty list.
    std::vector<std::string> regionIDs(const std::string& sceneID) const {
        std::vector<std::string> ids;
        const auto reply = engine.request("GET", "/api/v1/scenes/" + QString::fromStdString(sceneID));
        for (const QJsonValue& region :
             QJsonDocument::fromJson(reply.body).object().value("regions").toArray()) {
            ids.push_back(region.toObject().value("id").toString().toStdString());
        }
        return ids;
    }

    // The rules the engine lists for a scene.
    std::size_t engineRuleCount(const std::string& sceneID) const {
        // The reply is a bare JSON array, unlike a scene, which is an object with its regions
        // inside. Anything but an array counts as 0.
        const auto reply =
            engine.request("GET", "/api/v1/scenes/" + QString::fromStdString(sceneID) + "/patterns");
        return static_cast<std::size_t>(QJsonDocument::fromJson(reply.body).array().size());
    }

    // The last scene in the list of src_norte, which the use of back() below depends on, and also
    // the scene the engine names for the memory.
    const std::string scene = "scn_norte_2";
};

TEST_F(ScenesAndMemoryTest, LoadingScenesFillsBothIndexes) {
    connectModel();
    ASSERT_TRUE(model->station.scenesBySource.peek().contains("src_norte"));
    EXPECT_TRUE(model->station.scenesByID.peek().contains("scn_norte_1"));
    EXPECT_TRUE(model->station.scenesByID.peek().contains(scene));

    // One scene read alone replaces it in both indexes; a scene of no list only in the id index.
    model->station.scenesByID.mutate([&](auto& known) { known[scene].label = "velha"; });
    // Both copies get a stale label, so a load that refreshed only one index would leave "velha"
    // in the other and be caught.
    model->station.scenesBySource.mutate([&](auto& held) { held["src_norte"].back().label = "velha"; });
    ASSERT_TRUE(awaitDone(model->loadScene(scene)));
    EXPECT_NE(model->station.scenesByID.peek().at(scene).label, "velha");
    EXPECT_NE(model->station.scenesBySource.peek().at("src_norte").back().label, "velha");
    // This scene belongs to src_quintal, whose list was not loaded. Reading it alone must not
    // create a list for that source, since one scene would then stand for all of its scenes.
    ASSERT_TRUE(awaitDone(model->loadScene("scn_quintal_1")));
    EXPECT_TRUE(model->station.scenesByID.peek().contains("scn_quintal_1"));
    EXPECT_FALSE(model->station.scenesBySource.peek().contains("src_quintal"));
    EXPECT_FALSE(model->station.regionsLoading.peek());

    // A load of an unknown id still ends, so awaiting it is fine; the failure shows as a notice
    // that starts with "Cena: ".
    ASSERT_TRUE(awaitDone(model->loadScene("scn_nenhuma")));
    EXPECT_TRUE(lastNotice().starts_with("Cena: ")) << lastNotice();
}

// Waiters are kept per scene id in two maps, and the end of a save runs one kind and drops both.
// Success goes notice, continuation, waiters in the order they were added; failure goes onFailure,
// waiters, notice.
TEST_F(ScenesAndMemoryTest, ASaveSaysSoThenRunsItsContinuationThenTheWaiters) {
    connectModel();
    std::vector<std::string> order;
    model->regionSaveSuccessWaiters[scene].push_back([&] { order.push_back("waiter 1"); });
    model->regionSaveSuccessWaiters[scene].push_back([&] { order.push_back("waiter 2"); });
    model->regionSaveFailureWaiters[scene].push_back([&] { order.push_back("failure waiter"); });
    std::vector<records::SceneRegion> regions = model->scene(scene)->regions.value();
    regions.pop_back();
    model->saveRegions(
        scene, regions,
        [&] {
            EXPECT_TRUE(lastNotice().starts_with("Anotações da cena salvas (versão ")) << lastNotice();
            order.push_back("then");
        },
        [&] { order.push_back("onFailure"); });
    // The key is taken inside the call, before the event loop turns, so another press in the same
    // turn already finds it.
    EXPECT_TRUE(model->busyKeys.busy.peek().contains("regions-" + scene));
    settle();
    EXPECT_EQ(order, (std::vector<std::string>{"then", "waiter 1", "waiter 2"}));
    EXPECT_EQ(model->scene(scene)->regions->size(), regions.size());
    // The failure waiter did not run, yet it must be gone too; left behind, it would fire at the
    // end of some later save it has nothing to do with.
    EXPECT_TRUE(model->regionSaveSuccessWaiters.empty() && model->regionSaveFailureWaiters.empty());
    EXPECT_EQ(lastNotice(),
              "Anotações da cena salvas (versão " + std::to_string(*model->scene(scene)->regionsVersion) +
                  "); o motor passa a registrá-las nos eventos desta cena. Elas não recortam a detecção.");

    // A failure: the caller first, then the waiters, then the notice.
    order.clear();
    // The message in this body is what the notice later repeats after "Salvar regiões: ".
    control("fail", QJsonObject{{"path", "/api/v1/scenes/" + QString::fromStdString(scene) + "/regions"},
                                {"status", 409},
                                {"body", R"({"error":{"code":"x","message":"Versão antiga."}})"}});
    model->regionSaveSuccessWaiters[scene].push_back([&] { order.push_back("success waiter"); });
    model->regionSaveFailureWaiters[scene].push_back([&] {
        EXPECT_FALSE(noticed("Salvar regiões: Versão antiga."));
        order.push_back("failure waiter");
    });
    model->saveRegions(
        scene, {}, [&] { order.push_back("then"); },
        [&] {
            EXPECT_FALSE(noticed("Salvar regiões: Versão antiga."));
            order.push_back("onFailure");
        });
    settle();
    EXPECT_EQ(order, (std::vector<std::string>{"onFailure", "failure waiter"}));
    EXPECT_EQ(lastNotice(), "Salvar regiões: Versão antiga.");
    // The refused save asked for an empty list, so a model that stored its request before the
    // answer would show 0 regions here.
    EXPECT_EQ(model->scene(scene)->regions->size(), regions.size()) << "the stored scene stays";
}

// A reconnect cuts the save off, in one case in the same turn as the call, before anything is
// sent, and in the other with the PUT already at the engine. Either way the caller and the failure
// waiter hear of it exactly once, and the success side not at all.
TEST_F(ScenesAndMemoryTest, ASaveThatCannotStartOrCountsNoMoreEndsAsFailedOnce) {
    connectModel();
    struct Case {
        const char* name;
        // Delays the answer so that the switch comes while the request is on its way.
        bool whileSending;
    };
    for (const Case& c :
         {Case{"switched before the save starts", false}, Case{"switched while it is sent", true}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(awaitDone(model->loadScenes("src_norte")));
        clearRequests();
        if (c.whileSending) {
            control("delay",
                    QJsonObject{{"path", "/api/v1/scenes/" + QString::fromStdString(scene) + "/regions"},
                                {"seconds", 0.6}});
        }
        int then = 0;
        int failed = 0;
        int successWaiter = 0;
        int failureWaiter = 0;
        model->regionSaveSuccessWaiters[scene].push_back([&] { ++successWaiter; });
        model->regionSaveFailureWaiters[scene].push_back([&] { ++failureWaiter; });
        // Taken before the save so that new notices can be told from old ones later: with 2 before
        // and 5 after, the first 3 are new.
        const std::size_t notices = model->noticeBoard.notices.peek().items.size();
        model->saveRegions(
            scene, model->scene(scene)->regions.value(), [&] { ++then; }, [&] { ++failed; });
        if (c.whileSending) {
            // Without this wait the reconnect could overtake the request, and the case would be
            // the same as the first one.
            ASSERT_TRUE(
                waitUntil([&] { return indexOf(paths(), "PUT /scenes/" + scene + "/regions") >= 0; }));
        }
        model->reconnect();
        ASSERT_TRUE(waitUntil([&] { return failed > 0; }, 30s));
        // The wait above ends at the first failure call; settling gives a second one the time to
        // show up in the counters.
        settle();
        EXPECT_EQ(then, 0);
        EXPECT_EQ(failed, 1);
        EXPECT_EQ(failureWaiter, 1);
        EXPECT_EQ(successWaiter, 0);
        EXPECT_FALSE(model->busyKeys.busy.peek().contains("regions-" + scene));
        // The PUT is in the log only in the case that waited for it; a save cut off before its
        // start sends nothing.
        EXPECT_EQ(indexOf(paths(), "PUT /scenes/" + scene + "/regions") >= 0, c.whileSending);
        // The next pass loads scenes again and needs a connected model for it.
        ASSERT_TRUE(waitUntil([&] { return model->link.connection.peek().isConnected(); }, 30s));
        settle();
        const auto& items = model->noticeBoard.notices.peek().items;
        EXPECT_TRUE(
            std::none_of(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(items.size() - notices),
                         [](const auto& item) { return item.text.starts_with("Anotações da cena salvas"); }));
    }
}

// The engine takes a scene's regions as one list, so a change to one row sends all of them. That
// makes it matter what the model knows of the scene before it sends.
TEST_F(ScenesAndMemoryTest, RegionRowsSaveTheWholeListAndADeleteNeverErasesAnUnreadScene) {
    connectModel();
    // The last of the scene's three regions, which is why the check below looks at back().
    model->setRegionEnabled(scene, "reg_arvore01", true);
    settle();
    const std::optional<records::Scene> saved = model->scene(scene);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->regions->size(), 3u);
    EXPECT_EQ(saved->regions->back().enabled, true);

    clearRequests();
    model->setRegionEnabled(scene, "reg_nenhuma", false);
    settle();
    EXPECT_TRUE(paths().empty()) << "an unknown region saves nothing";

    // A scene the model never read: it is read first, and only the one region goes.
    model->station.scenesBySource.set({});
    model->station.scenesByID.set({});
    // With both indexes emptied the model has no list to take the region from. A save built on
    // that would send an empty list and erase the other two regions, so a GET has to come first.
    model->deleteRegion(scene, "reg_arvore01");
    ASSERT_TRUE(waitUntil([&] { return indexOf(paths(), "PUT /scenes/" + scene + "/regions") >= 0; }));
    settle();
    EXPECT_LT(indexOf(paths(), "GET /scenes/" + scene),
              indexOf(paths(), "PUT /scenes/" + scene + "/regions"));
    EXPECT_EQ(regionIDs(scene), (std::vector<std::string>{"reg_ceu0norte", "reg_chao0morro"}));

    // A scene that cannot be read is not saved at all.
    clearRequests();
    model->deleteRegion("scn_nenhuma", "reg_x");
    ASSERT_TRUE(waitUntil([&] { return lastNotice().starts_with("Cena: "); }));
    settle();
    // indexOf gives -1 for a request that is not in the log.
    EXPECT_EQ(indexOf(paths(), "PUT /scenes/scn_nenhuma/regions"), -1);

    // A known scene without the id still saves its list unchanged.
    clearRequests();
    // Differs from setRegionEnabled, which sends nothing for an unknown id.
    model->deleteRegion(scene, "reg_nenhuma");
    settle();
    EXPECT_GE(indexOf(paths(), "PUT /scenes/" + scene + "/regions"), 0);
    EXPECT_EQ(regionIDs(scene).size(), 2u);
}

// With no scene chosen, loadMemory picks one itself; with one chosen, it keeps to it. An answer
// that arrives after the choice has moved on must be dropped.
TEST_F(ScenesAndMemoryTest, MemoryLoadsChooseTheSceneAndALateAnswerNeverLandsUnderAnother) {
    build();
    connectFully();
    settle();
    model->station.scenesBySource.set({});
    model->navigation.memorySceneID.set(std::nullopt);
    clearRequests();
    ASSERT_TRUE(awaitDone(model->loadMemory()));
    // Every source's scenes were listed first, one after another, then the engine's memory scene.
    const std::vector<std::string> log = paths();
    EXPECT_LT(indexOf(log, "GET /sources/src_quintal/scenes"),
              indexOf(log, "GET /scenes/scn_norte_2/patterns"));
    EXPECT_EQ(model->navigation.memorySceneID.peek(), std::optional<std::string>("scn_norte_2"));
    EXPECT_EQ(model->memory.patterns.peek().size(), engineRuleCount("scn_norte_2"));
    EXPECT_TRUE(model->memory.sceneContext.peek());
    EXPECT_GT(indexOf(log, "GET /scenes/scn_norte_2/context"),
              indexOf(log, "GET /scenes/scn_norte_2/reviews"));

    // The first scene's rules come late, after the operator chose another scene.
    control("delay", QJsonObject{{"path", "/api/v1/scenes/scn_norte_2/patterns"}, {"seconds", 0.8}});
    clearRequests();
    // Started without being awaited; the flag turns true when the task ends.
    const std::shared_ptr<bool> first = start(model->loadMemory());
    // The request must be out before the choice changes, or the first load would simply follow the
    // new scene.
    ASSERT_TRUE(waitUntil([&] { return indexOf(paths(), "GET /scenes/scn_norte_2/patterns") >= 0; }));
    model->navigation.memorySceneID.set("scn_quintal_1");
    ASSERT_TRUE(awaitDone(model->loadMemory()));
    // Only once the delayed load has ended has its late answer had the chance to overwrite the
    // list.
    ASSERT_TRUE(waitUntil([&] { return *first; }, 30s));
    ASSERT_EQ(model->memory.patterns.peek().size(), engineRuleCount("scn_quintal_1"));
    // The two scenes must have different rule counts, or the size check above could not tell whose
    // rules are shown.
    ASSERT_NE(model->memory.patterns.peek().size(), engineRuleCount("scn_norte_2"));
    for (const records::Pattern& rule : model->memory.patterns.peek()) {
        EXPECT_EQ(rule.sceneId, "scn_quintal_1");
    }
    ASSERT_TRUE(model->memory.sceneContext.peek());

    // A failed read of the rules is one notice; reviews and context are still read.
    control("fail", QJsonObject{{"path", "/api/v1/scenes/scn_quintal_1/patterns"},
                                {"status", 500},
                                {"body", R"({"error":{"code":"x","message":"Falhou."}})"}});
    ASSERT_TRUE(awaitDone(model->loadMemory()));
    EXPECT_EQ(lastNotice(), "Padrões: Falhou.");
    EXPECT_EQ(model->memory.patterns.peek().size(), engineRuleCount("scn_quintal_1")) << "the rules stay";
}

TEST_F(ScenesAndMemoryTest, RuleChangesRunUnderTheirKeysAndEndWithTheEnginesList) {
    build();
    connectFully();
    settle();
    model->navigation.memorySceneID.set("scn_quintal_1");
    ASSERT_TRUE(awaitDone(model->loadMemory()));
    const std::string rule = model->memory.patterns.peek().front().id;

    model->patchPattern(rule, boost::json::object{{"label", "Reflexo do vidro"}});
    EXPECT_TRUE(model->busyKeys.busy.peek().contains("pattern-" + rule));
    settle();
    EXPECT_EQ(model->memory.patterns.peek().front().label, "Reflexo do vidro");

    // The forget keeps its key until the reload after it has ended.
    control("delay", QJsonObject{{"path", "/api/v1/scenes/scn_quintal_1/context"}, {"seconds", 0.5}});
    clearRequests();
    model->forgetPattern(rule);
    // The context is read after the reviews, late in the reload. Its delay holds the reload open
    // long enough to look at the key.
    ASSERT_TRUE(waitUntil([&] { return indexOf(paths(), "GET /scenes/scn_quintal_1/context") >= 0; }));
    EXPECT_TRUE(model->busyKeys.busy.peek().contains("forget-" + rule));
    settle();
    const auto& rules = model->memory.patterns.peek();
    EXPECT_TRUE(std::none_of(rules.begin(), rules.end(), [&](const records::Pattern& p) {
        return p.id == rule;
    })) << "the list is the engine's, which lists no forgotten rule";
    // Kept as a number, because the create below changes the list that `rules` refers to.
    const std::size_t before = rules.size();

    // The outer optional is empty until the callback has run; the inner one is what it was given,
    // with nullopt meaning success.
    std::optional<std::optional<std::string>> answer;
    model->createPattern("scn_quintal_1", "note", "Nota",
                         boost::json::object{{"note", "Vizinho liga a luz."}},
                         [&](std::optional<std::string> text) { answer = std::move(text); });
    EXPECT_TRUE(model->busyKeys.busy.peek().contains("newpattern"));
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }, 30s));
    EXPECT_EQ(*answer, std::nullopt);
    EXPECT_EQ(lastNotice(), "Regra criada nesta cena.");
    EXPECT_EQ(model->memory.patterns.peek().size(), before + 1);
    settle();
    EXPECT_FALSE(model->busyKeys.busy.peek().contains("newpattern"));
}

TEST_F(ScenesAndMemoryTest, ANewSceneOrCalibrationRereadsTheScenesAndSources) {
    connectModel();
    model->newScene("src_quintal", "Inverno");
    EXPECT_TRUE(model->busyKeys.busy.peek().contains("newscene"));
    settle();
    std::vector<std::string> log = paths();
    EXPECT_LT(indexOf(log, "POST /sources/src_quintal/scenes"),
              indexOf(log, "GET /sources/src_quintal/scenes"));
    EXPECT_LT(indexOf(log, "GET /sources/src_quintal/scenes"), indexOf(log, "GET /sources"));
    // The source points at its new scene only because the source list was read again after the
    // POST.
    const std::optional<records::Source> quintal = model->source("src_quintal");
    ASSERT_TRUE(quintal && quintal->sceneId);
    ASSERT_TRUE(model->scene(quintal->sceneId));
    EXPECT_EQ(model->scene(quintal->sceneId)->label, "Inverno");

    // The same list again leaves `sources` as it was; the calibration notice comes also when the
    // source list cannot be read.
    clearRequests();
    // A status of 200 with a number where a source should be: the request succeeds and reading its
    // body fails. The method limits this to the GET.
    control("fail",
            QJsonObject{{"path", "/api/v1/sources"}, {"method", "GET"}, {"status", 200}, {"body", "[1]"}});
    model->saveCalibration("src_quintal", boost::json::object{{"center_az_deg", 90.0}});
    settle();
    EXPECT_EQ(lastNotice(), "Nova versão de calibração registrada (aproximada).");
    EXPECT_EQ(model->scene(quintal->sceneId)->calibration->version, 1);

    control("fail", QJsonObject{{"path", "/api/v1/sources/src_quintal/calibration"},
                                {"status", 400},
                                {"body", R"({"error":{"code":"x","message":"Ângulo fora do intervalo."}})"}});
    model->saveCalibration("src_quintal", boost::json::object{{"center_az_deg", 900.0}});
    settle();
    EXPECT_EQ(lastNotice(), "Calibração: Ângulo fora do intervalo.");
}

// Three pieces of work are held at the engine, a memory load, a scene load and a region save, when
// the model is destroyed. Each has to end without touching it.
TEST_F(ScenesAndMemoryTest, AModelGoneWhileMemoryAndScenesLoadIsLeftAlone) {
    connectModel();
    control("stall", QJsonObject{{"path", "/api/v1/scenes/scn_norte_2/patterns"}, {"seconds", 2}});
    control("stall", QJsonObject{{"path", "/api/v1/scenes/scn_norte_2"}, {"seconds", 2}});
    control("stall", QJsonObject{{"path", "/api/v1/scenes/scn_norte_2/regions"}, {"seconds", 2}});
    model->navigation.memorySceneID.set(scene);
    const std::shared_ptr<bool> memory = start(model->loadMemory());
    const std::shared_ptr<bool> loaded = start(model->loadScene(scene));
    bool called = false;
    model->saveRegions(
        scene, {}, [&] { called = true; }, [&] { called = true; });
    ASSERT_TRUE(waitUntil([&] { return indexOf(paths(), "PUT /scenes/" + scene + "/regions") >= 0; }));
    model->sse.stop();
    model->preview.stop();
    // A weak reference watches the client without keeping it alive, and has to be taken while
    // there is still a model to ask.
    const std::weak_ptr<orvane::connection::APIClient> client = model->link.api.peek();
    model.reset();
    // Released only after the reset, so that the held answers arrive when the model is already
    // gone.
    control("release", QJsonObject{});
    EXPECT_TRUE(waitUntil([&] { return *memory && *loaded; }, 30s));
    // Every task that held the client ended, and the client with them: no answer has anywhere left
    // to go.
    ASSERT_TRUE(waitUntil([&] { return client.expired(); }));
    // One flag serves both callbacks: neither success nor failure is reported.
    EXPECT_FALSE(called) << "nothing runs for a model that is gone";
}

} // namespace
} // namespace orvane::app::testing
