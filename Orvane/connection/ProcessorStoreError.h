#pragma once
// The failures the processor store reports: refusals of the token store, token operations on a
// gateway profile, and profiles that could not be written to the client's own files. Each carries the
// Portuguese text that callers show unchanged after their own context. Equality and hashing go by kind.

#include <exception>
#include <functional>
#include <string>
#include <system_error>

namespace orvane::connection {

class ProcessorStoreError : public std::exception {
public:
    enum class Kind { tokenWriteFailed, tokenRemoveFailed, linkedProfileReadOnly, saveFailed };

    explicit ProcessorStoreError(Kind kind);
    // The profiles or the selection did not reach the disk; the description is the system's reason
    // in Portuguese ("não há espaço livre no disco").
    static ProcessorStoreError saveFailed(std::error_code reason);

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
