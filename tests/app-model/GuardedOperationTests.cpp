/*
 * Runs GuardedOperation and BusyClaim against a small host to settle when a body runs, who hears
 * of a refusal or failure, and when a busy key goes. A run takes its key within the call but
 * starts its body on a later turn of the event loop, and a generation that changed in between
 * stops it. The tests act in those gaps: a Gate parks the body, rebuild() plays a switch of
 * processor, and opening the gate lets the body end. Failures from run arrive in posted, those
 * from runWithResult in the caller's callback. Started bodies need waitUntil or settle to turn the
 * loop.
 */
#include "app-model/GuardedOperation.h"
#include "connection/APIClient.h"
#include "connection/APIError.h"
#include "support/WaitUntil.h"

#include <QObject>
#include <coroutine>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <vector>

namespace orvane::app {
namespace {

using connection::APIClient;
using connection::APIError;
using connection::EndpointGeneration;
using orvane::testing::spinFor;
using orvane::testing::waitUntil;
using namespace std::chrono_literals;

// Holds a body at one point (`co_await gate.wait()`) until the test lets it go on.
class Gate {
public:
    // Lets co_await pass straight through when the gate is already open, and otherwise parks the
    // body. It points at its gate, so the gate must outlive the body waiting on it.
    struct Awaiter {
        Gate* gate;
        bool await_ready() const noexcept { return gate->open_; }
        // There is room for one handle, so a gate holds one body at a time.
        void await_suspend(std::coroutine_handle<> handle) { gate->waiting_ = handle; }
        void await_resume() const noexcept {}
    };
    Awaiter wait() { return Awaiter{this}; }
    void open() {
        // Set before the body goes on, so that a second wait on the same gate would not park it
        // again.
        open_ = true;
        // The handle is taken out before the resume: holding() is false while the body runs on,
        // and another open() finds nothing to resume. The body runs inside this call until it ends
        // or suspends again.
        if (std::coroutine_handle<> handle = std::exchange(waiting_, {})) {
            handle.resume();
        }
    }
    // True once the body has reached the gate, which is how a test knows that the body has started
    // and is parked.
    bool holding() const { return static_cast<bool>(waiting_); }

private:
    bool open_ = false;
    std::coroutine_handle<> waiting_;
};

struct Posted {
    std::string text;
    notices::NoticeLevel level;
};

// The runner's host: busy keys, a client, a generation that a "switch" advances, and the notices.
class GuardedOperationTest : public ::testing::Test {
protected:
    GuardedOperationTest() { rebuild(); }

    void rebuild() {
        // Profile and address stay the same, so the counter alone makes the new generation differ
        // from the one before.
        ++counter;
        generation = EndpointGeneration{"prof_a", "http://127.0.0.1:9", counter};
        // A new object as well, so a body still holding the client of its call can be told from
        // one using the current client.
        client =
            std::make_shared<APIClient>(QUrl("http://127.0.0.1:9/api/v1"), std::nullopt, generation, false);
    }

    // The callbacks read the fixture's members when they are called, not when the host is made. A
    // rebuild() after run is therefore seen by an operation already under way.
    GuardedOperation::Host host() {
        return GuardedOperation::Host{
            busy,
            &context,
            [this] { return client; },
            [this] { return generation; },
            [this] { return readOnly; },
            [this](const std::string& text, notices::NoticeLevel level) {
                posted.push_back({text, level});
            },
            [this](const std::exception& error, const std::optional<std::string>& ctx) {
                // The context goes in front of the text, as in "Remover fonte: A fonte está em
                // uso."; without one the text stands alone.
                const std::string text = GuardedOperation::failureText(error);
                posted.push_back({ctx ? *ctx + ": " + text : text, notices::NoticeLevel::error});
            }};
    }

    bool idle() const { return busy.peek().empty(); }

