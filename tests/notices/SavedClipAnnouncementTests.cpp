/*
 * Checks the announcement of a saved clip, from the choice of a keyframe to the posted
 * notification and its picture file. The first tests call the static helpers that build the title,
 * body, path and file name. The fixture then runs the whole path: the notifier's quota and
 * duplicate checks, the download from a scripted HTTP server, the private file and the recording
 * notification center. Its tests steer a run by changing the shared answer, connection, camera and
 * sound members. The last test covers the removal of files left in the folder by an earlier run.
 */
#include "connection/APIClient.h"
#include "connection/AwaitTask.h"
#include "connection/KeyframeFile.h"
#include "notices/SavedClipAnnouncement.h"
#include "platform/RecordingNotificationCenter.h"
#include "presentation/Labels.h"
#include "records/Source.h"
#include "support/ScriptedHttpServer.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/stat.h>

using namespace orvane::notices;
using namespace orvane::platform;
using orvane::connection::APIClient;
using orvane::connection::EndpointGeneration;
using orvane::records::Event;
using orvane::records::Keyframe;
using orvane::records::Source;
using orvane::testing::awaitTask;
using orvane::testing::ScriptedHttpServer;
using orvane::testing::ScriptedResponse;
namespace fs = std::filesystem;

namespace {

Keyframe named(std::optional<std::string> name) {
    return Keyframe{std::move(name), 1.0};
}

Event eventWith(std::vector<Keyframe> keyframes, std::optional<std::string> label = "Meteoro") {
    Event event;
    event.id = "ev-1";
    event.label = std::move(label);
    event.keyframes = std::move(keyframes);
    return event;
}

Source source(std::string id, std::optional<std::string> label) {
    Source s;
    s.id = std::move(id);
    s.label = std::move(label);
    return s;
}

const QByteArray jpeg("\xFF\xD8\xFF\xE0 a keyframe", 16);

std::vector<fs::path> filesIn(const fs::path& folder) {
    return {fs::directory_iterator(folder), fs::directory_iterator()};
}

} // namespace

TEST(SavedClipAnnouncement, ChoosesEdgeThenBeforeThenTheFirstKeyframe) {
    const struct {
        const char* what;
        std::vector<Keyframe> keyframes;
        std::optional<std::string> chosen; // name of the chosen keyframe; "" for one without a name
        // Tells "nothing chosen" from "a keyframe without a name was chosen"; chosen has no value
        // in either case.
        bool any;
    } cases[] = {
        {"edge wins", {named("before"), named("edge"), named("after")}, "edge", true},
        {"before without edge", {named("after"), named("before")}, "before", true},
        {"else the first", {named("after"), named("peak")}, "after", true},
        {"a first without a name", {named(std::nullopt), named("after")}, std::nullopt, true},
        {"no keyframes", {}, std::nullopt, false},
    };
    for (const auto& c : cases) {
        const auto chosen = SavedClipAnnouncement::chooseKeyframe(eventWith(c.keyframes));
        EXPECT_EQ(chosen.has_value(), c.any) << c.what;
        if (chosen) {
            EXPECT_EQ(chosen->name, c.chosen) << c.what;
        }
    }
    // Here the keyframes are not set at all, in contrast to the empty list in the last case above.
    Event without;
    without.id = "ev-2";
    EXPECT_FALSE(SavedClipAnnouncement::chooseKeyframe(without));
}

