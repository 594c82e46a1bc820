#pragma once
// The one redirect policy of every engine request: a bearer token is valid only for the origin the
// operator registered, so a request that carries one is never redirected, and any other request is
// redirected only within its own origin (scheme, host and port).

#include <QUrl>
#include <optional>

namespace orvane::connection {

struct RedirectRule {
    RedirectRule() = delete;

    // Whether a redirect from the task's initial request to `target` may be followed.
    static bool allows(const std::optional<QUrl>& from, const std::optional<QUrl>& target, bool carriesToken);

    // Same scheme, host and port; the default ports are 443 for https and 80 for http, and any other
    // scheme without an explicit port matches nothing, not even itself.
    static bool sameOrigin(const QUrl& a, const QUrl& b);
};

} // namespace orvane::connection
