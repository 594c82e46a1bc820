// The parts of the launcher shared by both roads: the programs it runs, where the bundle is, the
// shipped engine's data folder and the service manager check.

#include "local-engine/EngineLauncher.h"

#include "connection/KeyValueStore.h"
#include "connection/UserDefaultsStore.h"
#include "local-engine/BundledDataLocation.h"
#include "platform/ChildProcess.h"
#include "platform/SystemLog.h"
#include "presentation/UnicodeText.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QStringDecoder>
#include <mutex>
#include <system_error>

namespace fs = std::filesystem;

namespace orvane::local_engine {

namespace {

const platform::SystemLog& launcherLog() {
    static const platform::SystemLog log("app.orvane", "launcher");
    return log;
}

// What setTools and setBundlePath replace. The mutex guards both values, and readers take copies
// so that no lock is held while they are used.
struct Settings {
    std::mutex mutex;
    EngineLauncher::Tools tools;
    std::optional<fs::path> bundlePath;
};

Settings& settings() {
    static Settings shared;
    return shared;
}

// Qt knows the folder only once an application object exists; before that the /proc link is read.
// If that fails too, the result is an empty path.
fs::path executableFolder() {
    if (QCoreApplication::instance() != nullptr) {
        return fs::path(QCoreApplication::applicationDirPath().toStdString());
    }
    std::error_code error;
    return fs::read_symlink("/proc/self/exe", error).parent_path();
}

// An absent key gives nothing, while a stored empty value gives an empty text; the folder choice
// treats both as not set.
std::optional<std::string> storedText(connection::KeyValueStore& defaults, const char* key) {
    const std::optional<QByteArray> data = defaults.readData(key);
    if (!data) {
        return std::nullopt;
    }
    return data->toStdString();
}

} // namespace

EngineLauncher::Tools EngineLauncher::tools() {
    Settings& shared = settings();
    std::lock_guard lock(shared.mutex);
    return shared.tools;
}

void EngineLauncher::setTools(Tools tools) {
    Settings& shared = settings();
    std::lock_guard lock(shared.mutex);
    shared.tools = std::move(tools);
}

// A path set through setBundlePath wins. Otherwise it is two levels above the executable's folder:
// "/x/Orvane.app/Contents/MacOS" gives "/x/Orvane.app/", with a trailing separator.
fs::path EngineLauncher::bundlePath() {
    {
        Settings& shared = settings();
        std::lock_guard lock(shared.mutex);
        if (shared.bundlePath) {
            return *shared.bundlePath;
        }
    }
    return (executableFolder() / ".." / "..").lexically_normal();
}

// Two levels above the bundle: "/p/dist/Orvane.app" gives "/p".
fs::path EngineLauncher::bundleProjectFolder() {
    fs::path bundle = bundlePath().lexically_normal();
    // A normalised "a/b/.." ends in a separator: its last component is the empty one.
    if (!bundle.has_filename()) {
        // Without this step, the first parent_path below would remove only the trailing separator
        // and the result would be one level too deep.
        bundle = bundle.parent_path();
    }
    return bundle.parent_path().parent_path();
}

// Passing nothing returns to the location derived from the executable.
void EngineLauncher::setBundlePath(std::optional<fs::path> path) {
    Settings& shared = settings();
    std::lock_guard lock(shared.mutex);
    shared.bundlePath = std::move(path);
}

// ---- Data folder ---------------------------------------------------------------------------------

std::string EngineLauncher::appSupportBaseDir() {
    const QString location = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!location.isEmpty()) {
        return location.toStdString();
    }
    return (QDir::homePath() + QStringLiteral("/.local/share")).toStdString();
}

