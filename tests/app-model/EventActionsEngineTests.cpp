// The actions on one event against the stand-in engine: what each sends, what it refreshes, what
// the operator is told, and what a refusal, a read-only processor or a newer connection changes.

#include "OperationsFixture.h"
#include "records/Equality.h"

namespace orvane::app::testing {
namespace {

using orvane::testing::waitUntil;
using namespace std::chrono_literals;

class EventActions : public OperationsFixture {
protected:
    void SetUp() override {
        OperationsFixture::SetUp();
        link();
    }

    // The requests logged, as method and path with the body when it has one.
    std::vector<std::string> exchanges() const {
        std::vector<std::string> out;
        for (const LoggedRequest& request : requests()) {
            out.push_back(request.method + " " + request.path +
                          (request.body.empty() ? "" : " " + request.body));
        }
        return out;
    }

    QJsonObject bodyOf(const std::string& method, const std::string& path) const {
        for (const LoggedRequest& request : requests()) {
            if (request.method == method && request.path == path) {
                return json(request.body);
            }
        }
        ADD_FAILURE() << "no " << method << " " << path;
        return {};
    }
};

TEST_F(EventActions, AVerdictGoesOutFromTheDraftThenTheEventAndItsHistoryAreReread) {
    const std::string label = loadedEvent("evt_0010").label.value();

    // No draft: the empty verdict.
    model->submitReview("evt_0010");
    EXPECT_TRUE(model->busyKeys.busy.peek().contains("review-evt_0010"));
    settle();
    EXPECT_EQ(paths(), (std::vector<std::string>{"POST /events/evt_0010/reviews", "GET /events/evt_0010",
                                                 "GET /events/evt_0010/reviews"}));
    EXPECT_EQ(bodyOf("POST", "/events/evt_0010/reviews"),
              (QJsonObject{{"classification", "indeterminado"}, {"note", ""}, {"use_as_example", false}}));
    EXPECT_EQ(noticeTexts(), (std::vector<std::string>{"Revisão registrada para " + label + "."}));
    EXPECT_EQ(loadedEvent("evt_0010").review->classification, "indeterminado");
    ASSERT_TRUE(model->catalog.reviewsByEvent.peek().contains("evt_0010"));

    // With a draft: its three values; the draft stays.
    clearRequests();
    const ReviewDraft draft{"meteoro", "Rastro curto", true};
    model->review.reviewDrafts.set({{"evt_0010", draft}});
    model->submitReview("evt_0010");
    settle();
    EXPECT_EQ(
        bodyOf("POST", "/events/evt_0010/reviews"),
        (QJsonObject{{"classification", "meteoro"}, {"note", "Rastro curto"}, {"use_as_example", true}}));
    EXPECT_EQ(model->review.reviewDrafts.peek().at("evt_0010"), draft);
    ASSERT_EQ(model->noticeBoard.notices.peek().items.size(), 1u) << "the same text groups";
    EXPECT_EQ(model->noticeBoard.notices.peek().items[0].count, 2);
    EXPECT_EQ(model->catalog.reviewsByEvent.peek().at("evt_0010").size(), 2u);

    // Reverting the latest revision, under its own key.
    clearRequests();
    model->revertReview("evt_0010", 2);
    EXPECT_TRUE(model->busyKeys.busy.peek().contains("revert-evt_0010-2"));
    settle();
    EXPECT_EQ(paths(), (std::vector<std::string>{"POST /events/evt_0010/reviews/2/revert",
                                                 "GET /events/evt_0010", "GET /events/evt_0010/reviews"}));
    EXPECT_EQ(loadedEvent("evt_0010").review->classification, "indeterminado");
    EXPECT_EQ(model->catalog.reviewsByEvent.peek().at("evt_0010").back().reverted, true);
    EXPECT_EQ(model->noticeBoard.notices.peek().items.size(), 1u) << "no notice for a revert";
}

TEST_F(EventActions, ProtectionAndContextComeBackWithTheEvent) {
    ASSERT_NE(loadedEvent("evt_0010").clip->protected_, true);
    model->setProtected("evt_0010", true);
    EXPECT_TRUE(model->busyKeys.busy.peek().contains("protect-evt_0010"));
    settle();
    EXPECT_EQ(exchanges(), (std::vector<std::string>{R"(POST /events/evt_0010/protect {"protected":true})",
                                                     "GET /events/evt_0010"}));
    EXPECT_EQ(loadedEvent("evt_0010").clip->protected_, true);

    // An event the list does not hold comes in first and is counted.
    const std::int64_t total = model->catalog.eventsTotal.peek();
    model->catalog.events.mutate([](auto& held) {
        held.rewrite([&](auto& list) {
            std::erase_if(list, [](const records::Event& e) { return e.id == "evt_0012"; });
        });
    });
    clearRequests();
    model->queryContext("evt_0012");
    EXPECT_TRUE(model->busyKeys.busy.peek().contains("context-evt_0012"));
    settle();
    EXPECT_EQ(paths(), (std::vector<std::string>{"POST /events/evt_0012/context"}));
    ASSERT_FALSE(model->catalog.events.peek().empty());
    EXPECT_EQ(model->catalog.events.peek().front().id, "evt_0012");
    EXPECT_TRUE(model->catalog.events.peek().front().context.has_value());
    EXPECT_EQ(model->catalog.eventsTotal.peek(), total + 1);
    EXPECT_TRUE(noticeTexts().empty());
}

TEST_F(EventActions, ADeletionClosesItsReviewClearsItsSelectionAndMovesTheOffsetBack) {
    // As if the first page had held only the ten newest events.
    model->catalog.events.mutate([](auto& held) { held.rewrite([&](auto& list) { list.resize(10); }); });
    model->catalog.eventsNextOffset.set(10);
    const std::int64_t total = model->catalog.eventsTotal.peek();
    const std::string doomed = model->catalog.events.peek()[3].id;
    const std::string firstUnloaded = engineObject("/events?limit=1&offset=10&order=desc")["items"]
                                          .toArray()[0]
                                          .toObject()["id"]
                                          .toString()
                                          .toStdString();
    model->openReview(doomed);
    // The review first reads its event, history, tracks, replay data and clip.
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto& player = model->review.playback.peek();
            return model->catalog.tracksByEvent.peek().contains(doomed) &&
                   !model->review.replayLoading.peek().contains(doomed) &&
                   (!player || player->isReady.peek() || player->failed.peek());
        },
        30s));
    clearRequests();
    model->select(Section::observe);
    model->navigation.reviewEventID.set(doomed);
    ASSERT_EQ(model->navigation.selection.peek(), Selection::event(doomed));

    const std::string doomedName = records::eventName(*model->event(doomed));
    model->deleteEvent(doomed);
    EXPECT_TRUE(model->busyKeys.busy.peek().contains("delete-" + doomed));
    settle();
    EXPECT_EQ(exchanges(), (std::vector<std::string>{"DELETE /events/" + doomed}));
    EXPECT_EQ(model->catalog.events.peek().size(), 9u);
    EXPECT_FALSE(model->event(doomed));
    EXPECT_EQ(model->navigation.reviewEventID.peek(), std::nullopt);
    EXPECT_EQ(model->navigation.section.peek(), Section::events);
    EXPECT_EQ(model->navigation.selection.peek(), Selection::none());
    EXPECT_EQ(model->catalog.eventsTotal.peek(), total - 1) << "the catalog holds one event less";

    // The next page starts where the engine's shrunken list continues: no event is skipped.
    EXPECT_EQ(model->catalog.eventsNextOffset.peek(), 9);
    const QJsonObject next = engineObject("/events?limit=1&offset=9&order=desc");
    EXPECT_EQ(next["items"].toArray()[0].toObject()["id"].toString().toStdString(), firstUnloaded);
    EXPECT_TRUE(noticeTexts().empty());
    // No notice: the outcome is told to a screen reader.
    EXPECT_EQ(model->noticeBoard.quietOutcome.peek(), "Evento \u201C" + doomedName + "\u201D exclu\u00EDdo.");
}

