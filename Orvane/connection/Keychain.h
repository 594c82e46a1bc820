#pragma once
// The application's token items in the desktop's secret store: generic passwords found by service
// and account. Nothing here ever asks the operator to unlock or allow anything; an item that could
// only be reached that way is not read, written or deleted (see platform/SecretService.h).

#include <optional>
#include <string>

namespace orvane::connection {

class Keychain {
public:
    Keychain() = delete;

    // The stored token, or nothing (no item, a locked one, bytes that are not UTF-8).
    static std::optional<std::string> readToken(const std::string& account, const std::string& service);
    // Stores the token, updating an existing item in place; an empty token deletes the item.
    static bool writeToken(const std::string& token, const std::string& account, const std::string& service);
    // Deletes the item; a missing item counts as deleted.
    static bool deleteToken(const std::string& account, const std::string& service);
};

} // namespace orvane::connection
