/*
 * Drives the update window with simulated clicks over a service whose outside tools are shell
 * scripts in a scratch folder, and checks the texts, visible parts and enabled buttons of each
 * state. A test chooses the app's identity and writes its scripts before it opens the view,
 * because the first appearance already starts a check. Scripts that wait for a file named "go"
 * hold a check or an install halfway, so the busy state can be read without a race. The service's
 * `busy` falls first and the view follows in a later refresh, hence the `settle` before its texts
 * are read.
 */
#include "local-engine/UpdateFixtures.h"
#include "presentation/Theme.h"
#include "support/Screenshots.h"
#include "support/WaitUntil.h"
#include "updates/LinkButton.h"
#include "updates/UpdateView.h"
#include "widgets/ActivitySpinner.h"
#include "widgets/AppStyle.h"
#include "widgets/PaintedText.h"
#include "widgets/Typography.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLayout>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using orvane::local_engine::AppIdentity;
using orvane::local_engine::UpdateService;
using orvane::testing::IdentityChoice;
using orvane::testing::UpdateScratch;
using orvane::testing::useIdentity;
using orvane::testing::waitUntil;
using orvane::testing::writeScript;
using orvane::updates::LinkButton;
using orvane::updates::UpdateView;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The message for a release above the installed one, here v2.0.0 over 1.9.9. One test reads it in
// the window, another in the service after the window is gone.
const QString kNewer = QStringLiteral("Versão disponível para esta instalação do computador.");

// The identity source is shared by the whole process, so it is set before each test and replaced
// after it; a test that chooses its own identity leaves nothing to the next. Views hold a callback
// into the fixture and must not outlive it.
class UpdateWindow : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The application's look, so that the screenshots show what a user sees.
        orvane::widgets::AppStyle::apply();
        orvane::widgets::Typography::ensureLoaded();
        QApplication::setFont(orvane::widgets::Typography::body());
    }
    void SetUp() override { useIdentity({}); }
    void TearDown() override { AppIdentity::setSource(std::make_shared<orvane::testing::UpdateIdentity>()); }

    // A view over a new service; it is shown, so its first appearance checks.
    UpdateView* open() {
        // The caller owns the view. Addresses it would open are recorded in `opened`, so no
        // browser starts and a test can compare them.
        auto* view = new UpdateView(UpdateService::create(scratch.settings()),
                                    [this](const QUrl& url) { opened.push_back(url); });
        view->show();
        return view;
    }

    // Name and type must both match: a widget of the right name but another class counts as
    // missing and is reported by its name.
    template <class T>
    static T* child(QWidget* view, const char* name) {
        auto* found = view->findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static QString text(QWidget* view, const char* name) {
        return child<orvane::widgets::PaintedText>(view, name)->text();
    }
    // Asks whether the widget would be visible if `view` were, so a hidden part between the two
    // hides it as well, whatever the state of the window itself.
    static bool shown(QWidget* view, const char* name) {
        return child<QWidget>(view, name)->isVisibleTo(view);
    }
    static bool enabled(QWidget* view, const char* name) { return child<QWidget>(view, name)->isEnabled(); }
    // Lets the view's coalesced refresh run.
    static void settle() { EXPECT_TRUE(orvane::testing::settle()); }

    static void saveShot(QWidget* view, const QString& name) { orvane::testing::saveScreenshot(*view, name); }

    // A fake tool that answers with `json` once the file "go" exists.
    void gatedGh(const std::string& json) {
        // The JSON goes through a file, so its quotes need no escaping in the shell script.
        // Nothing removes "go" afterwards: later checks in the same test run straight through.
        UpdateScratch::writeFile(scratch.file("answer"), json);
        scratch.writeGh("while [ ! -e '" + scratch.file("go").string() + "' ]; do sleep 0.05; done\ncat '" +
                        scratch.file("answer").string() + "'\n");
    }

    UpdateScratch scratch;
    std::vector<QUrl> opened;
};

} // namespace

