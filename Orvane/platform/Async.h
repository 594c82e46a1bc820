#pragma once
// How asynchronous work is written in Orvane.
//
// - Engine calls and other operations are `QCoro::Task<T>` coroutines on the main thread. They start
//   eagerly: calling one runs it up to its first `co_await`. "In parallel" means start several
//   tasks, then `co_await` each.
// - An operation started from a button, a timer or a stream callback is not awaited by anyone. It is
//   started with `detach(task, onError)`: the wrapper keeps the coroutine alive until it ends and
//   hands any exception that escapes it to `onError` on the main thread, so nothing is lost
//   silently. Operations that report their own failures catch them inside and pass no handler.
// - Before its first `co_await` an operation captures what it needs (the API client, the endpoint
//   generation); after every `co_await` it checks that the generation is still current before it
//   touches the model, and that any widget or short-lived object it holds (through a QPointer or a
//   weak pointer) still exists.
// - Busy markers are removed by a guard object, so every exit path (return, exception, a dropped
//   result) clears them.
// - Blocking work (process launches, probes, file scans) runs through QtConcurrent and is awaited
//   (`co_await QtConcurrent::run(...)`); it never touches the model.

#include <exception>
#include <functional>
#include <qcoro/qcorotask.h>
#include <utility>

namespace orvane::platform {

using ErrorHandler = std::function<void(std::exception_ptr)>;

namespace detail {
inline QCoro::Task<void> runDetached(QCoro::Task<void> task, ErrorHandler onError) {
    try {
        co_await std::move(task);
    } catch (...) {
        if (onError) {
            onError(std::current_exception());
        }
    }
}
} // namespace detail

// Lets `task` run to its end without an owner; an exception that escapes it goes to `onError`.
inline void detach(QCoro::Task<void> task, ErrorHandler onError = {}) {
    detail::runDetached(std::move(task), std::move(onError));
}

} // namespace orvane::platform
