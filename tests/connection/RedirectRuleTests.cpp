/*
 * Pins down when a redirect may be followed, first on bare URLs and then on whole network
 * requests. The origin comparison comes first, the next test adds the token flag and absent URLs
 * to it, and the last one expects the same answers from the blocker, which takes its flag from the
 * initial request's headers. A permitted redirect comes back as the new request, a refused one as
 * an empty optional.
 */
#include "connection/APIRedirectBlocker.h"
#include "connection/RedirectRule.h"

#include <QNetworkRequest>
#include <gtest/gtest.h>

using orvane::connection::APIRedirectBlocker;
using orvane::connection::RedirectRule;

namespace {

struct OriginCase {
    const char* a;
    const char* b;
    bool same;
};

// A missing port is filled in from the scheme, so http without a port equals http on 80. Equal
// ports are not enough: http on 443 and https both end at 443 but differ in scheme. URLs without a
// host do not even match themselves.
TEST(RedirectRule, SameOriginComparesSchemeHostAndEffectivePort) {
    const OriginCase cases[] = {
        {"http://engine.local/api/v1", "HTTP://ENGINE.LOCAL:80/other", true},
        {"https://engine.local/a", "https://engine.local:443/b", true},
        {"http://engine.local/a", "https://engine.local/a", false},
        {"http://127.0.0.1:8765/a", "http://127.0.0.1:8766/a", false},
        {"http://127.0.0.1:8765/a", "http://127.0.0.1:8765/b?x=1", true},
        {"http://engine.local:443/a", "https://engine.local/a", false},
        {"http://a.local/x", "http://b.local/x", false},
        // Another scheme has no default port: never the same origin without explicit equal ports.
        {"ftp://engine.local/a", "ftp://engine.local/a", false},
        {"ftp://engine.local:21/a", "ftp://engine.local:21/b", true},
        {"http:///nohost", "http:///nohost", false},
        {"/relative/path", "/relative/path", false},
    };
    for (const OriginCase& c : cases) {
        EXPECT_EQ(RedirectRule::sameOrigin(QUrl(c.a), QUrl(c.b)), c.same) << c.a << " vs " << c.b;
        // Swapping the arguments must not change the answer.
        EXPECT_EQ(RedirectRule::sameOrigin(QUrl(c.b), QUrl(c.a)), c.same) << c.b << " vs " << c.a;
    }
}

TEST(RedirectRule, TokenForbidsEveryRedirectAndAbsentUrlsAreRefused) {
    const QUrl from("http://127.0.0.1:8765/api/v1/state");
    const QUrl sameOrigin("http://127.0.0.1:8765/api/v1/other");
    const QUrl elsewhere("http://10.0.0.2:8765/api/v1/state");

    EXPECT_TRUE(RedirectRule::allows(from, sameOrigin, false));
    EXPECT_FALSE(RedirectRule::allows(from, elsewhere, false));
    // The last argument says that a token is sent; it refuses even the target accepted above.
    EXPECT_FALSE(RedirectRule::allows(from, sameOrigin, true));
    EXPECT_FALSE(RedirectRule::allows(from, from, true));
    EXPECT_FALSE(RedirectRule::allows(std::nullopt, sameOrigin, false));
    EXPECT_FALSE(RedirectRule::allows(from, std::nullopt, false));
}

TEST(RedirectRule, BlockerLooksAtTheInitialRequestsAuthorizationOfAnyValue) {
    const APIRedirectBlocker blocker;
    QNetworkRequest initial(QUrl("http://127.0.0.1:8765/api/v1/a"));
    const QNetworkRequest sameOrigin(QUrl("http://127.0.0.1:8765/api/v1/b"));
    // Differs from the accepted target in its host alone, so a refusal must come from the host.
    const QNetworkRequest elsewhere(QUrl("http://127.0.0.2:8765/api/v1/b"));

    const auto followed = blocker.willPerformHTTPRedirection(initial, sameOrigin);
    ASSERT_TRUE(followed.has_value());
    EXPECT_EQ(followed->url(), sameOrigin.url());
    EXPECT_FALSE(blocker.willPerformHTTPRedirection(initial, elsewhere).has_value());
    // A default-constructed request has an empty URL.
    EXPECT_FALSE(blocker.willPerformHTTPRedirection(initial, QNetworkRequest()).has_value());

    // The value is no well-formed credential, as the header's presence alone must be enough to
    // refuse the pair followed above.
    initial.setRawHeader("Authorization", "x");
    EXPECT_FALSE(blocker.willPerformHTTPRedirection(initial, sameOrigin).has_value());
}

} // namespace
