/*
 * Checks the model's navigation state and its lookups over events, tracks, sources and scenes. The
 * tests fill the observable fields directly, call a selection method or a query and read the
 * result with peek or from the return value. Selecting something resolves it to a track, and that
 * track decides whether the live crop is kept, cleared or computed again from the last frame
 * handled. The queries combine the catalog, the station and the link state, so their answers
 * change with the active source, the chosen scene and the connected profile.
 */
#include "ModelFixture.h"
#include "records/Equality.h"
#include "records/Source.h"

using namespace orvane::app;
using namespace orvane::app::testing;
using orvane::connection::PreviewFrame;
using orvane::connection::ProcessorStore;
using orvane::records::Event;
using orvane::records::Scene;
using orvane::records::Source;

namespace {

// The optional arguments stay absent by default, so a bare event has neither a source nor tracks;
// the source and track lookups depend on that difference.
Event event(std::string id, std::optional<std::string> source = std::nullopt,
            std::optional<std::vector<std::string>> tracks = std::nullopt,
            std::optional<std::string> primary = std::nullopt) {
    Event e;
    e.id = std::move(id);
    e.sourceId = std::move(source);
    e.trackIds = std::move(tracks);
    e.primaryTrackId = std::move(primary);
    return e;
}

Scene scene(std::string id, std::optional<std::string> label) {
    Scene s;
    s.id = std::move(id);
    s.label = std::move(label);
    return s;
}

Source source(std::string id, std::optional<std::string> sceneId = std::nullopt) {
    Source s;
    s.id = std::move(id);
    s.sceneId = std::move(sceneId);
    return s;
}

// Builds a frame that truly measures the track: it is marked as observed and its frameSeq equals
// the frame's own seq. The overlay is 100 by 100 while the image is 4 by 4 pixels, so box and
// image use different scales.
PreviewFrame frameMeasuring(const std::string& trackID, std::int64_t seq) {
    orvane::records::OverlayTrack track;
    track.id = trackID;
    track.observedThisFrame = true;
    track.frameSeq = seq;
    track.x = 10;
    track.y = 10;
    track.w = 4;
    track.h = 4;
    PreviewFrame frame;
    frame.seq = seq;
    frame.overlay = orvane::records::OverlayPayload{};
    frame.overlay->w = 100;
    frame.overlay->h = 100;
    frame.overlay->tracks = std::vector{track};
    frame.image = QImage(4, 4, QImage::Format_RGB32);
    return frame;
}

} // namespace

using Navigation = ModelFixture;

TEST_F(Navigation, ChoosingASectionClosesTheReview) {
    AppModel& m = build();
    m.navigation.reviewEventID.set("evt_1");
    m.select(Section::events);
    EXPECT_EQ(m.navigation.section.peek(), Section::events);
    EXPECT_EQ(m.navigation.reviewEventID.peek(), std::nullopt);

    m.navigation.reviewEventID.set("evt_2");
    // Watches the section alone: choosing the one already shown must announce nothing, yet still
    // close the review.
    Announcements section(m.navigation.section);
    m.select(Section::events);
    EXPECT_EQ(section.count(), 0);
    EXPECT_EQ(m.navigation.reviewEventID.peek(), std::nullopt) << "also the section already shown";
}

TEST_F(Navigation, SelectingUnpinsAndShowsTheInspector) {
    AppModel& m = build();
    m.navigation.showInspector.set(false);
    m.select(Selection::track("t1"));
    EXPECT_EQ(m.navigation.selection.peek(), Selection::track("t1"));
    EXPECT_FALSE(m.navigation.inspectorPinnedToRecent.peek());
    EXPECT_TRUE(m.navigation.showInspector.peek());

    // Puts both flags back to the opposite state, so that the repeated selection has to change
    // them itself even though the selection does not change.
    m.navigation.showInspector.set(false);
    m.navigation.inspectorPinnedToRecent.set(true);
    Announcements selection(m.navigation.selection);
    m.select(Selection::track("t1"));
    EXPECT_EQ(selection.count(), 0);
    EXPECT_TRUE(m.navigation.showInspector.peek()) << "the same selection again still shows the inspector";
    EXPECT_FALSE(m.navigation.inspectorPinnedToRecent.peek());
}

