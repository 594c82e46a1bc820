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
//   generation). It awaits through `awaitGuarded(task, Guard(owner, isCurrent), onFailure)`: the
//   answer comes back only while the object that asked (a widget, a panel, the model's liveness
//   token) still exists and its generation is still current; a failure goes to `onFailure` while
//   they hold, and to the log when nobody is left to tell, so no failure is dropped unseen:
//
//       QPointer<Panel> self(this);
//       const platform::Guard current(self, [self, client] { return self->isCurrent(*client); });
//       const auto fail = [self](std::exception_ptr failure) { self->fail(failure); };
//       const auto answer = co_await platform::awaitGuarded(client->scenes(id), current, fail);
//       if (!answer) {
//           co_return; // gone, stale or failed (and told)
//       }
//       self->show(*answer);
//
//   A handler may also throw the failure on (`std::rethrow_exception`): it then leaves the
//   `co_await` as it came, for an enclosing runner to tell (the application model's guarded
//   operations hand their failures back to their runner so).
//
//   The guard and the handler are named objects, never lambdas written inside the `co_await`
//   expression: GCC 12 destroys such temporaries twice, which breaks a captured QPointer or
//   shared_ptr.
// - Busy markers are removed by a guard object, so every exit path (return, exception, a dropped
//   result) clears them.
// - Blocking work (process launches, probes, file scans) runs through QtConcurrent and is awaited
//   (`co_await QtConcurrent::run(...)`); it never touches the model.

#include "platform/SystemLog.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <exception>
#include <functional>
#include <optional>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace orvane::platform {

using ErrorHandler = std::function<void(std::exception_ptr)>;

// What lets an awaited answer count: the object that asked still exists and, when a check is given,
// it still holds (the generation the request went out under is the current one). The check runs only
// while the object exists, so it may read it.
class Guard {
public:
    explicit Guard(const QObject* owner, std::function<bool()> current = {})
        : owner_(owner)
        , current_(std::move(current)) {}

    bool holds() const { return owner_ && (!current_ || current_()); }

private:
    QPointer<const QObject> owner_;
    std::function<bool()> current_;
};

// What `awaitGuarded` answers for a task of type T: its value, or an engaged `std::monostate` for a
// task without one; nothing when the owner is gone, the generation moved on or the task failed.
template <typename T>
using Guarded = std::optional<std::conditional_t<std::is_void_v<T>, std::monostate, T>>;

namespace detail {
// A failure nobody is left to hear of, as one log line.
inline void logUnheard(std::exception_ptr failure) {
    static const SystemLog log("app.orvane", "async");
    try {
        std::rethrow_exception(std::move(failure));
    } catch (const std::exception& error) {
        log.error(std::string("failure with nobody to tell: ") + error.what());
    } catch (...) {
        log.error("failure with nobody to tell");
    }
}
} // namespace detail

// A failure handler that throws the failure on, out of the `co_await`, to whoever awaits the
// coroutine that awaited it.
inline const ErrorHandler passOn = [](std::exception_ptr failure) {
    std::rethrow_exception(std::move(failure));
};

// A failure handler that hands the failure to `tell` as the `std::exception` it is (one that is no
// exception goes to the log).
inline ErrorHandler exceptionHandler(std::function<void(const std::exception&)> tell) {
    return [tell = std::move(tell)](std::exception_ptr failure) {
        try {
            std::rethrow_exception(std::move(failure));
        } catch (const std::exception& error) {
            tell(error);
        } catch (...) {
            detail::logUnheard(std::current_exception());
        }
    };
}

// Awaits `task` and goes on only while `guard` holds. A failure goes to `onFailure` while the guard
// holds (to the log without a handler, or once the guard no longer holds); it escapes only when the
// handler throws it on.
template <typename T>
QCoro::Task<Guarded<T>> awaitGuarded(QCoro::Task<T> task, Guard guard, ErrorHandler onFailure = {}) {
    Guarded<T> value;
    std::exception_ptr failure;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            value.emplace();
        } else {
            value.emplace(co_await std::move(task));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (guard.holds() && onFailure) {
            onFailure(std::move(failure));
        } else {
            detail::logUnheard(std::move(failure));
        }
        co_return std::nullopt;
    }
    if (!guard.holds()) {
        co_return std::nullopt;
    }
    co_return value;
}

namespace detail {
template <typename T>
QCoro::Task<T> awaitFuture(QFuture<T> future) {
    if constexpr (std::is_void_v<T>) {
        co_await future;
    } else {
        co_return co_await future;
    }
}
} // namespace detail

// The same for work running off the main thread (`QtConcurrent::run`): the future is made before
// the call, as a named object.
template <typename T>
QCoro::Task<Guarded<T>> awaitGuarded(QFuture<T> future, Guard guard, ErrorHandler onFailure = {}) {
    return awaitGuarded(detail::awaitFuture(std::move(future)), std::move(guard), std::move(onFailure));
}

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