// The gate stays shut for the first half, so everything read under "Checking" belongs to a check
// that cannot finish yet. The second half opens it and reads the result.
TEST_F(UpdateWindow, OpeningChecksOnceAndShowsTheReleaseFound) {
    gatedGh(UpdateScratch::releaseJSON("v2.0.0", "Orvane 2.0 — céu limpo"));
    std::unique_ptr<UpdateView> view(open());
    EXPECT_EQ(view->windowTitle(), "Atualização");
    EXPECT_EQ(view->width(), 540);
    EXPECT_EQ(text(view.get(), "updateTitle"), "Atualizar Orvane");
    EXPECT_EQ(text(view.get(), "installedBuild"), "Instalado: 1.9.9 · 4f2c9e1");
    // Read before any event is processed: the check has to start within `show` itself. The later
    // test for no second check relies on this too.
    EXPECT_TRUE(view->updater()->busy.peek()) << "the first appearance checks by itself";
    settle();

    // Checking.
    EXPECT_FALSE(shown(view.get(), "releaseTitle"));
    EXPECT_EQ(text(view.get(), "updateMessage"),
              "Consulte as versões publicadas no repositório privado do projeto.");
    EXPECT_TRUE(shown(view.get(), "updateProgress"));
    EXPECT_FALSE(enabled(view.get(), "checkAgainButton"));
    EXPECT_FALSE(enabled(view.get(), "installButton"));
    EXPECT_FALSE(shown(view.get(), "logButton"));
    EXPECT_TRUE(shown(view.get(), "releasesLink"));
    EXPECT_FALSE(shown(view.get(), "publicPart"));
    // Kept to compare with the height after the result, when the release title has appeared and
    // the progress has gone.
    const int checkingHeight = view->height();

    UpdateScratch::writeFile(scratch.file("go"), "");
    ASSERT_TRUE(waitUntil([&] { return !view->updater()->busy.peek(); }));
    settle();
    EXPECT_EQ(text(view.get(), "releaseTitle"), QString::fromUtf8("Orvane 2.0 — céu limpo"));
    EXPECT_EQ(text(view.get(), "updateMessage"), kNewer);
    EXPECT_FALSE(shown(view.get(), "updateProgress"));
    EXPECT_TRUE(enabled(view.get(), "checkAgainButton"));
    EXPECT_TRUE(enabled(view.get(), "installButton"));
    EXPECT_EQ(view->width(), 540);
    EXPECT_NE(view->height(), checkingHeight) << "the height follows the content";
    ASSERT_TRUE(orvane::testing::settle());
    // The width stays at 540, so the right height is exactly what the layout needs at that width.
    // The settling before it lets a resize caused by the new content take place.
    EXPECT_EQ(view->height(), view->layout()->totalHeightForWidth(540));
    saveShot(view.get(), "update-window-private");

    // Showing again (restored from the dock, say) does not check again; the button does.
    view->hide();
    view->show();
    EXPECT_FALSE(view->updater()->busy.peek());
    // The fake tool leaves this file when it runs. With the old one removed, its return shows that
    // the click ran the tool again.
    fs::remove(scratch.file("gh.args"));
    QTest::mouseClick(child<QPushButton>(view.get(), "checkAgainButton"), Qt::LeftButton);
    EXPECT_TRUE(view->updater()->busy.peek());
    ASSERT_TRUE(waitUntil([&] { return !view->updater()->busy.peek(); }));
    EXPECT_TRUE(fs::exists(scratch.file("gh.args")));

    QTest::mouseClick(child<LinkButton>(view.get(), "releasesLink"), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl("https://github.com/orvane/orvane-releases/releases"));
}

TEST_F(UpdateWindow, AReleaseWithoutNameShowsItsTagAndAnUnknownBuildSaysSo) {
    IdentityChoice identity;
    // Without version and commit the line reads "desconhecido · sem compilação" in place of "1.9.9
    // · 4f2c9e1". The missing repository is a case of its own, which the first half of the test
    // covers.
    identity.version.reset();
    identity.commit.reset();
    identity.repository.reset();
    useIdentity(identity);
    scratch.writeGhAnswer(UpdateScratch::releaseJSON("v2.0.0", ""));
    std::unique_ptr<UpdateView> view(open());
    // Settling is enough here, with no wait for `busy`: without a repository the check ends with
    // its message and no tool has to answer.
    settle();
    EXPECT_EQ(text(view.get(), "installedBuild"), "Instalado: desconhecido · sem compilação");
    EXPECT_EQ(text(view.get(), "updateMessage"),
              "O canal de atualização desta edição não foi configurado. A vigilância continua funcionando.");
    EXPECT_FALSE(shown(view.get(), "releasesLink")) << "no repository, no releases page";
    EXPECT_FALSE(shown(view.get(), "linkRow"));
    EXPECT_TRUE(enabled(view.get(), "checkAgainButton"));
    EXPECT_FALSE(enabled(view.get(), "installButton"));

    // Only the repository is added, and the view stays open, so the next check must pick up the
    // new identity. The release is now found, but v2.0.0 has no installed version to be compared
    // with, so the install stays blocked.
    identity.repository = "orvane/orvane-releases";
    useIdentity(identity);
    QTest::mouseClick(child<QPushButton>(view.get(), "checkAgainButton"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !view->updater()->busy.peek(); }));
    settle();
    // The release was written with an empty name, so its tag stands in as the title.
    EXPECT_EQ(text(view.get(), "releaseTitle"), "v2.0.0");
    EXPECT_EQ(
        text(view.get(), "updateMessage"),
        "A versão deste app não pôde ser confirmada. A atualização foi bloqueada para evitar downgrade.");
    EXPECT_FALSE(enabled(view.get(), "installButton"));
}

