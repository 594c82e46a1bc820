#pragma once
// Storage of bearer tokens by account, behind the processor store. The application keeps them in the
// desktop's secret store (`KeychainTokenStore`); tests use `MemoryTokenStore`.

#include <optional>
#include <string>

namespace orvane::connection {

class TokenStore {
public:
    virtual ~TokenStore() = default;

    // The token stored for `account`, or nothing.
    virtual std::optional<std::string> token(const std::string& account) = 0;
    // Stores `token` for `account`; an absent or empty token deletes the entry. True when the store
    // did what was asked.
    virtual bool set(const std::optional<std::string>& token, const std::string& account) = 0;
};

} // namespace orvane::connection
