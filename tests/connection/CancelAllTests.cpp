// A client whose owner goes while its calls wait: `cancelAll` ends every call and download at once,
// and nothing of them reads the owner's clock afterwards, even when the answers come later.

#include "AwaitTask.h"
#include "connection/APIClient.h"
#include "connection/TransportError.h"
#include "platform/Clock.h"
#include "support/ScriptedHttpServer.h"
#include "support/WaitUntil.h"

#include <QTemporaryDir>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

using namespace std::chrono_literals;
using namespace orvane::connection;
using orvane::testing::ScriptedHttpServer;
using orvane::testing::ScriptedResponse;

namespace {

TEST(ClientCancelAll, EndsCallsAndDownloadsAtOnceAndLeavesTheClockAlone) {
    ScriptedHttpServer server;
    server.start();
    server.setHandler(
        [](const orvane::testing::RecordedRequest&) { return ScriptedResponse::http(200, "{}").stalled(0); });
    QTemporaryDir folder;
    const std::filesystem::path destination = std::filesystem::path(folder.path().toStdString()) / "clip.mp4";

    auto clock = std::make_unique<orvane::platform::ManualClock>();
    auto client = std::make_shared<APIClient>(QUrl(server.origin() + "/api/v1"), std::nullopt,
                                              EndpointGeneration{"p", "o", 1}, false, *clock);
    auto call = orvane::testing::watch(client->data("GET", "/state"));
    auto download = orvane::testing::watch(client->download("/events/E1/clip", destination, 1000));
    ASSERT_TRUE(orvane::testing::waitUntil([&] { return server.stalledCount() == 2; }));

    client->cancelAll();
    // The clock goes with its owner before the event loop turns again.
    clock.reset();
    server.releaseStalled();
    ASSERT_TRUE(orvane::testing::waitUntil([&] { return call->finished && download->finished; }));
    for (const auto* outcome : {&call->error, &download->error}) {
        ASSERT_TRUE(*outcome);
        try {
            std::rethrow_exception(*outcome);
        } catch (const TransportError& error) {
            EXPECT_EQ(error.kind(), QNetworkReply::OperationCanceledError);
        } catch (...) {
            ADD_FAILURE() << "not a transport error";
        }
    }
    EXPECT_FALSE(std::filesystem::exists(destination));
}

} // namespace