TEST_F(Navigation, SelectionKeepsOrRenewsTheLiveCrop) {
    AppModel& m = build();
    // In evt_1 the primary track t1 is deliberately second in the list, which shows that the
    // primary wins over the order. evt_2 has no primary, so its first track is used.
    m.catalog.events.set({event("evt_1", "cam1", std::vector<std::string>{"t2", "t1"}, "t1"),
                          event("evt_2", "cam1", std::vector<std::string>{"t3"})});
    m.select(Selection::track("t1"));
    // The track is selected before the frame arrives, because the crop is made for the selected
    // track. The model keeps this frame, and the later selections are computed from it.
    m.handleFrame(frameMeasuring("t1", 5));
    ASSERT_TRUE(m.picture.liveCrop.peek());

    // The event whose primary track is the selected track keeps the crop.
    Announcements crop(m.picture.liveCrop);
    // The selection goes from track t1 to an event that also resolves to t1, so the crop is still
    // right and is not announced again.
    m.select(Selection::event("evt_1"));
    EXPECT_EQ(m.liveProfileTrackID(), "t1");
    EXPECT_EQ(crop.count(), 0);
    EXPECT_TRUE(m.liveCropMatchesSelection());

    // A different track: cleared, then computed again from the frame already held, which does not
    // measure it, so nothing is stale.
    m.select(Selection::event("evt_2"));
    EXPECT_EQ(m.liveProfileTrackID(), "t3") << "no primary track: the first of the list";
    EXPECT_FALSE(m.picture.liveCrop.peek());
    EXPECT_FALSE(m.picture.liveCropStale.peek());

    // A selection whose track the held frame measures gets its crop at once.
    m.select(Selection::track("t1"));
    ASSERT_TRUE(m.picture.liveCrop.peek());
    EXPECT_EQ(m.picture.liveCrop.peek()->frameSeq, 5);

    m.select(Selection::none());
    EXPECT_FALSE(m.picture.liveCrop.peek());
    // An event id that is not in the catalog resolves to no track.
    m.select(Selection::event("evt_missing"));
    EXPECT_EQ(m.liveProfileTrackID(), std::nullopt);
}

TEST_F(Navigation, InspectorGroups) {
    AppModel& m = build();
    // Every call announces, even the repeated one: the set goes from medidas, to medidas again, to
    // both, to contexto alone, which makes four.
    Announcements groups(m.navigation.inspectorExpanded);
    m.setInspectorExpanded("medidas", true);
    m.setInspectorExpanded("medidas", true);
    m.setInspectorExpanded("contexto", true);
    m.setInspectorExpanded("medidas", false);
    EXPECT_EQ(m.navigation.inspectorExpanded.peek(), (std::set<std::string>{"contexto"}));
    EXPECT_EQ(groups.count(), 4);
}

using Queries = ModelFixture;

TEST_F(Queries, LookUpsById) {
    AppModel& m = build();
    // Track t9 belongs to two events, as the primary of evt_3 and in the list of evt_1. The
    // catalog is ordered with the newest first, and the first match is returned.
    m.catalog.events.set({event("evt_3", "cam1", std::nullopt, "t9"), event("evt_2"),
                          event("evt_1", "cam1", std::vector<std::string>{"t9"})});
    orvane::records::Track live;
    live.id = "t9";
    m.picture.liveTracks.set({live});
    m.station.sources.set({source("cam1", "scn_1"), source("cam2")});

    EXPECT_EQ(m.event("evt_2")->id, "evt_2");
    EXPECT_EQ(m.event(std::nullopt), std::nullopt);
    EXPECT_EQ(m.event("evt_9"), std::nullopt);
    EXPECT_EQ(m.eventForTrack("t9")->id, "evt_3") << "the newer event, through its primary track";
    EXPECT_EQ(m.eventForTrack("t0"), std::nullopt);
    EXPECT_EQ(m.track("t9")->id, "t9");
    EXPECT_EQ(m.track(std::nullopt), std::nullopt);
    EXPECT_EQ(m.source("cam2")->id, "cam2");
    EXPECT_EQ(m.source(std::nullopt), std::nullopt);

    EXPECT_EQ(m.activeSource(), std::nullopt);
    m.link.state.set(engineState("cam1"));
    EXPECT_EQ(m.activeSource()->id, "cam1");
    // The engine names a source that is not in the list, so there is no active source to return
    // although the state has an id.
    m.link.state.set(engineState("cam7"));
    EXPECT_EQ(m.activeSource(), std::nullopt);
}

TEST_F(Queries, Scenes) {
    AppModel& m = build();
    m.station.scenesByID.set({{"scn_1", scene("scn_1", "Varanda")}});
    // scn_1 appears under two names to show which table wins. scn_2 has an empty label and scn_3
    // has none, and both must give no label, so callers need not test for empty text.
    m.station.scenesBySource.set({{"cam1", {scene("scn_1", "Outro nome"), scene("scn_2", "")}},
                                  {"cam2", {scene("scn_3", std::nullopt)}}});
    EXPECT_EQ(m.scene("scn_1")->label, "Varanda") << "the keyed scenes come first";
    EXPECT_EQ(m.scene("scn_3")->id, "scn_3");
    EXPECT_EQ(m.scene("scn_9"), std::nullopt);
    EXPECT_EQ(m.sceneLabel("scn_1"), "Varanda");
    EXPECT_EQ(m.sceneLabel("scn_2"), std::nullopt) << "an empty label";
    EXPECT_EQ(m.sceneLabel("scn_3"), std::nullopt);
    EXPECT_EQ(m.sceneLabel(std::nullopt), std::nullopt);
    EXPECT_EQ(m.sceneLabel("scn_9"), std::nullopt);
}

