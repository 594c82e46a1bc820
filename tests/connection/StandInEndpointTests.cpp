// Every endpoint of the client against the stand-in engine, once each, through the real records:
// the two must never drift apart. Also the redirect rule, an engine failure and a gateway
// connection through the engine's peer proxy.

#include "AwaitTask.h"
#include "connection/APIClient.h"
#include "connection/BoundedDownloader.h"
#include "records/AnalysisJob.h"
#include "records/CalibrationReview.h"
#include "records/CameraDiscovery.h"
#include "records/CameraList.h"
#include "records/EngineSettings.h"
#include "records/EngineState.h"
#include "records/Event.h"
#include "records/EventsPage.h"
#include "records/Health.h"
#include "records/LinkedProcessor.h"
#include "records/Pattern.h"
#include "records/ProbeResult.h"
#include "records/ProcessorIdentity.h"
#include "records/Provider.h"
#include "records/RawObject.h"
#include "records/ReplayMetadata.h"
#include "records/ReviewRevision.h"
#include "records/Scene.h"
#include "records/SceneContext.h"
#include "records/SceneRegion.h"
#include "records/SceneReviewItem.h"
#include "records/ServerShare.h"
#include "records/SettingsPatch.h"
#include "records/Source.h"
#include "records/TimeCalibration.h"
#include "records/Track.h"
#include "support/StandInEngine.h"

#include <QTemporaryDir>
#include <boost/json/parse.hpp>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

using namespace std::chrono_literals;
using namespace orvane::connection;
using orvane::testing::awaitTask;
using orvane::testing::StandInEngine;
using orvane::testing::TaskOutcome;
namespace records = orvane::records;
namespace fs = std::filesystem;

namespace {

constexpr const char* kToken = "stand-in-token";

class StandInEndpoints : public ::testing::Test {
protected:
    // A failed start is only recorded here. SetUp asserts on the recorded text, so each test stops
    // with the engine's own reason before it calls the engine; that check needs failure() to give
    // a non-empty text.
    static void SetUpTestSuite() {
        StandInEngine::Options options;
        options.token = kToken;
        engine = std::make_unique<StandInEngine>(options);
        if (!engine->start()) {
            startFailure = engine->failure().toStdString();
        }
    }
    // The engine is a static member, so without this it would live on until static destruction,
    // after main has returned.
    static void TearDownTestSuite() { engine.reset(); }

    void SetUp() override {
        ASSERT_TRUE(startFailure.empty()) << startFailure;
        // The engine is shared, and tests rename sources, add patterns and links, and change its
        // token, so the reset has to come before the test body runs.
        engine->request("POST", "/_test/reset", "{}");
        // A client is not reused between tests because it carries state: its read-only flag can
        // change after processor(), as the sharing test shows.
        client = makeClient(kToken);
    }

    static std::unique_ptr<APIClient> makeClient(std::optional<std::string> token, bool readOnly = false,
                                                 const QString& base = QString()) {
        // `base` is a path joined straight onto the origin, so it must begin with a slash, as
        // "/api/v1/peers/<id>/proxy" does. Left empty, it selects the engine's ordinary API
        // address.
        const QUrl url = base.isEmpty() ? engine->apiUrl() : QUrl(engine->origin() + base);
        return std::make_unique<APIClient>(
            url, std::move(token), EndpointGeneration{"prof_standin", engine->origin().toStdString(), 1},
            readOnly);
    }

    // The value of a finished call, failing the test with the error's text otherwise.
    template <class T>
    static T valueOf(const TaskOutcome<T>& outcome) {
        // ASSERT macros need a function that returns void, so the failure is added by hand and the
        // throw ends the test body. GoogleTest catches the exception, and the remaining steps,
        // which would use a missing value, do not run.
        if (!outcome.succeeded()) {
            ADD_FAILURE() << outcome.errorText();
            throw std::runtime_error(outcome.errorText());
        }
        return *outcome.value;
    }