// Lets the sqlite3 program answer 1 or 0. Everything else, such as a missing program, a missing
// table, a lock that outlasts the wait or unexpected output, gives nothing, so that a failure is
// never taken for an empty catalog.
std::optional<bool> EngineLauncher::catalogIsEmpty(const std::string& catalogPath) {
    platform::ChildOptions options;
    options.program = tools().sqlite3;
    // Read-only mode keeps the check from creating or changing a catalog, and the timeout waits up
    // to 500 ms for a lock held by a running engine.
    options.arguments = {"-readonly", "-cmd", ".timeout 500", catalogPath,
                         "SELECT count(*) = 0 FROM sources;"};
    const platform::RunResult result = platform::ChildProcess::runCapturingOutput(options, 64 * 1024);
    if (!result.started || result.exitStatus != 0) {
        return std::nullopt;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(result.output);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    const std::string answer = presentation::UnicodeText::trimmed(text.toStdString());
    if (answer == "1") {
        return true;
    }
    if (answer == "0") {
        return false;
    }
    return std::nullopt;
}

// Reading the store is separate from the search, so findPublicDataDir works on plain values and
// needs no access to the preferences.
EngineLauncher::PublicDataDirInputs EngineLauncher::publicDataDirInputs(connection::KeyValueStore& defaults) {
    return {storedText(defaults, dataDirectoryKey), storedText(defaults, repoRootKey)};
}

EngineLauncher::PublicDataDir EngineLauncher::findPublicDataDir(const PublicDataDirInputs& inputs) {
    // Only the project folder the operator chose is looked at; a folder next to the application
    // bundle is never adopted on its position alone.
    const BundledDataLocation::Resolution resolution = BundledDataLocation::resolve(
        inputs.saved, appSupportBaseDir(), inputs.preferredRoot, std::nullopt,
        [](const std::string& path) {
            std::error_code error;
            // A path that cannot be examined, for instance for lack of permission, counts as
            // missing.
            return fs::exists(path, error);
        },
        [](const std::string& path) { return catalogIsEmpty(path); });
    // Only an adopted project folder is marked for saving. The default folder is not, so a later
    // launch can still choose a project folder instead.
    return {resolution.resolvedDataDir,
            resolution.adoptedLegacyFolder &&
                presentation::UnicodeText::trimmed(inputs.saved.value_or("")).empty()};
}

// Once written, the folder is the saved choice, which resolve returns without probing any catalog.
// A failed write is only logged, and the caller still gets the folder.
void EngineLauncher::keepPublicDataDir(connection::KeyValueStore& defaults, const PublicDataDir& found) {
    if (found.toKeep) {
        // Not kept, the adopted folder is found again at the next launch, from the same catalogues.
        if (const std::error_code failed =
                defaults.writeData(dataDirectoryKey, QByteArray::fromStdString(found.folder))) {
            launcherLog().error("the adopted data folder " + found.folder +
                                " could not be remembered: " + failed.message());
        }
    }
}

// Reads, searches and then saves, in that order; calling it can therefore change the preferences.
std::string EngineLauncher::publicDataDir(connection::KeyValueStore& defaults) {
    const PublicDataDir found = findPublicDataDir(publicDataDirInputs(defaults));
    keepPublicDataDir(defaults, found);
    return found.folder;
}

std::string EngineLauncher::publicDataDir() {
    connection::UserDefaultsStore defaults(connection::UserDefaultsStore::standardDefaults());
    return publicDataDir(defaults);
}

// ---- Service manager -----------------------------------------------------------------------------

std::string EngineLauncher::launchdUnitName() {
    return std::string(launchdLabel) + ".service";
}

// is-active exits with 0 only for an active unit, so an installed but stopped one gives false. So
// does a systemctl that cannot be started, which lets the launch go on without a service manager.
bool EngineLauncher::launchdJobLoaded() {
    platform::ChildOptions options;
    options.program = tools().systemctl;
    options.arguments = {"--user", "is-active", "--quiet", launchdUnitName()};
    const platform::SpawnResult spawned = platform::ChildProcess::spawn(options);
    if (!spawned.started()) {
        return false;
    }
    return platform::ChildProcess::waitForExit(spawned.pid, std::nullopt) == std::optional<int>(0);
}

// ---- Paths ---------------------------------------------------------------------------------------

bool EngineLauncher::samePath(const std::string& a, const std::string& b) {
    // Puts the current folder before a relative path so that it can equal an absolute one: in
    // "/home/a", "data" becomes "/home/a/data". A leading tilde is left for the normalization to
    // expand, and an empty path stays empty instead of turning into the current folder.
    const auto absolute = [](const std::string& path) {
        if (path.empty() || path.front() == '/' || path.front() == '~') {
            return path;
        }
        std::error_code error;
        const fs::path current = fs::current_path(error);
        return error ? path : (current / path).string();
    };
    return BundledDataLocation::samePath(absolute(a), absolute(b));
}

// Writes the system's message and errno to the log and returns a shorter sentence for the user,
// built from the spawn's own error text. Meant for a spawn that did not start, as errorNumber is
// read without a check.
std::string EngineLauncher::startFailure(const std::string& what, const platform::SpawnResult& spawned) {
    static const platform::SystemLog log("app.orvane", "launch");
    log.error("Não foi possível iniciar " + what + ": " +
              std::error_code(spawned.errorNumber, std::generic_category()).message() + " (errno " +
              std::to_string(spawned.errorNumber) + ")");
    return "Não foi possível iniciar " + what + ": " + spawned.error + ".";
}

} // namespace orvane::local_engine
