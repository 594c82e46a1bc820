// Event paging and validation runs against a scripted engine: page sizes and offsets, events the
// stream already brought in, the shapes of a run list and the identities of its runs.
#include "AwaitTask.h"
#include "ModelFixture.h"
#include "support/ScriptedHttpServer.h"
#include "support/WaitUntil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

namespace orvane::app::testing {
namespace {

using orvane::testing::RecordedRequest;
using orvane::testing::ScriptedHttpServer;
using orvane::testing::ScriptedResponse;
using orvane::testing::waitUntil;
using namespace std::chrono_literals;

class ScriptedEngineTest : public ModelFixture {
protected:
    void SetUp() override {
        ASSERT_GT(server.start(), 0);
        build();
        point();
    }

    // The model's client goes to the scripted server under the current generation.
    void point() {
        model->link.api.set(std::make_shared<connection::APIClient>(server.url("/api/v1"), std::nullopt,
                                                                    model->epochs.current, false, clock));
    }

    // A generation after the one the client was built with, as a switch makes it.
    void moveOn() {
        model->epochs.counter += 1;
        model->epochs.current.counter = model->epochs.counter;
    }

    std::string lastNotice() const {
        return model->noticeBoard.notices.peek().items.empty()
                   ? std::string()
                   : model->noticeBoard.notices.peek().items.front().text;
    }

    ScriptedHttpServer server;
};

// The engine's catalog, newest first: "e<n>" down to "e1".
QJsonObject eventJSON(int n) {
    return QJsonObject{{"id", QString("e%1").arg(n)}};
}

class EventPagingTest : public ScriptedEngineTest {
protected:
    // Serves pages of a catalog of `count` events, newest first; `withTotal` says whether pages say
    // how many there are.
    void serveCatalog(int* count, bool withTotal = true) {
        server.setHandler([count, withTotal](const RecordedRequest& request) {
            const QUrlQuery query(QString::fromUtf8(request.query));
            const int limit = query.queryItemValue("limit").toInt();
            const int offset = query.queryItemValue("offset").toInt();
            QJsonArray items;
            for (int i = offset; i < std::min(*count, offset + limit); ++i) {
                items.append(eventJSON(*count - i));
            }
            QJsonObject page{{"items", items}};
            if (withTotal) {
                page["total"] = *count;
            }
            return ScriptedResponse::json(200, QJsonDocument(page).toJson(QJsonDocument::Compact));
        });
    }