    // A void call has no value that later steps could need, so a failure here is reported and the
    // test goes on, unlike in valueOf.
    static void succeeds(const TaskOutcome<void>& outcome) {
        EXPECT_TRUE(outcome.succeeded()) << outcome.errorText();
    }

    // Static, so that the suite hooks and all the tests see the same engine; `client` below
    // belongs to one test.
    static inline std::unique_ptr<StandInEngine> engine;
    static inline std::string startFailure;
    std::unique_ptr<APIClient> client;
};

TEST_F(StandInEndpoints, HealthIdentitySettingsAndProviders) {
    valueOf(awaitTask(client->health()));
    const records::ProcessorIdentity identity = valueOf(awaitTask(client->processor()));
    ASSERT_TRUE(identity.id.has_value());
    EXPECT_FALSE(client->isReadOnly());

    const records::EngineState state = valueOf(awaitTask(client->state()));
    EXPECT_TRUE(state.capture.has_value());
    // Nothing is compared here: a successful outcome already means that the answer could be turned
    // into an EngineSettings.
    const records::EngineSettings settings = valueOf(awaitTask(client->settings()));
    (void)settings;
    records::SettingsPatch patch;
    // `storage` is an optional section and starts out empty, so it must be created before a member
    // in it can be set.
    patch.storage.emplace();
    patch.storage->pruneWorstFirst = false;
    const records::EngineSettings changed = valueOf(awaitTask(client->updateSettings(patch)));
    ASSERT_TRUE(changed.storage.has_value());
    EXPECT_EQ(changed.storage->pruneWorstFirst, false);

    const records::ProvidersResponse providers = valueOf(awaitTask(client->providers()));
    // Either part is enough. When only the status came, the value_or below starts from a default
    // config, so the update still has something to send.
    EXPECT_TRUE(providers.config.has_value() || providers.status.has_value());
    records::ProviderConfig config = providers.config.value_or(records::ProviderConfig());
    config.model = "modelo-de-teste";
    // Cleared so that the update does not send back the masked key which the read may have filled
    // in.
    config.apiKeyMasked.reset();
    const records::ProvidersResponse updated = valueOf(awaitTask(client->updateProvider(config)));
    ASSERT_TRUE(updated.config.has_value());
    EXPECT_EQ(updated.config->model, "modelo-de-teste");
}

// Follows one chain: the identity gives the processor id, the share gives a read token, that token
// opens the reader and then the link, and the link's id forms the gateway's path.
TEST_F(StandInEndpoints, SharingAndAGatewayConnection) {
    const records::ProcessorIdentity identity = valueOf(awaitTask(client->processor()));
    succeeds(awaitTask(client->verifySharingAdministrator(*identity.id)));

    const records::ServerShare share = valueOf(awaitTask(client->createShare("Leitura de teste")));
    // Fatal, because the token is dereferenced twice below, for the reader and for the link.
    ASSERT_TRUE(share.token.has_value());

    // A read key makes a read-only connection: the identity says so, and sharing cannot be administered.
    auto reader = makeClient(*share.token);
    valueOf(awaitTask(reader->processor()));
    // makeClient was called with readOnly false, so the true seen here comes from the processor()
    // call above. Asked before that call, the client would not know it yet.
    EXPECT_TRUE(reader->isReadOnly());
    const auto refused = awaitTask(reader->verifySharingAdministrator(*identity.id));
    // If the call succeeded or failed with another kind of error, errorAs is empty and the
    // stand-by APIError has no code. The comparison then fails as an ordinary mismatch instead of
    // dereferencing an empty optional.
    EXPECT_EQ(refused.errorAs<APIError>().value_or(APIError(0, {}, "")).code, "administrator_required");

    // This engine links itself through its own read key, then is read through the peer proxy.
    const records::LinkedProcessor peer =
        valueOf(awaitTask(client->createPeer("Eu mesmo", engine->origin().toStdString(), *share.token)));
    // The engine is linked to itself, so the far side's id must equal its own.
    EXPECT_EQ(peer.processorId, *identity.id);
    // The client still shows kToken to this engine, but is made read-only from the start, and its
    // base path sends its calls through the link.
    auto gateway = makeClient(kToken, true, QString::fromStdString("/api/v1/peers/" + peer.id + "/proxy"));
    const records::EventsPage page = valueOf(awaitTask(gateway->events(std::nullopt, 5, 0)));
    EXPECT_FALSE(page.items.value_or(std::vector<records::Event>()).empty());
    // kToken was accepted for writes in other tests, so this refusal comes from the read-only
    // gateway and not from a weak token.
    const auto write = awaitTask(gateway->protectEvent("evt_0001", true));
    EXPECT_EQ(write.errorAs<APIError>().value_or(APIError(0, {}, "")).code, "read_only");
}

TEST_F(StandInEndpoints, SourcesCamerasScenesAndCalibration) {
    boost::json::object changes = boost::json::parse(R"({"label":"Câmera norte"})").as_object();
    const records::Source source = valueOf(awaitTask(client->patchSource("src_norte", changes)));
    EXPECT_EQ(source.id, "src_norte");
    succeeds(awaitTask(client->activateSource("src_norte", "", 0)));

    boost::json::object calibration =
        boost::json::parse(
            R"({"latency_s":0.2,"uncertainty_s":0.05,"valid_for_s":86400,"method":"clock_in_frame"})")
            .as_object();
    // Stored first, so that the revalidation and the deletion after it both have a calibration to
    // work on.
    valueOf(awaitTask(client->putTimeCalibration("src_norte", calibration)));
    const records::RawObject revalidated = valueOf(awaitTask(client->revalidateTimeCalibration("src_norte")));
    (void)revalidated;
    valueOf(awaitTask(client->deleteTimeCalibration("src_norte")));

    valueOf(awaitTask(client->cameras()));
    const std::vector<records::Scene> scenes = valueOf(awaitTask(client->scenes("src_norte")));
    EXPECT_FALSE(scenes.empty());
    const records::Scene created = valueOf(awaitTask(client->newScene("src_norte", "Cena de teste")));
    boost::json::object direction =
        boost::json::parse(R"({"notes":"teste","center_az_deg":10,"fov_h_deg":80})").as_object();
    valueOf(awaitTask(client->newCalibration("src_norte", direction)));

    const records::Scene scene = valueOf(awaitTask(client->scene("scn_norte_2")));
    const std::vector<records::SceneRegion> regions =
        scene.regions.value_or(std::vector<records::SceneRegion>());
    // Writes back exactly the regions just read, so the count must not change. A scene without
    // regions counts as an empty list on both sides, which makes 0 equal 0 a pass.
    const records::Scene stored = valueOf(awaitTask(client->putRegions("scn_norte_2", regions)));
    EXPECT_EQ(stored.regions.value_or(std::vector<records::SceneRegion>()).size(), regions.size());
    boost::json::object review;
    // The review goes out as an empty object; only an answer that decodes is asked for.
    valueOf(awaitTask(client->calibrationReview("scn_norte_2", review)));
    (void)created;
}

TEST_F(StandInEndpoints, EventsReviewsAndAnalysis) {
    const records::EventsPage page = valueOf(awaitTask(client->events(std::nullopt, 300, 0)));
    const std::vector<records::Event> events = page.items.value_or(std::vector<records::Event>());
    ASSERT_FALSE(events.empty());
    const records::EventsPage ofSource = valueOf(awaitTask(client->events("src_quintal", 10, 0)));
    // Checks whichever events come back: one from another source fails, while an empty page
    // passes.
    for (const records::Event& e : ofSource.items.value_or(std::vector<records::Event>())) {
        EXPECT_EQ(e.sourceId, "src_quintal");
    }

    // The clip is optional and is tested before its state is read. A partial clip is good enough
    // here, because this test does not download it.
    const auto withClip = std::find_if(events.begin(), events.end(), [](const records::Event& e) {
        return e.clip && (e.clip->state == "saved" || e.clip->state == "partial");
    });
    // Fatal, because the iterator is dereferenced next and end() must not be.
    ASSERT_NE(withClip, events.end());
    const std::string id = withClip->id;
    EXPECT_EQ(valueOf(awaitTask(client->event(id))).id, id);
    succeeds(awaitTask(client->protectEvent(id, true)));
    valueOf(awaitTask(client->eventTracks(id)));

    const std::vector<records::ReviewRevision> revisions = valueOf(awaitTask(client->reviews(id)));
    // Finds the first revision that has a number and is not reverted; a missing `reverted` counts
    // as not reverted. Given revision 1 with reverted true and revision 2 without the field, it
    // picks 2. The number is required because it is dereferenced for the revert.
    const auto open = std::find_if(revisions.begin(), revisions.end(), [](const records::ReviewRevision& r) {
        return r.revision && !r.reverted.value_or(false);
    });
    // An event whose revisions are all reverted, or that has none, is no failure: the revert is
    // then left out.
    if (open != revisions.end()) {
        succeeds(awaitTask(client->revertReview(id, *open->revision)));
    }
    EXPECT_EQ(valueOf(awaitTask(client->queryContext(id))).id, id);

    // The job is read and cancelled by the id this answer gives, so the request must come first.
    const records::AnalysisJob job = valueOf(awaitTask(client->requestAnalysis(id, false)));
    EXPECT_EQ(valueOf(awaitTask(client->analysisJob(job.id))).id, job.id);
    succeeds(awaitTask(client->cancelAnalysis(job.id)));

    // An unknown id must arrive as an APIError that carries both the HTTP status and a code, not
    // as an empty event.
    const auto missing = awaitTask(client->event("evt_inexistente"));
    const auto error = missing.errorAs<APIError>();
    ASSERT_TRUE(error.has_value()) << missing.errorText();
    EXPECT_EQ(error->status, 404);
    EXPECT_TRUE(error->code.has_value());
}

TEST_F(StandInEndpoints, SceneMemoryAndValidationRuns) {
    const std::vector<records::Pattern> patterns = valueOf(awaitTask(client->patterns("scn_norte_2")));
    ASSERT_FALSE(patterns.empty());
    boost::json::object rule =
        boost::json::parse(
            R"({"kind":"custom_note","label":"Nota de teste","params":{},"origin":"human_review"})")
            .as_object();
    // Creates a pattern of its own to rename and forget, so the steps below do not depend on which
    // patterns the scene already had.
    const records::Pattern created = valueOf(awaitTask(client->createPattern("scn_norte_2", rule)));
    boost::json::object rename = boost::json::parse(R"({"label":"Nota renomeada"})").as_object();
    EXPECT_EQ(valueOf(awaitTask(client->patchPattern(created.id, rename))).label, "Nota renomeada");
    succeeds(awaitTask(client->forgetPattern(created.id)));
    valueOf(awaitTask(client->sceneReviews("scn_norte_2")));
    valueOf(awaitTask(client->sceneContext("scn_norte_2")));

    const std::vector<records::RawObject> runs = valueOf(awaitTask(client->validationRuns()));
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(valueOf(awaitTask(client->validationRun(runs.front().id()))).id(), runs.front().id());
    const records::RawObject started =
        valueOf(awaitTask(client->startValidation("/srv/videos/ref.mp4", true, false)));
    // The run's fields are not checked, only that the engine described it with something.
    EXPECT_FALSE(started.raw.empty());
}

TEST_F(StandInEndpoints, DownloadsRedirectsAndEngineFailures) {
    QTemporaryDir folder;
    const fs::path root(folder.path().toStdString());
    const records::EventsPage page = valueOf(awaitTask(client->events(std::nullopt, 300, 0)));
    const std::vector<records::Event> events = page.items.value_or(std::vector<records::Event>());
    // Stricter than the search in the events test: the clip must be saved and there must be at
    // least one keyframe, because both are downloaded below. Each optional is tested before it is
    // read.
    const auto withClip = std::find_if(events.begin(), events.end(), [](const records::Event& e) {
        return e.clip && e.clip->state == "saved" && e.keyframes && !e.keyframes->empty();
    });
    ASSERT_NE(withClip, events.end());

    // Nothing here creates the "clips" folder, so the download has to make it.
    const fs::path clip = root / "clips" / "clip.mp4";
    // The engine makes a clip on its first request, which takes a while on a busy machine.
    succeeds(awaitTask(client->download("/events/" + withClip->id + "/clip", clip, 50'000'000),
                       std::chrono::seconds(60)));
    // file_size throws when the file is missing, so this also proves that the download left a file
    // at the destination.
    EXPECT_GT(fs::file_size(clip), 0u);
    const std::string keyframe =
        "/events/" + withClip->id + "/keyframes/" + *withClip->keyframes->front().name + ".jpg";
    succeeds(awaitTask(client->download(keyframe, root / "k.jpg", 10'000'000)));
    // Asks for the same clip again with a limit of 100, far below the 50'000'000 that let it
    // through before, so the size alone causes the refusal.
    const auto capped = awaitTask(client->download("/events/" + withClip->id + "/clip", clip, 100));
    EXPECT_EQ(capped.errorAs<APIError>().value_or(APIError(0, {}, "")).code, "too_large");
    // Goes through subfolders too, since the downloads went both to the root and to "clips".
    // Neither the finished downloads nor the refused one may leave a temporary file behind.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        EXPECT_FALSE(entry.path().filename().string().starts_with(BoundedDownloader::temporaryPrefix));
    }

