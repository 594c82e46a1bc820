// The road of the public edition: the engine that ships inside the application bundle.

#include "local-engine/AppIdentity.h"
#include "local-engine/BundledDataLocation.h"
#include "local-engine/EngineLauncher.h"
#include "platform/ChildProcess.h"
#include "platform/FileError.h"
#include "presentation/UnicodeText.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace orvane::local_engine {

namespace {

// The most of a health answer that is read.
constexpr std::int64_t kMaxHealthAnswerBytes = 1024 * 1024;
// curl's exit codes that say the connection itself failed: nothing listens on the port.
constexpr int kCurlCouldNotConnect = 7;
// curl's exit codes of a server that took the connection but gave no usable health answer: an HTTP
// error status, a reply curl could not read, an empty or broken reply, or none within the limit.
const std::set<int> kCurlSomethingAnswered{8, 18, 22, 28, 52, 56};
// curl's exit code of an answer that did not come within the limit.
constexpr int kCurlTimedOut = 28;

// Returned when either the folder or a runnable interpreter is missing, so it also appears when
// python3.12 is there but lacks execute permission.
const char* const kMissingBackend = "Motor embutido não encontrado (Contents/Resources/QorBackend/python "
                                    "ausente). Reinstale o app a partir do "
                                    "ZIP oficial. Nenhum Terminal, Python ou ferramenta extra é necessário.";

// The regular-file test comes first because a folder can also pass an X_OK check. Links are
// followed, and a path that cannot be examined counts as not executable instead of throwing.
bool isExecutableFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

// Keeps one older log: past the limit, engine.out becomes engine.previous.log and the former
// previous log is dropped. A log of exactly the limit stays, and a missing one ends at the size
// check. Failures to remove or rename are ignored, since the launch can go on appending to the old
// file.
void rotateLog(const fs::path& logs, const fs::path& log) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(log, error);
    if (error || size <= static_cast<std::uintmax_t>(EngineLauncher::logRotationBytes)) {
        return;
    }
    const fs::path previous = logs / "engine.previous.log";
    fs::remove(previous, error);
    fs::rename(log, previous, error);
}

// Starts from a copy of this process's environment, so variables not set below reach the engine
// unchanged.
platform::ProcessEnvironment engineEnvironment(const fs::path& root, const std::string& dataDir) {
    platform::ProcessEnvironment environment = platform::ChildProcess::currentEnvironment();
    // The shipped tools come first, then the system folders, then whatever was inherited. With
    // root "/r" and an inherited "/opt/bin" the result is
    // "/r/bin:/usr/bin:/bin:/usr/sbin:/sbin:/opt/bin".
    std::string path = (root / "bin").string() + ":/usr/bin:/bin:/usr/sbin:/sbin";
    if (const auto inherited = environment.find("PATH"); inherited != environment.end()) {
        path += ":" + inherited->second;
    }
    environment["PATH"] = path;
    // Replaces an inherited PYTHONPATH instead of extending it, so modules from the user's own
    // setup do not shadow the shipped ones.
    environment["PYTHONPATH"] = (root / "site-packages").string();
    environment["ORVANE_DATA_DIR"] = dataDir;
    environment["ORVANE_SUPERVISOR"] = "app";
    // Keeps the per-user site-packages folder out of the module search; the next setting stops
    // Python from writing .pyc files into the bundle.
    environment["PYTHONNOUSERSITE"] = "1";
    environment["PYTHONDONTWRITEBYTECODE"] = "1";
    return environment;
}

} // namespace

std::optional<fs::path> EngineLauncher::bundledBackendRoot() {
    const fs::path root = bundlePath() / "Contents" / "Resources" / "QorBackend";
    std::error_code error;
    if (fs::is_directory(root, error)) {
        return root;
    }
    return std::nullopt;
}

// Looks the file up on every call, so a change through setBundlePath takes effect at once.
std::optional<fs::path> EngineLauncher::bundledPythonURL() {
    const std::optional<fs::path> root = bundledBackendRoot();
    if (!root) {
        return std::nullopt;
    }
    const fs::path python = *root / "python" / "bin" / "python3.12";
    if (!isExecutableFile(python)) {
        return std::nullopt;
    }
    return python;
}

