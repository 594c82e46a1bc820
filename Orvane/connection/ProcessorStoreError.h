#pragma once
// The failures the processor store reports: refusals of the token store and token operations on a
// gateway profile. Each carries the Portuguese text that callers show unchanged after their own
// context. Equality and hashing go by kind.

#include <exception>
#include <functional>
#include <string>

namespace orvane::connection {

class ProcessorStoreError : public std::exception {
public:
    enum class Kind { tokenWriteFailed, tokenRemoveFailed, linkedProfileReadOnly };

    explicit ProcessorStoreError(Kind kind);

    Kind kind() const { return kind_; }
    const std::string& description() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

    friend bool operator==(const ProcessorStoreError& a, const ProcessorStoreError& b) {
        return a.kind_ == b.kind_;
    }

private:
    Kind kind_;
    std::string description_;
};

} // namespace orvane::connection

template <>
struct std::hash<orvane::connection::ProcessorStoreError> {
    std::size_t operator()(const orvane::connection::ProcessorStoreError& error) const noexcept {
        return std::hash<int>{}(static_cast<int>(error.kind()));
    }
};
