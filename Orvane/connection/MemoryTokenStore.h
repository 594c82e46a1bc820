#pragma once
// `TokenStore` in memory, for tests. Writes and deletes for an account in `failingAccounts` are
// refused and change nothing.

#include "connection/TokenStore.h"

#include <map>
#include <set>

namespace orvane::connection {

class MemoryTokenStore final : public TokenStore {
public:
    std::map<std::string, std::string> values;
    std::set<std::string> failingAccounts;

    std::optional<std::string> token(const std::string& account) override;
    bool set(const std::optional<std::string>& token, const std::string& account) override;
};

} // namespace orvane::connection
