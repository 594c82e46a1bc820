// The awaiting helper: an answer counts only while its owner lives and its generation holds, and
// every failure reaches its handler or the log.

#include "platform/Async.h"
#include "platform/SystemLog.h"

#include <QObject>
#include <coroutine>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvane::platform {
namespace {

// A task's wait that the test ends: `finish` resumes it with a value or a failure.
class Pending {
public:
    struct Awaiter {
        Pending* pending;
        // Suspends every time, so the code after the await can only run when the test calls
        // succeed or fail.
        bool await_ready() const noexcept { return false; }
        // Keeps the handle in the Pending itself, which must therefore stay alive and in place
        // until the task is resumed. One Pending holds one waiting task at a time.
        void await_suspend(std::coroutine_handle<> handle) { pending->waiting_ = handle; }
        int await_resume() const {
            // Runs on resumption, inside the awaiting coroutine, so the throw comes out of its
            // co_await just as a real failed call would.
            if (pending->failure_) {
                throw std::runtime_error(*pending->failure_);
            }
            return pending->value_;
        }
    };

    QCoro::Task<int> answer() {
        // A named local lives in the coroutine's frame and so lasts across the suspension.
        Awaiter awaiter{this};
        co_return co_await awaiter;
    }
    QCoro::Task<void> done() {
        Awaiter awaiter{this};
        (void)co_await awaiter;
    }

    void succeed(int value) {
        value_ = value;
        resume();
    }
    void fail(std::string text) {
        failure_ = std::move(text);
        resume();
    }

private:
    void resume() {
        // The handle is taken out before resuming, so a second succeed or fail finds nothing
        // instead of resuming a finished coroutine. The task continues within this call, which is
        // why tests can check results right after it.
        if (std::coroutine_handle<> handle = std::exchange(waiting_, {})) {
            handle.resume();
        }
    }
    // Not owned: the frame belongs to its task, and this handle is only used to resume it.
    std::coroutine_handle<> waiting_;
    int value_ = 0;
    std::optional<std::string> failure_;
};

class AwaitGuarded : public ::testing::Test {
protected:
    void SetUp() override {
        // The sink is set through a static call and captures this fixture, so TearDown has to
        // replace it before the fixture is destroyed.
        SystemLog::setSink([this](SystemLog::Level, const std::string&, const std::string&,
                                  const std::string& text) { logged.push_back(text); });
    }
    void TearDown() override { SystemLog::setSink({}); }

