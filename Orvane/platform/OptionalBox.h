#pragma once
// `OptionalBox<T>`: a `std::optional<T>` kept on the heap, so that a header may declare one while `T`
// is only declared. It copies, compares and reads as the optional would (value semantics, equality of
// the held values); only the code that builds, copies, compares or destroys one needs `T` complete,
// so a class holding a box defines its own special members where `T` is complete.

#include <memory>
#include <optional>
#include <utility>

namespace orvane::platform {

template <typename T>
class OptionalBox {
public:
    OptionalBox() = default;
    OptionalBox(std::nullopt_t) {}
    OptionalBox(const T& value)
        : value_(std::make_unique<T>(value)) {}
    OptionalBox(T&& value)
        : value_(std::make_unique<T>(std::move(value))) {}
    OptionalBox(const std::optional<T>& value)
        : value_(value ? std::make_unique<T>(*value) : nullptr) {}
    OptionalBox(std::optional<T>&& value)
        : value_(value ? std::make_unique<T>(std::move(*value)) : nullptr) {}

    OptionalBox(const OptionalBox& other)
        : value_(other.value_ ? std::make_unique<T>(*other.value_) : nullptr) {}
    OptionalBox(OptionalBox&&) noexcept = default;
    OptionalBox& operator=(const OptionalBox& other) {
        if (this != &other) {
            value_ = other.value_ ? std::make_unique<T>(*other.value_) : nullptr;
        }
        return *this;
    }
    OptionalBox& operator=(OptionalBox&&) noexcept = default;
    ~OptionalBox() = default;

    bool has_value() const { return value_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    // The held value; only when there is one.
    const T& operator*() const { return *value_; }
    const T* operator->() const { return value_.get(); }
    // A copy as a plain optional.
    std::optional<T> optional() const { return value_ ? std::optional<T>(*value_) : std::nullopt; }

    friend bool operator==(const OptionalBox& a, const OptionalBox& b) {
        if (a.value_ == nullptr || b.value_ == nullptr) {
            return a.value_ == b.value_;
        }
        return *a.value_ == *b.value_;
    }

private:
    std::unique_ptr<T> value_;
};

} // namespace orvane::platform
