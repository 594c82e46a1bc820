#pragma once
// The error of every engine call that the client itself recognizes: an HTTP status outside 2xx (with
// the engine's code and message when its error body has them), a refused redirect, a refusal of a
// read-only connection, an answer that does not decode, a transfer over its size cap. The message is
// Portuguese and is shown to the operator unchanged.

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace orvane::connection {

class APIError final : public std::exception {
public:
    APIError(int status, std::optional<std::string> code, std::string message);

    // HTTP status of the failed answer; 0 where none applies (decoding, size and image errors, an
    // answer that is not HTTP, a request refused before it was sent).
    int status;
    // The engine's code from its error body, or one of the client's own codes; absent for a plain
    // HTTP failure.
    std::optional<std::string> code;
    std::string message;

    const std::string& errorDescription() const { return message; }
    const char* what() const noexcept override { return message.c_str(); }

    // The client's own failures.
    static APIError readOnly();
    // Whether `error` is a read-only connection's refusal (the client's own or the engine's): what
    // the key does not allow, not a failure of the engine.
    static bool isReadOnlyRefusal(const std::exception& error);
    static APIError redirectRefused(int status);
    static APIError decodeFailure(const std::string& description);
    // A download (a file) past its cap, and an answer read into memory past its cap.
    static APIError tooLarge(std::int64_t maxBytes);
    static APIError answerTooLarge(std::int64_t maxBytes);
    static APIError identityMismatch();
    static APIError administratorRequired();
    static APIError invalidImage();
    // An identifier that cannot stand as one path segment ("", "." or ".."); nothing was sent.
    static APIError invalidPathSegment(const std::string& segment);
};

// A byte count as a file size in decimal units with the Brazilian decimal comma ("50 MB", "1,5 MB",
// "8,59 GB", "999 bytes").
std::string fileSizeText(std::int64_t bytes);

} // namespace orvane::connection