TEST_F(Queries, TheSceneOfTheMemoryScreen) {
    // Three places can name the scene, added here from the weakest to the strongest: the selected
    // source, the engine's memory record and the user's choice. The answer moves from scn_src to
    // scn_engine to scn_chosen.
    AppModel& m = build();
    m.station.sources.set({source("cam1", "scn_src")});
    m.navigation.selectedSourceID.set("cam1");
    EXPECT_EQ(m.currentSceneID(), "scn_src");

    orvane::records::EngineState engine = engineState("cam1");
    engine.memory = orvane::records::MemoryStatus{};
    m.link.state.set(engine);
    EXPECT_EQ(m.currentSceneID(), "scn_src") << "a memory record without a scene";
    engine.memory->sceneId = "scn_engine";
    m.link.state.set(engine);
    EXPECT_EQ(m.currentSceneID(), "scn_engine");
    m.navigation.memorySceneID.set("scn_chosen");
    EXPECT_EQ(m.currentSceneID(), "scn_chosen");

    // Clears the two stronger places and selects a source that is not in the list, which leaves
    // nothing to fall back on.
    m.navigation.memorySceneID.set(std::nullopt);
    m.link.state.set(std::nullopt);
    m.navigation.selectedSourceID.set("cam9");
    EXPECT_EQ(m.currentSceneID(), std::nullopt);
}

TEST_F(Queries, RecentEventsAndEventsWithoutSource) {
    AppModel& m = build();
    // With cam1 active the matching events are e5, e2 and e1. A limit of 2 gives e5 and e2, and a
    // limit of 5 gives all three; e4 is the one without a source.
    m.catalog.events.set(
        {event("e5", "cam1"), event("e4"), event("e3", "cam2"), event("e2", "cam1"), event("e1", "cam1")});
    EXPECT_TRUE(m.recentEvents(5).empty()) << "no active source";
    m.link.state.set(engineState("cam1"));
    std::vector<std::string> ids;
    for (const Event& e : m.recentEvents(2)) {
        ids.push_back(e.id);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"e5", "e2"}));
    EXPECT_EQ(m.recentEvents(5).size(), 3u);
    EXPECT_TRUE(m.recentEvents(0).empty());
    EXPECT_EQ(m.eventsWithoutSourceCount(), 1);
}

TEST_F(Queries, ReadOnlyFollowsTheProfileTheClientAndTheAccessRecord) {
    AppModel& m = build([&](ProcessorStore& store) {
        store.upsert(remote("prof_obs", "https://obs.example"));
        store.select("prof_obs");
    });
    EXPECT_FALSE(m.isReadOnly());
    orvane::records::ProcessorIdentity identity;
    identity.access = orvane::records::ProcessorAccess{};
    m.link.processor.set(identity);
    EXPECT_FALSE(m.isReadOnly()) << "an access record without the flag";
    // The flag has three states: absent and false both leave the model writable, and true makes it
    // read-only.
    identity.access->readOnly = true;
    m.link.processor.set(identity);
    EXPECT_TRUE(m.isReadOnly());
    identity.access->readOnly = false;
    m.link.processor.set(identity);
    EXPECT_FALSE(m.isReadOnly());

    // The access record says false at this point, so the client's own read-only argument is enough
    // to make the model read-only.
    m.link.api.set(std::make_shared<orvane::connection::APIClient>(
        QUrl("https://obs.example/api/v1"), std::nullopt, m.epochs.current, true, clock));
    EXPECT_TRUE(m.isReadOnly()) << "a read-only client";
}

TEST_F(Queries, TheEngineOnThisComputer) {
    // Each reference is used before the next build call, since build sets up the fixture's model
    // anew.
    AppModel& local = build();
    EXPECT_TRUE(local.engineIsLocal());

    AppModel& lan = build([&](ProcessorStore& store) {
        Profile named = remote("prof_lan", "http://192.168.0.10:8765");
        // The kind alone must not decide: this profile is marked local, but its host is another
        // machine on the network.
        named.kind = orvane::connection::ProcessorKind::local;
        named.allowsInsecureHTTP = true;
        store.upsert(named);
        store.select("prof_lan");
    });
    EXPECT_FALSE(lan.engineIsLocal()) << "a local-kind profile on a host that is not loopback";

    AppModel& unknownSelection = build();
    // Sets the selected id directly instead of going through the store, which is how the model
    // comes to hold an id that no profile has.
    unknownSelection.link.selectedProfileID.set("prof_gone");
    EXPECT_TRUE(unknownSelection.engineIsLocal()) << "an unknown selection falls back to the local profile";
}