TEST(SavedClipAnnouncement, TitleNamesTheEventAndBodyTheJudgementAndCamera) {
    EXPECT_EQ(SavedClipAnnouncement::title("ev-1", eventWith({})), "Clipe salvo: Meteoro");
    // An empty label counts as missing, so the title falls back to the id passed as the first
    // argument.
    EXPECT_EQ(SavedClipAnnouncement::title("ev-1", eventWith({}, "")), "Clipe salvo: ev-1");
    EXPECT_EQ(SavedClipAnnouncement::title("ev-1", eventWith({}, std::nullopt)), "Clipe salvo: ev-1");
    EXPECT_EQ(SavedClipAnnouncement::title("ev-9", std::nullopt), "Clipe salvo: ev-9");

    Event qualified = eventWith({});
    qualified.qualification = orvane::records::Qualification{};
    // A qualification without a kind yields no label, the same as having no event.
    EXPECT_FALSE(SavedClipAnnouncement::qualificationLabel(qualified)); // no kind
    qualified.qualification->kind = "moving";
    // The expected label is read from Labels, so rewording it there does not break this test.
    const std::string moving = orvane::presentation::Labels::qualificationKind(std::string("moving"));
    EXPECT_EQ(SavedClipAnnouncement::qualificationLabel(qualified), moving);
    EXPECT_FALSE(SavedClipAnnouncement::qualificationLabel(std::nullopt));

    // The body joins the judgement and the camera with a bullet. The camera appears by its label,
    // or by its id if the label is empty or missing. Without a camera, a judgement is followed by
    // "captura", and with neither part a fixed sentence is used.
    const struct {
        std::optional<std::string> qualification;
        std::optional<Source> active;
        std::string body;
    } cases[] = {
        {moving, source("cam-1", "Jardim"), moving + " \u2022 Jardim"},
        {moving, source("cam-1", ""), moving + " \u2022 cam-1"},
        {moving, std::nullopt, moving + " \u2022 captura"},
        {std::nullopt, source("cam-1", "Jardim"), "Jardim"},
        {std::nullopt, source("cam-1", std::nullopt), "cam-1"},
        {std::nullopt, std::nullopt, "Evento com vídeo gravado"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SavedClipAnnouncement::body(c.qualification, c.active), c.body);
    }
}

TEST(SavedClipAnnouncement, EngineValuesStayOneSegmentInThePathAndOnePartOfTheFileName) {
    EXPECT_EQ(SavedClipAnnouncement::keyframePath("ev-1", "edge"), "/events/ev-1/keyframes/edge.jpg");
    // Escaping the slash as %2F keeps "../x" inside one path segment. The dots may stay because
    // "..%2Fx" is not a parent step by itself.
    EXPECT_EQ(SavedClipAnnouncement::keyframePath("ev/1", "../x"), "/events/ev%2F1/keyframes/..%2Fx.jpg");
    EXPECT_EQ(SavedClipAnnouncement::pictureNamePrefix("ev/1", "a/b"), "orvx-ev_1-a_b-");
    // The explicit length of 3 is needed, since a plain literal would end at the zero byte. That
    // byte becomes an underscore, as a slash does.
    EXPECT_EQ(SavedClipAnnouncement::pictureNamePrefix(std::string("a\0b", 3), "edge"), "orvx-a_b-edge-");
    // A long id is cut to 64 bytes, never inside a character.
    const std::string longID = std::string(63, 'x') + "ção";
    EXPECT_EQ(SavedClipAnnouncement::pictureNamePrefix(longID, "edge"),
              "orvx-" + std::string(63, 'x') + "-edge-");
}

namespace {

// Wires a real APIClient and EventNotifier to a scripted server and a recording notification
// center. The handler and the context closures read the members at the time they are called, so a
// test can change them between runs or in the middle of one.
class SavedClipRunTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        folder = fs::path(folder_.path().toStdString());
        server.start();
        server.setHandler([this](const orvane::testing::RecordedRequest&) {
            if (onRequest) {
                // Runs before the answer is returned, so what it changes takes effect while the
                // client is still waiting for the keyframe.
                onRequest();
            }
            return answer;
        });
        api = std::make_shared<APIClient>(server.url("/api/v1"), std::nullopt, current, false);
        notifier = std::make_unique<EventNotifier>(center, clock);
        // Waits for the authorization request to finish, so that it is settled before a test posts
        // anything.
        awaitTask(notifier->requestAuthorizationIfNeeded());
    }

    SavedClipContext context() {
        // Closures rather than values let a run look at the state again after the download. A
        // snapshot would hide a change of connection.
        return {[this] { return current; }, [this] { return active; }, [this] { return soundOn; }};
    }

    bool run(std::string eventID, std::optional<Event> event) {
        SavedClip clip{std::move(eventID), api, std::move(event), folder};
        // A task that ends without a value counts as "not announced".
        return awaitTask(SavedClipAnnouncement::run(notifier.get(), std::move(clip), context()))
            .value.value_or(false);
    }

    // Posts `count` other notifications now.
    void fill(int count) {
        for (int i = 0; i < count; ++i) {
            // The counter gives each filler a new id, so none is dropped as a duplicate and each
            // takes one slot of the hourly quota.
            ASSERT_TRUE(awaitTask(notifier->announce({"filler-" + std::to_string(fillers_++), current}, "t",
                                                     "b", false, {}, [this] { return current; }))
                            .value.value_or(false));
        }
    }

    QTemporaryDir folder_;
    fs::path folder;
    ScriptedHttpServer server;
    ScriptedResponse answer = ScriptedResponse::http(200, jpeg, "image/jpeg");
    std::function<void()> onRequest;
    EndpointGeneration current{"prof_local", "http://127.0.0.1:8765", 1};
    std::optional<Source> active = source("cam-1", "Jardim");
    bool soundOn = true;
    std::shared_ptr<APIClient> api;
    RecordingNotificationCenter center;
    // No test here advances this clock, so the posts of a test fall within the same hour.
    ManualClock clock;
    // Declared after the center and the clock it is built with, so that it is destroyed before
    // them.
    std::unique_ptr<EventNotifier> notifier;
    int fillers_ = 0;
};

} // namespace

