#pragma once
// Runs a model coroutine from a test and waits for its end (and its value).

#include "platform/Async.h"
#include "support/WaitUntil.h"

#include <chrono>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvane::app::testing {

namespace detail {
template <class T>
QCoro::Task<void> keep(QCoro::Task<T> task, std::shared_ptr<std::optional<T>> out) {
    *out = co_await std::move(task);
}
inline QCoro::Task<void> finish(QCoro::Task<void> task, std::shared_ptr<bool> done) {
    co_await std::move(task);
    *done = true;
}
} // namespace detail

// The task's value once it ended; nothing when it did not end in time.
template <class T>
std::optional<T> awaitValue(QCoro::Task<T> task,
                            std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
    auto out = std::make_shared<std::optional<T>>();
    platform::detach(detail::keep(std::move(task), out));
    orvane::testing::waitUntil([&] { return out->has_value(); }, timeout);
    return *out;
}

// Starts the task; the flag turns true when it ends.
inline std::shared_ptr<bool> start(QCoro::Task<void> task) {
    auto done = std::make_shared<bool>(false);
    platform::detach(detail::finish(std::move(task), done));
    return done;
}

// Runs the task to its end; false when it did not end in time.
inline bool awaitDone(QCoro::Task<void> task, std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
    const std::shared_ptr<bool> done = start(std::move(task));
    return orvane::testing::waitUntil([&] { return *done; }, timeout);
}

} // namespace orvane::app::testing