TEST_F(EventActions, AnEventDeletedHereStaysGoneWhenTheStreamStillTellsIt) {
    const std::int64_t total = model->catalog.eventsTotal.peek();
    model->deleteEvent("evt_0010");
    settle();
    ASSERT_FALSE(model->event("evt_0010"));

    // Sent by the engine before the deletion, on the stream's own connection, and read after its
    // answer: the event does not come back first in the list, nor is it counted again.
    model->handleSSE("event", R"({"event":{"id":"evt_0010","label":"Ainda aqui"}})");
    EXPECT_FALSE(model->event("evt_0010"));
    EXPECT_EQ(model->catalog.eventsTotal.peek(), total - 1);

    // Other events are still told: a new one, and one whose deletion was refused.
    model->handleSSE("event", R"({"event":{"id":"evt_novo","label":"Chegou agora"}})");
    ASSERT_TRUE(model->event("evt_novo"));
    EXPECT_EQ(model->catalog.events.peek()[0].id, "evt_novo");
    refuse("DELETE", "/events/evt_0011", "Evento protegido não pode ser excluído.");
    model->deleteEvent("evt_0011");
    settle();
    model->handleSSE("event", R"({"event":{"id":"evt_0011","label":"Renomeado"}})");
    ASSERT_TRUE(model->event("evt_0011"));
    EXPECT_EQ(model->event("evt_0011")->label, "Renomeado");
}