TEST_F(SavedClipRunTest, PostsWithTheKeyframeInAPrivateFileUntilTheNotificationCloses) {
    ASSERT_TRUE(run("ev-1", eventWith({named("before"), named("edge")})));

    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.requests()[0].method, "GET");
    EXPECT_EQ(server.requests()[0].path, "/api/v1/events/ev-1/keyframes/edge.jpg");

    ASSERT_EQ(center.added.size(), 1u);
    const NotificationRequest& request = center.added[0];
    EXPECT_EQ(request.title, "Clipe salvo: Meteoro");
    EXPECT_EQ(request.body, "Jardim");
    EXPECT_TRUE(request.sound);
    ASSERT_TRUE(request.attachment);
    const fs::path file = request.attachment->file;
    EXPECT_EQ(file.parent_path(), folder);
    // The random UUID after the readable prefix keeps two pictures of the same keyframe from
    // sharing a name.
    EXPECT_TRUE(QRegularExpression(
                    "^orvx-ev-1-edge-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\.jpg$")
                    .match(QString::fromStdString(file.filename().string()))
                    .hasMatch())
        << file;
    struct stat st {};
    // lstat does not follow links, so the mode checked is that of the entry itself: read and write
    // for the owner, nothing for others.
    ASSERT_EQ(::lstat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), jpeg.toStdString());
    EXPECT_EQ(filesIn(folder).size(), 1u);

    // The file lives as long as its notification; closing that is what empties the folder.
    ASSERT_TRUE(center.close(request.identifier));
    EXPECT_TRUE(filesIn(folder).empty());
}

TEST_F(SavedClipRunTest, QuotaAndDuplicatesAreCheckedBeforeAnythingIsFetched) {
    ASSERT_TRUE(run("ev-1", eventWith({named("edge")})));
    EXPECT_FALSE(run("ev-1", eventWith({named("edge")}))); // the same clip message again
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_EQ(center.added.size(), 1u);

    // One clip and five fillers make six posts, which uses up the quota.
    fill(5); // the hour is full now
    server.clearRequests();
    // This is not zero: the picture of ev-1 is still there because its notification has not been
    // closed.
    const auto before = filesIn(folder).size();
    EXPECT_FALSE(run("ev-2", eventWith({named("edge")})));
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_EQ(filesIn(folder).size(), before);
}

TEST_F(SavedClipRunTest, AKeyframeThatFailsOrIsTooLargeLeavesNoFileAndNoPicture) {
    // One byte over the limit, the smallest size that must be refused.
    const QByteArray oversized(SavedClipAnnouncement::maxKeyframeBytes + 1, 'x');
    const ScriptedResponse answers[] = {
        ScriptedResponse::http(200, oversized, "image/jpeg"),
        ScriptedResponse::json(404, R"({"error":{"code":"not_found","message":"Quadro não encontrado."}})"),
    };
    int n = 0;
    for (const ScriptedResponse& failing : answers) {
        answer = failing;
        const std::string id = "ev-" + std::to_string(++n);
        // The picture is optional: the clip is still announced when its download fails. A new id
        // for each answer keeps the second run from being refused as a duplicate.
        EXPECT_TRUE(run(id, eventWith({named("edge")}))) << id;
        ASSERT_EQ(center.added.size(), std::size_t(n));
        EXPECT_FALSE(center.added.back().attachment) << id;
        EXPECT_TRUE(filesIn(folder).empty()) << id;
    }
}