    std::vector<std::string> logged;
};

TEST_F(AwaitGuarded, AnswersOnlyWhileTheOwnerLivesAndItsGenerationHolds) {
    using State = Guarded<int>::State;
    // Three switches say what happens while the task waits; the rest is the outcome expected: the
    // state reached, the value passed on, and whether a failure went to the handler or to the log.
    struct Case {
        const char* name;
        bool destroyOwner;
        bool moveGeneration;
        bool fails;
        State state;
        std::optional<int> answered;
        bool handled;
        bool logged;
    };
    // The last two rows carry the main rule: once the owner is gone or the generation has moved,
    // the handler must not be called, and the failure goes to the log so that it is not lost.
    const Case cases[] = {
        {"current", false, false, false, State::value, 7, false, false},
        {"failed while current", false, false, true, State::failed, std::nullopt, true, false},
        {"owner destroyed while waiting", true, false, false, State::gone, std::nullopt, false, false},
        {"stale generation", false, true, false, State::stale, std::nullopt, false, false},
        {"failed after the owner went", true, false, true, State::gone, std::nullopt, false, true},
        {"failed under a stale generation", false, true, true, State::stale, std::nullopt, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logged.clear();
        auto owner = std::make_unique<QObject>();
        int generation = 1;
        const int asked = generation;
        Pending pending;
        std::vector<std::string> failures;
        bool ended = false;
        std::optional<int> answered;
        std::optional<State> state;
        // The lambda takes everything as parameters and captures nothing. Parameters are kept in
        // the coroutine's frame, while captures would live in the lambda object, which is gone
        // once this statement ends. The references point to locals of this loop pass, and the task
        // ends within it.
        detach([](Pending& p, QObject* who, int& now, int then, std::vector<std::string>& told,
                  std::optional<int>& out, std::optional<State>& reached, bool& end) -> QCoro::Task<void> {
            // Named, as the callers write them (see Async.h).
            const Guard current(who, [&now, then] { return now == then; });
            // An exception_ptr cannot be looked into directly; it has to be thrown again to read
            // its text.
            const auto tell = [&told](std::exception_ptr failure) {
                try {
                    std::rethrow_exception(failure);
                } catch (const std::exception& error) {
                    told.emplace_back(error.what());
                }
            };
            const Guarded<int> answer = co_await awaitGuarded(p.answer(), current, tell);
            out = answer ? std::optional<int>(*answer) : std::nullopt;
            reached = answer.state();
            end = true;
        }(pending, owner.get(), generation, asked, failures, answered, state, ended));

        // The owner goes or the generation moves only now, while the task is already waiting, so
        // the guard has to be checked after the answer and not just before it.
        if (c.destroyOwner) {
            owner.reset();
        }
        if (c.moveGeneration) {
            ++generation;
        }
        // The value 7 is delivered in the gone and stale cases too; an empty answer there shows
        // that it was held back.
        c.fails ? pending.fail("recusado") : pending.succeed(7);
        // The coroutine runs to its end in every case, so a lost owner gives an empty answer and
        // does not leave the task hanging.
        ASSERT_TRUE(ended);
        EXPECT_EQ(state, c.state);
        EXPECT_EQ(answered, c.answered);

        EXPECT_EQ(failures, c.handled ? std::vector<std::string>{"recusado"} : std::vector<std::string>{});
        EXPECT_EQ(logged.size(), c.logged ? 1u : 0u);
        if (c.logged && !logged.empty()) {
            EXPECT_NE(logged.front().find("recusado"), std::string::npos) << logged.front();
        }
    }
}

TEST_F(AwaitGuarded, ATaskWithoutValueAnswersThatItWentOnAndAFailureWithoutHandlerIsLogged) {
    QObject owner;
    Pending ok;
    Pending refused;
    std::optional<bool> wentOn;
    std::optional<bool> wentOnAfterFailure;
    detach([](Pending& p, QObject* who, std::optional<bool>& out) -> QCoro::Task<void> {
        const Guard alive(who);
        // There is no value to pass on, so has_value tells whether the caller may go on: true
        // after success, false after a failure.
        out = (co_await awaitGuarded(p.done(), alive)).has_value();
    }(ok, &owner, wentOn));
    detach([](Pending& p, QObject* who, std::optional<bool>& out) -> QCoro::Task<void> {
        const Guard alive(who);
        out = (co_await awaitGuarded(p.done(), alive)).has_value();
    }(refused, &owner, wentOnAfterFailure));
    ok.succeed(0);
    refused.fail("sem resposta");
    EXPECT_EQ(wentOn, true);
    EXPECT_EQ(wentOnAfterFailure, false);
    // Only the refused task writes to the log; the successful one leaves no line.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged.front().find("sem resposta"), std::string::npos);
}

TEST_F(AwaitGuarded, AFailureTheSiteReadsIsItsOwnAndOneNobodyReadsIsLoggedOnce) {
    QObject owner;
    Pending read;
    Pending unread;
    std::string told;
    detach([](Pending& p, QObject* who, std::string& out) -> QCoro::Task<void> {
        const Guard alive(who);
        const Guarded<int> answer = co_await awaitGuarded(p.answer(), alive);
        // Reading the failure takes charge of it, so the log stays empty although no handler was
        // given.
        if (const auto failure = answer.failureAs<std::runtime_error>()) {
            out = failure->what();
        }
    }(read, &owner, told));
    detach([](Pending& p, QObject* who) -> QCoro::Task<void> {
        const Guard alive(who);
        Guarded<int> answer = co_await awaitGuarded(p.answer(), alive);
        // Moved on before it goes: still told once.
        const Guarded<int> kept = std::move(answer);
        // Asking whether it failed does not count as reading the failure: it is still logged
        // afterwards.
        EXPECT_TRUE(kept.failed());
    }(unread, &owner));
    read.fail("lido");
    EXPECT_EQ(told, "lido");
    EXPECT_TRUE(logged.empty());
    unread.fail("ignorado");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged.front().find("ignorado"), std::string::npos);
}

// A failure asked what it is: as its own type, as a base (read whole, not sliced), or as another.
TEST(FailureKinds, AFailureIsReadAsWhatItIsAndAnythingElseAnswersNothing) {
    // Adds a field to a runtime_error, so a copy sliced down to the base would lose the code that
    // the checks below ask for.
    struct Refusal : std::runtime_error {
        explicit Refusal(int code)
            : std::runtime_error("recusado")
            , code(code) {}
        int code;
    };
    const std::exception_ptr refusal = std::make_exception_ptr(Refusal(403));
    const std::exception_ptr broken = std::make_exception_ptr(std::logic_error("quebrado"));
    // C++ allows throwing things that are not exceptions; an int has no what(), so the text has to
    // come from a fallback.
    const std::exception_ptr odd = std::make_exception_ptr(42);

    ASSERT_TRUE(failureAs<Refusal>(refusal));
    EXPECT_EQ(failureAs<Refusal>(refusal)->code, 403);
    EXPECT_FALSE(failureAs<Refusal>(broken));
    EXPECT_FALSE(failureAs<Refusal>(odd));
    // Throwing a null exception_ptr again is not allowed, so null must be recognized first and
    // answered with nothing.
    EXPECT_FALSE(failureAs<Refusal>(nullptr));

    // A base type matches too, while logic_error, a sibling of runtime_error, does not.
    EXPECT_TRUE(failureIs<std::runtime_error>(refusal));
    EXPECT_FALSE(failureIs<std::runtime_error>(broken));
    const auto code = [](const Refusal& error) { return error.code; };
    // The reader runs only when the type matches; otherwise the last argument is the answer, here
    // -1.
    EXPECT_EQ(readFailure<Refusal>(refusal, code, -1), 403);
    EXPECT_EQ(readFailure<Refusal>(odd, code, -1), -1);

    EXPECT_EQ(failureWhat(refusal), "recusado");
    EXPECT_EQ(failureWhat(broken), "quebrado");
    EXPECT_EQ(failureWhat(odd), "Erro desconhecido.");
    EXPECT_EQ(failureWhat(odd, "outro"), "outro");

    // Thrown on, it is the same failure, not a copy of a base.
    try {
        throwOn(refusal);
    } catch (const Refusal& error) {
        EXPECT_EQ(error.code, 403);
    }
}

TEST_F(AwaitGuarded, AHandlerThatThrowsOnSendsTheFailureOutOfTheAwait) {
    QObject owner;
    Pending pending;
    std::string caught;
    detach([](Pending& p, QObject* who, std::string& out) -> QCoro::Task<void> {
        const Guard alive(who);
        // passOn throws the failure on from the handler, so it leaves the co_await as an ordinary
        // exception. It then belongs to this catch, and nothing is logged.
        try {
            (void)co_await awaitGuarded(p.answer(), alive, passOn);
        } catch (const std::exception& error) {
            out = error.what();
        }
    }(pending, &owner, caught));
    pending.fail("adiante");
    EXPECT_EQ(caught, "adiante");
    EXPECT_TRUE(logged.empty());
}

TEST_F(AwaitGuarded, WhatEscapesADetachedTaskReachesItsHandlerOrElseTheLog) {
    Pending handled;
    Pending unhandled;
    std::vector<std::string> told;
    // Adapts a function that takes std::exception to the handler type used by detach.
    const ErrorHandler tell =
        exceptionHandler([&told](const std::exception& error) { told.emplace_back(error.what()); });
    detach([](Pending& p) -> QCoro::Task<void> { co_await p.done(); }(handled), tell);
    // Without a handler, a failure that escapes has no caller to reach, so detach writes it to the
    // log.
    detach([](Pending& p) -> QCoro::Task<void> { co_await p.done(); }(unhandled));
    handled.fail("ao responsável");
    EXPECT_EQ(told, std::vector<std::string>{"ao responsável"});
    EXPECT_TRUE(logged.empty());
    unhandled.fail("ao registro");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged.front().find("ao registro"), std::string::npos);
}