    std::vector<std::string> ids() const {
        std::vector<std::string> out;
        for (const records::Event& event : model->catalog.events.peek()) {
            out.push_back(event.id);
        }
        return out;
    }
};

TEST_F(EventPagingTest, TheFirstPageIsClampedAndAsksForTheWholeCatalogNewestFirst) {
    int count = 3;
    serveCatalog(&count);
    for (const auto& [asked, sent] :
         {std::pair{0, "1"}, std::pair{-4, "1"}, std::pair{10'000, "500"}, std::pair{300, "300"}}) {
        SCOPED_TRACE(asked);
        server.clearRequests();
        ASSERT_TRUE(awaitDone(model->reloadEvents(asked)));
        ASSERT_EQ(server.requestCount(), 1);
        EXPECT_EQ(server.requests()[0].path, "/api/v1/events");
        EXPECT_EQ(server.requests()[0].queryItems(),
                  (QList<QPair<QString, QString>>{{"limit", sent}, {"offset", "0"}, {"order", "desc"}}));
    }
    EXPECT_EQ(model->catalog.eventsLoad.peek(), CatalogLoad::loaded());
    EXPECT_EQ(ids(), (std::vector<std::string>{"e3", "e2", "e1"}));
    EXPECT_EQ(model->catalog.eventsNextOffset.peek(), 3);

    // A page that says no total counts what it holds, so there is nothing more to ask for.
    serveCatalog(&count, false);
    count = 10;
    ASSERT_TRUE(awaitDone(model->reloadEvents(4)));
    EXPECT_EQ(model->catalog.eventsTotal.peek(), 4);
    server.clearRequests();
    ASSERT_TRUE(awaitDone(model->loadMoreEvents()));
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(EventPagingTest, TheNextPageSkipsWhatTheStreamBroughtAndStillAdvancesByItsLength) {
    int count = 5;
    serveCatalog(&count);
    ASSERT_TRUE(awaitDone(model->reloadEvents(2)));
    ASSERT_EQ(ids(), (std::vector<std::string>{"e5", "e4"}));
    EXPECT_EQ(model->catalog.eventsTotal.peek(), 5);

    // A new event arrives through the stream: the engine's order moves by one.
    count = 6;
    records::Event fresh;
    fresh.id = "e6";
    model->upsert(fresh);
    ASSERT_EQ(model->catalog.eventsTotal.peek(), 6);

    server.clearRequests();
    ASSERT_TRUE(awaitDone(model->loadMoreEvents()));
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.requests()[0].queryItems(),
              (QList<QPair<QString, QString>>{{"limit", "300"}, {"offset", "2"}, {"order", "desc"}}));
    EXPECT_EQ(ids(), (std::vector<std::string>{"e6", "e5", "e4", "e3", "e2", "e1"}));
    EXPECT_EQ(model->catalog.eventsNextOffset.peek(), 6) << "the skipped event counts in the offset";
    EXPECT_FALSE(model->catalog.eventsLoadingMore.peek());

    // Nothing more to ask for.
    server.clearRequests();
    ASSERT_TRUE(awaitDone(model->loadMoreEvents()));
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(EventPagingTest, EmptyPagesFailuresOverlapsAndStaleAnswers) {
    int count = 4;
    serveCatalog(&count);
    ASSERT_TRUE(awaitDone(model->reloadEvents(2)));

    // The engine lost events: an empty page ends the paging.
    count = 2;
    ASSERT_TRUE(awaitDone(model->loadMoreEvents()));
    EXPECT_EQ(model->catalog.eventsNextOffset.peek(), model->catalog.eventsTotal.peek());
    EXPECT_EQ(model->catalog.eventsTotal.peek(), 2);

    // A failing next page is one warning; the offset stays, so the same page is asked again.
    count = 4;
    ASSERT_TRUE(awaitDone(model->reloadEvents(2)));
    server.setHandler({});
    server.enqueue(ScriptedResponse::json(500, R"({"error":{"code":"x","message":"Banco ocupado."}})"));
    ASSERT_TRUE(awaitDone(model->loadMoreEvents()));
    EXPECT_EQ(lastNotice(), "Banco ocupado.");
    EXPECT_EQ(model->noticeBoard.notices.peek().items.front().level, notices::NoticeLevel::warning);
    EXPECT_EQ(model->catalog.eventsNextOffset.peek(), 2);
    EXPECT_FALSE(model->catalog.eventsLoadingMore.peek());
    // No engine answers at all.
    model->link.api.set(std::make_shared<connection::APIClient>(
        QUrl(QString("http://127.0.0.1:%1/api/v1").arg(orvane::testing::freeLocalPort())), std::nullopt,
        model->epochs.current, false, clock));
    ASSERT_TRUE(awaitDone(model->loadMoreEvents()));
    EXPECT_EQ(lastNotice(), "Não foi possível carregar mais eventos.");
    EXPECT_EQ(model->catalog.eventsNextOffset.peek(), 2);
    point();

    // A first page that fails keeps the list and says why.
    server.enqueue(ScriptedResponse::json(503, R"({"error":{"code":"x","message":"Indisponível."}})"));
    ASSERT_TRUE(awaitDone(model->reloadEvents(2)));
    EXPECT_EQ(model->catalog.eventsLoad.peek(), CatalogLoad::failed("Indisponível."));
    EXPECT_EQ(ids(), (std::vector<std::string>{"e4", "e3"}));

    // A second call while one runs asks nothing; an answer after a switch changes nothing.
    serveCatalog(&count);
    server.enqueue(ScriptedResponse::json(200, R"({"items":[{"id":"e2"}],"total":4})").stalled());
    const std::shared_ptr<bool> first = start(model->loadMoreEvents());
    ASSERT_TRUE(waitUntil([&] { return server.stalledCount() == 1; }));
    const int asked = server.requestCount();
    ASSERT_TRUE(awaitDone(model->loadMoreEvents()));
    EXPECT_EQ(server.requestCount(), asked) << "the second call asks nothing";
    moveOn();
    server.releaseStalled();
    ASSERT_TRUE(waitUntil([&] { return *first; }));
    EXPECT_EQ(server.requestCount(), asked);
    EXPECT_EQ(ids(), (std::vector<std::string>{"e4", "e3"}));
    EXPECT_FALSE(model->catalog.eventsLoadingMore.peek());
}

using ValidationRunsTest = ScriptedEngineTest;

TEST_F(ValidationRunsTest, TheShapesOfARunListAndTheirIdentities) {
    struct Case {
        const char* body;
        std::vector<std::string> ids; // "*" for a fallback identity
    };
    const Case cases[] = {
        {R"([1, {"id": "a"}])", {"*", "a"}},
        {R"({"items": [1, {"id": "a"}]})", {"a"}},
        {R"({"items": 1, "runs": [{"run_id": "r"}]})", {"r"}},
        {R"({"runs": {"id": "a"}})", {}},
        {R"({"runs": [{"id": 7, "job_id": "j"}, {"path": "/v/a.mp4"}]})", {"j", "/v/a.mp4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        server.enqueue(ScriptedResponse::json(200, c.body));
        ASSERT_TRUE(awaitDone(model->loadValidationRuns()));
        const std::vector<records::RawObject>& runs = model->station.validationRuns.peek();
        ASSERT_EQ(runs.size(), c.ids.size());
        for (std::size_t i = 0; i < runs.size(); ++i) {
            if (c.ids[i] == "*") {
                EXPECT_EQ(runs[i].id().size(), 36u);
            } else {
                EXPECT_EQ(runs[i].id(), c.ids[i]);
            }
        }
    }

    // A run the engine gives no id keeps the identity it was shown with at every re-read, and the
    // failing read keeps the list.
    const QByteArray unnamed = R"({"items": [{"state": "running", "source_path": "/v/b.mp4"}]})";
    server.enqueue(ScriptedResponse::json(200, unnamed));
    ASSERT_TRUE(awaitDone(model->loadValidationRuns()));
    const std::string identity = model->station.validationRuns.peek().at(0).id();
    model->navigation.selectedRunID.set(identity);
    server.enqueue(ScriptedResponse::json(200, unnamed));
    ASSERT_TRUE(awaitDone(model->loadValidationRuns()));
    EXPECT_EQ(model->station.validationRuns.peek().at(0).id(), identity);
    server.enqueue(ScriptedResponse::json(500, R"({"error":{"code":"x","message":"Sem runs."}})"));
    ASSERT_TRUE(awaitDone(model->loadValidationRuns()));
    EXPECT_EQ(lastNotice(), "Validação: Sem runs.");
    EXPECT_EQ(model->station.validationRuns.peek().at(0).id(), identity);

    // As it goes on (its state and metrics change), it stays the run it was, and stays selected.
    server.enqueue(ScriptedResponse::json(
        200, R"({"items": [{"state": "done", "source_path": "/v/b.mp4", "metrics": {"events": 2}}]})"));
    ASSERT_TRUE(awaitDone(model->loadValidationRuns()));
    EXPECT_EQ(model->station.validationRuns.peek().at(0).id(), identity);
    EXPECT_EQ(model->station.validationRuns.peek().at(0).raw.at("state"),
              records::JSONValue(std::string("done")));
    // A new unnamed run beside it takes an identity of its own; the old one keeps its own.
    server.enqueue(ScriptedResponse::json(200, R"({"items": [{"state": "queued", "source_path": "/v/c.mp4"},
        {"state": "done", "source_path": "/v/b.mp4", "metrics": {"events": 3}}]})"));
    ASSERT_TRUE(awaitDone(model->loadValidationRuns()));
    ASSERT_EQ(model->station.validationRuns.peek().size(), 2u);
    EXPECT_NE(model->station.validationRuns.peek().at(0).id(), identity);
    EXPECT_EQ(model->station.validationRuns.peek().at(1).id(), identity);

    // Its refresh asks for nothing: it has no engine id.
    server.clearRequests();
    ASSERT_TRUE(awaitDone(model->refreshValidationRun(identity)));
    EXPECT_EQ(server.requestCount(), 0);

    // A run known only by its path is read by that path, as one segment, and put in place.
    server.enqueue(ScriptedResponse::json(200, R"([{"path": "/v/a.mp4", "state": "queued"}])"));
    ASSERT_TRUE(awaitDone(model->loadValidationRuns()));
    server.clearRequests();
    server.enqueue(ScriptedResponse::json(200, R"({"path": "/v/a.mp4", "state": "running"})"));
    ASSERT_TRUE(awaitDone(model->refreshValidationRun("/v/a.mp4")));
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.requests()[0].path, "/api/v1/validation/runs/%2Fv%2Fa.mp4");
    EXPECT_EQ(model->station.validationRuns.peek().at(0).raw.at("state"),
              records::JSONValue(std::string("running")));

    // A run named by the engine is read by that name and put in place.
    server.enqueue(ScriptedResponse::json(200, R"([{"run_id": "r/1", "state": "queued"}])"));
    ASSERT_TRUE(awaitDone(model->loadValidationRuns()));
    server.clearRequests();
    server.enqueue(ScriptedResponse::json(200, R"({"run_id": "r/1", "state": "done"})"));
    ASSERT_TRUE(awaitDone(model->refreshValidationRun("r/1")));
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.requests()[0].path, "/api/v1/validation/runs/r%2F1");
    EXPECT_EQ(model->station.validationRuns.peek().at(0).raw.at("state"),
              records::JSONValue(std::string("done")));
}

TEST_F(ValidationRunsTest, AStartedRunIsSelectedByItsIdentity) {
    struct Case {
        const char* answer;
        std::string selected; // "*" for the fallback identity
    };
    // The list read after the start already sees the run further along.
    const Case cases[] = {
        {R"({"run_id": "r9", "state": "queued"})", "r9"},
        {R"({"path": "/v/ref.mp4", "state": "queued"})", "/v/ref.mp4"},
        {R"({"state": "queued", "source_path": "/v/ref.mp4", "created_at": "2025-06-09T01:00:00Z"})", "*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        model->station.validationRuns.set({});
        server.clearRequests();
        server.enqueue(ScriptedResponse::json(200, c.answer));
        QByteArray listed = QByteArray("[") + c.answer + "]";
        listed.replace("queued", "running");
        server.enqueue(ScriptedResponse::json(200, listed).stalled());
        model->startValidation("/v/ref.mp4", true, false);
        EXPECT_TRUE(model->busyKeys.busy.peek().contains("validation"));
        // Selected as soon as the engine accepts it, listed only once the engine lists it.
        ASSERT_TRUE(waitUntil([&] { return server.stalledCount() == 1; }));
        EXPECT_TRUE(model->navigation.selectedRunID.peek());
        EXPECT_TRUE(model->station.validationRuns.peek().empty());
        server.releaseStalled();
        ASSERT_TRUE(waitUntil([&] { return model->busyKeys.busy.peek().empty(); }));
        ASSERT_EQ(server.requestCount(), 2);
        EXPECT_EQ(QJsonDocument::fromJson(server.requests()[0].body).object(),
                  (QJsonObject{{"path", "/v/ref.mp4"}, {"fast", true}, {"annotate", false}}));
        ASSERT_TRUE(model->navigation.selectedRunID.peek());
        if (c.selected != "*") {
            EXPECT_EQ(*model->navigation.selectedRunID.peek(), c.selected);
        }
        ASSERT_EQ(model->station.validationRuns.peek().size(), 1u);
        EXPECT_EQ(model->station.validationRuns.peek()[0].id(), *model->navigation.selectedRunID.peek())
            << "the selected run is in the list under the same identity";
    }
}

TEST_F(ValidationRunsTest, AModelGoneWhileRunsAndPagesLoadIsLeftAlone) {
    server.enqueue(ScriptedResponse::json(200, "[]").stalled());
    server.enqueue(ScriptedResponse::json(200, R"({"items":[]})").stalled());
    const std::shared_ptr<bool> runs = start(model->loadValidationRuns());
    const std::shared_ptr<bool> page = start(model->reloadEvents(10));
    ASSERT_TRUE(waitUntil([&] { return server.stalledCount() == 2; }));
    const std::weak_ptr<orvane::connection::APIClient> client = model->link.api.peek();
    model.reset();
    server.releaseStalled();
    EXPECT_TRUE(waitUntil([&] { return *runs && *page; }));
    // Every task that held the client ended, and the client with them: no answer has anywhere left
    // to go.
    ASSERT_TRUE(waitUntil([&] { return client.expired(); }));
}

} // namespace
} // namespace orvane::app::testing
