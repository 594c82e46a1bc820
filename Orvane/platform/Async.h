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
//   generation). It awaits through `awaitGuarded(task, Guard(owner, isCurrent), onFailure)`, which
//   answers the outcome (`Guarded<T>`) in one of four states: the value; failed, with the failure;
//   stale (the generation moved on, or whatever else the guard's check tests stopped holding); gone
//   (the object that asked, a widget, a panel, the model's liveness token, no longer exists). Only
//   the value converts to true, so a site that needs nothing else writes:
//
//       QPointer<Panel> self(this);
//       const platform::Guard current(self, [self, client] { return self->isCurrent(*client); });
//       const auto answer = co_await platform::awaitGuarded(client->scenes(id), current);
//       if (answer.failed()) {
//           self->fail(answer.failure());
//       }
//       if (!answer) {
//           co_return; // failed (and told), stale or gone
//       }
//       self->show(*answer);
//
//   A site asks the state it handles and never checks the owner or the generation again by hand. A
//   failure goes to the site only while the guard holds; once it no longer holds, the outcome is
//   stale or gone and the failure goes to the log. A failure the site never reads (`failure()`)
//   goes to the log when the outcome goes, so none is dropped unseen.
//
//   A site asks what the failure is of the outcome (`answer.failureAs<connection::APIError>()`, or
//   the helpers of platform/Failure.h on the failure itself), never by throwing it again by hand.
//
//   A handler given as `onFailure` is told a failure instead, while the guard holds. It may throw
//   the failure on (`throwOn`, as `passOn` does): it then leaves the `co_await` as it came, for an
//   enclosing runner to tell (the application model's guarded operations hand their failures back
//   to their runner so).
//
//   The guard, the handler and whatever an awaited call takes are named objects, never lambdas or
//   braced temporaries (`{}`, `Type{...}`) written inside the `co_await` expression. GCC 12 destroys
//   the members of an aggregate initialised there twice (a lambda's captures; a struct without
//   constructors written `Type{...}` or `{...}`, or left to a defaulted parameter), which breaks a
//   captured QPointer or shared_ptr; so no awaited call defaults a parameter of such a type. A class
//   with constructors (`QueryItems{}`, a `std::string`) is destroyed rightly there, but a brace
//   cannot tell the two apart, so the test build.CoAwaitTemporaries refuses every brace in the
//   expression.
// - Busy markers are removed by a guard object, so every exit path (return, exception, a dropped
//   result) clears them.
// - Blocking work (process launches, probes, file scans) runs through QtConcurrent and is awaited
//   (`co_await QtConcurrent::run(...)`); it never touches the model.

#include "platform/Failure.h"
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
    enum class Standing { holds, stale, gone };

    explicit Guard(const QObject* owner, std::function<bool()> current = {})
        : owner_(owner)
        , current_(std::move(current)) {}

    Standing standing() const {
        if (!owner_) {
            return Standing::gone;
        }
        return !current_ || current_() ? Standing::holds : Standing::stale;
    }
    bool holds() const { return standing() == Standing::holds; }

private:
    QPointer<const QObject> owner_;
    std::function<bool()> current_;
};

namespace detail {
// A failure nobody is left to hear of, as one log line.
inline void logUnheard(const std::exception_ptr& failure) {
    static const SystemLog log("app.orvane", "async");
    const std::string what = readFailure<std::exception>(
        failure, [](const std::exception& error) { return std::string(": ") + error.what(); }, std::string());
    log.error("failure with nobody to tell" + what);
}
} // namespace detail

// What `awaitGuarded` answers for a task of type T: its value (an `std::monostate` for a task without
// one), or why there is none. Converts to true only with a value. A failure that is never read goes to
// the log when the outcome goes. Move-only.
template <typename T>
class Guarded {
public:
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    enum class State { value, failed, stale, gone };

    static Guarded withValue(Value value) {
        Guarded outcome(State::value);
        outcome.value_.emplace(std::move(value));
        return outcome;
    }
    // `heard`: the failure went to a handler already, so it is not logged if nobody reads it here.
    static Guarded failedWith(std::exception_ptr failure, bool heard = false) {
        Guarded outcome(State::failed);
        outcome.failure_ = std::move(failure);
        outcome.heard_ = heard;
        return outcome;
    }
    static Guarded outOfDate() { return Guarded(State::stale); }
    static Guarded ownerGone() { return Guarded(State::gone); }

