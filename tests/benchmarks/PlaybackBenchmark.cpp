// The clip player decoding and presenting a 1920x1080 clip at 25 fps in real time, beside
// `ffmpeg -i clip -f null -` decoding the same clip, in one run. Prints the CPU time per frame of
// the main thread and of the whole process for the player, and of ffmpeg.
//
// Run by hand: bench_playback [seconds of clip, default 10]

#include "platform/PrivateFolder.h"
#include "playback/PlayerLayerView.h"
#include "player/ReviewPlayback.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <sys/resource.h>

namespace {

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

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int clipSeconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const std::filesystem::path clip = orvane::platform::PrivateFolder::root() / "bench-1080p25.mp4";
    std::filesystem::remove(clip);
    if (!run({"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
              QString("testsrc2=size=1920x1080:rate=25:duration=%1").arg(clipSeconds), "-c:v", "libx264",
              "-preset", "veryfast", "-pix_fmt", "yuv420p", "-g", "50",
              QString::fromStdString(clip.string())})) {
        std::fprintf(stderr, "ffmpeg could not make the clip\n");
        return 1;
    }
    const int frames = clipSeconds * 25;

    // ffmpeg's own decoding of the same clip.
    const double childBefore = processCPU(RUSAGE_CHILDREN);
    QElapsedTimer ffmpegWall;
    ffmpegWall.start();
    if (!run({"-hide_banner", "-loglevel", "error", "-i", QString::fromStdString(clip.string()), "-f", "null",
              "-"})) {
        std::fprintf(stderr, "ffmpeg could not decode the clip\n");
        return 1;
    }
    const double ffmpegCPU = processCPU(RUSAGE_CHILDREN) - childBefore;
    const double ffmpegSeconds = ffmpegWall.elapsed() / 1000.0;

    // The player, presenting into a view of half the size.
    orvane::playback::PlayerLayerView view;
    view.resize(960, 540);
    view.show();
    orvane::player::ReviewPlayback player("bench", QUrl::fromLocalFile(QString::fromStdString(clip.string())),
                                          {}, std::nullopt);
    int presented = 0;
    orvane::platform::Subscription counting = player.frameImage.onChange([&] {
        if (player.frameImage.peek()) {
            ++presented;
        }
    });
    view.setPlayer(&player, "bench", {});
    QElapsedTimer wait;
    wait.start();
    while (!(player.frameImage.peek() && !player.seeking()) && wait.elapsed() < 30000) {
        app.processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    presented = 0;
    const double mainBefore = mainThreadCPU();
    const double selfBefore = processCPU(RUSAGE_SELF);
    QElapsedTimer playWall;
    playWall.start();
    player.togglePlay();
    while (player.isPlaying.peek() && playWall.elapsed() < (clipSeconds + 30) * 1000) {
        app.processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    const double mainCPU = mainThreadCPU() - mainBefore;
    const double totalCPU = processCPU(RUSAGE_SELF) - selfBefore;
    const double playSeconds = playWall.elapsed() / 1000.0;
    player.shutdown();
    std::filesystem::remove(clip);

    std::printf("clip: 1920x1080, 25 fps, %d frames\n", frames);
    std::printf("player (decode + present, real time): %d frames presented in %.2f s\n", presented,
                playSeconds);
    std::printf("  main thread CPU per frame: %.3f ms\n", 1000 * mainCPU / std::max(1, presented));
    std::printf("  process CPU per frame:     %.3f ms\n", 1000 * totalCPU / std::max(1, presented));
    std::printf("ffmpeg -i clip -f null - : %.2f s wall\n", ffmpegSeconds);
    std::printf("  CPU per frame:             %.3f ms\n", 1000 * ffmpegCPU / frames);
    return 0;
}
