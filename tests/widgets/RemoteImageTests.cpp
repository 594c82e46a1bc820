// The engine image view, offscreen: progress, image and failure states, reloads and generations.

#include "connection/APIClient.h"
#include "connection/RemoteImageStore.h"
#include "platform/JpegSamples.h"
#include "platform/Observed.h"
#include "support/Screenshots.h"
#include "support/ScriptedHttpServer.h"
#include "support/WaitUntil.h"
#include "widgets/PaintedText.h"
#include "widgets/RemoteImage.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using orvane::connection::APIClient;
using orvane::connection::EndpointGeneration;
using orvane::connection::RemoteImageStore;
using orvane::platform::Observed;
using orvane::testing::ScriptedHttpServer;
using orvane::testing::ScriptedResponse;
using orvane::testing::spinFor;
using orvane::testing::waitUntil;
using orvane::widgets::PaintedText;
using orvane::widgets::RemoteImage;
using orvane::widgets::RemoteImageModel;

namespace {

ScriptedResponse jpegAnswer(const QByteArray& jpeg) {
    return ScriptedResponse::http(200, jpeg, "image/jpeg");
}

// One flat colour keeps the JPEG loss small. At 32 x 24 the image is smaller than the views made
// here, so it is not scaled and pixel (16, 12), which showsImageOf() reads, is its centre.
QByteArray colouredJpeg(QColor colour) {
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(colour);
    return orvane::testing::encodeJpeg(image);
}

// The two members of the application model that the view reads.
struct FakeModel {
    Observed<std::shared_ptr<APIClient>> api;
    // A plain value, unlike `api`: changing it alone notifies nobody.
    // AnswerArrivingAfterTheModelMovedOnChangesNothing depends on that.
    EndpointGeneration current;

    // The functions hold `this`, so the model must stay in place and outlive the views made from
    // it.
    RemoteImageModel view() {
        return RemoteImageModel{[this] { return api.get(); }, [this] { return current; }};
    }

    // A new client with the next counter, as a reconnect does.
    void connect(const ScriptedHttpServer& server, std::int64_t counter) {
        // Set before `api`, so that a view reacting to the new client already reads the counter
        // that belongs to it; in the other order it could build its key from the old one.
        current = EndpointGeneration{"prof_local", server.origin().toStdString(), counter};
        api.set(std::make_shared<APIClient>(QUrl(server.origin() + "/api/v1"), std::nullopt, current, false));
    }
};

class RemoteImageView : public ::testing::Test {
protected:
    void SetUp() override {
        // The server has to be running first, because connect() builds the client's address from
        // its origin.
        server.start();
        model.connect(server, 1);
    }

    // The view comes back not yet shown, so a test can script the server's answers before show()
    // starts the load. It reads the fixture's model and store, and must be gone before them.
    std::unique_ptr<RemoteImage> makeView(const QString& path = "/events/ev1/keyframes/edge.jpg",
                                          const QString& reloadKey = "saved") {
        auto view = std::make_unique<RemoteImage>(model.view(), path, reloadKey, store);
        view->resize(200, 120);
        return view;
    }

    // isVisible() is false for a child of a hidden view, so this only holds once the view itself
    // is shown.
    static bool showsProgress(const RemoteImage& view) {
        return view.findChild<QProgressBar*>("progress")->isVisible() &&
               !view.findChild<QWidget*>("failure")->isVisible() && !view.image();
    }
    // nullopt means that the failure part is not showing, which differs from a failure with an
    // empty text.
    static std::optional<QString> shownFailure(const RemoteImage& view) {
        if (!view.findChild<QWidget*>("failure")->isVisible()) {
            return std::nullopt;
        }
        return view.findChild<PaintedText*>("failureText")->text();
    }
    // JPEG does not give colours back exactly, so a channel may be off by up to 23. The pixel read
    // requires a picture larger than 16 x 12.
    static bool showsImageOf(const RemoteImage& view, QColor colour) {
        if (!view.image() || view.findChild<QProgressBar*>("progress")->isVisible()) {
            return false;
        }
        const QRgb pixel = view.image()->pixel(16, 12);
        return std::abs(qRed(pixel) - colour.red()) < 24 && std::abs(qGreen(pixel) - colour.green()) < 24 &&
               std::abs(qBlue(pixel) - colour.blue()) < 24;
    }

