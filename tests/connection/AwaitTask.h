#pragma once
// Runs a coroutine to its end from a test, spinning the event loop, and keeps what it produced or
// threw so that the test can look at either.

#include "connection/APIError.h"
#include "support/WaitUntil.h"

#include <chrono>
#include <exception>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <type_traits>
#include <variant>

namespace orvane::testing {

template <class T>
struct TaskOutcome {
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    bool finished = false;
    std::optional<Value> value;
    std::exception_ptr error;

    bool succeeded() const { return finished && !error; }

    // The exception of type E the task ended with, or nothing.
    template <class E>
    std::optional<E> errorAs() const {
        if (!error) {
            return std::nullopt;
        }
        try {
            std::rethrow_exception(error);
        } catch (const E& e) {
            return e;
        } catch (...) {
            return std::nullopt;
        }
    }

    std::string errorText() const {
        if (!error) {
            return "(no error)";
        }
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            return e.what();
        } catch (...) {
            return "(unknown exception)";
        }
    }
};

namespace detail {
template <class T>
QCoro::Task<void> collect(QCoro::Task<T> task, std::shared_ptr<TaskOutcome<T>> outcome) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            outcome->value.emplace();
        } else {
            outcome->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->finished = true;
}
} // namespace detail

// Starts watching `task` and returns a handle whose `finished` turns true once it ends.
template <class T>
std::shared_ptr<TaskOutcome<T>> watch(QCoro::Task<T> task) {
    auto outcome = std::make_shared<TaskOutcome<T>>();
    detail::collect<T>(std::move(task), outcome);
    return outcome;
}

// Waits for `task` to end (failing the test when it does not within `timeout`).
template <class T>
TaskOutcome<T> awaitTask(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    auto outcome = watch(std::move(task));
    const bool ended = waitUntil([&] { return outcome->finished; }, timeout);
    EXPECT_TRUE(ended) << "the task did not finish in time";
    return *outcome;
}

} // namespace orvane::testing
