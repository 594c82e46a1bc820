// The event playback view against the stand-in engine: an event's review is opened in the model,
// its clip downloaded and played, and the view draws the measured track over the exact still and
// opens the magnifier over it. Screenshots for a person to look at go to
// build/tests/playback/screens; run under Xvfb with QT_QPA_PLATFORM=xcb to see a desktop's drawing.

#include "events/EventInspectorEngineFixture.h"
#include "playback/EventPlaybackView.h"
#include "playback/MagnifierLens.h"
#include "playback/PlaybackParts.h"
#include "playback/PlaybackPicture.h"
#include "playback/ReplayOverlayCanvas.h"
#include "player/ReviewPlayback.h"
#include "support/Screenshots.h"
#include "support/TestPaths.h"

#include <QAccessible>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>

namespace orvane::playback {
namespace {

using orvane::testing::waitUntil;
using namespace std::chrono_literals;

class PlaybackScreen : public orvane::testing::InspectorOnEngine {
protected:
    static QString save(QWidget& widget, const QString& name) {
        const QString folder = orvane::testing::picturesDir(QStringLiteral("playback"));
        const QString path = folder + "/" + name + ".png";
        EXPECT_TRUE(widget.grab().save(path)) << path.toStdString();
        return path;
    }

    void TearDown() override {
        view.reset();
        if (model) {
            model->closeReview();
        }
        InspectorOnEngine::TearDown();
    }

    std::unique_ptr<EventPlaybackView> view;
};

TEST_F(PlaybackScreen, AClipPlaysWithItsTrackDrawnAndTheLensOpensOverIt) {
    const std::string id = "evt_0001";
    ASSERT_TRUE(model->event(id));
    model->openReview(id);
    view =
        std::make_unique<EventPlaybackView>(playbackParts(model->view()), id, [](const app::ClientPrefs&) {});
    view->resize(900, 860);
    view->show();

    auto player = [&] { return model->review.playback.peek(); };
    ASSERT_TRUE(waitUntil([&] { return player() && player()->isReady.peek(); }, 30s));
    ASSERT_TRUE(waitUntil(
        [&] {
            return player()->opening.peek().spent && !player()->seeking() && player()->isDisplayReady.peek();
        },
        30s));
    PlaybackPicture* picture = view->picture();
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto& canvas = picture->overlay()->canvas();
            return canvas && canvas->marker.kind == player::ReplayMarker::Case::measured;
        },
        10s))
        << "the clip opens at the first measurement";

    // Play for a while, then pause on a frame that has a measurement.
    player()->togglePlay();
    ASSERT_TRUE(waitUntil([&] {
        return player()->currentTime.peek() > *player()->frameClipTime.peek() - 1 &&
               player()->isPlaying.peek();
    }));
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto& canvas = picture->overlay()->canvas();
            return canvas && !canvas->trail.empty() &&
                   canvas->marker.kind == player::ReplayMarker::Case::measured;
        },
        20s))
        << "while playing the trail follows the still";
    player()->togglePlay();
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto& canvas = picture->overlay()->canvas();
            return !player()->isPlaying.peek() && canvas &&
                   canvas->marker.kind == player::ReplayMarker::Case::measured;
        },
        10s));
    // The whole measured path too, dotted.
    view->fullPathToggle()->click();
    ASSERT_TRUE(waitUntil([&] {
        const auto& canvas = picture->overlay()->canvas();
        return canvas && canvas->fullPath.size() > 1;
    }));
    QCoreApplication::processEvents();
    save(*view, "playback-track");
    // Read aloud: an image, with the label drawn beside the ring as its description.
    {
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(picture);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->role(), QAccessible::Graphic);
        EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("Vídeo do evento"));
        const std::string label = picture->overlay()->canvas()->ringLabel();
        EXPECT_FALSE(label.empty());
        EXPECT_EQ(read->text(QAccessible::Description).toStdString(), label);
    }
    // Over whatever frame is shown: the corners rounded off in the window's colour, and the outline.
    const QImage shot = picture->grab().toImage();
    const int w = shot.width();
    const int h = shot.height();
    for (const QPoint& corner : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)}) {
        EXPECT_EQ(shot.pixelColor(corner).rgb(), picture->palette().color(QPalette::Window).rgb());
    }
    const int window = qGray(picture->palette().color(QPalette::Window).rgb());
    for (const QPoint& edge :
         {QPoint(w / 2, 0), QPoint(w / 2, h - 1), QPoint(0, h / 2), QPoint(w - 1, h / 2)}) {
        EXPECT_GT(qGray(shot.pixel(edge)), window + 8)
            << "the light outline at " << edge.x() << "," << edge.y();
    }

    // The lens over the measured position.
    ASSERT_TRUE(view->zoomButton()->isEnabled());
    view->zoomButton()->click();
    ASSERT_TRUE(view->zoomEnabled());
    const ReplayOverlayCanvas canvas = *picture->overlay()->canvas();
    player::ReplayGeometry geometry = canvas.geometry;
    geometry.bounds = QSizeF(picture->size());
    const QPointF marker = geometry.point(canvas.marker.observation->x, canvas.marker.observation->y);
    picture->tracking()->pointerAt(marker);
    QCoreApplication::processEvents();
    EXPECT_TRUE(picture->lens()->showsLens());
    save(*view, "playback-lens");
}

} // namespace
} // namespace orvane::playback
