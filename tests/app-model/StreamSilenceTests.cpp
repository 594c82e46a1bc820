// An engine that stops writing on its open streams: the stand-in engine frozen with SIGSTOP keeps
// both connections open and sends nothing more; the model's clock alone decides when it is said.

#include "EngineLinkFixture.h"
#include "platform/PictureScaler.h"

namespace orvane::app::testing {
namespace {

using orvane::testing::spinFor;
using orvane::testing::waitUntil;
using namespace std::chrono_literals;

class StreamSilenceTest : public EngineLinkFixture {
protected:
    void TearDown() override {
        engine.resume();
        EngineLinkFixture::TearDown();
    }

    // Started, with both streams up and a picture.
    void startLinked(const std::function<void()>& beforeStart = {}) {
        build();
        if (beforeStart) {
            beforeStart();
        }
        model->start();
        ASSERT_TRUE(waitUntil(
            [&] {
                return model->link.sseConnected.peek() && model->link.previewConnected.peek() &&
                       model->picture.latestFrame.peek().has_value();
            },
            30s));
        settle();
    }
};

TEST_F(StreamSilenceTest, AFrozenEngineIsNotAnsweringWithinSixSecondsAndBackWhenItWrites) {
    startLinked();
    const std::optional<std::string> markBefore = model->markEventBlockReason();
    ASSERT_NE(markBefore, std::optional<std::string>("Motor não responde"));
    ASSERT_TRUE(model->engineAnswers());

    const std::uint64_t returns = model->link.engineReturns.peek();
    EXPECT_EQ(model->frozenPictureAge(), std::nullopt) << "a picture the engine renews";
    clearRequests();
    ASSERT_TRUE(engine.suspend());
    spinFor(300ms); // what was already on its way arrives

    clock.advance(5s); // silent for the limit: the engine is asked
    clock.advance(900ms);
    EXPECT_FALSE(model->link.engineNotAnswering.peek()) << "the health request still has time";
    EXPECT_TRUE(model->engineAnswers());

    clock.advance(100ms);
    ASSERT_TRUE(model->link.engineNotAnswering.peek());
    EXPECT_FALSE(model->engineAnswers());
    EXPECT_EQ(model->link.connection.peek().kind(), Connection::Kind::connected) << "the link itself stays";
    EXPECT_EQ(model->markEventBlockReason(), "Motor não responde");
    EXPECT_EQ(model->observeBlockReason(), "Motor não responde");
    EXPECT_EQ(model->displayFpsProc(), std::nullopt) << "a rate the engine no longer renews";
    EXPECT_EQ(model->previewPauseBlockReason(), std::nullopt) << "the picture's own pause stays";
    // The last frame grows older from here.
    const std::optional<double> age = model->lastFrameAge();
    ASSERT_TRUE(age);
    const std::optional<double> frozen = model->frozenPictureAge();
    ASSERT_TRUE(frozen) << "the picture on screen is the last one before the silence";
    clock.advance(2s);
    EXPECT_NEAR(model->lastFrameAge().value_or(0) - *age, 2, 0.01);
    EXPECT_NEAR(model->frozenPictureAge().value_or(0) - *frozen, 2, 0.01);
    EXPECT_EQ(model->link.engineReturns.peek(), returns);

    // Let go: the renewed streams bring bytes again and all of it comes back by itself.
    ASSERT_TRUE(engine.resume());
    ASSERT_TRUE(waitUntil([&] { return !model->link.engineNotAnswering.peek(); }, 30s));
    EXPECT_TRUE(model->engineAnswers());
    EXPECT_EQ(model->link.engineReturns.peek(), returns + 1) << "what failed meanwhile is asked for again";
    EXPECT_EQ(model->frozenPictureAge(), std::nullopt);
    // The streams were opened again while it was frozen.
    EXPECT_TRUE(waitUntil(
        [&] {
            const std::vector<std::string> sent = paths(true);
            return indexOf(sent, "GET /events/stream") >= 0 && indexOf(sent, "GET /preview.mjpeg") >= 0;
        },
        30s));
    ASSERT_TRUE(waitUntil(
        [&] { return model->link.sseConnected.peek() && model->link.previewConnected.peek(); }, 30s));
    EXPECT_EQ(model->markEventBlockReason(), markBefore);
}

// A view that shows the pictures again while the engine is frozen gets the last picture, made small
// while hidden, at the size it shows it; that picture is no sign of the engine, and keeps its age.
TEST_F(StreamSilenceTest, APictureMadeAgainForAViewIsNoSignOfAFrozenEngine) {
    startLinked([&] { model->preview.setUnseen(); });
    ASSERT_TRUE(engine.suspend());
    // What was already on its way arrives: frames in flight leave no sign to wait on.
    spinFor(300ms);
    clock.advance(3s);
    const std::optional<double> age = model->lastFrameAge();
    ASSERT_TRUE(age);

    const QSize area(200, 200);
    model->preview.setShownArea(area);
    ASSERT_TRUE(waitUntil([&] {
        const std::optional<connection::PreviewFrame>& frame = model->picture.latestFrame.peek();
        return frame && frame->image &&
               frame->image->size() == platform::PictureScaler::fittedSize(frame->sentSize(), area);
    }));
    EXPECT_TRUE(model->picture.latestFrame.peek()->remade);
    EXPECT_NEAR(model->lastFrameAge().value_or(0), *age, 0.01);

    // Silent for the limit from the engine's last bytes, not from the picture made again.
    clock.advance(2s);
    clock.advance(1s);
    EXPECT_TRUE(waitUntil([&] { return model->link.engineNotAnswering.peek(); }));
}

TEST_F(StreamSilenceTest, AnEngineThatAnswersWhileItsStreamsAreQuietIsLeftAlone) {
    startLinked();
    // An idle engine with the picture paused may send nothing for long: both streams quiet.
    model->togglePreviewPause();
    ASSERT_TRUE(model->picture.previewPaused.peek());
    model->sse.stop();
    // What was already on its way arrives: frames in flight leave no sign to wait on.
    spinFor(200ms);

    clearRequests();
    clock.advance(4900ms);
    passMarker();
    EXPECT_EQ(indexOf(paths(), "GET /health"), -1) << "asked only after the whole limit";
    clock.advance(100ms);
    ASSERT_TRUE(waitUntil([&] { return indexOf(paths(), "GET /health") >= 0; }));
    clock.advance(1s);
    // Answered, whether before or after its time-out: the engine is well and nothing is said.
    ASSERT_TRUE(waitUntil([&] { return !model->link.engineNotAnswering.peek(); }));
    EXPECT_EQ(model->link.connection.peek().kind(), Connection::Kind::connected);
}

TEST_F(StreamSilenceTest, AnEngineThatIsGoneIsNotAnsweringUntilTheLinkSaysSo) {
    startLinked();
    engine.stop();
    // What was already on its way arrives: frames in flight leave no sign to wait on.
    spinFor(300ms);
    clock.advance(5s); // the health request fails at once: no time-out to wait for
    ASSERT_TRUE(waitUntil([&] { return model->link.engineNotAnswering.peek(); }));
    EXPECT_FALSE(model->engineAnswers());
    // The next health tick ends the link; its own state then says it, and the mark is gone.
    clock.advance(1s);
    ASSERT_TRUE(
        waitUntil([&] { return model->link.connection.peek().kind() == Connection::Kind::disconnected; }));
    EXPECT_EQ(model->markEventBlockReason(), "Motor não conectado");
}

} // namespace
} // namespace orvane::app::testing
