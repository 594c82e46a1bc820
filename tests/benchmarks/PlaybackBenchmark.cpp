// The clip player playing a 1920x1080 clip at 25 fps in real time in the event playback view, at
// the size the review screen gives it in the default window, beside `ffmpeg -i clip -f null -`
// decoding the same clip; the two alternate, in one run. The event carries a frame map of 100,000
// rows and a track measured on every frame, as a long recording's event does.
//
// Rows: the view alone; with the object card of the review inspector beside it (the player then
// also makes every whole frame, which the card's crop is cut from); and with the magnifier lens open
// over the picture. For each: the main thread's CPU time per presented frame, the whole process's,
// the CPU time per frame of ffmpeg (the mean of its runs just before and just after the row), and
// the ratios of the main thread and of the process to it.
//
// The view is as wide as the review screen makes it in the default 1440 x 900 window (1060 points)
// and as high as it asks to be there, as in the screen's scroll area.
//
// Run by hand: bench_playback [seconds of clip, default 10] [view width, default 1060]; `bench_playback
// --quick` plays a clip of 4 s in the first two rows. The clip is made in a folder of the run's own.
// QT_QPA_PLATFORM is offscreen unless set.

#include "BenchFigures.h"
#include "app-model/AppModel.h"
#include "connection/MemoryKeyValueStore.h"
#include "connection/MemoryTokenStore.h"
#include "connection/ProcessorStore.h"
#include "platform/RecordingNotificationCenter.h"
#include "platform/RecordingSpeechSynthesizer.h"
#include "playback/EventPlaybackView.h"
#include "playback/MagnifierLens.h"
#include "playback/PlaybackPicture.h"
#include "player/ReviewPlayback.h"
#include "records/Equality.h"
#include "review/ReplayObjectProfileView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QProcess>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <sys/resource.h>

using namespace orvane;

namespace {

constexpr const char* eventID = "evt_bench";
constexpr double clipStart = 100; // the source's media time at clip time 0

double seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

double processCPU(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double mainThreadCPU() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

bool run(const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start("ffmpeg", arguments);
    return process.waitForFinished(600000) && process.exitCode() == 0;
}

// ffmpeg's CPU time per frame decoding the clip; negative when it failed.
double ffmpegDecode(const std::filesystem::path& clip, int frames) {
    const double before = processCPU(RUSAGE_CHILDREN);
    if (!run({"-hide_banner", "-loglevel", "error", "-i", QString::fromStdString(clip.string()), "-f", "null",
              "-"})) {
        return -1;
    }
    return 1000 * (processCPU(RUSAGE_CHILDREN) - before) / frames;
}

// Runs the event loop, idle between events as the application's is, until `done` or `ms` passed.
void waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer wait;
    wait.start();
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done() || wait.elapsed() >= ms) {
            loop.quit();
        }
    });
    check.start(10);
    if (!done()) {
        loop.exec();
    }
}

// The event, its replay data and its one track, as the engine would send them.
void storeEvent(app::AppModel& model, int frames) {
    records::Event event;
    event.id = eventID;
    event.clip = records::ClipInfo{};
    event.clip->state = "saved";
    event.clip->timeFaithful = "original";
    event.clip->clipStartPtsS = clipStart;
    event.clip->fps = 25;
    event.start = records::TimeRef{};
    event.start->mediaPtsS = clipStart + 1;
    event.primaryTrackId = "trk_bench";
    model.catalog.events.set({event});

    records::ReplayMetadata replay;
    replay.eventId = eventID;
    replay.measurementFrame = records::ReplayMeasurementFrame{1920, 1080, "clip_video"};
    replay.timeMap = records::ReplayTimeMap{};
    replay.timeMap->kind = "frame_index";
    replay.timeMap->fps = 25;
    replay.timeMap->frames = std::vector<std::vector<double>>{};
    for (int i = 0; i < 100'000; ++i) {
        replay.timeMap->frames->push_back({double(i), clipStart + i / 25.0, 0, double(i)});
    }
    model.review.replayByEvent.set({{eventID, replay}});

    records::Track track;
    track.id = "trk_bench";
    track.label = "Alvo";
    track.observations = std::vector<records::TrackObservation>{};
    for (int i = 0; i < frames; ++i) {
        records::TrackObservation o;
        o.time = records::TimeRef{};
        o.time->mediaPtsS = clipStart + i / 25.0;
        o.x = 200 + 6.0 * i;
        o.y = 300 + 2.0 * i;
        o.w = 24;
        o.h = 24;
        track.observations->push_back(o);
    }
    model.catalog.tracksByEvent.set({{eventID, {track}}});
}

