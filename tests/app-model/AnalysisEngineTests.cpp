// Analysis requests against the stand-in engine, on the manual clock: one poll a second after the
// start, at most 600, an early end when the job's end arrived some other way, and the cancel.

#include "OperationsFixture.h"

namespace orvane::app::testing {
namespace {

using orvane::testing::waitUntil;
using namespace std::chrono_literals;

const std::string eventID = "evt_0010";
const QString jobPath = "/analysis/jobs/job_fixed";

class Analysis : public OperationsFixture {
protected:
    void SetUp() override {
        OperationsFixture::SetUp();
        link();
    }

    static QJsonObject job(const QString& state) {
        return QJsonObject{
            {"id", "job_fixed"}, {"event_id", QString::fromStdString(eventID)}, {"state", state}};
    }

    // The start answers with the scripted job "job_fixed" in `state`.
    void scriptStart(const QString& state) {
        script("POST", "/events/" + QString::fromStdString(eventID) + "/analysis", 200, job(state));
    }

    // The loop sleeps its second before the next poll: the only timer, due in exactly 1 s.
    bool sleeping() const { return clock.pendingTimers() == 1 && clock.nextDue() == std::chrono::seconds(1); }

    int count(const std::string& item) const {
        const std::vector<std::string> log = paths();
        return static_cast<int>(std::count(log.begin(), log.end(), item));
    }

