// Orvane: supervises a sky-watching detection engine.

#include "app-model/AppModel.h"
#include "app/AppScreens.h"
#include "local-engine/AppIdentity.h"
#include "platform/Clock.h"
#include "platform/PrivateFolder.h"
#include "shell/OrvaneApp.h"
#include "shell/SingleInstance.h"
#include "widgets/AppStyle.h"
#include "widgets/Typography.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

// Qt's own texts (standard buttons, file dialog, network errors) in Brazilian Portuguese.
void loadQtTranslations(QApplication& app, QTranslator& translator) {
    if (translator.load(QStringLiteral("qtbase_pt_BR"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        app.installTranslator(&translator);
    }
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvane"));
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    QTranslator translator;
    loadQtTranslations(app, translator);

    // The desktop names and groups the windows by the application's desktop entry.
    QGuiApplication::setDesktopFileName(
        QString::fromStdString(orvane::local_engine::AppIdentity::bundleID()));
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
    if (instance && instance->claim() == orvane::shell::SingleInstance::Claim::forwarded) {
        return 0;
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
    orvaneApp.show();
    return QApplication::exec();
}
