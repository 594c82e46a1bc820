/*
 * Keeps tokens in a map by account, treating an empty token as a deletion like the keychain store
 * does.
 */
#include "connection/MemoryTokenStore.h"

namespace orvane::connection {

std::optional<std::string> MemoryTokenStore::token(const std::string& account) {
    const auto found = values.find(account);
    if (found == values.end()) {
        return std::nullopt;
    }
    return found->second;
}

bool MemoryTokenStore::set(const std::optional<std::string>& token, const std::string& account) {
    if (failingAccounts.contains(account)) {
        return false;
    }
    if (token && !token->empty()) {
        values[account] = *token;
    } else {
        // Erasing an account that has no token does nothing and still counts as success.
        values.erase(account);
    }
    return true;
}

} // namespace orvane::connection