TEST_F(UpdateWindow, TheInstallShowsItsLogFromTheStartAndKeepsIt) {
    scratch.writeGhAnswer(UpdateScratch::releaseJSON("v2.0.0"));
    // The script reads its exit code from the file "status" only at its end, so one script serves
    // for both a failed and a successful install. It prints a line first and then waits for "go",
    // which holds the window in its installing state.
    writeScript(scratch.updater(), "echo instalando\nwhile [ ! -e '" + scratch.file("go").string() +
                                       "' ]; do sleep 0.05; done\nexit \"$(cat '" +
                                       scratch.file("status").string() + "')\"\n");
    // A code other than 0 makes the install count as failed.
    UpdateScratch::writeFile(scratch.file("status"), "5");
    std::unique_ptr<UpdateView> view(open());
    ASSERT_TRUE(waitUntil([&] { return !view->updater()->busy.peek(); }));
    settle();

    QTest::mouseClick(child<QPushButton>(view.get(), "installButton"), Qt::LeftButton);
    settle();
    EXPECT_EQ(text(view.get(), "updateMessage"),
              "Preparando e verificando a atualização. O motor local reinicia ao "
              "final; os eventos e câmeras são preservados.");
    EXPECT_TRUE(shown(view.get(), "updateProgress"));
    EXPECT_TRUE(shown(view.get(), "logButton"));
    EXPECT_FALSE(enabled(view.get(), "checkAgainButton"));
    EXPECT_FALSE(enabled(view.get(), "installButton"));
    saveShot(view.get(), "update-window-installing");

    // A failed install can be tried again; the log stays offered.
    UpdateScratch::writeFile(scratch.file("go"), "");
    ASSERT_TRUE(waitUntil([&] { return !view->updater()->busy.peek(); }));
    settle();
    EXPECT_EQ(text(view.get(), "updateMessage"),
              "A atualização não terminou. Consulte o log para verificar em qual etapa parou.");
    EXPECT_TRUE(enabled(view.get(), "installButton"));
    EXPECT_TRUE(shown(view.get(), "logButton"));

    // Set before the click, as the script reads it during the run. "go" still exists, so this
    // install does not pause.
    UpdateScratch::writeFile(scratch.file("status"), "0");
    QTest::mouseClick(child<QPushButton>(view.get(), "installButton"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !view->updater()->busy.peek(); }));
    settle();
    EXPECT_EQ(text(view.get(), "updateMessage"),
              "Atualização instalada. Feche e abra o app novamente para carregar a nova interface.");
    // After a success the button stays off, since the running app is still the old one until it is
    // opened again. After the failure above it was on, for another try.
    EXPECT_FALSE(enabled(view.get(), "installButton"));
    EXPECT_TRUE(enabled(view.get(), "checkAgainButton"));
    EXPECT_TRUE(shown(view.get(), "logButton"));

    QTest::mouseClick(child<QPushButton>(view.get(), "logButton"), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1u);
    // The log goes through the same callback as web addresses, as a local file address.
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(QString::fromStdString(scratch.log().string())));
}

TEST_F(UpdateWindow, ThePublicEditionOffersOnlyTheDownloadPage) {
    IdentityChoice identity;
    identity.edition = "public";
    identity.publicURL = "https://downloads.orvane.app/orvane/";
    useIdentity(identity);
    // A bait: if this edition did ask the tool, it would find a much newer release. The missing
    // "gh.args" below shows that it never did.
    scratch.writeGhAnswer(UpdateScratch::releaseJSON("v9.0.0"));
    std::unique_ptr<UpdateView> view(open());
    settle();
    EXPECT_TRUE(shown(view.get(), "publicPart"));
    EXPECT_FALSE(shown(view.get(), "privatePart"));
    EXPECT_FALSE(shown(view.get(), "checkAgainButton"));
    EXPECT_FALSE(shown(view.get(), "installButton"));
    EXPECT_EQ(text(view.get(), "publicNotice"),
              "Edição pública gratuita (FREE). Novas versões saem pela página oficial abaixo; este app nunca "
              "consulta o repositório interno de desenvolvimento.");
    EXPECT_EQ(text(view.get(), "publicCaption"),
              "Atualiza somente este computador. A instalação é substituída "
              "manualmente; eventos e câmeras ficam no seu catálogo local.");
    auto* link = child<LinkButton>(view.get(), "publicLink");
    EXPECT_EQ(link->text(), "Baixar novas versões em downloads.orvane.app/orvane/");
    EXPECT_TRUE(link->isEnabled());
    // The opening check only set the service's message; no tool ran.
    EXPECT_FALSE(view->updater()->busy.peek());
    EXPECT_TRUE(view->updater()->message.peek().starts_with("Esta é a edição pública gratuita."));
    EXPECT_FALSE(fs::exists(scratch.file("gh.args")));
    saveShot(view.get(), "update-window-public");

    QTest::mouseClick(link, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl("https://downloads.orvane.app/orvane/"));

    // An address that is no web address is shown as configured, without a link.
    identity.publicURL = "downloads orvane";
    useIdentity(identity);
    std::unique_ptr<UpdateView> other(open());
    settle();
    auto* broken = child<LinkButton>(other.get(), "publicLink");
    // With no scheme to leave out, the label carries the configured text whole.
    EXPECT_EQ(broken->text(), "Baixar novas versões em downloads orvane");
    EXPECT_FALSE(broken->isEnabled());
}

