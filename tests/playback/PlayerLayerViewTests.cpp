// The player's picture view: which updates start a new watch, the one report of its first picture,
// the fitted picture on black, the last frame kept through a seek, and the size the player makes its
// pictures at.

#include "playback/PlayerLayerView.h"
#include "player/ScriptedClipDecoder.h"
#include "support/Screenshots.h"
#include "support/TestPaths.h"
#include "support/WaitUntil.h"

#include <QUrl>
#include <gtest/gtest.h>

namespace orvane::playback::testing {
namespace {

using orvane::testing::spinFor;
using orvane::testing::waitUntil;
using namespace std::chrono_literals;

// Drives the picture view with a ReviewPlayback whose decoder is scripted, so frames come from a
// shared control instead of a video file. Each test makes its players through the fixture, hands
// them to a view as raw pointers, then reads the reports or the pixels of a grabbed view. A
// frame's red value is its number, which tells which frame is painted. Decoding runs on its own
// thread, so a test waits for a picture before checking it, and shuts its players down at the end.
class PlayerLayerViewTest : public ::testing::Test {
protected:
    std::unique_ptr<player::ReviewPlayback> player(const std::string& eventID) {
        // The factory holds its own reference to the control, so a decoder made later does not
        // reach through the fixture.
        auto shared = control;
        auto factory = [shared](const std::filesystem::path&) -> std::unique_ptr<player::ClipDecoder> {
            return std::make_unique<player::testing::ScriptedClipDecoder>(
                player::testing::ScriptedClip::regular(10, 25), shared);
        };
        auto made = std::make_unique<player::ReviewPlayback>(eventID, QUrl::fromLocalFile("/nowhere.mp4"),
                                                             player::ReviewPlayback::HeaderMap{},
                                                             std::nullopt, factory);
        // Waits for the first still, so that a view given this player has a picture to paint at
        // once.
        EXPECT_TRUE(waitUntil([&] { return made->frameImage.peek().has_value(); }));
        return made;
    }
    std::shared_ptr<player::testing::ScriptedClipControl> control =
        std::make_shared<player::testing::ScriptedClipControl>();
};

TEST_F(PlayerLayerViewTest, ReportsTheFirstPictureOncePerWatch) {
    auto first = player("evt_a");
    auto second = player("evt_b");
    PlayerLayerView view;
    view.resize(160, 90);
    std::vector<std::string> reports;
    auto report = [&](const std::string& id) { reports.push_back(id); };
    view.setPlayer(first.get(), "evt_a", report);
    view.show();
    // The player already has its picture here, so a report made inside setPlayer or show would be
    // caught.
    EXPECT_TRUE(reports.empty()) << "the report comes later, from the event loop";
    ASSERT_TRUE(waitUntil([&] { return reports.size() == 1; }));
    EXPECT_EQ(reports[0], "evt_a");

    view.setPlayer(first.get(), "evt_a", report);
    view.repaint();
    // Pending events run before the count; a late second report would otherwise go unseen.
    ASSERT_TRUE(orvane::testing::settle());
    EXPECT_EQ(reports.size(), 1u) << "the same player and id change nothing";

    // The watch follows the event id, not the player: a new player under the same id is not
    // reported, while the same player under a new id is, further down.
    view.setPlayer(second.get(), "evt_a", report);
    EXPECT_EQ(view.player(), second.get());
    view.repaint();
    ASSERT_TRUE(orvane::testing::settle());
    EXPECT_EQ(reports.size(), 1u) << "another player only swaps the picture";

    view.setPlayer(second.get(), "evt_b", report);
    view.repaint();
    ASSERT_TRUE(waitUntil([&] { return reports.size() == 2; }));
    EXPECT_EQ(reports[1], "evt_b");
    first->shutdown();
    second->shutdown();
}

TEST_F(PlayerLayerViewTest, FitsThePictureOnBlack) {
    auto shown = player("evt_a");
    shown->seek(0.2); // frame 5: red 5
    ASSERT_TRUE(waitUntil([&] { return shown->frameImage.peek() && !shown->seeking(); }));
    PlayerLayerView view;
    view.resize(200, 100);
    view.setPlayer(shown.get(), "evt_a", {});
    const QImage picture = view.grab().toImage();
    // The scale is the smaller of 200 / 8 = 25 and 100 / 6 = 16.67, so the picture is 133.33 wide
    // and 100 high, with 33.33 free on each side.
    const QRectF fitted = PlayerLayerView::fittedRect(QSizeF(8, 6), QSizeF(200, 100));
    EXPECT_NEAR(fitted.left(), 100 - 200.0 / 3, 1e-9);
    EXPECT_NEAR(fitted.width(), 400.0 / 3, 1e-9);
    EXPECT_EQ(fitted.height(), 100);
    // The side bars end at 33.33 and start again at 166.67, so x = 10 and x = 190 both lie in
    // them.
    EXPECT_EQ(picture.pixelColor(10, 50), QColor(Qt::black)) << "letter-boxed";
    EXPECT_EQ(picture.pixelColor(190, 50), QColor(Qt::black));
    EXPECT_EQ(picture.pixelColor(100, 50).red(), 5);
    picture.save(orvane::testing::picturesDir(QStringLiteral("playback")) + "/player-layer-view.png");

    // A seek clears the still; the picture keeps the last frame until the seek's frame is there.
    control->holdSeeks(true);
    // At 25 frames a second 0.3 s is 7.5, which falls in frame 7. Holding the seek keeps the
    // moment without a still open long enough to grab it.
    shown->seek(0.3); // frame 7
    EXPECT_FALSE(shown->frameImage.peek());
    EXPECT_EQ(view.grab().toImage().pixelColor(100, 50).red(), 5);
    control->holdSeeks(false);
    ASSERT_TRUE(waitUntil([&] { return shown->frameImage.peek() && !shown->seeking(); }));
    EXPECT_EQ(view.grab().toImage().pixelColor(100, 50).red(), 7);

    // The player is still alive; taking it away must also drop the last frame the view kept.
    view.setPlayer(nullptr, "evt_a", {});
    EXPECT_EQ(view.grab().toImage().pixelColor(100, 50), QColor(Qt::black))
        << "nothing but black without a player";
    shown->shutdown();
}

TEST_F(PlayerLayerViewTest, HandsThePlayerTheSizeItShowsAndPaintsThatPictureAsItIs) {
    auto shown = player("evt_a");
    shown->seek(0.2); // frame 5, not black
    ASSERT_TRUE(waitUntil([&] { return shown->frameImage.peek() && !shown->seeking(); }));
    PlayerLayerView view;
    view.resize(200, 100);
    view.setPlayer(shown.get(), "evt_a", {});
    view.show();
    // Each view size with the largest 8:6 picture it holds in whole pixels: 321x160 allows 160 * 8
    // / 6 = 213.33, so 213.
    const struct {
        QSize view;
        QSize picture;
    } cases[] = {{{200, 100}, {133, 100}}, {{100, 200}, {100, 75}}, {{321, 160}, {213, 160}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.view.width());
        view.resize(c.view);
        // No seek follows the resize: the new size alone must bring the standing frame again at
        // that size.
        ASSERT_TRUE(waitUntil([&] { return shown->frameImage.peek()->image.size() == c.picture; }));
        EXPECT_EQ(control->sizes().shown, c.picture) << "made on the decoding thread";
        EXPECT_FALSE(control->sizes().whole);
        // The picture fills its place exactly: black right outside it on every side.
        const QImage grabbed = view.grab().toImage();
        // Integer halves leave the odd pixel on the right: (200 - 133) / 2 = 33, so the picture
        // covers columns 33 to 165.
        const QRect placed((c.view.width() - c.picture.width()) / 2,
                           (c.view.height() - c.picture.height()) / 2, c.picture.width(), c.picture.height());
        // QRect's bottomRight is the last pixel inside, so both corners must be painted.
        for (const QPoint inside : {placed.topLeft(), placed.bottomRight(), placed.center()}) {
            EXPECT_NE(grabbed.pixelColor(inside), QColor(Qt::black)) << inside.x() << "," << inside.y();
        }
        for (const QPoint outside : {placed.topLeft() - QPoint(1, 1), placed.bottomRight() + QPoint(1, 1)}) {
            if (grabbed.rect().contains(outside)) {
                EXPECT_EQ(grabbed.pixelColor(outside), QColor(Qt::black))
                    << outside.x() << "," << outside.y();
            }
        }
    }
    shown->shutdown();
}

} // namespace
} // namespace orvane::playback::testing
