#pragma once
// Kinds of observed model member beyond the plain `Observed<T>`:
//
// - `AlwaysObserved<T>` tells its readers at every assignment, also of an equal value; for members
//   whose type the model does not compare (the preferences, a live frame).
// - `HookedObserved<T>` compares like `Observed<T>`, and also runs a hook after every assignment and
//   every in-place change, whether or not the value changed. The hook runs once the new value is
//   stored and before readers are told.
// - `ComparedObserved<T, Equal>` compares with `Equal` instead of `==`: field by field for engine
//   answers that have no equality of their own, by identity for a shared picture.

#include "platform/Observed.h"
#include "records/Described.h"

#include <QImage>
#include <boost/mp11/algorithm.hpp>
#include <concepts>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace orvane::app {

template <class T>
class AlwaysObserved : public platform::Observed<T> {
public:
    using platform::Observed<T>::Observed;

    void set(T value) { this->setAlways(std::move(value)); }
    AlwaysObserved& operator=(T value) {
        this->setAlways(std::move(value));
        return *this;
    }
};

// Only the files that set it need T's equality (for a record, "records/Equality.h").
template <class T>
class HookedObserved : public platform::Observed<T> {
public:
    using platform::Observed<T>::Observed;

    void setHook(std::function<void()> hook) { hook_ = std::move(hook); }

    // Stores the value; tells readers only when it differs. The hook runs either way.
    bool set(T value) requires std::equality_comparable<T> {
        if (this->peek() == value) {
            runHook();
            return false;
        }
        platform::Observed<T>::mutate([&](T& held) {
            held = std::move(value);
            runHook();
        });
        return true;
    }

    void setAlways(T value) {
        platform::Observed<T>::mutate([&](T& held) {
            held = std::move(value);
            runHook();
        });
    }

    template <class F>
    void mutate(F&& change) {
        platform::Observed<T>::mutate([&](T& held) {
            std::forward<F>(change)(held);
            runHook();
        });
    }

    HookedObserved& operator=(T value) requires std::equality_comparable<T> {
        set(std::move(value));
        return *this;
    }

private:
    void runHook() {
        if (hook_) {
            hook_();
        }
    }
    std::function<void()> hook_;
};

// Equal when every described field is equal, also for records that define no equality of their own;
// optionals and lists compare element by element, a picture by identity (the same shared image).
struct SameValue {
    template <class T>
    bool operator()(const T& a, const T& b) const {
        if constexpr (std::is_same_v<T, QImage>) {
            return a.cacheKey() == b.cacheKey();
        } else if constexpr (records::Record<T>) {
            bool same = true;
            boost::mp11::mp_for_each<records::MembersOf<T>>(
                [&](auto member) { same = same && (*this)(a.*member.pointer, b.*member.pointer); });
            return same;
        } else if constexpr (records::detail::IsOptional<T>::value) {
            return a.has_value() == b.has_value() && (!a || (*this)(*a, *b));
        } else if constexpr (records::detail::IsVector<T>::value) {
            if (a.size() != b.size()) {
                return false;
            }
            for (std::size_t i = 0; i < a.size(); ++i) {
                if (!(*this)(a[i], b[i])) {
                    return false;
                }
            }
            return true;
        } else {
            return a == b;
        }
    }
};

template <class T, class Equal = SameValue>
class ComparedObserved : public platform::Observed<T> {
public:
    using platform::Observed<T>::Observed;

    // Stores the value and tells readers, unless `Equal` finds it equal to the held one.
    bool set(T value) {
        if (Equal{}(this->peek(), value)) {
            return false;
        }
        this->setAlways(std::move(value));
        return true;
    }
    ComparedObserved& operator=(T value) {
        set(std::move(value));
        return *this;
    }
};

} // namespace orvane::app
