// A stand-in for a test process that dies: starts the stand-in engine, prints its port and its
// process id, and waits until it is killed. StandInEngineTests kills it and watches the engine go.

#include "support/StandInEngine.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    orvane::testing::StandInEngine engine;
    if (!engine.start()) {
        std::fprintf(stderr, "%s\n", qPrintable(engine.failure()));
        return 1;
    }
    std::printf("%d\n", engine.port());
    std::fflush(stdout);
    // Ends by itself after a while, should nobody kill it.
    QTimer::singleShot(120000, &app, &QCoreApplication::quit);
    return app.exec();
}
