#pragma once
// A thin layer over the freedesktop Secret Service (libsecret) for small text secrets kept as generic
// passwords, found by the attributes "service" and "account".
//
// It never asks the operator anything: no unlock dialog, no access prompt. A secret in a locked
// collection, or a write that would need a locked default collection, is a failed operation; a prompt
// that the service asks for anyway is dismissed and the operation fails. There is no fallback to a
// plain file. Every operation runs under one process-wide recursive lock and blocks until the service
// has answered.
//
// The service may go away and come back while the application runs (the keyring daemon restarted,
// or started again by the bus): an operation that finds it gone, or that the new daemon does not
// know, opens the connection anew and is tried once more before it counts as failed.

#include <optional>
#include <string>

namespace orvane::platform {

class SecretService {
public:
    SecretService() = delete;

    // The secret stored for service and account, or nothing (no item, a locked item, no service,
    // bytes that are not UTF-8). An empty stored secret is answered as an empty text.
    static std::optional<std::string> read(const std::string& service, const std::string& account);

    // Stores `secret` for service and account, replacing the value of an existing item in place or
    // adding one to the default collection. False when the service cannot be reached, when a
    // matching item or the default collection is locked, or when the service refuses.
    static bool write(const std::string& service, const std::string& account, const std::string& secret,
                      const std::string& label);

    // Deletes every item of service and account. True when none is left, including when there was
    // none; false when one of them is locked or could not be deleted.
    static bool remove(const std::string& service, const std::string& account);
};

} // namespace orvane::platform