    ScriptedHttpServer server;
    FakeModel model;
    // Made anew for each test, so its cache starts empty and the request counts below can be
    // exact. Within one test it is shared, which is how a view shown again finds its image without
    // a request.
    RemoteImageStore store;
};

TEST_F(RemoteImageView, ShowsProgressThenTheImage) {
    server.setHandler([&](const auto&) { return jpegAnswer(colouredJpeg(Qt::red)).stalled(0); });
    auto view = makeView();
    view->show();
    // The answer is held back until releaseStalled(), so the progress state can be looked at
    // without racing the load.
    ASSERT_TRUE(waitUntil([&] { return server.stalledCount() == 1; }));
    EXPECT_TRUE(showsProgress(*view));
    // Profile, connection counter, path and reload key, joined by bars; a change in the counter or
    // the reload key therefore gives another key.
    EXPECT_EQ(view->imageKey(), "prof_local|1|/events/ev1/keyframes/edge.jpg|saved");
    orvane::testing::saveScreenshot(*view, QStringLiteral("remote-image-progress"),
                                    QStringLiteral("widgets"));

    server.releaseStalled();
    ASSERT_TRUE(waitUntil([&] { return view->image().has_value(); }));
    EXPECT_TRUE(showsImageOf(*view, Qt::red));
    EXPECT_FALSE(shownFailure(*view));
    orvane::testing::saveScreenshot(*view, QStringLiteral("remote-image-loaded"), QStringLiteral("widgets"));

    // Hidden, the view keeps no picture; shown again, it loads again and finds the image in the
    // cache.
    view->hide();
    EXPECT_FALSE(view->image()) << "a hidden view keeps no picture";
    view->show();
    ASSERT_TRUE(waitUntil([&] { return showsImageOf(*view, Qt::red); }));
    // Still the one request from the first showing: the second was served by the store.
    EXPECT_EQ(server.requestCount(), 1);
}

// A large image is kept at the size the view shows it, made again larger (from the store, showing
// the smaller one meanwhile) when the view grows, and never made larger than the image.
TEST_F(RemoteImageView, ThePictureIsKeptAtTheSizeShown) {
    QImage large(640, 480, QImage::Format_RGB32);
    large.fill(Qt::blue);
    server.setHandler([&](const auto&) { return jpegAnswer(orvane::testing::encodeJpeg(large)); });
    auto view = makeView();
    view->show();
    ASSERT_TRUE(waitUntil([&] { return view->image().has_value(); }));
    // The sizes below are in pixels while the view is measured in points; they only agree at a
    // ratio of 1.
    ASSERT_EQ(view->devicePixelRatioF(), 1);
    // The height binds: 120 / 480 is a quarter, and a quarter of 640 is 160.
    EXPECT_EQ(view->image()->size(), QSize(160, 120)) << "fitted into 200 x 120";
    EXPECT_TRUE(showsImageOf(*view, Qt::blue));

    struct Case {
        QSize view;
        QSize picture;
    };
    // The cases run in this order on the same view, each starting from the picture the last one
    // left. 200 x 300 would need only 200 x 150 but keeps the 400 x 300 already made; 1000 x 900
    // would fit 1000 x 750 but stops at the image's own 640 x 480.
    for (const Case& c : {Case{{400, 300}, {400, 300}}, Case{{200, 300}, {400, 300}},
                          Case{{1000, 900}, {640, 480}}, Case{{2000, 2000}, {640, 480}}}) {
        SCOPED_TRACE(c.view.width());
        const QSize before = view->image()->size();
        view->resize(c.view);
        const QSize wanted = c.picture;
        // Looked at straight after the resize, before any event is handled, so the larger picture
        // cannot have replaced the smaller one yet.
        if (before != wanted) {
            EXPECT_TRUE(view->image()) << "the smaller picture stays while the larger is made";
            EXPECT_FALSE(view->findChild<QProgressBar*>("progress")->isVisible());
        }
        ASSERT_TRUE(waitUntil([&] { return view->image() && view->image()->size() == wanted; }));
        // When the size was right from the start, the wait above ends at once; settling gives an
        // unwanted smaller remake the time to show up.
        ASSERT_TRUE(orvane::testing::settle());
        EXPECT_EQ(view->image()->size(), wanted) << "a smaller view keeps the larger picture";
    }
    EXPECT_EQ(server.requestCount(), 1) << "made again from the store's cache";
}

TEST_F(RemoteImageView, AViewHiddenWithItsWindowLetsItsPictureGo) {
    server.setHandler([&](const auto&) { return jpegAnswer(colouredJpeg(Qt::green)); });
    QWidget window;
    window.resize(240, 160);
    // The window owns this view. Only the window is hidden and shown below, so the view has to
    // follow its parent's visibility without a hide() of its own.
    auto* view = new RemoteImage(model.view(), "/events/ev1/keyframes/edge.jpg", "saved", store, &window);
    view->resize(200, 120);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return showsImageOf(*view, Qt::green); }));

    window.hide();
    // No waiting here: the picture must be gone by the time hide() returns.
    EXPECT_FALSE(view->image());
    window.show();
    ASSERT_TRUE(waitUntil([&] { return showsImageOf(*view, Qt::green); }));
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(RemoteImageView, ShowsTheFailureTextAndAsksAgainWhenShownAgain) {
    struct Case {
        const char* name;
        ScriptedResponse answer;
        QString text;
    };
    // A 404 shows a fixed text and not the server's own message, a 200 whose body is not a JPEG
    // counts as an invalid image, and a 500 shows its status.
    const std::vector<Case> cases = {
        {"missing", ScriptedResponse::json(404, R"({"error":{"code":"not_found","message":"sem quadro"}})"),
         "Indisponível"},
        {"not a JPEG", ScriptedResponse::http(200, "GIF89a", "image/gif"), "Imagem inválida"},
        {"server error", ScriptedResponse::json(500, "{}"), "HTTP 500 ao baixar a mídia do processador."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        server.setHandler([&](const auto&) { return c.answer; });
        // The case name goes into the path, so each case has a key of its own and cannot meet what
        // the store did for another.
        auto view = makeView(QStringLiteral("/events/%1/keyframes/edge.jpg").arg(c.name));
        view->show();
        ASSERT_TRUE(waitUntil([&] { return shownFailure(*view).has_value(); }));
        EXPECT_EQ(shownFailure(*view), c.text);
        EXPECT_FALSE(view->findChild<QProgressBar*>("progress")->isVisible());
        if (QByteArray(c.name) == "missing") {
            orvane::testing::saveScreenshot(*view, QStringLiteral("remote-image-failure"),
                                            QStringLiteral("widgets"));
        }
        view->hide();
        view->show();
        ASSERT_TRUE(waitUntil([&] { return shownFailure(*view).has_value(); }));
        // One request for each showing: a failure is not kept the way an image is, so showing the
        // view again asks the server again.
        EXPECT_EQ(server.requestCount(), 2);
    }
}

TEST_F(RemoteImageView, ANewReloadKeyLoadsAgain) {
    server.enqueue(jpegAnswer(colouredJpeg(Qt::red)));
    // Answers are handed out in the order queued: red for the first key, then blue, held back so
    // that the state between the two can be seen.
    server.enqueue(jpegAnswer(colouredJpeg(Qt::blue)).stalled(0));
    auto view = makeView("/events/ev1/keyframes/edge.jpg", "partial");
    view->show();
    ASSERT_TRUE(waitUntil([&] { return showsImageOf(*view, Qt::red); }));

    view->setReloadKey("saved");
    // A new key drops the red image at once, unlike a resize, where the old picture stays: under
    // another key it may no longer be the right one.
    EXPECT_TRUE(showsProgress(*view));
    ASSERT_TRUE(waitUntil([&] { return server.stalledCount() == 1; }));
    server.releaseStalled();
    ASSERT_TRUE(waitUntil([&] { return showsImageOf(*view, Qt::blue); }));
    EXPECT_EQ(server.requestCount(), 2);
}

TEST_F(RemoteImageView, AResultOfAnEarlierConnectionIsNeverShown) {
    // The first connection's answer is held back until after the reconnect.
    server.enqueue(jpegAnswer(colouredJpeg(Qt::red)).stalled(0));
    auto view = makeView();
    view->show();
    ASSERT_TRUE(waitUntil([&] { return server.stalledCount() == 1; }));

    ScriptedHttpServer other;
    other.start();
    other.setHandler([&](const auto&) { return jpegAnswer(colouredJpeg(Qt::blue)).stalled(0); });
    // Same profile with counter 2, and a client for the other server. The view must notice the new
    // client and start again without being told by the test.
    model.connect(other, 2);
    ASSERT_TRUE(waitUntil([&] { return other.stalledCount() == 1; }));
    EXPECT_TRUE(showsProgress(*view));
    EXPECT_EQ(view->imageKey(), "prof_local|2|/events/ev1/keyframes/edge.jpg|saved");

    // The view left the old connection's load, which ended with nothing kept.
    server.releaseStalled();
    ASSERT_TRUE(orvane::testing::settle());
    // An empty cache shows that the red image was not merely kept off the view: the abandoned load
    // stored nothing that a later view could pick up.
    EXPECT_EQ(store.cache().count(), 0);
    EXPECT_TRUE(showsProgress(*view)) << "the old connection's image must not appear";

    other.releaseStalled();
    ASSERT_TRUE(waitUntil([&] { return showsImageOf(*view, Qt::blue); }));
}

TEST_F(RemoteImageView, AnswerArrivingAfterTheModelMovedOnChangesNothing) {
    for (const bool found : {true, false}) {
        SCOPED_TRACE(found ? "image" : "failure");
        // Puts the counter back to 1, since the turn before left it at 2, and gives the view a
        // client whose generation matches the model's.
        model.connect(server, 1);
        server.clearRequests();
        server.enqueue(
            (found ? jpegAnswer(colouredJpeg(Qt::red)) : ScriptedResponse::json(404, "{}")).stalled(0));
        auto view = makeView(found ? "/events/ev1/keyframes/edge.jpg" : "/events/ev2/keyframes/edge.jpg");
        view->show();
        ASSERT_TRUE(waitUntil([&] { return server.stalledCount() == 1; }));
        // The model's generation moves on before the view has been given the new client.
        model.current.counter = 2;
        server.releaseStalled();
        // Waits for the load to have really ended. Without this the progress check would pass
        // simply because the answer had not arrived yet.
        ASSERT_TRUE(waitUntil([&] { return store.loadsInProgress() == 0; }));
        ASSERT_TRUE(orvane::testing::settle());
        // Neither the image nor the 404 is taken over, so the view goes on showing progress.
        EXPECT_TRUE(showsProgress(*view));
    }
}

// The engine was away and came back (the model's count of its returns moved): what failed loads
// again by itself, whether it had failed before the return or fails just after it.
TEST_F(RemoteImageView, WhatFailedWhileTheEngineWasAwayLoadsAgainWhenItReturns) {
    // Declared before the views, so it outlives them: the model function below holds it by
    // reference.
    Observed<std::uint64_t> returns{1};
    RemoteImageModel source = model.view();
    source.engineReturns = [&returns] { return returns.get(); };
    bool up = false;
    bool holdFailure = false;
    server.setHandler([&](const auto&) {
        // The flags are read when a request arrives, so a held answer stays a 503 even if `up`
        // turns true before it is released.
        if (up) {
            return jpegAnswer(colouredJpeg(Qt::red));
        }
        const ScriptedResponse away = ScriptedResponse::json(503, R"({"error":{"message":"fora"}})");
        return holdFailure ? away.stalled(0) : away;
    });

    auto view = std::make_unique<RemoteImage>(source, "/events/ev1/keyframes/edge.jpg", "saved", store);
    view->resize(200, 120);
    view->show();
    ASSERT_TRUE(waitUntil([&] { return shownFailure(*view).has_value(); }));
    // Set before the count moves, so that the reload it sets off finds the engine working and not
    // a second 503.
    up = true;
    returns.set(2);
    ASSERT_TRUE(waitUntil([&] { return showsImageOf(*view, Qt::red); }));
    // The failed request and the one after the return.
    EXPECT_EQ(server.requestCount(), 2);
    // A shown image is not asked for again at the next return.
    returns.set(3);
    // Gives a reload set off by the new count the chance to run before the requests are counted
    // again.
    QCoreApplication::processEvents();
    EXPECT_EQ(server.requestCount(), 2);

    // The load under way fails only after the engine is back.
    up = false;
    holdFailure = true;
    // Another path, as the image of ev1 is already in the store and would be shown without any
    // request.
    auto late = std::make_unique<RemoteImage>(source, "/events/ev2/keyframes/edge.jpg", "saved", store);
    late->resize(200, 120);
    late->show();
    ASSERT_TRUE(waitUntil([&] { return server.stalledCount() == 1; }));
    // The 503 is already waiting at the server when the count moves to 4, and reaches the view
    // only after that. The view has to see that the engine returned during the load and ask once
    // more, since no further change of the count will come to prompt it.
    up = true;
    returns.set(4);
    server.releaseStalled();
    ASSERT_TRUE(waitUntil([&] { return showsImageOf(*late, Qt::red); }));
}

} // namespace