bool EngineLauncher::hasBundledBackend() {
    return bundledPythonURL().has_value();
}

// Asks through curl and sorts the result into three cases: nothing there, something there without
// a usable folder, or a reported folder. Blocks the caller for up to about two seconds.
EngineLauncher::HealthProbe EngineLauncher::probeLocalHealth(int port) {
    platform::ChildOptions options;
    options.program = tools().curl;
    // -f turns an HTTP status of 400 or above into exit code 22, which is counted below as an
    // answer. The limit of 2 seconds is also quoted in silentEngineMessage, so the two must change
    // together.
    options.arguments = {"-fsS", "--max-time", "2",
                         "http://127.0.0.1:" + std::to_string(port) + "/api/v1/health"};
    const platform::RunResult result =
        platform::ChildProcess::runCapturingOutput(options, kMaxHealthAnswerBytes);
    HealthProbe probe;
    // A curl that could not be run is treated like a refused connection, so a missing curl does
    // not block the launch.
    if (!result.started || result.exitStatus == kCurlCouldNotConnect) {
        return probe;
    }
    if (result.exitStatus != 0) {
        probe.answered = kCurlSomethingAnswered.contains(result.exitStatus);
        // Silent means a timeout without a single byte of output. A server that sent part of a
        // reply before the limit has answered but is not silent, and gets the other message.
        probe.silent = result.exitStatus == kCurlTimedOut && result.output.isEmpty();
        return probe;
    }
    probe.answered = true;
    // A cut-off reply is not parsed: the port is known to be taken, but no folder is taken from
    // it.
    if (result.outputTruncated) {
        return probe;
    }
    const QJsonDocument document = QJsonDocument::fromJson(result.output);
    if (!document.isObject()) {
        return probe;
    }
    const QJsonValue dataDir = document.object().value(QStringLiteral("data_dir"));
    if (!dataDir.isString()) {
        return probe;
    }
    const std::string text = dataDir.toString().toStdString();
    // Trimming only decides whether the text is blank. The folder is kept as reported, and
    // classifyPreflight trims it before comparing.
    if (!presentation::UnicodeText::trimmed(text).empty()) {
        probe.dataDir = text;
    }
    return probe;
}

// Gives nothing both for a free port and for an engine that names no folder; probeLocalHealth
// tells the two apart.
std::optional<std::string> EngineLauncher::bundledHealthDataDir(int port) {
    return probeLocalHealth(port).dataDir;
}

std::string EngineLauncher::unidentifiedEngineMessage(int port) {
    return "Algo já responde em 127.0.0.1:" + std::to_string(port) +
           " sem informar a pasta de dados, e não dá para saber se é o motor desta instalação. "
           "Sem iniciar um segundo motor na mesma porta. Feche o programa que usa essa porta antes de "
           "continuar. Nenhum processo foi encerrado.";
}

std::string EngineLauncher::silentEngineMessage(int port) {
    return "Um programa em 127.0.0.1:" + std::to_string(port) +
           " aceita a conexão, mas não respondeu a /health em 2 s; pode ser o motor desta instalação, "
           "parado ou ocupado. Sem iniciar um segundo motor na mesma porta: a conexão volta quando ele "
           "responder. Nenhum processo foi encerrado.";
}