// What a co_await expression takes is made first, as a named object (see Async.h): made so, an
// aggregate and a lambda that carry owning members reach the awaited task and are each destroyed
// once. (Written inside the expression, GCC 12 destroys their members twice.)
struct Counted {
    static inline int made = 0;
    static inline int destroyed = 0;
    Counted() { ++made; }
    // Declaring the copy constructor leaves the class without an implicit move, so a move also
    // lands here and is counted. Every object built is thus in made.
    Counted(const Counted&) { ++made; }
    ~Counted() { ++destroyed; }
};

struct Carried {
    Counted counted;
    std::shared_ptr<int> shared;
};

// Takes the aggregate by value, so it is kept in this coroutine's frame until the pending answer
// has come and the sum is made.
QCoro::Task<int> carry(Carried carried, Pending& pending) {
    co_return co_await pending.answer() + *carried.shared;
}

// The same check for a callable: read is kept in the frame and called only after the wait.
template <typename Read>
QCoro::Task<int> readAfter(Read read, Pending& pending) {
    co_return co_await pending.answer() + read();
}

TEST(CoAwaitOperands, NamedAggregatesAndLambdasAreDestroyedOnce) {
    Counted::made = Counted::destroyed = 0;
    const auto shared = std::make_shared<int>(1);
    std::vector<int> answers;
    {
        // The block makes the Pendings end before the counts are compared; by then both tasks have
        // finished and released what they carried.
        Pending first;
        Pending second;
        detach([](Pending& pending, std::shared_ptr<int> value, std::vector<int>& out) -> QCoro::Task<void> {
            const Carried carried{Counted{}, value};
            out.push_back(co_await carry(carried, pending));
        }(first, shared, answers));
        detach([](Pending& pending, std::shared_ptr<int> value, std::vector<int>& out) -> QCoro::Task<void> {
            // The init capture gives the lambda a Counted member, so copies of the lambda are
            // counted like those of the aggregate.
            const auto read = [value, counted = Counted{}] { return *value; };
            out.push_back(co_await readAfter(read, pending));
        }(second, shared, answers));
        first.succeed(10);
        second.succeed(20);
    }
    // 10 and 20 from the test, each plus the shared 1.
    EXPECT_EQ(answers, (std::vector<int>{11, 21}));
    EXPECT_EQ(Counted::destroyed, Counted::made);
    // Only the test's own pointer is left. A copy not destroyed would leave the count above 1,
    // while one destroyed twice would show in the comparison before.
    EXPECT_EQ(shared.use_count(), 1);
}

} // namespace
} // namespace orvane::platform