    // A redirect to the same origin: refused with a token, followed without one.
    const QByteArray rule = R"({"path":"/api/v1/state","location":"/api/v1/health","times":0})";
    ASSERT_EQ(engine->request("POST", "/_test/redirect", rule).status, 200);
    const auto refused = awaitTask(client->data("GET", "/state"));
    const auto error = refused.errorAs<APIError>();
    ASSERT_TRUE(error.has_value()) << refused.errorText();
    // The redirect's own status is kept, and the code tells this refusal apart from an error that
    // the engine reported.
    EXPECT_EQ(error->status, 302);
    EXPECT_EQ(error->code, "redirect_refused");
    // Takes the engine's token away so that a client without one can be answered at all.
    ASSERT_EQ(engine->request("POST", "/_test/token", R"({"token":null})").status, 200);
    auto anonymous = makeClient(std::nullopt);
    const auto followed = awaitTask(anonymous->data("GET", "/state"));
    EXPECT_TRUE(followed.succeeded()) << followed.errorText();
    ASSERT_EQ(engine->request("POST", "/_test/token", QByteArray(R"({"token":")") + kToken + "\"}").status,
              200);

    // An engine failure with an error body, and one without.
    ASSERT_EQ(
        engine
            ->request(
                "POST", "/_test/fail",
                R"({"path":"/api/v1/settings","status":503,"body":"{\"error\":{\"code\":\"busy\",\"message\":\"Motor ocupado\"}}"})")
            .status,
        200);
    const auto busy = awaitTask(client->settings());
    const auto busyError = busy.errorAs<APIError>();
    ASSERT_TRUE(busyError.has_value()) << busy.errorText();
    // The status comes from the HTTP answer, while the code and the message come from the "error"
    // object in its body.
    EXPECT_EQ(busyError->status, 503);
    EXPECT_EQ(busyError->code, "busy");
    EXPECT_EQ(busyError->message, "Motor ocupado");
    ASSERT_EQ(
        engine
            ->request("POST", "/_test/fail",
                      R"({"path":"/api/v1/settings","status":502,"body":"","content_type":"text/plain"})")
            .status,
        200);
    const auto bare = awaitTask(client->settings());
    // With no error body to read, the client makes the message itself from the status and the
    // path, without the /api/v1 prefix.
    EXPECT_EQ(bare.errorAs<APIError>().value_or(APIError(0, {}, "")).message, "HTTP 502 em /settings");
}

} // namespace