struct Row {
    int presented = 0;
    double mainMs = 0;
    double processMs = 0;
    double seconds = 0;
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int clipSeconds = quick ? 4 : argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const int viewWidth = !quick && argc > 2 ? std::max(160, std::atoi(argv[2])) : 1060;
    std::optional<bench::ScratchFolder> scratch;
    try {
        scratch.emplace();
    } catch (const bench::NotMeasured& failure) {
        return bench::notMeasured(failure);
    }
    const std::filesystem::path clip = scratch->path() / "1080p25.mp4";
    if (!run({"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
              QString("testsrc2=size=1920x1080:rate=25:duration=%1").arg(clipSeconds), "-c:v", "libx264",
              "-preset", "veryfast", "-pix_fmt", "yuv420p", "-g", "50",
              QString::fromStdString(clip.string())})) {
        std::fprintf(stderr, "ffmpeg could not make the clip\n");
        return 1;
    }
    const int frames = clipSeconds * 25;

    auto defaults = std::make_shared<connection::MemoryKeyValueStore>();
    auto store = std::make_unique<connection::ProcessorStore>(
        defaults, std::make_shared<connection::MemoryTokenStore>(), "http://127.0.0.1:9");
    app::AppModel::Services services{.defaults = defaults};
    services.speech = std::make_shared<platform::RecordingSpeechSynthesizer>();
    services.notifications = std::make_shared<platform::RecordingNotificationCenter>();
    app::AppModel model(std::move(store), std::move(services));
    storeEvent(model, frames);

    auto player = std::make_shared<player::ReviewPlayback>(
        eventID, QUrl::fromLocalFile(QString::fromStdString(clip.string())),
        player::ReviewPlayback::HeaderMap{}, std::nullopt);
    model.review.playback.set(player);

    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    const app::ModelView parts = model.view();
    auto* view = new playback::EventPlaybackView(
        {parts.link, parts.linkOps, parts.navigationOps, parts.catalog, parts.catalogOps, parts.stationOps,
         parts.review, parts.reviewOps, parts.settings, parts.settingsOps},
        eventID, [](const app::ClientPrefs&) {}, platform::Clock::system(), &window);
    view->setFixedWidth(viewWidth);
    const auto fitHeight = [&] {
        view->setFixedHeight(view->hasHeightForWidth() ? view->heightForWidth(viewWidth)
                                                       : view->sizeHint().height());
    };
    fitHeight();
    layout->addWidget(view);
    auto* card =
        new review::ReplayObjectProfileView({parts.link, parts.linkOps, parts.catalog, parts.catalogOps,
                                             parts.stationOps, parts.review, parts.reviewOps},
                                            eventID, &window);
    card->setFixedWidth(316);
    layout->addWidget(card);
    card->hide();
    window.show();
    waitFor([&] { return player->isReady.peek() && player->frameImage.peek() && !player->seeking(); }, 30000);
    if (!player->frameImage.peek()) {
        std::fprintf(stderr, "the player showed no frame: %s\n", player->failed.peek().value_or("").c_str());
        return 1;
    }

