/*
 * Puts the token store interface on the static keychain calls, adding the service name kept since
 * construction.
 */
#include "connection/KeychainTokenStore.h"

#include "connection/Keychain.h"

namespace orvane::connection {

KeychainTokenStore::KeychainTokenStore(std::string service)
    : service_(std::move(service)) {}

std::optional<std::string> KeychainTokenStore::token(const std::string& account) {
    return Keychain::readToken(account, service_);
}

bool KeychainTokenStore::set(const std::optional<std::string>& token, const std::string& account) {
    // A missing token and an empty one both go to deletion, whose result is then the answer.
    if (token && !token->empty()) {
        return Keychain::writeToken(*token, account, service_);
    }
    return Keychain::deleteToken(account, service_);
}

} // namespace orvane::connection
