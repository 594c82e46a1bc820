// The saved-keyframe profile card against the stand-in engine: the crop from the keyframe, its
// failures, and loads that are superseded or outlive their view.

#include "events/ObjectProfileCard.h"
#include "platform/PrivateFolder.h"
#include "records/Equality.h"
#include "review/ReviewEngineFixture.h"
#include "review/ReviewParts.h"
#include "review/SavedObjectProfileView.h"
#include "support/MarkerRequest.h"

#include <QPointer>
#include <QTest>
#include <filesystem>

namespace orvane::review {
namespace {

using namespace std::chrono_literals;
using orvane::testing::waitUntil;

// Each test builds a view over the event picked in SetUp, waits until its load has settled, then
// reads the outcome from the card's inputs and from the number of requests the engine received.
// Rules set on the engine and tracks stored in the catalog outlive a single view, so the tests
// that build several views in a loop clear both before each round.
class SavedProfileOnEngine : public orvane::testing::ReviewOnEngine {
protected:
    // The base goes first, as it prepares the engine and the model used below. The event must have
    // keyframes and a primary track, or there would be no picture or object to cut out. A failed
    // assertion here keeps the test body from running with empty paths.
    void SetUp() override {
        ReviewOnEngine::SetUp();
        const std::optional<records::Event> first = firstEvent(
            [](const records::Event& e) { return e.keyframes && !e.keyframes->empty() && e.primaryTrackId; });
        ASSERT_TRUE(first);
        eventID = first->id;
        tracksPath = QStringLiteral("/api/v1/events/%1/tracks").arg(QString::fromStdString(eventID));
        // Rules and request counts go by path, so this has to be exactly the keyframe the view
        // asks for.
        keyframePath =
            QStringLiteral("/api/v1/events/%1/keyframes/edge.jpg").arg(QString::fromStdString(eventID));
    }

    // The kind picks the behaviour, "fail" or "stall" in these tests, and the body names the path
    // it applies to along with its settings.
    void rule(const char* kind, const QJsonObject& body) {
        engine_->request("POST", QStringLiteral("/_test/%1").arg(kind), QJsonDocument(body).toJson());
    }

    // Counts the entries directly in the private folder whose names begin with the profile prefix;
    // rfind with position 0 matches only at the start, and each match adds 1.
    static int leftoverFiles() {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(platform::PrivateFolder::root())) {
            count += entry.path().filename().string().rfind("orvane-profile-", 0) == 0;
        }
        return count;
    }

    // The load ended and the card shows its outcome.
    static bool settled(const SavedObjectProfileView& view) {
        // The loading flag alone is not enough: the checks after a wait read the card, so its
        // loading text must be gone too.
        return !view.isLoading() && status(view) != QStringLiteral("Carregando imagem…");
    }
    static QString status(const SavedObjectProfileView& view) { return view.card()->inputs().statusText; }
    static QString emptyText(const SavedObjectProfileView& view) {
        return view.card()->inputs().emptyMessage.value_or(QString());
    }

