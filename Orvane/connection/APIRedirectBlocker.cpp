/*
 * Translates Qt's pair of requests into the inputs of `RedirectRule` and its verdict back into a
 * request or nothing, without keeping state.
 */
#include "connection/APIRedirectBlocker.h"

#include "connection/RedirectRule.h"

namespace orvane::connection {

std::optional<QNetworkRequest>
APIRedirectBlocker::willPerformHTTPRedirection(const QNetworkRequest& initial,
                                               const QNetworkRequest& proposed) const {
    const bool carriesToken = initial.hasRawHeader("Authorization");
    // An empty URL reaches the rule as absent, not as a URL to compare.
    const auto present = [](const QUrl& url) {
        return url.isEmpty() ? std::nullopt : std::optional<QUrl>(url);
    };
    if (RedirectRule::allows(present(initial.url()), present(proposed.url()), carriesToken)) {
        return proposed;
    }
    return std::nullopt;
}

} // namespace orvane::connection
