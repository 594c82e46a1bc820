// The stand-in engine's replay descriptions, read with the application's records and turned into
// timelines with its events and tracks: every answer reads, re-encoded clips map frame by frame onto
// their measurements, and a clip downloaded from it decodes into as many frames as its description
// lists.

#include "platform/PrivateFolder.h"
#include "player/ClipTimeline.h"
#include "player/FfmpegClipDecoder.h"
#include "player/TrackReplay.h"
#include "records/Coding.h"
#include "records/EventsPage.h"
#include "records/Track.h"
#include "support/StandInEngine.h"

#include <fstream>
#include <gtest/gtest.h>

namespace orvane::playback {
namespace {

using orvane::testing::StandInEngine;

// Fetches one answer and decodes it as T. Fatal gtest assertions need a function returning void,
// so a bad status or an unreadable body is recorded as a failure and the caller goes on, in the
// latter case with an empty T.
template <class T>
T read(const StandInEngine& engine, const QString& path) {
    const StandInEngine::Reply reply = engine.request("GET", "/api/v1" + path);
    EXPECT_EQ(reply.status, 200) << path.toStdString();
    // The view borrows the bytes of reply, which therefore has to outlive the decoding.
    records::DecodeResult<T> decoded = records::decode<T>(
        std::string_view(reply.body.constData(), static_cast<std::size_t>(reply.body.size())));
    if (!decoded) {
        ADD_FAILURE() << path.toStdString() << " does not read";
        return T{};
    }
    return std::move(decoded).value();
}

TEST(EngineReplay, DescriptionsReadAndMatchTheClipsAndTracks) {
    StandInEngine engine;
    ASSERT_TRUE(engine.start()) << engine.failure().toStdString();
    const records::EventsPage page =
        read<records::EventsPage>(engine, "/events?limit=60&offset=0&order=desc");
    // These count the usable timelines of each kind. Without them the test would pass even if the
    // engine listed no clip of one kind and that branch never ran.
    int frameIndexed = 0;
    int originalCuts = 0;
    ASSERT_TRUE(page.items);
    for (const records::Event& event : *page.items) {
        const QString id = QString::fromStdString(event.id);
        const records::ReplayMetadata metadata =
            read<records::ReplayMetadata>(engine, "/events/" + id + "/replay");
        EXPECT_EQ(metadata.eventId, event.id);
        const player::ClipTimeline timeline = player::ClipTimeline::make(metadata, event.clip);
        if (!records::hasClipFile(event.clip)) {
            // An event without a clip file must say why it cannot be replayed, and its tracks are
            // not read.
            EXPECT_EQ(timeline.kind(),
                      player::ClipTimeline::Kind::unavailable(records::ReplayUnavailable::clipUnavailable))
                << event.id;
            continue;
        }
        ASSERT_TRUE(timeline.kind().isUsable()) << event.id;
        const std::vector<records::Track> tracks =
            read<std::vector<records::Track>>(engine, "/events/" + id + "/tracks");
        for (const records::Track& track : tracks) {
            const std::optional<player::TrackReplay> replay = player::TrackReplay::make(track);
            ASSERT_TRUE(replay) << track.id;
            // A round trip: the track gives the clip time of its first measurement, the timeline
            // turns that into an instant, and the marker at that instant must be a measured one,
            // not one filled in or absent.
            const std::optional<double> first = replay->firstMeasuredClipTime(timeline);
            ASSERT_TRUE(first) << event.id << " " << track.id;
            EXPECT_EQ(replay->marker(timeline.instant(*first), timeline.markerTolerance()).kind,
                      player::ReplayMarker::Case::measured);
        }
        if (timeline.kind() == player::ClipTimeline::Kind::frameIndex()) {
            ++frameIndexed;
            // A missing frame count becomes -1, which no size equals, so it fails the check
            // instead of passing unnoticed.
            EXPECT_EQ(static_cast<std::int64_t>(timeline.frames().size()),
                      metadata.clip->frames.value_or(-1));
        } else {
            ++originalCuts;
        }
    }
    EXPECT_GT(frameIndexed, 0);
    EXPECT_GT(originalCuts, 0);

    // A re-encoded clip decodes into the frames its description lists, at its rate.
    const records::ReplayMetadata first = read<records::ReplayMetadata>(engine, "/events/evt_0001/replay");
    const StandInEngine::Reply clip = engine.request("GET", "/api/v1/events/evt_0001/clip");
    ASSERT_EQ(clip.status, 200);
    const std::filesystem::path file = platform::PrivateFolder::root() / "engine-replay-evt_0001.mp4";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // decoder opens it.
    std::ofstream(file, std::ios::binary).write(clip.body.constData(), clip.body.size());
    player::FfmpegClipDecoder decoder(file);
    const player::ClipStreamInfo info = decoder.open();
    EXPECT_NEAR(info.fps, *first.timeMap->fps, 0.01);
    // frameAt(0) yields the first frame and each next() the one after, so a clip of three frames
    // counts 1 + 2. Starting at 0 when the first frame fails keeps the total from hiding it.
    int decoded = decoder.frameAt(0) ? 1 : 0;
    while (decoder.next()) {
        ++decoded;
    }
    EXPECT_EQ(decoded, static_cast<int>(first.timeMap->frames->size()));
    std::filesystem::remove(file);
}

} // namespace
} // namespace orvane::playback
