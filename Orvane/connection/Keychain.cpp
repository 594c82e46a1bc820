/*
 * Hands token reads, writes and deletions to the secret service.
 */
#include "connection/Keychain.h"

#include "platform/SecretService.h"

namespace orvane::connection {

using platform::SecretService;

std::optional<std::string> Keychain::readToken(const std::string& account, const std::string& service) {
    // The two strings swap places: callers give the account first, the secret service takes the
    // service first, and the compiler cannot catch a mix-up.
    return SecretService::read(service, account);
}

bool Keychain::writeToken(const std::string& token, const std::string& account, const std::string& service) {
    if (token.empty()) {
        return deleteToken(account, service);
    }
    return SecretService::write(service, account, token, "Orvane: " + account);
}

bool Keychain::deleteToken(const std::string& account, const std::string& service) {
    return SecretService::remove(service, account);
}

} // namespace orvane::connection