    QObject context;
    BusyKeys busy;
    std::int64_t counter = 0;
    EndpointGeneration generation;
    std::shared_ptr<APIClient> client;
    bool readOnly = false;
    std::vector<Posted> posted;
};

TEST_F(GuardedOperationTest, ReadOnlyProcessorRefusesWritesButNotReads) {
    readOnly = true;
    int ran = 0;
    auto body = [&ran](GuardedOperation::Client) -> QCoro::Task<void> {
        ++ran;
        co_return;
    };
    // Two calls under one key: a key left by the first refusal would turn the second into a busy
    // one, and there would not be two read-only warnings.
    for (int i = 0; i < 2; ++i) {
        GuardedOperation::run(host(), "stop", "Pausar monitoramento", true, body);
        EXPECT_TRUE(busy.peek().empty()) << "a refused write leaves no key";
    }
    // Gives the event loop its turns before counting, so that a body wrongly started would have
    // run by now.
    ASSERT_TRUE(orvane::testing::settle());
    EXPECT_EQ(ran, 0);
    ASSERT_EQ(posted.size(), 2u);
    for (const Posted& notice : posted) {
        EXPECT_EQ(notice.text, GuardedOperation::readOnlyWarning);
        EXPECT_EQ(notice.level, notices::NoticeLevel::warning);
    }

    // A read (the event export) runs on a read-only processor.
    posted.clear();
    // The fourth argument tells a write (true) from a read (false), and only writes are refused
    // here.
    GuardedOperation::run(host(), "export-e1", "Exportar", false, body);
    EXPECT_EQ(busy.peek(), std::set<std::string>{"export-e1"});
    ASSERT_TRUE(waitUntil([&] { return ran == 1 && idle(); }));
    EXPECT_TRUE(posted.empty());
}

TEST_F(GuardedOperationTest, ASwitchBeforeTheTaskStartsKeepsTheBodyFromRunning) {
    int ran = 0;
    GuardedOperation::run(host(), "mark", "Marcar evento", true,
                          [&ran](GuardedOperation::Client) -> QCoro::Task<void> {
                              ++ran;
                              throw APIError(500, std::nullopt, "falhou");
                              // Not reached, but it makes the lambda a coroutine. Without it the
                              // exception would leave the call itself instead of being kept in a
                              // task.
                              co_return;
                          });
    EXPECT_EQ(busy.peek(), std::set<std::string>{"mark"}) << "the key is there from the call on";
    // The call has returned and the loop has not turned yet, so this falls between taking the key
    // and starting the body.
    rebuild(); // the operator switches processor before the task starts
    ASSERT_TRUE(waitUntil([&] { return idle(); }));
    // The key has gone already; the extra turns would show a body or a notice that came late.
    ASSERT_TRUE(orvane::testing::settle());
    EXPECT_EQ(ran, 0);
    EXPECT_TRUE(posted.empty());
}

TEST_F(GuardedOperationTest, EveryBodyThatNeverRunsIsToldOnceWithItsReasonAndARunOneNever) {
    // Who must learn that the body never ran is told once, with the reason; a body that runs tells
    // nobody that way. A connection that changed first is told on the task's turn, still under the
    // busy key; a refusal at once, before `run` answers.
    using NotRun = GuardedOperation::NotRun;
    // Parks one save under "regions-held" through all the cases, so that the last one finds its
    // key taken.
    Gate holder;
    const auto held = [&](GuardedOperation::Client) -> QCoro::Task<void> { co_await holder.wait(); };
    GuardedOperation::run(host(), "regions-held", "Salvar regiões", true, held);
    ASSERT_TRUE(waitUntil([&] { return holder.holding(); }));

    struct Case {
        const char* name;
        std::string key;
        bool readOnly;
        bool switchAfterCall;
        // Empty when the body is expected to run, and otherwise the one reason that must be told.
        std::optional<NotRun> told;
        // True also for the switch before the task: the call was accepted, and the change is
        // noticed only afterwards.
        bool answered; // what `run` answers
    };
    const Case cases[] = {
        {"runs", "regions-c", false, false, std::nullopt, true},
        {"switched before the task", "regions-c", false, true, NotRun::connectionChanged, true},
        {"read-only", "regions-c", true, false, NotRun::readOnly, false},
        {"key held by a save under way", "regions-held", false, false, NotRun::busy, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        readOnly = c.readOnly;
        int ran = 0;
        std::vector<NotRun> told;
        bool toldUnderKey = false;
        bool toldBeforeAnswer = false;
        bool answered = false;
        const auto body = [&ran](GuardedOperation::Client) -> QCoro::Task<void> {
            ++ran;
            co_return;
        };
        const bool started =
            GuardedOperation::run(host(), c.key, "Salvar regiões", true, body, [&](NotRun why) {
                told.push_back(why);
                toldUnderKey = busy.peek().contains(c.key);
                // answered turns true only once run has returned, so a callback that still finds
                // it false was made from inside the call.
                toldBeforeAnswer = !answered;
            });
        answered = true;
        EXPECT_EQ(started, c.answered);
        if (c.switchAfterCall) {
            rebuild();
        }
        // Waits for this key alone, as "regions-held" stays taken until the gate opens below.
        ASSERT_TRUE(waitUntil([&] { return !busy.peek().contains("regions-c"); }));
        ASSERT_TRUE(orvane::testing::settle());
        EXPECT_EQ(ran, c.told ? 0 : 1);
        ASSERT_EQ(told.size(), c.told ? 1u : 0u);
        if (c.told) {
            EXPECT_EQ(told.front(), *c.told);
            // A switch is told after run has answered true, so toldBeforeAnswer is false; the two
            // refusals are told while run has still to answer false.
            EXPECT_EQ(toldBeforeAnswer, !c.answered) << "a refusal is told before `run` answers";
            if (*c.told == NotRun::connectionChanged) {
                EXPECT_TRUE(toldUnderKey);
            }
        }
    }
    readOnly = false;
    // The parked body points at the gate, a local of this test, so it must be let go and ended
    // before the test returns.
    holder.open();
    ASSERT_TRUE(waitUntil([&] { return idle(); }));
}

TEST_F(GuardedOperationTest, AFailureIsReportedOnlyWhileItsGenerationIsCurrent) {
    struct Case {
        const char* name;
        bool switchMeanwhile;
        size_t notices;
    };
    for (const Case& c : {Case{"current", false, 1}, Case{"switched", true, 0}}) {
        SCOPED_TRACE(c.name);
        posted.clear();
        Gate gate;
        std::shared_ptr<APIClient> given;
        GuardedOperation::run(host(), "delsrc-cam1", "Remover fonte", true,
                              [&](GuardedOperation::Client taken) -> QCoro::Task<void> {
                                  // Kept outside the body, so that the client it was handed can be
                                  // compared with the one current at the call.
                                  given = taken;
                                  co_await gate.wait();
                                  throw APIError(409, "in_use", "A fonte está em uso.");
                              });
        // The switch must come after the body has started; any earlier and the body would not run,
        // leaving no failure to drop.
        ASSERT_TRUE(waitUntil([&] { return gate.holding(); }));
        EXPECT_EQ(given, client) << "the body gets the client of the call";
        if (c.switchMeanwhile) {
            rebuild();
        }
        gate.open();
        // The key goes in both cases: a switch silences the notice but does not leave the
        // operation's key behind.
        ASSERT_TRUE(waitUntil([&] { return idle(); }));
        ASSERT_EQ(posted.size(), c.notices);
        if (c.notices == 1) {
            EXPECT_EQ(posted[0].text, "Remover fonte: A fonte está em uso.");
            EXPECT_EQ(posted[0].level, notices::NoticeLevel::error);
        }
    }
}

TEST_F(GuardedOperationTest, ASecondRunUnderAHeldKeyIsRefusedUntilTheFirstEnds) {
    // Both runners, and a screen's own claim, share one rule: while a key is held, nothing more
    // starts under it. The notice runner's refusal is quiet; the callback variant's answers the
    // waiting sheet at once with the reason, and runs nothing of the refused body.
    Gate gate;
    int started = 0;
    auto body = [&](GuardedOperation::Client) -> QCoro::Task<void> {
        ++started;
        co_await gate.wait();
    };
    // Shares the counter with body, so a refused body that ran after all would show in started.
    auto resultBody = [&](GuardedOperation::Client) -> QCoro::Task<bool> {
        ++started;
        co_return true;
    };
    int answered = 0;
    std::vector<std::optional<std::string>> answers;
    const auto answer = [&](std::optional<std::string> text) {
        ++answered;
        answers.push_back(std::move(text));
    };
    const std::string busyText = "Outra alteração desta fonte ainda está em andamento.";
    // The event loop does not turn between these calls, so the refusals show that the key is taken
    // by the call and not by the start of the body.
    EXPECT_TRUE(GuardedOperation::run(host(), "replay", "Pausar reprodução", true, body));
    EXPECT_FALSE(GuardedOperation::run(host(), "replay", "Retomar reprodução", true, body));
    EXPECT_FALSE(GuardedOperation::runWithResult(host(), "replay", resultBody, answer, busyText));
    ASSERT_EQ(answers.size(), 1u) << "the refused sheet hears why at once";
    EXPECT_EQ(answers[0], std::optional<std::string>(busyText));
    // An empty claim is the refusal; a screen has to check it before doing its work.
    EXPECT_FALSE(BusyClaim::take(busy, &context, "replay").has_value());
    ASSERT_TRUE(waitUntil([&] { return gate.holding(); }));
    EXPECT_EQ(started, 1);
    EXPECT_EQ(busy.peek(), std::set<std::string>{"replay"});

    gate.open();
    // Checked without waiting: open() resumes the body within the call, and the run gives up its
    // key before open() returns.
    EXPECT_TRUE(idle()) << "the key leaves with the run that held it";
    EXPECT_TRUE(GuardedOperation::runWithResult(host(), "replay", resultBody, answer, busyText));
    ASSERT_TRUE(waitUntil([&] { return answered == 2; }));
    // No text means success; a text is the reason the sheet shows.
    EXPECT_EQ(answers[1], std::nullopt);
    // One from the first run and one from the last: neither refused body was counted, even after
    // the loop had turned.
    EXPECT_EQ(started, 2);
    EXPECT_TRUE(posted.empty());
    EXPECT_TRUE(idle());
}

// Copies share one hold on the key. Resetting the first leaves the key in place, and resetting the
// last takes it out.
TEST_F(GuardedOperationTest, AClaimHoldsItsKeyWhileAnyCopyLives) {
    std::optional<BusyClaim> claim = BusyClaim::take(busy, &context, "timecal-src");
    ASSERT_TRUE(claim);
    std::optional<BusyClaim> copy = claim;
    claim.reset();
    EXPECT_EQ(busy.peek(), std::set<std::string>{"timecal-src"});
    copy.reset();
    EXPECT_TRUE(idle());

    // A claim outliving its context touches nothing.
    auto gone = std::make_unique<QObject>();
    std::optional<BusyClaim> late = BusyClaim::take(busy, gone.get(), "late");
    gone.reset();
    late.reset();
    // In this test the key set outlives the context, which is the only reason the leftover key can
    // be seen. A claim whose context is gone must not touch the set, as it may be gone too.
    EXPECT_EQ(busy.peek(), std::set<std::string>{"late"}) << "the key set went with its context";
}

TEST_F(GuardedOperationTest, TheCallbackVariantAnswersExactlyOnce) {
    struct Case {
        const char* name;
        bool fail;
        bool switchMeanwhile;
        std::optional<std::string> failure;
        // The body applied its result before the switch and still says so.
        bool appliedBeforeSwitch = false;
    };
    const std::string stale(GuardedOperation::staleAnswerText);
    // After a switch the stale text replaces both a success and the failure's own text. The
    // exception is a body that applied its result and says so by answering true, which stays a
    // success.
    const Case cases[] = {
        {"success", false, false, std::nullopt},
        {"failure", true, false, std::string("Nome já usado.")},
        {"success after a switch", false, true, stale},
        {"failure after a switch", true, true, stale},
        {"a success applied before a switch", false, true, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gate gate;
        int answered = 0;
        std::optional<std::string> failure;
        GuardedOperation::runWithResult(
            host(), "addsource",
            [&](GuardedOperation::Client taken) -> QCoro::Task<bool> {
                co_await gate.wait();
                if (c.fail) {
                    throw APIError(409, std::nullopt, "Nome já usado.");
                }
                // False means that the result no longer belongs to the current connection. After
                // rebuild() the client of the call carries the older counter, so the generations
                // differ and the answer is the stale text.
                co_return c.appliedBeforeSwitch || taken->generation() == generation;
            },
            [&](std::optional<std::string> text) {
                ++answered;
                failure = std::move(text);
            },
            "Outra câmera ainda está sendo cadastrada.");
        // The key is there as soon as the call returns, before the body has reached the gate.
        EXPECT_EQ(busy.peek(), std::set<std::string>{"addsource"});
        ASSERT_TRUE(waitUntil([&] { return gate.holding(); }));
        if (c.switchMeanwhile) {
            rebuild();
        }
        gate.open();
        ASSERT_TRUE(waitUntil([&] { return idle(); }));
        ASSERT_TRUE(orvane::testing::settle());
        // Counted after the loop has settled, so a second answer coming late would be caught as
        // well.
        EXPECT_EQ(answered, 1);
        EXPECT_EQ(failure, c.failure);
        EXPECT_TRUE(posted.empty()) << "the variant posts no notice of its own";
    }
}

// A task that fails once the gate opens, as a refused request does.
QCoro::Task<int> refusedAfter(Gate& gate) {
    co_await gate.wait();
    throw APIError(409, "in_use", "A fonte está em uso.");
}

TEST_F(GuardedOperationTest, ABodyAwaitingThroughTheHelperHandsItsFailureToTheRunner) {
    struct Case {
        const char* name;
        bool contextGone;
        bool withResult;
    };
    for (const Case& c :
         {Case{"current", false, false}, Case{"model gone meanwhile", true, false},
          Case{"callback variant", false, true}, Case{"callback variant, model gone", true, true}}) {
        SCOPED_TRACE(c.name);
        posted.clear();
        // A key of its own: a host gone with its key set leaves the key behind.
        const std::string key = std::string("delsrc-") + c.name;
        // An owner apart from the fixture's context, so that it can be destroyed while the body is
        // still parked.
        auto owner = std::make_unique<QObject>();
        GuardedOperation::Host given = host();
        given.context = owner.get();
        Gate gate;
        bool ended = false;
        bool wentOn = false;
        std::vector<std::optional<std::string>> results;
        // The body as the model writes it: guard and handler named, the failure thrown on to the runner.
        const auto body = [&, guarded = owner.get()](GuardedOperation::Client) -> QCoro::Task<bool> {
            // The destructor sets the flag when the body's frame is left, whether by return or by
            // exception, so the test can wait for the end on each path.
            const struct Ended {
                bool& flag;
                ~Ended() { flag = true; }
            } marker{ended};
            // Made before the first await, while the owner is surely alive; afterwards it is what
            // tells whether the owner still is.
            const platform::Guard current(guarded);
            const platform::Guarded<int> answer =
                co_await platform::awaitGuarded(refusedAfter(gate), current, GuardedOperation::toRunner);
            // Nothing after this point may use the model when the answer is empty. Returning false
            // carries no reason, so the engine's text reaches a notice or the callback only by
            // being thrown on.
            if (!answer) {
                co_return false;
            }
            wentOn = true;
            co_return true;
        };
        if (c.withResult) {
            GuardedOperation::runWithResult(
                given, key, body, [&](std::optional<std::string> text) { results.push_back(text); },
                "Outra alteração desta fonte ainda está em andamento.");
        } else {
            GuardedOperation::run(given, key, "Remover fonte", true,
                                  [&body](GuardedOperation::Client taken) -> QCoro::Task<void> {
                                      // run takes a body without a result, so the bool is dropped
                                      // here; an exception still passes through the co_await to
                                      // the runner.
                                      co_await body(std::move(taken));
                                  });
        }
        ASSERT_TRUE(waitUntil([&] { return gate.holding(); }));
        if (c.contextGone) {
            // The owner goes while the request is under way, so the refusal arrives with no model
            // left to tell.
            owner.reset();
        }
        gate.open();
        ASSERT_TRUE(waitUntil([&] { return ended; }));
        ASSERT_TRUE(orvane::testing::settle());
        EXPECT_FALSE(wentOn) << "nothing after a failed await runs";
        // With the owner gone neither a notice nor the callback may follow, since whatever would
        // receive them is taken to have gone with it.
        if (c.contextGone) {
            EXPECT_TRUE(posted.empty());
            EXPECT_TRUE(results.empty());
        } else if (c.withResult) {
            EXPECT_TRUE(posted.empty());
            ASSERT_EQ(results.size(), 1u);
            // The callback gets the bare sentence, while the notice below has the operation's
            // title in front.
            EXPECT_EQ(results[0], std::optional<std::string>("A fonte está em uso."));
        } else {
            ASSERT_EQ(posted.size(), 1u);
            EXPECT_EQ(posted[0].text, "Remover fonte: A fonte está em uso.");
            EXPECT_EQ(posted[0].level, notices::NoticeLevel::error);
            EXPECT_FALSE(busy.peek().contains(key));
        }
    }
}

} // namespace
} // namespace orvane::app
