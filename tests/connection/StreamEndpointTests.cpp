/*
 * Compares the URLs and requests of a StreamEndpoint snapshot with those of the APIClient it was
 * taken from, over a table of clients and paths. A second test replaces published snapshots on one
 * thread while another reads them, and checks that no reader sees parts of two.
 */
#include "connection/APIClient.h"
#include "connection/StreamEndpoint.h"

#include <gtest/gtest.h>
#include <thread>

using orvane::connection::APIClient;
using orvane::connection::EndpointGeneration;
using orvane::connection::PublishedStreamEndpoint;
using orvane::connection::QueryItems;
using orvane::connection::StreamEndpoint;

namespace {

TEST(StreamEndpoint, BuildsTheSameURLsAsItsAPIClient) {
    struct Client {
        const char* base;
        std::optional<std::string> token;
        bool readOnly;
    };
    struct Path {
        const char* path;
        std::vector<std::pair<const char*, const char*>> query;
    };
    // The bases differ in the trailing slash, the token and the read-only flag, the properties
    // that a snapshot must carry over.
    const std::vector<Client> clients = {
        {"http://127.0.0.1:8765/api/v1", std::nullopt, false},
        {"http://127.0.0.1:8765/api/v1/", "s3cr3t", false},
        {"https://motor.example:9443/api/v1/peers/p1/proxy", "read-key", true},
    };
    const std::vector<Path> paths = {
        {"/events/stream", {}},
        {"events/stream", {}},
        {"/preview.mjpeg", {{"fps", "5"}, {"max_width", "960"}}},
        {"/settings", {}},
        {"/events/../settings", {}},
    };
    for (const Client& c : clients) {
        const APIClient client(QUrl(c.base), c.token,
                               EndpointGeneration{"prof_x", "https://motor.example:9443", 4}, c.readOnly);
        const StreamEndpoint snapshot = StreamEndpoint::of(client);
        EXPECT_EQ(snapshot.generation, client.generation());
        EXPECT_EQ(snapshot.readOnly, c.readOnly);
        for (const Path& p : paths) {
            // The two sides take different query types, so the same pairs are put into both, in
            // the same order.
            QUrlQuery query;
            QueryItems items;
            for (const auto& [name, value] : p.query) {
                query.addQueryItem(name, value);
                items.push_back({name, value});
            }
            EXPECT_EQ(snapshot.url(p.path, query), client.url(p.path, items)) << c.base << " " << p.path;
        }
        const QNetworkRequest request = snapshot.request("/events/stream");
        EXPECT_EQ(request.rawHeader("Accept"), "application/json");
        EXPECT_EQ(request.transferTimeout(), 60'000);
        if (c.token) {
            EXPECT_EQ(request.rawHeader("Authorization"), "Bearer " + QByteArray::fromStdString(*c.token));
        } else {
            // Without a token the header must be absent, not sent with an empty bearer.
            EXPECT_FALSE(request.hasRawHeader("Authorization"));
        }
    }
    const StreamEndpoint local{QUrl("http://127.0.0.1:8765/api/v1/"), {}, {}, false};
    // The base ends in a slash and the path starts with one, yet only one may remain between them.
    EXPECT_EQ(local.url("/events/stream").toString(), "http://127.0.0.1:8765/api/v1/events/stream");
    const StreamEndpoint shared{QUrl("http://127.0.0.1:8765/api/v1"), {}, {}, true};
    // A read-only endpoint does not report a path it may not use: it answers with a URL ending in
    // invalid_path.
    EXPECT_EQ(shared.url("/settings").toString(), "http://127.0.0.1:8765/api/v1/invalid_path");
}

TEST(PublishedStreamEndpoint, ReadersSeeWholeSnapshotsWhilePublished) {
    PublishedStreamEndpoint published;
    EXPECT_EQ(published.current(), nullptr);
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!done) {
            // Holds one snapshot for both reads below. Calling current() twice could mix two
            // publications and count a tear that never happened.
            if (auto snapshot = published.current()) {
                // Each token belongs to exactly one base URL.
                if (snapshot->baseURL.port() != snapshot->token.toInt()) {
                    // Port 4321 with token "4321" is whole; port 4321 with token "4322" would be
                    // counted.
                    ++torn;
                }
            }
        }
    });
    // `i` doubles as the port, so it must stay from 1 to 65535; the last one here is 19999.
    for (int i = 1; i < 20'000; ++i) {
        published.publish(StreamEndpoint{QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(i)),
                                         QString::number(i),
                                         {"prof_local", "http://127.0.0.1:8765", i}});
    }
    // Set before the join, which would otherwise wait forever for the reader's loop.
    done = true;
    reader.join();
    EXPECT_EQ(torn, 0);
    published.clear();
    EXPECT_EQ(published.current(), nullptr);
}

} // namespace