TEST_F(EventActions, ARefusalIsOneNoticeWithTheActionsName) {
    refuse("DELETE", "/events/evt_0010", "Evento protegido não pode ser excluído.");
    model->deleteEvent("evt_0010");
    settle();
    EXPECT_EQ(noticeTexts(),
              (std::vector<std::string>{"Excluir evento: Evento protegido não pode ser excluído."}));
    EXPECT_EQ(model->noticeBoard.notices.peek().items[0].level, notices::NoticeLevel::error);
    EXPECT_TRUE(model->event("evt_0010")) << "nothing changes";
    EXPECT_EQ(model->noticeBoard.quietOutcome.peek(), "") << "no success is told";

    // An answer that is not a revision is a failure too.
    script("POST", "/events/evt_0010/reviews", 200, QJsonObject{{"revision", "um"}});
    model->submitReview("evt_0010");
    settle();
    ASSERT_EQ(model->noticeBoard.notices.peek().items.size(), 2u);
    EXPECT_EQ(model->noticeBoard.notices.peek().items[0].text.rfind("Registrar revisão: ", 0), 0u);
    EXPECT_EQ(indexOf(paths(), "GET /events/evt_0010"), -1) << "nothing is re-read after a failure";
}

TEST_F(EventActions, ReadOnlyOrOutdatedCallsSendNothing) {
    makeReadOnly();
    model->queryContext("evt_0010");
    model->submitReview("evt_0010");
    model->revertReview("evt_0010", 1);
    model->setProtected("evt_0010", true);
    model->deleteEvent("evt_0010");
    EXPECT_TRUE(model->busyKeys.busy.peek().empty());
    ASSERT_EQ(model->noticeBoard.notices.peek().items.size(), 1u);
    EXPECT_EQ(model->noticeBoard.notices.peek().items[0].text, GuardedOperation::readOnlyWarning);
    EXPECT_EQ(model->noticeBoard.notices.peek().items[0].count, 5);

    // A call made just before a reconnect: its task finds the generation gone and sends nothing.
    renewGeneration();
    model->link.processor.set(std::nullopt);
    model->deleteEvent("evt_0010");
    renewGeneration();
    settle();
    EXPECT_TRUE(paths().empty());
    EXPECT_TRUE(model->event("evt_0010"));

    // An answer that arrives after a reconnect is dropped without a word.
    delay("DELETE", "/events/evt_0011", 0.3);
    delay("POST", "/events/evt_0012/protect", 0.3);
    refuse("POST", "/events/evt_0012/protect", "Recusado.");
    model->deleteEvent("evt_0011");
    model->setProtected("evt_0012", true);
    ASSERT_TRUE(waitUntil([&] { return paths().size() == 2; }));
    renewGeneration();
    settle();
    EXPECT_TRUE(model->event("evt_0011"));
    EXPECT_EQ(model->noticeBoard.notices.peek().items.size(), 1u) << "only the read-only warning from before";
}

TEST_F(EventActions, TheModelMayGoWhileARequestIsOnItsWay) {
    delay("POST", "/events/evt_0010/context", 0.3);
    delay("POST", "/events/evt_0011/reviews", 0.3);
    model->queryContext("evt_0010");
    model->submitReview("evt_0011");
    ASSERT_TRUE(waitUntil([&] { return paths().size() == 2; }));
    const std::weak_ptr<orvane::connection::APIClient> client = model->link.api.peek();
    model.reset();
    // Every task that held the client ended, and the client with them: no answer has anywhere left
    // to go.
    ASSERT_TRUE(waitUntil([&] { return client.expired(); }));
    SUCCEED() << "the answers found the model gone and touched nothing";
}

} // namespace
} // namespace orvane::app::testing
