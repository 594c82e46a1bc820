/*
 * Feeds hand-built preview frames to an AppModel and checks what they leave behind: the newest
 * frame, the last stars, the live crop of the selected track, the count of measured targets, the
 * processed rate and the frame age. The fixture builds a model whose engine state names a source
 * and a capture run. A test then selects a track, passes frames to handleFrame and peeks at the
 * picture members. Crop results depend on the selection and on the engine state at the time the
 * frame is handled, so both are set before the frame. The last test compares two models given the
 * same run of frames, one frame by frame and one through a carry builder.
 */
#include "ModelFixture.h"
#include "records/Equality.h"

#include <random>

using namespace std::chrono_literals;
using namespace orvane::app;
using namespace orvane::app::testing;
using orvane::connection::PreviewFrame;
using orvane::records::OverlayPayload;
using orvane::records::OverlayTrack;

namespace {

// A track that meets the conditions for a crop. Its frameSeq must equal the number of the frame
// that holds it, so callers pass the same number to frameWith; a track with another frame's number
// counts as not measured.
OverlayTrack measured(const std::string& id, std::int64_t frameSeq) {
    OverlayTrack track;
    track.id = id;
    track.state = "confirmed";
    track.observedThisFrame = true;
    track.frameSeq = frameSeq;
    // x and y are the box's centre, so with this width and height the corner lies at 100 - 20/2 =
    // 90 and 50 - 10/2 = 45.
    track.x = 100;
    track.y = 50;
    track.w = 20;
    track.h = 10;
    return track;
}

// Frame `seq` with a 640 x 360 overlay holding `tracks` and a picture.
PreviewFrame frameWith(std::int64_t seq, std::vector<OverlayTrack> tracks,
                       std::optional<std::int64_t> generation = std::nullopt) {
    PreviewFrame frame;
    frame.seq = seq;
    // Follows from the number, so frame 10 has the media time 1.0 that the crop test expects.
    frame.mediaPts = seq / 10.0;
    frame.overlay = OverlayPayload{};
    frame.overlay->w = 640;
    frame.overlay->h = 360;
    // Left empty, the crop takes its capture generation from the engine state.
    frame.overlay->generation = generation;
    frame.overlay->tracks = std::move(tracks);
    frame.image = QImage(8, 8, QImage::Format_RGB32);
    // One second apart per number, so a test can build the same frame again to learn its receipt
    // time.
    frame.receivedAt = orvane::platform::WallTime(std::chrono::seconds(1'800'000'000 + seq));
    return frame;
}

// Starts each test with source cam1 in capture run 3. A test may call build() again, which
// replaces the model and drops everything set on the old one.
class LiveFrames : public ModelFixture {
protected:
    void SetUp() override {
        build();
        model->link.state.set(engineState("cam1", 3, "live"));
    }
    // Reads the pointer on each call, so it stays right after a rebuild; a reference kept from
    // before one would dangle.
    AppModel& m() { return *model; }
    void selectTrack(const std::string& id) { m().select(Selection::track(id)); }
};

} // namespace

// Frame -1 is dropped whole, before its stars are taken. While paused, a properly numbered frame
// does not even update the receipt time.
TEST_F(LiveFrames, PausedAndUnnumberedFramesChangeNothing) {
    PreviewFrame stars = frameWith(-1, {});
    stars.overlay->stars = orvane::records::OverlayStars{};
    m().handleFrame(stars);
    EXPECT_FALSE(m().picture.latestFrame.peek());
    EXPECT_FALSE(m().picture.lastStars.peek()) << "not even its stars";

    m().picture.previewPaused.set(true);
    m().handleFrame(frameWith(5, {}));
    EXPECT_FALSE(m().picture.latestFrame.peek());
    EXPECT_FALSE(m().picture.lastFrameReceivedAt.peek());
}

TEST_F(LiveFrames, KeepsTheNewestFrameAndTheLastStars) {
    // Counting starts at construction, so this stands before the first frame; two handled frames
    // then give two announcements.
    Announcements frames(m().picture.latestFrame);
    PreviewFrame first = frameWith(1, {});
    first.overlay->stars = orvane::records::OverlayStars{};
    first.overlay->stars->status = "ok";
    m().handleFrame(first);
    m().handleFrame(frameWith(2, {}));
    EXPECT_EQ(frames.count(), 2);
    EXPECT_EQ(m().picture.latestFrame.peek()->seq, 2);
    EXPECT_EQ(m().picture.lastFrameReceivedAt.peek(), frameWith(2, {}).receivedAt);
    ASSERT_TRUE(m().picture.lastStars.peek()) << "a frame without stars leaves the last ones";
    EXPECT_EQ(m().picture.lastStars.peek()->status, "ok");
}

TEST_F(LiveFrames, TakesTheCropOfAMeasuredTrack) {
    // Without a selected track no crop is taken, however well the frame measures it.
    selectTrack("t1");
    m().handleFrame(frameWith(10, {measured("t1", 10)}));
    ASSERT_TRUE(m().picture.liveCrop.peek());
    const LiveCrop& crop = *m().picture.liveCrop.peek();
    EXPECT_EQ(crop.trackID, "t1");
    EXPECT_EQ(crop.sourceID, "cam1");
    EXPECT_EQ(crop.profileID, "prof_local");
    // The endpoint's generation, counted apart from the capture generation 3 checked below; a
    // change of either makes the crop stop matching.
    EXPECT_EQ(crop.generation, 1);
    EXPECT_EQ(crop.captureGeneration, 3) << "no overlay generation: the engine state's";
    EXPECT_EQ(crop.frameSeq, 10);
    EXPECT_EQ(crop.mediaPts, 1.0);
    EXPECT_EQ(crop.overlayTrack.x, 100);
    EXPECT_EQ(m().picture.liveCropBox.peek(), QRectF(90, 45, 20, 10)) << "the overlay gives the box's centre";
    EXPECT_EQ(m().picture.liveCropOverlaySize.peek(), QSizeF(640, 360));
    ASSERT_TRUE(m().picture.liveCropImage.peek());
    // Copies of a QImage keep the same cache key until one of them is changed, so equal keys show
    // that both members refer to the same pixels.
    EXPECT_EQ(m().picture.liveCropImage.peek()->cacheKey(), m().picture.latestFrame.peek()->image->cacheKey())
        << "the picture is shared, not copied";
    EXPECT_FALSE(m().picture.liveCropStale.peek());
    EXPECT_TRUE(m().liveCropMatchesSelection());

    // A frame whose shown picture was made smaller brings the picture the crop is cut from.
    PreviewFrame shownSmaller = frameWith(11, {measured("t1", 11)});
    // The two pictures have different cache keys, so the check below can tell which one the crop
    // took.
    shownSmaller.image = QImage(4, 4, QImage::Format_RGB32);
    shownSmaller.wholeImage = QImage(8, 8, QImage::Format_RGB32);
    m().handleFrame(shownSmaller);
    ASSERT_TRUE(m().picture.liveCropImage.peek());
    EXPECT_EQ(m().picture.liveCropImage.peek()->cacheKey(), shownSmaller.wholeImage->cacheKey());
}

// Each case meets the model twice: first with no crop held, where nothing may appear, then with a
// crop from frame 21, which must stay and be marked stale.
TEST_F(LiveFrames, AFrameThatDoesNotMeasureTheTrackLeavesTheCropStale) {
    struct Case {
        const char* name;
        // Applied to a frame that would otherwise give a crop, so the case's own change is the
        // reason for the refusal.
        std::function<void(PreviewFrame&)> change;
    };
    const std::vector<Case> cases{
        {"no overlay", [](PreviewFrame& f) { f.overlay.reset(); }},
        {"no track list", [](PreviewFrame& f) { f.overlay->tracks.reset(); }},
        {"no width", [](PreviewFrame& f) { f.overlay->w.reset(); }},
        {"zero height", [](PreviewFrame& f) { f.overlay->h = 0; }},
        {"infinite width", [](PreviewFrame& f) { f.overlay->w = std::numeric_limits<double>::infinity(); }},
        {"no picture", [](PreviewFrame& f) { f.image.reset(); }},
        {"track missing", [](PreviewFrame& f) { f.overlay->tracks->front().id = "t9"; }},
        {"not observed", [](PreviewFrame& f) { f.overlay->tracks->front().observedThisFrame = false; }},
        {"observed flag absent",
         [](PreviewFrame& f) { f.overlay->tracks->front().observedThisFrame.reset(); }},
        {"another frame's values", [](PreviewFrame& f) { f.overlay->tracks->front().frameSeq = 19; }},
        {"no frame number", [](PreviewFrame& f) { f.overlay->tracks->front().frameSeq.reset(); }},
        {"no x", [](PreviewFrame& f) { f.overlay->tracks->front().x.reset(); }},
        {"no h", [](PreviewFrame& f) { f.overlay->tracks->front().h.reset(); }},
        {"zero width", [](PreviewFrame& f) { f.overlay->tracks->front().w = 0; }},
        {"NaN y", [](PreviewFrame& f) { f.overlay->tracks->front().y = std::nan(""); }},
        {"the first of two with the id fails",
         [](PreviewFrame& f) {
             // Placed before the good track with the same id. The lookup must stop at the first
             // match and refuse the frame, not go on to the second track that would pass.
             OverlayTrack failing = measured("t1", 20);
             failing.observedThisFrame = false;
             f.overlay->tracks->insert(f.overlay->tracks->begin(), failing);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh model per case, so that no crop from the case before is held; the state and the
        // selection have to be set again with it.
        build();
        model->link.state.set(engineState("cam1", 3, "live"));
        selectTrack("t1");

        PreviewFrame unusable = frameWith(20, {measured("t1", 20)});
        c.change(unusable);
        m().handleFrame(unusable);
        EXPECT_FALSE(m().picture.liveCrop.peek());
        EXPECT_FALSE(m().picture.liveCropStale.peek()) << "without a held crop nothing is stale";

        m().handleFrame(frameWith(21, {measured("t1", 21)}));
        ASSERT_TRUE(m().picture.liveCrop.peek());
        PreviewFrame again = frameWith(22, {measured("t1", 22)});
        c.change(again);
        // Some changes remove the overlay or its track list, which leaves nothing to renumber.
        if (again.overlay && again.overlay->tracks && !again.overlay->tracks->empty()) {
            // Keep the frame's own values where the change did not aim at them.
            for (OverlayTrack& t : *again.overlay->tracks) {
                // The inserted failing track was made for frame 20; renumbered to 22, it still
                // fails for its observed flag and not for its number. A number of 19 or none is
                // the point of its case and stays.
                if (t.frameSeq == 20) {
                    t.frameSeq = 22;
                }
            }
        }
        m().handleFrame(again);
        ASSERT_TRUE(m().picture.liveCrop.peek()) << "the last observation stays";
        // Frame 22 was handled but not used, so the crop still shows the values of 21.
        EXPECT_EQ(m().picture.liveCrop.peek()->frameSeq, 21);
        EXPECT_TRUE(m().picture.liveCropStale.peek());

        m().handleFrame(frameWith(23, {measured("t1", 23)}));
        EXPECT_EQ(m().picture.liveCrop.peek()->frameSeq, 23);
        EXPECT_FALSE(m().picture.liveCropStale.peek()) << "measured again: current";
    }
}

// Covers two ways to have no track: nothing selected, and a selected event that names none.
TEST_F(LiveFrames, WithoutALiveProfileTrackFramesLeaveTheCropAlone) {
    m().handleFrame(frameWith(1, {measured("t1", 1)}));
    EXPECT_FALSE(m().picture.liveCrop.peek());

    orvane::records::Event trackless;
    trackless.id = "evt_1";
    m().catalog.events.set({trackless});
    m().select(Selection::event("evt_1"));
    EXPECT_EQ(m().liveProfileTrackID(), std::nullopt);
    // Set by hand although no crop is held. A frame that looked for a track would put it back to
    // false, so the flag surviving shows that the crop fields were not touched.
    m().picture.liveCropStale.set(true);
    m().handleFrame(frameWith(2, {measured("t1", 2)}));
    EXPECT_FALSE(m().picture.liveCrop.peek());
    EXPECT_TRUE(m().picture.liveCropStale.peek()) << "the crop fields keep their values";
}

// A held crop goes stale when a frame of the same run misses the track, but is removed when the
// source, the capture run or the endpoint generation has changed. Each part below changes one of
// them.
TEST_F(LiveFrames, ACropOfAnotherCaptureRunOrSourceIsCleared) {
    selectTrack("t1");
    m().handleFrame(frameWith(1, {measured("t1", 1)}));
    ASSERT_TRUE(m().picture.liveCrop.peek());

    // The engine restarted its capture: the crop no longer matches, and the next frame that does not
    // measure the track clears it.
    m().link.state.set(engineState("cam1", 4, "live"));
    // The answer changes with the state at once, while the crop itself stays until the next frame
    // is handled.
    EXPECT_FALSE(m().liveCropMatchesSelection());
    m().handleFrame(frameWith(2, {}));
    EXPECT_FALSE(m().picture.liveCrop.peek());
    // Cleared, not stale: the flag needs a held crop to refer to.
    EXPECT_FALSE(m().picture.liveCropStale.peek());
    m().handleFrame(frameWith(3, {measured("t1", 3)}));
    EXPECT_EQ(m().picture.liveCrop.peek()->captureGeneration, 4);

    // The overlay's own generation wins over the state's for the frame.
    m().handleFrame(frameWith(4, {measured("t1", 4)}, 9));
    // The frame says 9 while the state still says 4, so the crop records 9 and then fails the
    // match against 4.
    EXPECT_EQ(m().picture.liveCrop.peek()->captureGeneration, 9);
    EXPECT_FALSE(m().liveCropMatchesSelection()) << "matching looks at the engine state only";

    // Another active source.
    m().link.state.set(engineState("cam2", 9, "live"));
    // Frame, state and held crop agree on generation 9, so the changed source alone clears the
    // crop.
    m().handleFrame(frameWith(5, {}, 9));
    EXPECT_FALSE(m().picture.liveCrop.peek());

    // Another endpoint generation.
    m().handleFrame(frameWith(6, {measured("t1", 6)}, 9));
    ASSERT_TRUE(m().picture.liveCrop.peek());
    // The crop was just taken from cam2 in run 9 and both still agree with the state; the counter
    // is the sole difference.
    m().epochs.current.counter = 2;
    EXPECT_FALSE(m().liveCropMatchesSelection());
    m().handleFrame(frameWith(7, {}, 9));
    EXPECT_FALSE(m().picture.liveCrop.peek());
}

// The capture generation is compared in one direction: a state without one accepts the crop's 3,
// but a state with 3 refuses a crop without one.
TEST_F(LiveFrames, MatchingTheSelection) {
    selectTrack("t1");
    m().handleFrame(frameWith(1, {measured("t1", 1)}));
    ASSERT_TRUE(m().liveCropMatchesSelection());

    // Without a capture generation in the state, the crop's own is not held against it.
    m().link.state.set(engineState("cam1"));
    EXPECT_TRUE(m().liveCropMatchesSelection());
    m().link.state.set(std::nullopt);
    EXPECT_FALSE(m().liveCropMatchesSelection()) << "the active source is gone";

    m().link.state.set(engineState("cam1", 3));
    // Edits the held crop in place, since a handled frame would fill in the generation from the
    // state.
    m().picture.liveCrop.mutate([](std::optional<LiveCrop>& crop) { crop->captureGeneration.reset(); });
    EXPECT_FALSE(m().liveCropMatchesSelection()) << "the state has a generation the crop lacks";
}

// The second frame has the same box but a new frame number, so the crop is announced once and the
// box not at all.
TEST_F(LiveFrames, AStillTrackDoesNotRedrawTheBox) {
    selectTrack("t1");
    m().handleFrame(frameWith(1, {measured("t1", 1)}));
    // Subscribed after the first frame, so the counts cover the second one alone.
    Announcements box(m().picture.liveCropBox), crop(m().picture.liveCrop);
    m().handleFrame(frameWith(2, {measured("t1", 2)}));
    EXPECT_EQ(box.count(), 0);
    EXPECT_EQ(crop.count(), 1);
}

TEST_F(LiveFrames, MeasuredTargets) {
    // Needed for the counts below, as a link that is not connected gives 0 whatever the frame
    // holds.
    m().link.connection.set(orvane::app::Connection::connected());
    EXPECT_EQ(m().measuredTargetCount(), 0);
    PreviewFrame bare = frameWith(1, {});
    bare.overlay.reset();
    m().handleFrame(bare);
    EXPECT_EQ(m().measuredTargetCount(), 0) << "no overlay";

    // Gives no box and no frame number: unlike the crop, the count does not need them.
    auto track = [](std::string id, std::optional<std::string> state, std::optional<bool> observed,
                    std::optional<std::string> visibility = std::nullopt) {
        OverlayTrack t;
        t.id = std::move(id);
        t.state = std::move(state);
        t.observedThisFrame = observed;
        t.visibility = std::move(visibility);
        return t;
    };
    m().handleFrame(frameWith(2, {
                                     track("a", "confirmed", true),
                                     track("b", "confirmed", std::nullopt),
                                     track("c", "coasting", true),
                                     track("d", "confirmed", false),
                                     track("e", "tentative", true),
                                     track("f", "confirmed", true, "scene_context"),
                                     track("g", "coasting", std::nullopt),
                                 }));
    // The total of the seven tracks, which differ in state, observed flag and visibility. A flag
    // that is absent is a case of its own, apart from true and false.
    EXPECT_EQ(m().measuredTargetCount(), 3);

    // The last picture's tracks are not the sky's now once the engine stops renewing them.
    using orvane::app::Connection;
    using orvane::app::ProcessorStatus;
    // Each later row differs from the first in one link condition. No new frame is sent, so the
    // same three targets are still in the picture and a 0 comes from the link.
    const struct {
        const char* what;
        Connection connection;
        bool silent;
        ProcessorStatus status;
        std::int64_t counted;
    } links[] = {
        {"connected and answering", Connection::connected(), false, ProcessorStatus::identified(), 3},
        {"killed: disconnected", Connection::disconnected("a conexão foi recusada"), false,
         ProcessorStatus::identified(), 0},
        {"reconnecting", Connection::connecting(), false, ProcessorStatus::identified(), 0},
        {"silent", Connection::connected(), true, ProcessorStatus::identified(), 0},
        {"token refused", Connection::connected(), false, ProcessorStatus::unauthorized(), 0},
    };
    for (const auto& c : links) {
        // All three are set for each row, so none carries over from the row before.
        m().link.connection.set(c.connection);
        m().link.engineNotAnswering.set(c.silent);
        m().link.processorStatus.set(c.status);
        EXPECT_EQ(m().measuredTargetCount(), c.counted) << c.what;
    }
}

TEST_F(LiveFrames, ProcessedRateAndFrameAge) {
    // The generation 1 makes engineState create the capture record, so it can be filled in below
    // even when no state is given.
    auto withCapture = [](std::optional<std::string> state, std::optional<double> fps,
                          std::optional<double> age) {
        orvane::records::EngineState s = engineState("cam1", 1, std::move(state));
        s.capture->fpsProc = fps;
        s.capture->lastFrameAgeS = age;
        return s;
    };
    m().link.connection.set(orvane::app::Connection::connected());
    m().link.state.set(withCapture("live", 14.5, 0.25));
    EXPECT_EQ(m().displayFpsProc(), 14.5);
    EXPECT_EQ(m().lastFrameAge(), 0.25);

    // The rate is the engine's current one only while the engine renews it.
    using orvane::app::Connection;
    using orvane::app::ProcessorStatus;
    // The state keeps its 14.5 through all rows, so an empty rate comes from the row's one changed
    // link condition.
    const struct {
        const char* what;
        Connection connection;
        bool silent;
        ProcessorStatus status;
        std::optional<double> shown;
    } links[] = {
        {"connected and answering", Connection::connected(), false, ProcessorStatus::identified(), 14.5},
        {"killed: disconnected", Connection::disconnected("a conexão foi recusada"), false,
         ProcessorStatus::identified(), std::nullopt},
        {"reconnecting", Connection::connecting(), false, ProcessorStatus::identified(), std::nullopt},
        {"silent", Connection::connected(), true, ProcessorStatus::identified(), std::nullopt},
        {"token refused", Connection::connected(), false, ProcessorStatus::unauthorized(), std::nullopt},
    };
    for (const auto& c : links) {
        m().link.connection.set(c.connection);
        m().link.engineNotAnswering.set(c.silent);
        m().link.processorStatus.set(c.status);
        EXPECT_EQ(m().displayFpsProc(), c.shown) << c.what;
    }
    // The last row left the token refused. With the link restored, the paused capture is the one
    // reason left for an empty rate.
    m().link.connection.set(Connection::connected());
    m().link.engineNotAnswering.set(false);
    m().link.processorStatus.set(ProcessorStatus::identified());
    m().link.state.set(withCapture("paused", 14.5, std::nullopt));
    EXPECT_EQ(m().displayFpsProc(), std::nullopt) << "stopped while paused";

    m().handleFrame(frameWith(1, {}));
    // A capture record that is present decides the age even when it holds none; the frame just
    // handled is not used in its place.
    EXPECT_EQ(m().lastFrameAge(), std::nullopt) << "the capture record's absent age, not the frames'";

    // Without a generation or a capture state there is no capture record, so the rate is empty and
    // the age falls back to the last frame's receipt.
    m().link.state.set(engineState("cam1"));
    EXPECT_EQ(m().displayFpsProc(), std::nullopt);
    PreviewFrame frame = frameWith(2, {});
    // Stamped from the test's clock, because the age is measured against it; 1500 ms later the age
    // is 1.5 seconds.
    frame.receivedAt = clock.now();
    m().handleFrame(frame);
    clock.advance(1500ms);
    EXPECT_EQ(m().lastFrameAge(), 1.5) << "without a capture record: since the last frame";
    // With neither a state nor a receipt time there is nothing to measure from, so the age is
    // empty and not 0.
    m().link.state.set(std::nullopt);
    m().picture.lastFrameReceivedAt.set(std::nullopt);
    EXPECT_EQ(m().lastFrameAge(), std::nullopt);
}

namespace {

// Where a run of frames left the live state.
struct LiveOutcome {
    std::optional<std::int64_t> cropFrame;
    std::optional<std::int64_t> cropGeneration;
    bool stale = false;
    std::optional<QRectF> box;
    // The size stands for the picture: the test makes frame i of a run 8 + i wide, so a width of
    // 11 means the fourth frame.
    std::optional<QSize> cropPicture;
    std::optional<std::string> stars;
    friend bool operator==(const LiveOutcome&, const LiveOutcome&) = default;
    // Lets a failed comparison print readable values. Box and picture size are compared but not
    // printed, so two outcomes can differ and still print alike.
    friend std::ostream& operator<<(std::ostream& out, const LiveOutcome& o) {
        return out << "{crop " << (o.cropFrame ? std::to_string(*o.cropFrame) : "none") << " gen "
                   << (o.cropGeneration ? std::to_string(*o.cropGeneration) : "none") << ", stale " << o.stale
                   << ", stars " << o.stars.value_or("none") << "}";
    }
};

// Copies the values out, so the outcome stays usable after the model it was read from has been
// replaced.
LiveOutcome outcome(const AppModel& m) {
    LiveOutcome out;
    if (const std::optional<LiveCrop>& crop = m.picture.liveCrop.peek()) {
        out.cropFrame = crop->frameSeq;
        out.cropGeneration = crop->captureGeneration;
    }
    out.stale = m.picture.liveCropStale.peek();
    out.box = m.picture.liveCropBox.peek();
    if (m.picture.liveCropImage.peek()) {
        out.cropPicture = m.picture.liveCropImage.peek()->size();
    }
    if (m.picture.lastStars.peek()) {
        out.stars = m.picture.lastStars.peek()->status;
    }
    return out;
}

} // namespace

// When the main thread is behind, the preview delivers only the newest of a run of frames with what
// the others carried. Over many runs (the track measured or not, stars or not, capture runs that
// change) the model then ends exactly where it ends when every frame of the run is delivered.
TEST_F(LiveFrames, ACoalescedRunLeavesWhatEveryFrameOfItWould) {
    // A fixed seed gives the same rounds on each execution, so a reported round number can be run
    // again.
    std::mt19937 random(21);
    // An empty generation falls back to the state's 3, so the first two choices mean the same run,
    // while 9 and 11 stand for others.
    const std::vector<std::optional<std::int64_t>> generations = {std::nullopt, 3, 9, 11};
    for (int round = 0; round < 400; ++round) {
        std::vector<PreviewFrame> run;
        // Between 2 and 7 frames, so at least one is replaced by a later one.
        const int length = 2 + int(random() % 6);
        for (int i = 0; i < length; ++i) {
            const std::int64_t seq = 100 + i;
            OverlayTrack track = measured("t1", seq);
            track.x = 100 + i; // each measurement gives its own box
            if (random() % 2 == 0) {
                track.observedThisFrame = false;
            }
            PreviewFrame frame = frameWith(seq, {track}, generations[random() % generations.size()]);
            frame.image = QImage(8 + i, 8, QImage::Format_RGB32); // tells the pictures apart
            if (random() % 3 == 0) {
                frame.overlay->stars = orvane::records::OverlayStars{};
                frame.overlay->stars->status = "stars of " + std::to_string(seq);
            }
            run.push_back(std::move(frame));
        }
        // Drawn once, outside prepare, so that both deliveries start alike; drawn inside, one
        // model could hold a crop where the other does not.
        const bool heldBefore = random() % 2 == 0;
        auto prepare = [&] {
            build();
            model->link.state.set(engineState("cam1", 3, "live"));
            selectTrack("t1");
            if (heldBefore) {
                // A crop of run 3 from before the run of frames, which the run may keep, mark
                // stale, replace or clear.
                m().handleFrame(frameWith(1, {measured("t1", 1)}, 3));
            }
        };

        prepare();
        for (const PreviewFrame& frame : run) {
            m().handleFrame(frame);
        }
        // Taken before the next prepare, which destroys this model.
        const LiveOutcome everyFrame = outcome(m());

        prepare();
        orvane::connection::PreviewCarryBuilder builder;
        // Stops one short of the end: of four frames, the first three are recorded as replaced and
        // the fourth is the one delivered.
        for (std::size_t i = 0; i + 1 < run.size(); ++i) {
            // The builder is told the track selected in the model, and take gets the same one. The
            // frames already hold their pictures, so the second argument stays empty and the
            // callback given to take does nothing.
            builder.replaced(run[i], {}, std::string("t1"));
        }
        m().handleFrame(run.back(),
                        builder.take(run.back(), std::string("t1"), [](PreviewFrame&, QByteArrayView) {}));
        // Compares crop, staleness, box, picture and stars together, so losing any one of them in
        // the carry fails the round.
        EXPECT_EQ(outcome(m()), everyFrame) << "round " << round;
    }
}
