#pragma once
// Failures of reading and writing records, and the small result type that carries them.

#include <exception>
#include <string>
#include <utility>
#include <variant>

namespace orvane::records {

// Why a record could not be read, and where.
//
// `path` names the place by field names (not JSON keys) from the top of the document down, joined
// by ".": a list element adds its index in brackets and a map value adds its key after a ".", so
// the `id` of the fourth event of a page is "items[3].id" and a value of a map field reads
// "nObservationsByBand.g". A failure at the top of the document has an empty path.
//
// - missingKey: a required field has no key. `field` is the field's name and `path` the place of
//   the object that lacks it (so the `id` missing from the fourth event is field "id", path
//   "items[3]").
// - wrongType: a value of another JSON type, or a number that the field's type cannot hold (5.5 or
//   2^63 for an integer). `path` ends with the failing field.
// - nullValue: null where a value is required. `path` ends with the failing field.
// - invalidJSON: the text is not one JSON document. `detail` is the parser's description.
// - corrupted: a value that no rule reads. `detail` is the description.
//
// `what()` is a technical summary for logs and test output; the texts shown to the operator are
// built by the engine connection from `kind`, `field`, `path` and `detail`.
class DecodeError : public std::exception {
public:
    enum class Kind { missingKey, wrongType, nullValue, invalidJSON, corrupted };

    DecodeError(Kind kind, std::string field, std::string path, std::string detail);

    Kind kind;
    std::string field;
    std::string path;
    std::string detail;

    const char* what() const noexcept override;

private:
    std::string summary_;
};

// Why a record could not be written: a number that is not finite. `path` is the place of the
// number, in the same form as `DecodeError::path`.
class EncodeError : public std::exception {
public:
    explicit EncodeError(std::string path);

    std::string path;

    const char* what() const noexcept override;

private:
    std::string summary_;
};

// A value or the error that prevented it. `value()` throws the error when there is no value.
template <class T, class E>
class Result {
public:
    Result(T value)
        : state_(std::in_place_index<0>, std::move(value)) {}
    Result(E error)
        : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const noexcept { return state_.index() == 0; }
    explicit operator bool() const noexcept { return ok(); }

    T& value() & { return ok() ? std::get<0>(state_) : throw std::get<1>(state_); }
    const T& value() const& { return ok() ? std::get<0>(state_) : throw std::get<1>(state_); }
    // By value, so that a reference to the value of a temporary result cannot dangle.
    T value() && { return ok() ? std::get<0>(std::move(state_)) : throw std::get<1>(state_); }

    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    // Only when !ok().
    const E& error() const { return std::get<1>(state_); }

private:
    std::variant<T, E> state_;
};

template <class T>
using DecodeResult = Result<T, DecodeError>;

template <class T>
using EncodeResult = Result<T, EncodeError>;

} // namespace orvane::records
