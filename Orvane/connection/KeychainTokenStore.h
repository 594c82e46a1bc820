#pragma once
// `TokenStore` over the desktop's secret store. All tokens live under one service, the application's
// bundle identifier, which the application hands in when it builds the store.

#include "connection/TokenStore.h"

namespace orvane::connection {

class KeychainTokenStore final : public TokenStore {
public:
    explicit KeychainTokenStore(std::string service);

    const std::string& service() const { return service_; }

    std::optional<std::string> token(const std::string& account) override;
    bool set(const std::optional<std::string>& token, const std::string& account) override;

private:
    std::string service_;
};

} // namespace orvane::connection
