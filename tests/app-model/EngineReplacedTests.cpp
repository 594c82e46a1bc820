// An engine restarted, or replaced by another one, at the address the model is linked with: the
// health tick or the event stream coming back finds it, and the link is made anew.

#include "EngineLinkFixture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <set>

namespace orvane::app::testing {
namespace {

using orvane::testing::StandInEngine;
using orvane::testing::waitUntil;
using namespace std::chrono_literals;

const QString oldOnlyID = QStringLiteral("evt_so_do_anterior");

class EngineReplacedTest : public EngineLinkFixture {
protected:
    // An event the model holds that no engine has: it came on the stream of the engine linked first.
    void holdEventOfTheFirstEngine() {
        emitMessage("event",
                    QJsonObject{{"event", QJsonObject{{"id", oldOnlyID}, {"label", "Só do anterior"}}}});
        ASSERT_TRUE(waitUntil([&] { return model->event(oldOnlyID.toStdString()).has_value(); }));
    }

    static std::vector<std::string> pathsOf(const StandInEngine& answering) {
        const auto reply = answering.request("GET", "/_test/requests");
        std::vector<std::string> out;
        for (const QJsonValue& item : QJsonDocument::fromJson(reply.body).object().value("items").toArray()) {
            const QJsonObject entry = item.toObject();
            out.push_back(
                (entry.value("method").toString() + " " + entry.value("path").toString()).toStdString());
        }
        return out;
    }

    static std::set<std::string> eventIDsOf(const StandInEngine& answering) {
        const auto reply = answering.request("GET", "/api/v1/events?limit=300&offset=0");
        std::set<std::string> ids;
        for (const QJsonValue& item : QJsonDocument::fromJson(reply.body).object().value("items").toArray()) {
            ids.insert(item.toObject().value("id").toString().toStdString());
        }
        return ids;
    }

    std::set<std::string> heldEventIDs() const {
        std::set<std::string> ids;
        for (const records::Event& event : model->catalog.events.peek()) {
            ids.insert(event.id);
        }
        return ids;
    }

    // Moves the clock on by whole seconds, a preview frame arriving after each: the streams are
    // seen busy, so that only the health tick asks anything (a jump of several seconds at once
    // would find them quiet and renew them).
    void advanceWithStreamsBusy(int seconds) {
        for (int i = 0; i < seconds; ++i) {
            const auto& frame = model->picture.latestFrame;
            const std::int64_t seq = frame.peek() ? frame.peek()->seq : -1;
            clock.advance(1s);
            ASSERT_TRUE(waitUntil([&] { return frame.peek() && frame.peek()->seq != seq; }, 20s));
        }
    }

