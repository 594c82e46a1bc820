#include "connection/StreamEndpoint.h"

#include <gtest/gtest.h>
#include <thread>

using orvane::connection::PublishedStreamEndpoint;
using orvane::connection::StreamEndpoint;

namespace {

TEST(StreamEndpoint, BuildsTheStreamRequestUnderTheBaseURL) {
    struct Case {
        const char* base;
        const char* path;
        QUrlQuery query;
        const char* expected;
    };
    QUrlQuery preview;
    preview.addQueryItem("fps", "5");
    preview.addQueryItem("max_width", "960");
    const std::vector<Case> cases = {
        {"http://127.0.0.1:8765/api/v1", "/events/stream", {}, "http://127.0.0.1:8765/api/v1/events/stream"},
        {"http://127.0.0.1:8765/api/v1/", "/events/stream", {}, "http://127.0.0.1:8765/api/v1/events/stream"},
        {"https://motor.example:9443/api/v1/peers/p1/proxy",
         "events/stream",
         {},
         "https://motor.example:9443/api/v1/peers/p1/proxy/events/stream"},
        {"http://127.0.0.1:8765/api/v1", "/preview.mjpeg", preview,
         "http://127.0.0.1:8765/api/v1/preview.mjpeg?fps=5&max_width=960"},
    };
    for (const Case& c : cases) {
        const QNetworkRequest request = StreamEndpoint{QUrl(c.base), {}, {}}.request(c.path, c.query);
        EXPECT_EQ(request.url().toString(), c.expected);
        EXPECT_EQ(request.rawHeader("Accept"), "application/json");
        EXPECT_FALSE(request.hasRawHeader("Authorization"));
        EXPECT_EQ(request.transferTimeout(), 60'000);
    }
    const QNetworkRequest withToken =
        StreamEndpoint{QUrl("http://127.0.0.1:8765/api/v1"), "abc", {}}.request("/events/stream");
    EXPECT_EQ(withToken.rawHeader("Authorization"), "Bearer abc");
}

TEST(PublishedStreamEndpoint, ReadersSeeWholeSnapshotsWhilePublished) {
    PublishedStreamEndpoint published;
    EXPECT_EQ(published.current(), nullptr);
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!done) {
            if (auto snapshot = published.current()) {
                // Each token belongs to exactly one base URL.
                if (snapshot->baseURL.port() != snapshot->token.toInt()) {
                    ++torn;
                }
            }
        }
    });
    for (int i = 1; i < 20'000; ++i) {
        published.publish(StreamEndpoint{QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(i)),
                                         QString::number(i),
                                         {"prof_local", "http://127.0.0.1:8765", i}});
    }
    done = true;
    reader.join();
    EXPECT_EQ(torn, 0);
    published.clear();
    EXPECT_EQ(published.current(), nullptr);
}

} // namespace
