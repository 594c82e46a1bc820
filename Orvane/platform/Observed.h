#pragma once
// Observation of model members.
//
// `Observed<T>` holds one member of a model. Reading it through `get()` (or `*`, `->`) inside an
// `ObservationTracker` records the read; setting it to a value that differs marks it changed, and
// every tracker that read it schedules one refresh on the next turn of the event loop. Several
// changes in one turn give one refresh. A refresh records its reads anew, so a member that a
// refresh stops reading no longer wakes it.
//
// Plain callbacks can subscribe too (`onChange`); the returned `Subscription` ends the
// subscription when it is destroyed, so observers never outlive their owners.
//
// Everything here is main-thread only.

#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace orvane::platform {

class ObservationTracker;
class ObservableBase;

// Ends a change subscription when destroyed. Movable, not copyable.
class Subscription {
public:
    Subscription() = default;
    Subscription(Subscription&&) noexcept = default;
    Subscription& operator=(Subscription&&) noexcept = default;
    ~Subscription() = default;

    void reset() { token_.reset(); }
    explicit operator bool() const { return token_ != nullptr; }

private:
    friend class ObservableBase;
    explicit Subscription(std::shared_ptr<void> token)
        : token_(std::move(token)) {}
    std::shared_ptr<void> token_;
};

// The non-template core of `Observed<T>`: who observes it and how a change is announced.
class ObservableBase {
public:
    ObservableBase() = default;
    ObservableBase(const ObservableBase&) = delete;
    ObservableBase& operator=(const ObservableBase&) = delete;
    ~ObservableBase();

    // Announces a change without comparing values (members that always notify, in-place edits).
    void markChanged();

    // Calls `callback` after every change until the subscription is dropped. The callback runs
    // synchronously inside `markChanged()`. Subscribing reads: it changes no value, so a read-only
    // holder may listen too.
    [[nodiscard]] Subscription onChange(std::function<void()> callback) const;

protected:
    // Records a read in the tracker that is currently refreshing, if any.
    void noteRead() const;

private:
    friend class ObservationTracker;
    struct Callback {
        std::weak_ptr<void> alive;
        std::function<void()> call;
    };
    void addTracker(ObservationTracker* tracker) const;
    void removeTracker(ObservationTracker* tracker) const;

    mutable std::vector<ObservationTracker*> trackers_;
    mutable std::vector<Callback> callbacks_;
};

template <typename T>
class Observed : public ObservableBase {
public:
    Observed() = default;
    explicit Observed(T initial)
        : value_(std::move(initial)) {}

    // Tracked reads.
    const T& get() const {
        noteRead();
        return value_;
    }
    const T& operator*() const { return get(); }
    const T* operator->() const { return &get(); }

    // Untracked read, for code that must not subscribe (setters, logging, tests).
    const T& peek() const { return value_; }

    // Stores `value`; notifies only when it differs from the held one. Returns whether it changed.
    // An equal value is stored too, silently: a type whose equality leaves some fields out still
    // holds the newest of them.
    bool set(T value) requires std::equality_comparable<T> {
        if (value_ == value) {
            value_ = std::move(value);
            return false;
        }
        value_ = std::move(value);
        markChanged();
        return true;
    }

    // Stores `value` as `set` does and gives back the value it replaced, so that the caller decides
    // where a large one is destroyed.
    T exchange(T value) requires std::equality_comparable<T> {
        const bool changed = !(value_ == value);
        T previous = std::exchange(value_, std::move(value));
        if (changed) {
            markChanged();
        }
        return previous;
    }

    // Stores `value` and notifies whatever it is.
    void setAlways(T value) {
        value_ = std::move(value);
        markChanged();
    }

    // Changes the held value in place and notifies.
    template <typename F>
    decltype(auto) mutate(F&& change) {
        if constexpr (std::is_void_v<std::invoke_result_t<F, T&>>) {
            std::forward<F>(change)(value_);
            markChanged();
        } else {
            decltype(auto) result = std::forward<F>(change)(value_);
            markChanged();
            return result;
        }
    }

    Observed& operator=(T value) requires std::equality_comparable<T> {
        set(std::move(value));
        return *this;
    }

private:
    T value_{};
};

} // namespace orvane::platform
