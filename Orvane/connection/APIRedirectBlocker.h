#pragma once
// Answers the redirect question of an API client's session with the redirect rule: a request whose
// initial form carried "Authorization" (any value) is never redirected; any other only within its
// origin. Downloads answer the same question the same way.

#include <QNetworkRequest>
#include <optional>

namespace orvane::connection {

class APIRedirectBlocker final {
public:
    // The request to follow with (`proposed` unchanged), or nothing to stop at the 3xx answer.
    // `initial` is the request as first sent, not that of an earlier redirect hop.
    std::optional<QNetworkRequest> willPerformHTTPRedirection(const QNetworkRequest& initial,
                                                              const QNetworkRequest& proposed) const;
};

} // namespace orvane::connection