TEST_F(SavedClipRunTest, ASwitchDuringTheFetchAnnouncesNothingAndGivesTheSlotBack) {
    // One slot left in the hour.
    fill(5);
    // The change happens after the run has passed its first checks and sent the request, so it
    // must be noticed afterwards.
    onRequest = [this] { current = {"prof_remote", "https://ceu:8443", 2}; };
    EXPECT_FALSE(run("ev-1", eventWith({named("edge")})));
    EXPECT_EQ(server.requestCount(), 1);
    // These five are the fillers; the clip added nothing.
    EXPECT_EQ(center.added.size(), 5u);
    EXPECT_TRUE(filesIn(folder).empty());

    // Back on the first connection, the slot is still free, and it was the last one.
    onRequest = nullptr;
    current = {"prof_local", "http://127.0.0.1:8765", 1};
    // The same id is accepted now, so the abandoned run left neither a used slot nor a duplicate
    // mark. This post is the sixth, which is why ev-2 is refused next.
    EXPECT_TRUE(run("ev-1", eventWith({named("edge")})));
    EXPECT_FALSE(run("ev-2", eventWith({named("edge")})));
}

TEST_F(SavedClipRunTest, AnEventNotLoadedIsAnnouncedByItsIdWithoutPicture) {
    active = std::nullopt;
    soundOn = false;
    ASSERT_TRUE(run("ev-9", std::nullopt));
    // Without an event there is no keyframe name to ask for, so the server is not contacted.
    EXPECT_EQ(server.requestCount(), 0);
    ASSERT_EQ(center.added.size(), 1u);
    EXPECT_EQ(center.added[0].title, "Clipe salvo: ev-9");
    EXPECT_EQ(center.added[0].body, "Evento com vídeo gravado");
    EXPECT_FALSE(center.added[0].sound);
    EXPECT_FALSE(center.added[0].attachment);

    // A chosen keyframe without a name fetches nothing either.
    EXPECT_TRUE(run("ev-1", eventWith({named(std::nullopt), named("after")})));
    // The choice falls on the first keyframe, which has no name. The run does not move on to
    // "after" to find one that it could fetch.
    EXPECT_EQ(server.requestCount(), 0);
}

// What a run that ended with notifications still shown, or during a download, left in the private
// folder: a start removes those files and nothing else (a link goes, never what it points to).
TEST(SavedClipLeftovers, AStartRemovesThePicturesAndDownloadsOfAnEarlierRun) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const fs::path root = folder.path().toStdString();
    // The link among the cases points here. The target lies in the same folder, so a removal that
    // followed the link would be seen.
    const fs::path target = root / "elsewhere.jpg";
    std::ofstream(target) << "not ours to remove";
    const std::string uuid = "0f8fad5b-d9cb-469f-a165-70867728950e";
    enum class Kind { file, link, folder };
    // Both the name and the kind of entry matter. The folder and the .png file carry the picture
    // prefix and still stay, and so does the saved .mp4 despite its UUID.
    const struct {
        std::string name;
        Kind kind;
        bool removed;
    } cases[] = {
        {SavedClipAnnouncement::pictureNamePrefix("evt_0001", "edge") + uuid + ".jpg", Kind::file, true},
        {"orvx-evt_0002-before-" + uuid + ".jpg", Kind::link, true},
        {"orvx-evt_0003-edge-" + uuid + ".jpg", Kind::folder, false},
        {"orvx-evt_0004-edge-" + uuid + ".png", Kind::file, false},
        {"orvane-keyframe-" + uuid + ".jpg", Kind::file, true},
        {"orvane-download-" + uuid, Kind::file, true},
        {"clip-" + uuid + ".mp4", Kind::file, false},
        {"notas.txt", Kind::file, false},
    };
    for (const auto& c : cases) {
        const fs::path path = root / c.name;
        if (c.kind == Kind::file) {
            std::ofstream(path) << "bytes";
        } else if (c.kind == Kind::link) {
            fs::create_symlink(target, path);
        } else {
            fs::create_directory(path);
        }
    }

    // Counts evt_0001, a file, and evt_0002, a link.
    EXPECT_EQ(SavedClipAnnouncement::removeLeftoverPictures(root), 2);
    // Counts the orvane-keyframe- and orvane-download- files, which the first call leaves alone.
    EXPECT_EQ(orvane::connection::KeyframeFile::removeLeftovers(root), 2);
    for (const auto& c : cases) {
        // symlink_status looks at the entry itself. Following links would report a link as gone
        // whenever its target was missing.
        EXPECT_EQ(fs::exists(fs::symlink_status(root / c.name)), !c.removed) << c.name;
    }
    EXPECT_TRUE(fs::exists(target));
    // A folder that does not exist gives a count of zero, not an error.
    EXPECT_EQ(SavedClipAnnouncement::removeLeftoverPictures(root / "missing"), 0);
}