    std::string eventID;
    QString tracksPath;
    QString keyframePath;
};

TEST_F(SavedProfileOnEngine, CutsTheObjectFromTheSavedKeyframe) {
    SavedObjectProfileView view(savedParts(model->view()), eventID);
    view.show();
    // Read before any wait, so the loading text has to be in place as soon as the view is built
    // and shown.
    EXPECT_EQ(status(view), QStringLiteral("Carregando imagem…"));
    // While its tracks and keyframe load, the event's name names the object, not a track id.
    ASSERT_TRUE(model->event(eventID));
    EXPECT_EQ(view.card()->inputs().identifier,
              QString::fromStdString(records::eventName(*model->event(eventID))));
    ASSERT_TRUE(waitUntil([&] { return settled(view); }, 20s));
    EXPECT_EQ(status(view), QStringLiteral("Quadro salvo")) << emptyText(view).toStdString();
    EXPECT_TRUE(view.card()->showsPicture());
    EXPECT_TRUE(view.card()->inputs().centerInImage.has_value());
    EXPECT_TRUE(model->catalog.tracksByEvent.peek().count(eventID))
        << "the fetched tracks are kept for every view";
    // One request each: showing the view must not start a second load beside the first.
    EXPECT_EQ(requestCount("GET", tracksPath), 1);
    EXPECT_EQ(requestCount("GET", keyframePath), 1);
    // Checked while the view is still alive, so the temporary file has to go when the load ends,
    // not when the view is destroyed.
    EXPECT_EQ(leftoverFiles(), 0);
}

TEST_F(SavedProfileOnEngine, FailuresAreExplainedOnTheCard) {
    struct Case {
        const char* name;
        bool onTracks;
        int status;
        const char* body;
        const char* text;
    };
    // The third case answers 200 with an image content type but a body that is no image, so the
    // failure comes from opening the picture, not from the request, and has its own text.
    const Case cases[] = {
        {"tracks refused", true, 500, "{}", "Não foi possível carregar as medições deste evento."},
        {"keyframe refused", false, 500, "{}",
         "O quadro salvo está indisponível. Abra a revisão para tentar o vídeo."},
        {"keyframe not a picture", false, 200, "no picture here", "Não foi possível abrir o quadro salvo."},
    };
    for (const Case& c : cases) {
        engine_->request("POST", "/_test/reset", "{}");
        // Stored tracks are used without a request, which would leave a rule on the tracks path
        // without effect.
        model->catalog.tracksByEvent.set({});
        rule("fail", QJsonObject{{"path", c.onTracks ? tracksPath : keyframePath},
                                 {"status", c.status},
                                 {"body", c.body},
                                 {"content_type", "image/jpeg"}});
        SavedObjectProfileView view(savedParts(model->view()), eventID);
        ASSERT_TRUE(waitUntil([&] { return settled(view); }, 20s)) << c.name;
        EXPECT_EQ(status(view), QStringLiteral("Sem imagem do objeto")) << c.name;
        EXPECT_EQ(emptyText(view).toStdString(), c.text) << c.name;
        EXPECT_FALSE(view.card()->showsPicture()) << c.name;
        EXPECT_EQ(leftoverFiles(), 0) << c.name;
    }
}

TEST_F(SavedProfileOnEngine, AKeyframeThatFailedWhileTheEngineWasAwayLoadsWhenItReturns) {
    // Only one request is refused, so the second attempt gets the real keyframe.
    rule("fail", QJsonObject{{"path", keyframePath}, {"status", 503}, {"times", 1}});
    SavedObjectProfileView view(savedParts(model->view()), eventID);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return settled(view); }, 20s));
    ASSERT_EQ(emptyText(view).toStdString(),
              "O quadro salvo está indisponível. Abra a revisão para tentar o vídeo.");

    // No reconnect by hand: the engine's return alone loads it.
    model->link.engineReturns.set(model->link.engineReturns.peek() + 1);
    // The card is already settled from the failure, so settled() alone could pass before the new
    // load has begun; the status text tells the two apart.
    ASSERT_TRUE(
        waitUntil([&] { return settled(view) && status(view) == QStringLiteral("Quadro salvo"); }, 20s))
        << emptyText(view).toStdString();
    EXPECT_TRUE(view.card()->showsPicture());
    // One refused request and one that succeeded.
    EXPECT_EQ(requestCount("GET", keyframePath), 2);
    // A shown picture is not loaded again at the next return.
    model->link.engineReturns.set(model->link.engineReturns.peek() + 1);
    // Gives anything queued by the signal a chance to run, so the unchanged count means that no
    // load was started.
    QCoreApplication::processEvents();
    EXPECT_FALSE(view.isLoading());
    EXPECT_EQ(requestCount("GET", keyframePath), 2);
}

