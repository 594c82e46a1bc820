// Orvane: supervises a sky-watching detection engine.

#include "app-model/AppModel.h"
#include "app-model/ClipCache.h"
#include "app/AppScreens.h"
#include "connection/KeyframeFile.h"
#include "local-engine/AppIdentity.h"
#include "notices/SavedClipAnnouncement.h"
#include "platform/ApplicationTeardown.h"
#include "platform/Clock.h"
#include "platform/LargeBlocks.h"
#include "platform/PrivateFolder.h"
#include "player/ClipCopies.h"
#include "shell/OrvaneApp.h"
#include "shell/QtTexts.h"
#include "shell/QuitSignals.h"
#include "shell/SingleInstance.h"
#include "widgets/AppStyle.h"
#include "widgets/Typography.h"

#include <QApplication>
#include <QFile>
#include <QIcon>

namespace {

// Removes what a run of this application leaves in the private folder (the clip copies of a review,
// the downloaded clips, notification pictures, downloads under way): done by the one instance that
// holds the claim, at its start for a run that was killed and at its end for its own.
void removeRunFiles() {
    try {
        const std::filesystem::path privateFolder = orvane::platform::PrivateFolder::root();
        orvane::player::removeStaleClipCopies(privateFolder);
        orvane::notices::SavedClipAnnouncement::removeLeftoverPictures(privateFolder);
        orvane::connection::KeyframeFile::removeLeftovers(privateFolder);
    } catch (const orvane::platform::PrivateFolderError&) {
        // No private folder: nothing of a run can be in it.
    }
    orvane::app::ClipCache::clearAll();
}

} // namespace

int main(int argc, char** argv) {
    orvane::platform::returnLargeBlocksToTheSystem();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvane"));
    // The desktop shows it after every window's title ("Este computador · Observar — Orvane").
    QGuiApplication::setApplicationDisplayName(
        QString::fromStdString(orvane::local_engine::AppIdentity::displayName()));
    // Named, with it, in every request to an engine.
    if (const auto version = orvane::local_engine::AppIdentity::buildStamp().version) {
        QApplication::setApplicationVersion(QString::fromStdString(*version));
    }
    // Qt's own dialogs and texts in Brazilian Portuguese, dates and numbers in the pt_BR locale.
    orvane::shell::QtTexts::install(app);

    // The desktop names and groups the windows by the application's desktop entry.
    QGuiApplication::setDesktopFileName(QStringLiteral(ORVANE_DESKTOP_ID));
    const QString icon = QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/orvane.png");
    if (QFile::exists(icon)) {
        QApplication::setWindowIcon(QIcon(icon));
    }

    // A second start brings the running instance forward and ends.
    std::unique_ptr<orvane::shell::SingleInstance> instance;
    try {
        instance =
            std::make_unique<orvane::shell::SingleInstance>(orvane::shell::SingleInstance::defaultFolder());
    } catch (const orvane::platform::PrivateFolderError&) {
        // No private runtime folder: this start runs alone.
    }
    const orvane::shell::SingleInstance::Claim claim =
        instance ? instance->claim() : orvane::shell::SingleInstance::Claim::failed;
    if (claim == orvane::shell::SingleInstance::Claim::forwarded) {
        return 0;
    }
    // No other instance runs: what an earlier run left in the private folder goes. Without the claim
    // another instance may be running, and its files are left alone.
    const bool ownsRunFiles = claim == orvane::shell::SingleInstance::Claim::primary;
    if (ownsRunFiles) {
        removeRunFiles();
    }

    orvane::widgets::AppStyle::apply();
    orvane::widgets::Typography::ensureLoaded();
    QApplication::setFont(orvane::widgets::Typography::body());

    orvane::app::AppModel& model = orvane::app::AppModel::shared();
    orvane::shell::OrvaneApp orvaneApp(model, orvane::platform::Clock::system());
    orvane::composition::registerScreens(orvaneApp.screens(), orvaneApp.windows());
    if (instance) {
        QObject::connect(instance.get(), &orvane::shell::SingleInstance::activationRequested, &orvaneApp,
                         [&orvaneApp] { orvaneApp.openMainWindow(); });
    }
    // A logout's SIGTERM and a terminal's Ctrl+C ask like Ctrl+Q.
    orvane::shell::QuitSignals quitSignals;
    QObject::connect(&quitSignals, &orvane::shell::QuitSignals::quitRequested, &orvaneApp,
                     &orvane::shell::OrvaneApp::quit);
    orvaneApp.show();
    const int status = QApplication::exec();
    // The shared model lives on: its network and stream threads end here, while the application
    // and its windows still exist.
    orvane::platform::ApplicationTeardown::run();
    // Whichever way the run ended (Ctrl+Q, the tray, SIGTERM, the end of the desktop session), the
    // files it made go with it; a review still open is ended by it.
    if (ownsRunFiles) {
        removeRunFiles();
    }
    return status;
}
