// Starting the engine on this computer: the road the edition takes, the launch phase and its texts,
// the wait for the engine's first health answer, and the choice of the project folder.
//
// The blocking launchers run on a pool thread and hand back one outcome; everything else runs on the
// main thread. A launch belongs to the endpoint generation current when it began: its wait polls
// only that connection, and health answers reconcile its phase only while the model follows that
// same local engine, so an answer of another processor never ends a local launch.

#include "app-model/AppModel.h"
#include "app-model/OwnedPause.h"
#include "local-engine/AppIdentity.h"
#include "local-engine/EngineLauncher.h"
#include "platform/Async.h"

#include <QtConcurrent/QtConcurrent>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <qcoro/qcorofuture.h>

namespace orvane::app {

namespace {

using local_engine::AppIdentity;
using local_engine::EngineLauncher;
using LaunchOutcome = EngineLauncher::LaunchOutcome;

constexpr auto kHealthLimit = std::chrono::seconds(120);
constexpr auto kRetryDelay = std::chrono::seconds(1);
constexpr auto kAutomaticLaunchDelay = std::chrono::milliseconds(1500);
// The longest wait for the project script, and the wait handed to it.
constexpr double kScriptWaitSeconds = 60;
constexpr int kScriptWaitArgument = 45;

bool isUnderWay(const LaunchPhase& phase) {
    return phase.kind() == LaunchPhase::Kind::starting || phase.kind() == LaunchPhase::Kind::waitingHealth;
}

// Whole seconds, halves away from zero.
std::int64_t roundedSeconds(platform::WallTime from, platform::WallTime to) {
    return static_cast<std::int64_t>(std::llround(std::chrono::duration<double>(to - from).count()));
}

} // namespace

bool AppModel::canLaunchLocalEngine() const {
    return !launchBlockReason().has_value();
}

std::optional<std::string> AppModel::launchBlockReason() const {
    if (AppIdentity::isTestBuild()) {
        return "Esta é a build de teste. Ela não inicia motor nenhum, para não tocar na instalação atual.\n"
               "Para subir um motor isolado, execute no Terminal, na pasta desta cópia experimental:\n\n"
               "bash scripts/run_engine.sh --background --port " +
               std::to_string(AppIdentity::defaultLocalPort()) +
               " --data-dir data/preview\n\n"
               "Depois use \u201CTestar conex\u00E3o\u201D no perfil Este computador. A instala\u00E7\u00E3o "
               "em "
               "127.0.0.1:8765 continua intacta.";
    }
    const connection::ProcessorProfile profile = selectedProfile();
    if (!profile.isTrustedLocal()) {
        return "O processador selecionado (" + profile.name + ") não é este computador. " +
               "Um motor remoto é iniciado na máquina dele, não daqui.";
    }
    return std::nullopt;
}

std::optional<std::string> AppModel::launchMessage() const {
    const LaunchPhase& phase = launch.launchPhase.get();
    const std::optional<std::string>& note = launch.launchNote.get();
    const auto withNote = [&note](std::string text) {
        if (note) {
            text += "\n" + *note;
        }
        return text;
    };
    switch (phase.kind()) {
    case LaunchPhase::Kind::starting: {
        std::string text =
            "Iniciando motor local\u2026 (" + std::to_string(launch.launchElapsed.get()) + " s)";
        const std::string detail = phase.detail().value_or("");
        if (!detail.empty()) {
            text += "\n" + detail;
        }
        return text;
    }
    case LaunchPhase::Kind::waitingHealth: {
        std::string text = "Motor iniciado; aguardando a primeira resposta de /health\u2026 (" +
                           std::to_string(launch.launchElapsed.get()) + " s)";
        if (phase.dataDir()) {
            text += "\nPasta de dados: " + *phase.dataDir();
        }
        return withNote(std::move(text));
    }
    case LaunchPhase::Kind::running: {
        // The phase stays where the launch ended; the line says what the engine does now.
        std::string text =
            launchedEngineGone() ? "Motor local parou de responder" : "Motor local respondendo";
        if (phase.dataDir()) {
            text += " (" + *phase.dataDir() + ")";
        }
        return withNote(text + ".");
    }
    case LaunchPhase::Kind::failed:
        return withNote(phase.message().value_or(""));
    case LaunchPhase::Kind::idle:
        return note;
    }
    return std::nullopt;
}

void AppModel::setLaunchPhase(LaunchPhase phase, bool acceptsLateHealth) {
    launchAcceptsLateHealth_ = acceptsLateHealth;
    launch.launchPhase.set(std::move(phase));
    launch.launchedEngineLost.set(false);
}

bool AppModel::launchComing() const {
    // The phase is read first, so that an observer sees the automatic launch begin or end.
    return isUnderWay(launch.launchPhase.get()) || (automaticLaunch_ && automaticLaunch_->active());
}

bool AppModel::launchedEngineGone() const {
    return launch.launchPhase.get().kind() == LaunchPhase::Kind::running &&
           (launch.launchedEngineLost.get() || (launchAnswerCounts() && link.engineNotAnswering.get()));
}

void AppModel::followLaunchedEngine() {
    if (launch.launchPhase.peek().kind() != LaunchPhase::Kind::running || !launchAnswerCounts()) {
        return;
    }
    // A reconnect under way (connecting) changes nothing: only an answer or a failure tells.
    switch (link.connection.peek().kind()) {
    case Connection::Kind::connected:
        launch.launchedEngineLost.set(false);
        break;
    case Connection::Kind::disconnected:
        launch.launchedEngineLost.set(true);
        break;
    case Connection::Kind::unknown:
    case Connection::Kind::connecting:
        break;
    }
}

void AppModel::launchLocalEngine() {
    if (isUnderWay(launch.launchPhase.peek())) {
        return;
    }
    if (std::optional<std::string> reason = launchBlockReason()) {
        setLaunchPhase(LaunchPhase::failed(std::move(*reason)));
        return;
    }
    const platform::WallTime began = clock_.now();

    if (AppIdentity::isPublicEdition()) {
        launch.launchNeedsRepoRoot.set(false);
        launch.launchNote.set(std::nullopt);
        launch.launchDataDir.set(std::nullopt);
        launch.launchElapsed.set(0);
        setLaunchPhase(LaunchPhase::starting(began, "Backend embutido."));
        startLaunchTicker(began);
        platform::detach(launchBundled(began, launchTask_.renew()));
        return;
    }

    const std::string& preferred = settings.prefs.peek().repoRoot;
    const std::optional<std::string> chosen =
        preferred.empty() ? std::nullopt : std::optional<std::string>(preferred);
    const std::optional<std::string> root = EngineLauncher::resolveRepoRoot(chosen);
    if (!root) {
        launch.launchNeedsRepoRoot.set(true);
        setLaunchPhase(LaunchPhase::failed(EngineLauncher::notFoundMessage(chosen)));
        return;
    }
    const std::string dataDir = (std::filesystem::path(*root) / "data" / "runtime").string();
    launch.launchNeedsRepoRoot.set(false);
    launch.launchNote.set(std::nullopt);
    launch.launchDataDir.set(dataDir);
    launch.launchElapsed.set(0);
    setLaunchPhase(LaunchPhase::starting(began, ""));
    startLaunchTicker(began);
    const std::optional<records::Health>& last = link.health.peek();
    const std::optional<std::string> supervisor = last ? last->supervisor : std::nullopt;
    beginLaunchTask(began, [root = *root, dataDir, supervisor] {
        return EngineLauncher::launch(root, kScriptWaitSeconds, kScriptWaitArgument, dataDir, supervisor);
    });
}

QCoro::Task<void> AppModel::launchBundled(platform::WallTime began, TaskHandle::Token token) {
    // Finding the data folder may run sqlite3 on the catalog: it runs off the main thread, and the
    // launch goes on once it is known.
    const platform::Guard wanted(&lifetime_, [token] { return !token.cancelled(); });
    const EngineLauncher::PublicDataDirInputs inputs = EngineLauncher::publicDataDirInputs(*defaults_);
    // The future is made before the await: a closure made inside a co_await expression is destroyed
    // twice by this compiler.
    QFuture<EngineLauncher::PublicDataDir> finding =
        QtConcurrent::run([inputs] { return EngineLauncher::findPublicDataDir(inputs); });
    const platform::Guarded<EngineLauncher::PublicDataDir> found =
        co_await platform::awaitGuarded(std::move(finding), wanted);
    if (!found) {
        co_return;
    }
    EngineLauncher::keepPublicDataDir(*defaults_, *found);
    launch.launchDataDir.set(found->folder);
    beginLaunchTask(began,
                    [dataDir = found->folder] { return EngineLauncher::launchBundledBackend(dataDir); });
}

void AppModel::beginLaunchTask(platform::WallTime began, std::function<LaunchOutcome()> launcher) {
    const TaskHandle::Token token = launchTask_.renew();
    launchGeneration_ = epochs.current;
    platform::detach(runLaunch(std::move(launcher), began, token));
}

QCoro::Task<void> AppModel::runLaunch(std::function<LaunchOutcome()> launcher, platform::WallTime began,
                                      TaskHandle::Token token) {
    const platform::Guard wanted(&lifetime_, [token] { return !token.cancelled(); });
    QFuture<LaunchOutcome> launching = QtConcurrent::run(std::move(launcher));
    const platform::Guarded<LaunchOutcome> outcome =
        co_await platform::awaitGuarded(std::move(launching), wanted);
    if (!outcome) {
        co_return;
    }
    co_await handleLaunchOutcome(*outcome, began, token);
}

void AppModel::startLaunchTicker(platform::WallTime from) {
    platform::detach(runLaunchTicker(from, launchTicker.renew()));
}

QCoro::Task<void> AppModel::runLaunchTicker(platform::WallTime from, TaskHandle::Token token) {
    QPointer<QObject> alive(&lifetime_);
    while (!token.cancelled()) {
        co_await OwnedPause(clock_, kRetryDelay, &lifetime_);
        if (!alive || token.cancelled() || !isUnderWay(launch.launchPhase.peek())) {
            co_return;
        }
        launch.launchElapsed.set(roundedSeconds(from, clock_.now()));
    }
}

QCoro::Task<void> AppModel::handleLaunchOutcome(LaunchOutcome outcome, platform::WallTime began,
                                                TaskHandle::Token token) {
    switch (outcome.kind()) {
    case LaunchOutcome::Kind::running:
        if (outcome.dataDir()) {
            launch.launchDataDir.set(outcome.dataDir());
        }
        setLaunchPhase(LaunchPhase::waitingHealth(began, outcome.dataDir()));
        break;
    case LaunchOutcome::Kind::starting:
        if (outcome.dataDir()) {
            launch.launchDataDir.set(outcome.dataDir());
        }
        setLaunchPhase(LaunchPhase::waitingHealth(began, outcome.dataDir()));
        launch.launchNote.set(outcome.message().empty() ? std::nullopt
                                                        : std::optional<std::string>(outcome.message()));
        break;
    case LaunchOutcome::Kind::failed:
        // The launcher's failure stands while nothing answers; an engine that answers within the
        // wait (one that was hung when the launcher asked, say) ends the launch as running, with
        // the note of another data folder when it serves one.
        launchTicker.cancel();
        setLaunchPhase(LaunchPhase::failed(outcome.message()), true);
        break;
    }
    co_await awaitEngineHealth(launch.launchDataDir.peek(), began, token);
}

QCoro::Task<void> AppModel::awaitEngineHealth(std::optional<std::string> expected, platform::WallTime began,
                                              TaskHandle::Token token) {
    QPointer<QObject> alive(&lifetime_);
    const std::shared_ptr<connection::APIClient> client = link.api.peek();
    const platform::Guard trying(&lifetime_, [this, &token, client] {
        return !token.cancelled() && client->generation() == epochs.current;
    });
    // The processor changed while the launcher ran: this connection is not the launch's.
    if (!client || !launchGeneration_ || client->generation() != *launchGeneration_) {
        co_return;
    }
    const platform::MonotonicTime deadline = clock_.monotonicNow() + kHealthLimit;
    while (true) {
        if (clock_.monotonicNow() > deadline) {
            launchTicker.cancel();
            const std::string folder =
                expected ? *expected : launch.launchDataDir.peek().value_or("<pasta de dados>");
            // An engine that comes up late still ends this wait as running.
            setLaunchPhase(
                LaunchPhase::failed("Motor não respondeu em 120 s; veja " + folder + "/logs/engine.out"),
                true);
            co_return;
        }
        if (token.cancelled() || client->generation() != epochs.current) {
            co_return;
        }
        const std::int64_t elapsed = roundedSeconds(began, clock_.now());
        launch.launchElapsed.set(elapsed);

        // A refused or failed health request is one more try (its failure goes to the log).
        const platform::Guarded<records::Health> answer =
            co_await platform::awaitGuarded(client->health(), trying);
        if (!answer.answered()) {
            co_return;
        }
        if (!answer) {
            co_await OwnedPause(clock_, kRetryDelay, &lifetime_);
            if (!alive) {
                co_return;
            }
            continue;
        }
        link.health.set(*answer);

        finishLaunch(*answer, expected);
        co_await connect();
        co_return;
    }
}

void AppModel::finishLaunch(const records::Health& answer, const std::optional<std::string>& expected) {
    launchTicker.cancel();
    if (expected && answer.dataDir && !samePath(*expected, *answer.dataDir)) {
        launch.launchNote.set("Conectado a um motor de outra pasta: " + *answer.dataDir);
    } else {
        launch.launchNote.set(std::nullopt);
    }
    launch.launchNeedsRepoRoot.set(false);
    setLaunchPhase(LaunchPhase::running(answer.dataDir ? answer.dataDir : expected));
}

bool AppModel::launchAnswerCounts() const {
    // The same local engine as the launch's: its profile at its address. A later connection to it
    // (a reconnect, or a switch away and back) counts too, so a wait ended by the switch is not
    // left hanging.
    if (!launchGeneration_ || !engineIsLocal()) {
        return false;
    }
    const connection::EndpointGeneration& current = epochs.current;
    return current.profileID == launchGeneration_->profileID && current.origin == launchGeneration_->origin;
}

void AppModel::noteHealthy(const records::Health& answer) {
    if (!launchAnswerCounts()) {
        return;
    }
    const LaunchPhase phase = launch.launchPhase.peek();
    switch (phase.kind()) {
    case LaunchPhase::Kind::waitingHealth:
        finishLaunch(answer, phase.dataDir() ? phase.dataDir() : launch.launchDataDir.peek());
        return;
    case LaunchPhase::Kind::failed:
        if (launchAcceptsLateHealth_) {
            finishLaunch(answer, launch.launchDataDir.peek());
        }
        return;
    case LaunchPhase::Kind::running: {
        const std::optional<std::string>& folder = launch.launchDataDir.peek();
        if (folder && answer.dataDir && !samePath(*folder, *answer.dataDir)) {
            launch.launchNote.set("Conectado a um motor de outra pasta: " + *answer.dataDir);
        } else if (answer.dataDir) {
            launch.launchNote.set(std::nullopt);
        }
        setLaunchPhase(LaunchPhase::running(answer.dataDir ? answer.dataDir : folder));
        return;
    }
    case LaunchPhase::Kind::starting:
    case LaunchPhase::Kind::idle:
        return;
    }
}

bool AppModel::samePath(const std::string& a, const std::string& b) {
    const auto resolved = [](const std::string& path) {
        std::error_code error;
        std::filesystem::path standard = std::filesystem::path(path).lexically_normal();
        const std::filesystem::path real = std::filesystem::weakly_canonical(standard, error);
        std::string text = (error ? standard : real).string();
        if (text.size() >= 2 && text.back() == '/') {
            text.pop_back();
        }
        return text;
    };
    return resolved(a) == resolved(b);
}

void AppModel::chooseRepoRoot(bool thenLaunch) {
    if (!dialogs) {
        return;
    }
    const std::optional<std::string> folder = dialogs->chooseFolder(FolderRequest{
        "Usar esta pasta", "Escolha a pasta do projeto Orvane (a que contém scripts/run_engine.sh)."});
    if (!folder || folder->empty()) {
        return;
    }
    if (!EngineLauncher::hasScript(*folder)) {
        launch.launchNeedsRepoRoot.set(true);
        setLaunchPhase(LaunchPhase::failed("A pasta " + *folder + " não contém " +
                                           EngineLauncher::scriptRelativePath + "."));
        return;
    }
    settings.prefs.mutate([&folder](ClientPrefs& current) { current.repoRoot = *folder; });
    savePrefs();
    launch.launchNeedsRepoRoot.set(false);
    setLaunchPhase(LaunchPhase::idle());
    launch.launchNote.set(std::nullopt);
    if (thenLaunch) {
        launchLocalEngine();
    }
}

void AppModel::scheduleAutomaticLaunch() {
    if (!AppIdentity::isPublicEdition() || !EngineLauncher::hasBundledBackend() ||
        !selectedProfile().isTrustedLocal()) {
        return;
    }
    automaticLaunch_ = clock_.singleShot(kAutomaticLaunchDelay, &lifetime_, [this] {
        if (link.connection.peek().isConnected() || isUnderWay(launch.launchPhase.peek())) {
            return;
        }
        launchLocalEngine();
    });
}

} // namespace orvane::app