    int presented = 0;
    const platform::Subscription counting = player->frameImage.onChange([&] {
        if (player->frameImage.peek()) {
            ++presented;
        }
    });
    const auto play = [&]() {
        player->seek(player->firstPresentableTime.peek());
        waitFor([&] { return !player->seeking() && player->frameImage.peek().has_value(); }, 30000);
        fitHeight();                        // as high as the view now asks to be
        waitFor([] { return false; }, 300); // the view settles (a changed size remakes the still)
        presented = 0;
        const double mainBefore = mainThreadCPU();
        const double selfBefore = processCPU(RUSAGE_SELF);
        QElapsedTimer wall;
        wall.start();
        // Woken only by the end of the clip, not by a check every few milliseconds: the application
        // has no such timer, and its wakeups would be counted as the player's.
        QEventLoop loop;
        const platform::Subscription ended = player->isPlaying.onChange([&] {
            if (!player->isPlaying.peek()) {
                loop.quit();
            }
        });
        QTimer::singleShot((clipSeconds + 30) * 1000, &loop, &QEventLoop::quit);
        player->togglePlay();
        if (player->isPlaying.peek()) {
            loop.exec();
        }
        Row row;
        row.presented = presented;
        row.mainMs = 1000 * (mainThreadCPU() - mainBefore) / std::max(1, presented);
        row.processMs = 1000 * (processCPU(RUSAGE_SELF) - selfBefore) / std::max(1, presented);
        row.seconds = wall.elapsed() / 1000.0;
        return row;
    };

    const QSize shown = player->frameSizes().shown;
    std::printf("clip 1920x1080, 25 fps, %d frames; view %dx%d, picture made at %dx%d\n", frames,
                view->width(), view->height(), shown.width(), shown.height());
    std::printf("%-22s %9s %7s %14s %16s %15s %13s %16s\n", "case", "presented", "wall s", "main ms/frame",
                "process ms/frame", "ffmpeg ms/frame", "main/ffmpeg", "process/ffmpeg");
    const auto report = [&](const char* name, const Row& row, double ffmpeg) {
        std::printf("%-22s %9d %7.2f %14.2f %16.2f %15.2f %13.2f %16.2f\n", name, row.presented, row.seconds,
                    row.mainMs, row.processMs, ffmpeg, ffmpeg > 0 ? row.mainMs / ffmpeg : 0.0,
                    ffmpeg > 0 ? row.processMs / ffmpeg : 0.0);
        std::fflush(stdout);
    };

    // Each row beside the mean of the decodes just before and just after it, so that the machine's
    // drift during the row weighs on both sides alike.
    double before = ffmpegDecode(clip, frames);
    const auto row = [&](const char* name, const char* key, double goal) {
        const Row played = play();
        const double after = ffmpegDecode(clip, frames);
        const double ffmpeg = before > 0 && after > 0 ? (before + after) / 2 : -1;
        report(name, played, ffmpeg);
        before = after;
        if (played.presented < frames / 2) {
            throw bench::NotMeasured(std::string(name) + ": the player presented " +
                                     std::to_string(played.presented) + " of " + std::to_string(frames) +
                                     " frames");
        }
        if (key != nullptr) {
            bench::reportRatio(key, played.processMs, ffmpeg, goal);
        } else {
            bench::requireFloor(name, ffmpeg);
        }
    };
    try {
        bench::requireFloor("ffmpeg's decode of the clip", before);
        row("playback view", "clip_process_per_ffmpeg", 1.2);

        card->show();
        row("with the object card", "clip_with_card_per_ffmpeg", 1.3);
        card->hide();
        if (quick) {
            player->shutdown();
            return 0;
        }

        view->toggleZoom();
        app.processEvents();
        const QRectF video = view->picture()->tracking()->videoRect();
        view->picture()->tracking()->pointerAt(video.center());
        row("with the lens open", nullptr, 0); // no goal of its own
    } catch (const bench::NotMeasured& failure) {
        player->shutdown();
        return bench::notMeasured(failure);
    }
    player->shutdown();
    return 0;
}