    Guarded(Guarded&& other) noexcept
        : state_(other.state_)
        , value_(std::move(other.value_))
        , failure_(std::exchange(other.failure_, nullptr))
        , heard_(other.heard_) {}
    Guarded& operator=(Guarded&& other) noexcept {
        if (this != &other) {
            logIfUnheard();
            state_ = other.state_;
            value_ = std::move(other.value_);
            failure_ = std::exchange(other.failure_, nullptr);
            heard_ = other.heard_;
        }
        return *this;
    }
    Guarded(const Guarded&) = delete;
    Guarded& operator=(const Guarded&) = delete;
    ~Guarded() { logIfUnheard(); }

    State state() const { return state_; }
    bool has_value() const { return state_ == State::value; }
    explicit operator bool() const { return has_value(); }
    bool failed() const { return state_ == State::failed; }
    bool stale() const { return state_ == State::stale; }
    bool gone() const { return state_ == State::gone; }
    // The guard held when the task ended: it answered a value or a failure. Since an owner that went
    // never comes back and a generation that moved on is never current again, outcomes awaited one
    // after the other all answered only if the guard holds after the last.
    bool answered() const { return state_ == State::value || state_ == State::failed; }

    // The failure of a failed outcome (null in the other states); the reader takes it over from the log.
    std::exception_ptr failure() const {
        heard_ = true;
        return failure_;
    }
    // A copy of the failure when it is an `E` (nothing in the other states, or for a failure of
    // another type); as with `failure()`, the reader takes it over from the log.
    template <typename E>
    std::optional<E> failureAs() const {
        heard_ = true;
        return platform::failureAs<E>(failure_);
    }

    Value& operator*() & { return *value_; }
    const Value& operator*() const& { return *value_; }
    Value&& operator*() && { return std::move(*value_); }
    Value* operator->() { return &*value_; }
    const Value* operator->() const { return &*value_; }
    template <typename U>
    Value value_or(U&& otherwise) const& {
        return value_.value_or(std::forward<U>(otherwise));
    }
    template <typename U>
    Value value_or(U&& otherwise) && {
        return std::move(value_).value_or(std::forward<U>(otherwise));
    }
    // The value as an optional, for a member that holds one.
    std::optional<Value> take() && { return std::move(value_); }

private:
    explicit Guarded(State state)
        : state_(state) {}
    void logIfUnheard() noexcept {
        if (failure_ && !heard_) {
            try {
                detail::logUnheard(failure_);
            } catch (...) {
                // Called from the destructor, which must not throw: a log that cannot take the
                // line (no memory left to make it) is the last place a failure could go.
            }
        }
    }

    State state_;
    std::optional<Value> value_;
    std::exception_ptr failure_;
    mutable bool heard_ = false;
};

// A failure handler that throws the failure on, out of the `co_await`, to whoever awaits the
// coroutine that awaited it.
inline const ErrorHandler passOn = [](std::exception_ptr failure) { throwOn(std::move(failure)); };

// A failure handler that hands the failure to `tell` as the `std::exception` it is (one that is no
// exception goes to the log).
inline ErrorHandler exceptionHandler(std::function<void(const std::exception&)> tell) {
    return [tell = std::move(tell)](std::exception_ptr failure) {
        const bool told = readFailure<std::exception>(
            failure,
            [&tell](const std::exception& error) {
                tell(error);
                return true;
            },
            false);
        if (!told) {
            detail::logUnheard(failure);
        }
    };
}

// Awaits `task` and answers its outcome as `guard` stands when it ends. A failure goes to `onFailure`
// while the guard holds (to the outcome without a handler, and to the log once the guard no longer
// holds); it escapes only when the handler throws it on.
template <typename T>
QCoro::Task<Guarded<T>> awaitGuarded(QCoro::Task<T> task, Guard guard, ErrorHandler onFailure = {}) {
    std::optional<typename Guarded<T>::Value> value;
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
    const Guard::Standing standing = guard.standing();
    if (failure && standing != Guard::Standing::holds) {
        detail::logUnheard(std::move(failure));
    }
    if (standing == Guard::Standing::gone) {
        co_return Guarded<T>::ownerGone();
    }
    if (standing == Guard::Standing::stale) {
        co_return Guarded<T>::outOfDate();
    }
    if (failure) {
        if (onFailure) {
            onFailure(failure);
            co_return Guarded<T>::failedWith(std::move(failure), true);
        }
        co_return Guarded<T>::failedWith(std::move(failure));
    }
    co_return Guarded<T>::withValue(std::move(*value));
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
        } else {
            logUnheard(std::current_exception());
        }
    }
}
} // namespace detail

// Lets `task` run to its end without an owner; an exception that escapes it goes to `onError`, or to
// the log without one.
inline void detach(QCoro::Task<void> task, ErrorHandler onError = {}) {
    detail::runDetached(std::move(task), std::move(onError));
}

} // namespace orvane::platform
