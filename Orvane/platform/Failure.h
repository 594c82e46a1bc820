#pragma once
// Asking a failure held as an `std::exception_ptr` what it is. The one place that throws a held
// failure again: to read its type (the language offers no other way to look inside an
// `exception_ptr`), or to hand it on to whoever awaits the coroutine that holds it.
//
//     if (const auto refusal = platform::failureAs<connection::APIError>(answer.failure())) {
//         return refusal->status == 404 ? missingText : refusal->message;
//     }
//     return platform::failureWhat(answer.failure());

#include <exception>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace orvane::platform {

// Hands the failure to `read` as the `E` it is and answers what `read` answers; answers `otherwise`
// when there is no failure or it is no `E`. `E` may be a base class (`std::exception`): `read` sees the
// failure itself, not a copy sliced to the base.
template <typename E, typename Read, typename Answer = std::invoke_result_t<Read&, const E&>>
Answer readFailure(const std::exception_ptr& failure, Read&& read, Answer otherwise) {
    if (!failure) {
        return otherwise;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const E& error) {
        return read(error);
    } catch (...) {
        return otherwise;
    }
}

// A copy of the failure when it is an `E` (a concrete error type: a copy of a base would be sliced).
template <typename E>
std::optional<E> failureAs(const std::exception_ptr& failure) {
    static_assert(!std::is_abstract_v<E> && std::is_copy_constructible_v<E>);
    return readFailure<E>(
        failure, [](const E& error) { return std::optional<E>(error); }, std::optional<E>());
}

// Whether the failure is an `E` (or derives from one).
template <typename E>
bool failureIs(const std::exception_ptr& failure) {
    return readFailure<E>(
        failure, [](const E&) { return true; }, false);
}

// The failure's own words (`what()`), or `otherwise` for one that is no `std::exception`.
inline std::string failureWhat(const std::exception_ptr& failure,
                               std::string otherwise = "Erro desconhecido.") {
    return readFailure<std::exception>(
        failure, [](const std::exception& error) { return std::string(error.what()); }, std::move(otherwise));
}

// Throws the failure on as it came: for a failure handler that leaves the failure to an enclosing
// runner, and for a reader that kept a failure from another thread.
[[noreturn]] inline void throwOn(std::exception_ptr failure) {
    std::rethrow_exception(std::move(failure));
}

} // namespace orvane::platform