    // The engine that took the address over, when it is not the fixture's.
    std::unique_ptr<StandInEngine> successor;
};

TEST_F(EngineReplacedTest, AHealthAnswerOfAnotherInstanceConnectsAnewAndReadsTheCatalogueAgain) {
    build();
    model->start();
    ASSERT_TRUE(waitUntil([&] { return model->link.sseConnected.peek(); }, 30s));
    settle();
    holdEventOfTheFirstEngine();
    const std::int64_t counter = model->epochs.counter;

    // The health answer now names another run of the engine, the streams staying up.
    QJsonObject health = QJsonDocument::fromJson(engine.request("GET", "/api/v1/health").body).object();
    health["instance_id"] = "outra-execucao";
    control("fail", QJsonObject{{"path", "/api/v1/health"},
                                {"status", 200},
                                {"times", 0},
                                {"body", QString::fromUtf8(QJsonDocument(health).toJson())}});
    clearRequests();
    advanceWithStreamsBusy(6);
    ASSERT_TRUE(waitUntil([&] { return !model->event(oldOnlyID.toStdString()).has_value(); }, 20s));
    ASSERT_TRUE(waitUntil([&] { return model->link.sseConnected.peek(); }, 20s));
    settle();

    const std::vector<std::string> log = paths(true);
    const std::ptrdiff_t firstHealth = indexOf(log, "GET /health");
    ASSERT_GE(firstHealth, 0);
    for (const char* read :
         {"GET /processor", "GET /events", "GET /state", "GET /sources", "GET /events/stream"}) {
        EXPECT_GT(indexOf(log, read), firstHealth) << read;
    }
    EXPECT_GT(model->epochs.counter, counter) << "a new connection";
    EXPECT_EQ(heldEventIDs(), eventIDsOf(engine));
    EXPECT_EQ(model->link.processorStatus.peek(), ProcessorStatus::identified()) << "the same engine's id";

    // The next tick meets the same instance: nothing is connected anew.
    const std::int64_t reconnected = model->epochs.counter;
    clearRequests();
    advanceWithStreamsBusy(6);
    ASSERT_TRUE(waitUntil([&] { return indexOf(paths(), "GET /health") >= 0; }));
    passMarker();
    EXPECT_EQ(indexOf(paths(), "GET /processor"), -1) << ::testing::PrintToString(paths(true));
    EXPECT_EQ(model->epochs.counter, reconnected);
}

TEST_F(EngineReplacedTest, AnEventStreamBackAfterADropConnectsAnewToWhicheverEngineAnswers) {
    struct Case {
        const char* name;
        bool otherDataFolder;
    };
    for (const Case c : {Case{"the same engine restarted", false}, Case{"another engine", true}}) {
        SCOPED_TRACE(c.name);
        successor.reset();
        if (!engine.running()) {
            ASSERT_TRUE(engine.start());
        }
        defaults->values.clear();
        build();
        connectFully();
        settle();
        holdEventOfTheFirstEngine();
        const std::string firstID = *model->link.processor.peek()->id;
        const std::int64_t counter = model->epochs.counter;

        // No health tick runs here: only the stream finds the engine gone and back.
        StandInEngine* answering = &engine;
        if (c.otherDataFolder) {
            const int port = engine.port();
            engine.stop();
            StandInEngine::Options options;
            options.port = port;
            successor = std::make_unique<StandInEngine>(options);
            ASSERT_TRUE(successor->start()) << successor->failure().toStdString();
            answering = successor.get();
            // Its catalogue differs from the first engine's by one event.
            ASSERT_EQ(
                answering->request("DELETE", "/api/v1/events/evt_0001", {}, answering->asAdministrator())
                    .status,
                200);
        } else {
            ASSERT_TRUE(engine.restart());
        }
        ASSERT_TRUE(waitUntil([&] { return !model->link.sseConnected.peek(); }, 20s));
        answering->request("DELETE", "/_test/requests");
        // The stream's own wait before it connects again.
        clock.advance(1s);
        ASSERT_TRUE(waitUntil(
            [&] {
                return model->epochs.counter > counter && model->link.connection.peek().isConnected() &&
                       model->catalog.eventsLoad.peek() == CatalogLoad::loaded() &&
                       !model->event(oldOnlyID.toStdString()).has_value();
            },
            20s));
        settle();

        const std::vector<std::string> log = pathsOf(*answering);
        for (const char* read : {"GET /api/v1/health", "GET /api/v1/processor", "GET /api/v1/events",
                                 "GET /api/v1/state", "GET /api/v1/sources"}) {
            EXPECT_GE(indexOf(log, read), 0) << read;
        }
        EXPECT_EQ(heldEventIDs(), eventIDsOf(*answering)) << "only the answering engine's events";
        const std::string answeredID = *model->link.processor.peek()->id;
        if (c.otherDataFolder) {
            EXPECT_NE(answeredID, firstID);
            EXPECT_FALSE(model->event("evt_0001").has_value());
            EXPECT_EQ(model->link.processorStatus.peek(), ProcessorStatus::mismatch(answeredID));
            EXPECT_FALSE(model->link.sseConnected.peek()) << "no stream from an engine of another identity";
        } else {
            EXPECT_EQ(answeredID, firstID);
            EXPECT_EQ(model->link.processorStatus.peek(), ProcessorStatus::identified());
            ASSERT_TRUE(waitUntil([&] { return model->link.sseConnected.peek(); }, 20s));
        }
        model->sse.stop();
        model->preview.stop();
        orvane::testing::settle();
        model.reset();
    }
}

} // namespace
} // namespace orvane::app::testing
