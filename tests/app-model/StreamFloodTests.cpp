// An engine that floods the event stream with large messages, faster than the model can take them
// in: the client's memory stays bounded, each turn of the main thread handles one large message at
// most, and a message that changes a record, sent after the flood, still arrives.

#include "EngineLinkFixture.h"
#include "support/FloodHttpServer.h"
#include "support/FloodMessages.h"
#include "support/PeakMemory.h"

#include <map>

namespace orvane::app::testing {
namespace {

using orvane::testing::bigEventMessage;
using orvane::testing::bigTracksMessage;
using orvane::testing::FloodHttpServer;
using orvane::testing::mebibytes;
using orvane::testing::peakResidentBytes;
using orvane::testing::waitUntil;
using namespace std::chrono_literals;

struct Flood {
    const char* what;
    QByteArray message;
};

class StreamFloodTest : public EngineLinkFixture, public ::testing::WithParamInterface<Flood> {};

TEST_P(StreamFloodTest, StaysBoundedAppliesOneLargeRecordPerTurnAndKeepsTheOrder) {
    const QByteArray& message = GetParam().message;
    ASSERT_GT(message.size(), 900'000);
    const QByteArray after = "event: event\ndata: {\"action\":\"created\",\"event\":{\"id\":\"evt_depois\","
                             "\"label\":\"Depois da enxurrada\"}}\n\n";
    FloodHttpServer flood({.head = FloodHttpServer::headWithoutLength("text/event-stream"),
                           .filler = message,
                           .fillerTime = 10s,
                           .tail = after,
                           .closeWhenDone = false});

    build();
    // The model's API calls go to the stand-in engine; its event stream comes from the flood.
    const QUrl url = flood.url(QStringLiteral("/api/v1/events/stream"));
    model->sse.makeRequest = [url] { return std::optional<QNetworkRequest>(QNetworkRequest(url)); };
    ASSERT_TRUE(orvane::testing::resetPeakResident());
    const std::int64_t before = peakResidentBytes();

    // The main thread's turns on the stream: how many large records each of them applied, and
    // whether any message reached it as text to read there. What a turn costs in time is the
    // benchmark's to show (bench_stream_flood); the machine's load must not decide this test.
    int largeApplied = 0;
    int readOnTheMainThread = 0;
    bool afterCameLast = false;
    std::map<std::uint64_t, int> largePerTurn;
    model->sse.onRecord = [&, apply = model->sse.onRecord](const QString& event,
                                                           records::StreamRecord&& record) {
        const auto* envelope = std::get_if<records::EventEnvelope>(&record);
        const bool isAfter = envelope && envelope->event && envelope->event->id == "evt_depois";
        if (std::holds_alternative<records::TracksMessage>(record) || (envelope && !isAfter)) {
            ++largeApplied;
            ++largePerTurn[model->sse.turnsTaken()];
        }
        afterCameLast = isAfter;
        apply(event, std::move(record));
    };
    model->sse.onMessage = [&](const QString&, const QByteArray&) { ++readOnTheMainThread; };

    platform::detach(model->connect());
    ASSERT_TRUE(waitUntil([&] { return model->event("evt_depois").has_value(); }, 120s))
        << flood.bytesSent() << " bytes sent, " << largeApplied << " large records applied";

    const std::int64_t sent = flood.bytesSent();
    EXPECT_GT(sent, 10 * message.size()) << "the flood was not a flood";
    EXPECT_GT(largeApplied, 0);
    EXPECT_TRUE(afterCameLast);
    EXPECT_EQ(readOnTheMainThread, 0);
    int most = 0;
    for (const auto& [turn, count] : largePerTurn) {
        most = std::max(most, count);
    }
    EXPECT_EQ(most, 1) << "a turn of the main thread applied several large records";
    if (message.startsWith("event: tracks")) {
        EXPECT_EQ(model->picture.lastStars.peek().value_or(records::OverlayStars{}).status, "ok");
    } else {
        ASSERT_TRUE(model->event("evt_pesado").has_value());
        EXPECT_EQ(model->event("evt_pesado")->label->size(), std::size_t(1) << 20);
    }
    if (orvane::testing::residentSizeIsMeaningful) {
        EXPECT_LT(peakResidentBytes() - before, mebibytes(100))
            << ((peakResidentBytes() - before) >> 20) << " MiB more at the peak, " << (sent >> 20)
            << " MiB sent";
    }
}

INSTANTIATE_TEST_SUITE_P(Floods, StreamFloodTest,
                         ::testing::Values(Flood{"tracks", bigTracksMessage()},
                                           Flood{"events", bigEventMessage()}),
                         [](const ::testing::TestParamInfo<Flood>& info) {
                             return std::string(info.param.what);
                         });

} // namespace
} // namespace orvane::app::testing