// Checks in a fixed order: shipped files, port, service manager, folders, log, and only then the
// new process. Each refusal returns before anything is spawned, and nothing that already runs is
// stopped.
EngineLauncher::LaunchOutcome
EngineLauncher::launchBundledBackend(const std::optional<std::string>& expectedDataDir) {
    const std::optional<fs::path> root = bundledBackendRoot();
    const std::optional<fs::path> python = bundledPythonURL();
    if (!root || !python) {
        return LaunchOutcome::failed(kMissingBackend);
    }

    // publicDataDir runs only when no folder was given, because it may also save an adopted
    // project folder in the preferences.
    const std::string dataDir =
        expectedDataDir && !expectedDataDir->empty() ? *expectedDataDir : publicDataDir();
    const int port = AppIdentity::defaultLocalPort();

    const HealthProbe probe = probeLocalHealth(port);
    // Every kind of preflight returns, so the code after this block runs only when nothing
    // answered on the port.
    if (probe.answered) {
        const BundledDataLocation::Preflight preflight =
            BundledDataLocation::classifyPreflight(dataDir, probe.dataDir);
        switch (preflight.kind()) {
        case BundledDataLocation::Preflight::Kind::matches:
            return LaunchOutcome::running("Motor local já estava em execução. Reconectando.", dataDir);
        case BundledDataLocation::Preflight::Kind::conflict:
            return LaunchOutcome::failed(
                BundledDataLocation::conflictMessage(dataDir, preflight.reported(), port));
        case BundledDataLocation::Preflight::Kind::notReported:
            // Whatever holds the port cannot be told apart from this installation's engine, and a
            // second engine could not take the port anyway. One that says nothing at all is not
            // said to have left out its folder.
            return LaunchOutcome::failed(probe.silent ? silentEngineMessage(port)
                                                      : unidentifiedEngineMessage(port));
        }
    }

    // Asked after the port: a supervised engine may be active but not listening yet, and a second
    // one started now would compete with it for the same port.
    if (launchdJobLoaded()) {
        return LaunchOutcome::starting(
            "Aguardando o motor supervisionado pelo sistema (systemd), sem iniciar outro processo.", dataDir);
    }

    const fs::path data(dataDir);
    const fs::path logs = data / "logs";
    std::error_code error;
    // The folders made here are their owner's alone (the engine narrows what it finds wider).
    const auto makePrivate = [&error](const fs::path& folder) {
        // create_directories returns true only when it made the folder, so the permissions of an
        // existing folder are left as they are.
        if (fs::create_directories(folder, error) && !error) {
            fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
        }
    };
    // The data folder comes first so that it is narrowed itself; creating logs directly would make
    // it as a mere parent, with default permissions.
    makePrivate(data);
    if (!error) {
        makePrivate(logs);
    }
    if (error) {
        // The system's own words are English: the sentence carries ours.
        return LaunchOutcome::failed("Não foi possível criar a pasta de dados " + dataDir + ": " +
                                     platform::FileError::reason(error) + ".");
    }

    const fs::path log = logs / "engine.out";
    // Must come before the log is opened, or the descriptor would follow the renamed file and the
    // engine would write into the previous log.
    rotateLog(logs, log);
    if (!fs::exists(log, error)) {
        // O_EXCL with mode 0600 makes a new log readable by its owner alone. If another process
        // creates it in between, this open fails harmlessly and the one below uses that file.
        const int created = ::open(log.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (created >= 0) {
            ::close(created);
        }
    }
    // Without O_CREAT, a log that could not be created above is reported here as a failure.
    const int logFd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (logFd < 0) {
        return LaunchOutcome::failed("Não foi possível abrir o log em " + log.string() + ".");
    }
    ::lseek(logFd, 0, SEEK_END);

    platform::ChildOptions options;
    options.program = python->string();
    options.arguments = {"-m", "orvane", "serve", "--data-dir", dataDir, "--port", std::to_string(port)};
    options.workingDirectory = dataDir;
    options.environment = engineEnvironment(*root, dataDir);
    options.input = platform::StreamTarget::null();
    options.output = platform::StreamTarget::file(logFd);
    // Both streams share one descriptor in append mode, so errors and normal output land in the
    // same file in the order they are written.
    options.error = platform::StreamTarget::file(logFd);
    // The engine outlives the application; signals for the application's terminal never reach it.
    options.newSession = true;

    const platform::SpawnResult spawned = platform::ChildProcess::spawn(options);
    ::close(logFd);
    if (!spawned.started()) {
        return LaunchOutcome::failed(startFailure("o motor embutido", spawned));
    }
    // A new session does not change the parent: the engine is still this process's child, and its
    // exit has to be collected or it would linger as a zombie.
    platform::ChildProcess::reapWhenDone(spawned.pid);
    // Reports starting, not running: the new process has not been probed, so one that exits
    // straight after the spawn gives this outcome too.
    return LaunchOutcome::starting(
        "Motor local iniciando (backend embutido). Pasta de dados: " + dataDir + ".", dataDir);
}

} // namespace orvane::local_engine
