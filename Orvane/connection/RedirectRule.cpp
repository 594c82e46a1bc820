/*
 * Decides whether a request may follow a redirect. allows() turns down missing or empty URLs and
 * requests with a token, then leaves the rest to sameOrigin(), which compares scheme, host and
 * effective port.
 */
#include "connection/RedirectRule.h"

namespace orvane::connection {

namespace {

// The explicit port, else the scheme's default; -1 when neither is known.
int effectivePort(const QUrl& url, const QString& scheme) {
    if (url.port() >= 0) {
        return url.port();
    }
    if (scheme == u"https") {
        return 443;
    }
    if (scheme == u"http") {
        return 80;
    }
    return -1;
}

} // namespace

bool RedirectRule::sameOrigin(const QUrl& a, const QUrl& b) {
    const QString schemeA = a.scheme().toLower();
    const QString schemeB = b.scheme().toLower();
    if (schemeA.isEmpty() || schemeB.isEmpty()) {
        return false;
    }
    const QString hostA = a.host().toLower();
    const QString hostB = b.host().toLower();
    if (hostA.isEmpty() || hostB.isEmpty()) {
        return false;
    }
    const int portA = effectivePort(a, schemeA);
    const int portB = effectivePort(b, schemeB);
    // The test for a negative port keeps two unknown ports from matching as -1 and -1. An https
    // URL without a port does match one with port 443.
    return schemeA == schemeB && hostA == hostB && portA >= 0 && portA == portB;
}

bool RedirectRule::allows(const std::optional<QUrl>& from, const std::optional<QUrl>& target,
                          bool carriesToken) {
    if (!from || !target || from->isEmpty() || target->isEmpty()) {
        return false;
    }
    // Checked before the origins, so even a redirect within the same origin is refused.
    if (carriesToken) {
        return false;
    }
    return sameOrigin(*from, *target);
}

} // namespace orvane::connection