    std::optional<std::string> storedState() const {
        const auto& jobs = model->catalog.jobsByEvent.peek();
        const auto found = jobs.find(eventID);
        return found == jobs.end() ? std::nullopt : found->second.state;
    }
};

TEST_F(Analysis, PollsOnlyAfterEachSecondUntilTheJobEnds) {
    scriptStart("queued");
    script("GET", jobPath, 200, job("running"), 2);
    script("GET", jobPath, 200, job("done"));
    model->review.useLLMForAnalysis.set(true);
    model->requestAnalysis(eventID);
    model->review.useLLMForAnalysis.set(false); // too late for this request
    ASSERT_TRUE(waitUntil([&] { return sleeping(); }));
    EXPECT_EQ(json(requests().at(0).body), (QJsonObject{{"use_llm", true}}));
    EXPECT_EQ(storedState(), "queued");
    EXPECT_TRUE(model->busyKeys.busy.peek().contains("analysis-" + eventID));

    clock.advance(999ms);
    // The poll is made only when the loop's timer fires, and it waits its last millisecond still.
    EXPECT_EQ(clock.pendingTimers(), 1u);
    EXPECT_EQ(clock.nextDue(), 1ms);
    ASSERT_TRUE(orvane::testing::settle());
    EXPECT_EQ(count("GET /analysis/jobs/job_fixed"), 0) << "no poll before the second is up";
    for (int poll = 1; poll <= 3; ++poll) {
        clock.advance(1s);
        ASSERT_TRUE(waitUntil([&] { return count("GET /analysis/jobs/job_fixed") == poll; })) << poll;
        if (poll < 3) {
            ASSERT_TRUE(waitUntil([&] { return sleeping(); }));
            EXPECT_EQ(storedState(), "running");
        }
    }
    ASSERT_TRUE(waitUntil([&] { return model->busyKeys.busy.peek().empty(); }));
    EXPECT_EQ(storedState(), "done");
    EXPECT_EQ(count("GET /events/" + eventID), 1) << "the event is read again once the job ended";
    EXPECT_EQ(clock.pendingTimers(), 0u);
    EXPECT_TRUE(noticeTexts().empty());
}

TEST_F(Analysis, AJobThatNeverEndsIsPolledSixHundredTimesThenLeftAlone) {
    scriptStart("queued");
    // The first poll fails, every later one finds the job still running.
    control("fail",
            QJsonObject{{"path", "/api/v1" + jobPath}, {"method", "GET"}, {"status", 500}, {"times", 1}});
    script("GET", jobPath, 200, job("running"), 0);
    model->requestAnalysis(eventID);
    for (int poll = 1; poll <= AppModel::analysisPollLimit; ++poll) {
        ASSERT_TRUE(waitUntil([&] { return sleeping(); })) << "before poll " << poll;
        clock.advance(1s);
    }
    ASSERT_TRUE(waitUntil([&] { return model->busyKeys.busy.peek().empty(); }, 30s));
    EXPECT_EQ(count("GET /analysis/jobs/job_fixed"), AppModel::analysisPollLimit)
        << "a failed poll counts like any other";
    EXPECT_EQ(count("GET /events/" + eventID), 1);
    EXPECT_EQ(storedState(), "running");
    EXPECT_EQ(clock.pendingTimers(), 0u);
    EXPECT_TRUE(noticeTexts().empty()) << "failed polls are not reported";
}

TEST_F(Analysis, AnEndBroughtByTheStreamStopsTheLoopWithoutAnotherPoll) {
    scriptStart("queued");
    script("GET", jobPath, 200, job("running"), 0);
    model->requestAnalysis(eventID);
    ASSERT_TRUE(waitUntil([&] { return sleeping(); }));
    clock.advance(1s);
    ASSERT_TRUE(waitUntil([&] { return count("GET /analysis/jobs/job_fixed") == 1 && sleeping(); }));

    model->handleSSE("analysis", QJsonDocument(job("done")).toJson());
    clock.advance(1s);
    // The stream's re-read runs on its own, under no busy key: it is waited for by what it asks.
    ASSERT_TRUE(waitUntil([&] { return count("GET /events/" + eventID) == 1; }));
    ASSERT_TRUE(waitUntil([&] { return model->busyKeys.busy.peek().empty(); }));
    ASSERT_TRUE(orvane::testing::settle());
    EXPECT_EQ(count("GET /analysis/jobs/job_fixed"), 1);
    EXPECT_EQ(count("GET /events/" + eventID), 1) << "only the stream's own re-read";
}

TEST_F(Analysis, AJobDoneAtOnceIsStoredAndTheEventRereadWithoutPolling) {
    scriptStart("done");
    model->requestAnalysis(eventID);
    settle();
    EXPECT_EQ(paths(),
              (std::vector<std::string>{"POST /events/" + eventID + "/analysis", "GET /events/" + eventID}));
    EXPECT_EQ(json(requests().at(0).body), (QJsonObject{{"use_llm", false}}));
    EXPECT_EQ(storedState(), "done");
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(Analysis, ACancelStoresTheJobAsReadAgainAndEndsTheLoop) {
    // Nothing stored: nothing at all, not even the read-only warning.
    makeReadOnly();
    model->cancelAnalysis(eventID);
    EXPECT_TRUE(model->busyKeys.busy.peek().empty());
    EXPECT_TRUE(noticeTexts().empty());
    renewGeneration();
    model->link.processor.set(std::nullopt);

    model->requestAnalysis(eventID); // the engine's own job
    ASSERT_TRUE(waitUntil([&] { return sleeping(); }));
    const std::string jobID = model->catalog.jobsByEvent.peek().at(eventID).id;
    clearRequests();
    model->cancelAnalysis(eventID);
    EXPECT_TRUE(model->busyKeys.busy.peek().contains("cancel-" + eventID));
    ASSERT_TRUE(waitUntil([&] { return !model->busyKeys.busy.peek().contains("cancel-" + eventID); }));
    EXPECT_EQ(paths(), (std::vector<std::string>{"POST /analysis/jobs/" + jobID + "/cancel",
                                                 "GET /analysis/jobs/" + jobID}));
    EXPECT_EQ(storedState(), "cancelled");

    clock.advance(1s);
    ASSERT_TRUE(waitUntil([&] { return model->busyKeys.busy.peek().empty(); }));
    EXPECT_EQ(paths().size(), 2u) << "no further poll, no re-read";

    // A refused cancel keeps the stored job and says so.
    refuse("POST", QString::fromStdString("/analysis/jobs/" + jobID + "/cancel"), "Análise já encerrada.");
    model->cancelAnalysis(eventID);
    settle();
    EXPECT_EQ(noticeTexts(), (std::vector<std::string>{"Cancelar análise: Análise já encerrada."}));
    EXPECT_EQ(storedState(), "cancelled");
}

TEST_F(Analysis, AStartRefusedIsReportedAndStoresNothing) {
    refuse("POST", QString::fromStdString("/events/" + eventID + "/analysis"), "Fila cheia.", 503);
    model->requestAnalysis(eventID);
    settle();
    EXPECT_EQ(noticeTexts(), (std::vector<std::string>{"Analisar: Fila cheia."}));
    EXPECT_FALSE(storedState());
}

TEST_F(Analysis, ALoopEndsQuietlyOnANewConnectionOrWhenTheModelGoes) {
    scriptStart("queued");
    script("GET", jobPath, 200, job("running"), 0);
    model->requestAnalysis(eventID);
    ASSERT_TRUE(waitUntil([&] { return sleeping(); }));
    renewGeneration();
    clock.advance(1s);
    ASSERT_TRUE(waitUntil([&] { return model->busyKeys.busy.peek().empty(); }));
    EXPECT_EQ(count("GET /analysis/jobs/job_fixed"), 0);

    scriptStart("queued");
    model->requestAnalysis(eventID);
    ASSERT_TRUE(waitUntil([&] { return sleeping(); }));
    const std::weak_ptr<orvane::connection::APIClient> client = model->link.api.peek();
    model.reset();
    clock.advance(1s);
    // Every task that held the client ended, and the client with them: no answer has anywhere left
    // to go.
    ASSERT_TRUE(waitUntil([&] { return client.expired(); }));
    EXPECT_EQ(count("GET /analysis/jobs/job_fixed"), 0);
}

} // namespace
} // namespace orvane::app::testing