TEST_F(UpdateWindow, ClosingTheWindowLeavesTheRunningCheckToFinishInItsService) {
    gatedGh(UpdateScratch::releaseJSON("v2.0.0"));
    // A `QPointer`, not an owner: closing deletes the window, and the pointer then turns null,
    // which is what the test waits for.
    QPointer<UpdateView> view(open());
    ASSERT_TRUE(view->updater()->busy.peek());
    // The test must not keep the service alive itself, so it holds a weak pointer, and a raw one
    // for reading the message from the change callback.
    const std::weak_ptr<UpdateService> service = view->updater();
    UpdateService* raw = view->updater().get();
    std::string landed;
    const orvane::platform::Subscription watch = raw->message.onChange([&] { landed = raw->message.peek(); });
    view->close(); // deletes the window
    ASSERT_TRUE(waitUntil([&] { return view.isNull(); }));
    // The window is gone but its service is not: the check still waiting for "go" keeps it.
    ASSERT_FALSE(service.expired());

    UpdateScratch::writeFile(scratch.file("go"), "");
    ASSERT_TRUE(waitUntil([&] { return service.expired(); }));
    // Each change overwrites `landed`, so this is the last message, recorded before the service
    // went.
    EXPECT_EQ(landed, kNewer.toStdString());
}

TEST_F(UpdateWindow, AnAddressNothingCouldOpenIsSaidInTheWindow) {
    IdentityChoice identity;
    identity.edition = "public";
    identity.publicURL = "https://downloads.orvane.app/orvane/";
    useIdentity(identity);
    // The desktop's opener finds no browser (xdg-open's code 3), then one.
    const fs::path bin = scratch.file("bin");
    fs::create_directories(bin);
    const fs::path opener = bin / "xdg-open";
    // The exit code is read from a file at each run, so the test can change the outcome between
    // two clicks without touching the script.
    UpdateScratch::writeFile(opener, "#!/bin/sh\nexit \"$(cat '" + scratch.file("code").string() + "')\"\n");
    fs::permissions(opener, fs::perms::owner_all);
    UpdateScratch::writeFile(scratch.file("code"), "3");
    // The old value is kept because the environment belongs to the whole process and later tests
    // run in it. The scratch folder goes in front, so its opener is found first while `cat` still
    // comes from the rest.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(bin.string()) + ":" + path);

    // Made without the recording callback of `open`, so the click goes through the view's own way
    // of opening an address.
    std::unique_ptr<UpdateView> view(new UpdateView(UpdateService::create(scratch.settings())));
    view->show();
    settle();
    EXPECT_FALSE(shown(view.get(), "openProblem"));
    QTest::mouseClick(child<LinkButton>(view.get(), "publicLink"), Qt::LeftButton);
    // The opener is a separate process, so the line appears only some time after the click.
    EXPECT_TRUE(orvane::testing::waitUntil([&] { return shown(view.get(), "openProblem"); }));
    EXPECT_EQ(text(view.get(), "openProblem"),
              "O endereço não foi aberto: nenhum programa para abri-lo foi encontrado neste computador (um "
              "navegador, por exemplo).");
    saveShot(view.get(), "update-window-no-browser");

    UpdateScratch::writeFile(scratch.file("code"), "0");
    QTest::mouseClick(child<LinkButton>(view.get(), "publicLink"), Qt::LeftButton);
    // Read straight after the click, without waiting: the old line has to go when the try begins,
    // not when it succeeds.
    EXPECT_FALSE(shown(view.get(), "openProblem")) << "a new try clears the line";
    // The opener's process belongs to the application and goes once its end was answered.
    ASSERT_TRUE(orvane::testing::waitUntil(
        [] { return QCoreApplication::instance()->findChildren<QProcess*>().isEmpty(); }));
    // Read again after the opener has ended with 0, to show that a success does not bring the line
    // back.
    EXPECT_FALSE(shown(view.get(), "openProblem"));
    qputenv("PATH", path);
}