TEST_F(SavedProfileOnEngine, AnUnknownTrackFailsWithoutAskingTheEngineAgain) {
    // An empty list stored for the event counts as already fetched: the primary track is looked up
    // in it, not found, and reported without a request.
    model->catalog.tracksByEvent.mutate([&](auto& byEvent) { byEvent[eventID] = {}; });
    SavedObjectProfileView view(savedParts(model->view()), eventID);
    ASSERT_TRUE(waitUntil([&] { return settled(view); }));
    EXPECT_EQ(emptyText(view), QStringLiteral("Não há medições guardadas do objeto selecionado."));
    EXPECT_EQ(requestCount("GET", tracksPath), 0);
}

TEST_F(SavedProfileOnEngine, DestroyingTheViewWhileItWaitsLeavesNothingBehind) {
    // Waiting for the tracks, then for the keyframe.
    for (const bool onTracks : {true, false}) {
        engine_->request("POST", "/_test/reset", "{}");
        model->catalog.tracksByEvent.set({});
        const QString path = onTracks ? tracksPath : keyframePath;
        // The stall of 30 s outlasts the 20 s wait below, so the answer cannot arrive by itself
        // before the view is deleted.
        rule("stall", QJsonObject{{"path", path}, {"seconds", 30}});
        auto* view = new SavedObjectProfileView(savedParts(model->view()), eventID);
        QPointer<SavedObjectProfileView> watch(view);
        // Deleting only once the engine has the request makes sure that the load is really under
        // way.
        ASSERT_TRUE(waitUntil([&] { return requestCount("GET", path) == 1; }, 20s)) << onTracks;
        EXPECT_TRUE(view->isLoading());
        delete view;
        engine_->request("POST", "/_test/release", "{}");
        // The released answer was on its way before the marker was asked for.
        ASSERT_TRUE(orvane::testing::passMarker(model->link.api.peek()));
        ASSERT_TRUE(orvane::testing::settle());
        EXPECT_TRUE(watch.isNull());
        EXPECT_EQ(leftoverFiles(), 0) << onTracks;
        // Limited to the tracks round: in the keyframe round the tracks had already arrived and
        // been stored while the view was alive.
        EXPECT_FALSE(model->catalog.tracksByEvent.peek().count(eventID) && onTracks)
            << "the answer of a destroyed view's load is not stored";
    }
}

// The track choice takes the place of the event's primary track. The tracks are already stored
// when the keyframe stalls, so the new load fails on the unknown id without needing the engine,
// and the wait ends while the old request is still held.
TEST_F(SavedProfileOnEngine, AnotherTrackChoiceSupersedesTheLoadUnderWay) {
    rule("stall", QJsonObject{{"path", keyframePath}, {"seconds", 30}});
    SavedObjectProfileView view(savedParts(model->view()), eventID);
    ASSERT_TRUE(waitUntil([&] { return requestCount("GET", keyframePath) == 1; }, 20s));
    ASSERT_TRUE(view.isLoading());

    // The operator follows another object: its load runs at once, the stalled one is dropped.
    model->review.replayTrackChoice.mutate([&](auto& choices) { choices[eventID] = "trk_not_in_event"; });
    ASSERT_TRUE(waitUntil([&] { return settled(view); }));
    EXPECT_EQ(emptyText(view), QStringLiteral("Não há medições guardadas do objeto selecionado."));
    EXPECT_EQ(view.card()->inputs().identifier, QStringLiteral("trk_not_in_event"));

    engine_->request("POST", "/_test/release", "{}");
    // The released answer, for a track the event does not have, was on its way before the marker.
    ASSERT_TRUE(orvane::testing::passMarker(model->link.api.peek()));
    ASSERT_TRUE(orvane::testing::settle());
    // The late keyframe belongs to the dropped load and must neither replace the message nor set
    // the view loading again.
    EXPECT_EQ(emptyText(view), QStringLiteral("Não há medições guardadas do objeto selecionado."));
    EXPECT_FALSE(view.isLoading());
    EXPECT_EQ(leftoverFiles(), 0);

    // Back to the primary track: a new load, which now succeeds.
    model->review.replayTrackChoice.set({});
    // Waits for the text itself, because settled() may still be true from the failure above.
    ASSERT_TRUE(waitUntil([&] { return status(view) == QStringLiteral("Quadro salvo"); }, 20s));
}

} // namespace
} // namespace orvane::review
