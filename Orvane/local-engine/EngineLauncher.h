#pragma once
// Bringing up the engine on this computer: the engine shipped inside the application bundle (public
// edition) or a project copy's "scripts/run_engine.sh" (private edition), the data folder the shipped
// engine uses, and the checks made before a start (an engine already answering on the local port,
// the service manager supervising one).
//
// Every function blocks its caller and runs on a background task (QtConcurrent), except the cheap
// look-ups of the bundle and the project folder; nothing here touches the application model. The
// application keeps no hold on an engine it starts: it neither watches, restarts nor stops it.
//
// The service manager's role is played by a systemd user unit: the engine's job "local.orvane.engine"
// is the unit "local.orvane.engine.service", asked through `systemctl --user`.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace orvane::connection {
class KeyValueStore;
}
namespace orvane::platform {
struct SpawnResult;
}

namespace orvane::local_engine {

class EngineLauncher {
public:
    EngineLauncher() = delete;

    // The result of one attempt to bring up the engine.
    class LaunchOutcome {
    public:
        enum class Kind { running, starting, failed };

        // An engine already answers; nothing was started.
        static LaunchOutcome running(std::string message, std::optional<std::string> dataDir) {
            return LaunchOutcome(Kind::running, std::move(message), std::move(dataDir));
        }
        // An engine is expected to come up (a process was started, or a supervisor starts one).
        static LaunchOutcome starting(std::string message, std::optional<std::string> dataDir) {
            return LaunchOutcome(Kind::starting, std::move(message), std::move(dataDir));
        }
        // This attempt brings no engine up.
        static LaunchOutcome failed(std::string message) {
            return LaunchOutcome(Kind::failed, std::move(message), std::nullopt);
        }

        Kind kind() const { return kind_; }
        const std::string& message() const { return message_; }
        // The data folder of `running` and `starting`.
        const std::optional<std::string>& dataDir() const { return dataDir_; }

        bool operator==(const LaunchOutcome&) const = default;

    private:
        LaunchOutcome(Kind kind, std::string message, std::optional<std::string> dataDir)
            : kind_(kind)
            , message_(std::move(message))
            , dataDir_(std::move(dataDir)) {}
        Kind kind_;
        std::string message_;
        std::optional<std::string> dataDir_;
    };

    // The programs the launchers run. Tests point them at fixtures.
    struct Tools {
        std::string curl = "/usr/bin/curl";
        std::string sqlite3 = "/usr/bin/sqlite3";
        std::string systemctl = "/usr/bin/systemctl";
        std::string bash = "/bin/bash";
    };
    static Tools tools();
    static void setTools(Tools tools);

    // The application bundle ("Orvane.app"): the folder two levels above the running executable
    // (Contents/MacOS/orvane), unless a test set another one.
    static std::filesystem::path bundlePath();
    static void setBundlePath(std::optional<std::filesystem::path> path);
    // The folder two levels above the application bundle: the project of a bundle built into one of
    // its folders (such as "dist/"). Never looked at unless the operator names it.
    static std::filesystem::path bundleProjectFolder();

    // ---- Data folder -----------------------------------------------------------------------------

    // The saved data folder of the shipped engine in the user defaults; only an adopted project
    // folder is ever written there.
    static constexpr const char* dataDirectoryKey = "engine.dataDirectory";
    // The project folder of the preferences.
    static constexpr const char* repoRootKey = "engine.repoRoot";

    // The data folder of the shipped engine for this launch, from the given user defaults (the
    // standard ones without an argument). Saves an adopted project folder unless one is saved.
    // Runs sqlite3 when the default folder holds a catalog.
    static std::string publicDataDir(connection::KeyValueStore& defaults);
    static std::string publicDataDir();
    // The same in three steps, so that only the reads and the write of the user defaults happen on
    // their thread: what the folder is found from (two saved keys, cheap), finding it (looks at the
    // folders and may run sqlite3: any thread), and keeping an adopted project folder as the saved one.
    struct PublicDataDirInputs {
        std::optional<std::string> saved;
        std::optional<std::string> preferredRoot;
    };
    struct PublicDataDir {
        std::string folder;
        // An earlier project folder was adopted and no folder is saved yet.
        bool toKeep = false;
    };
    static PublicDataDirInputs publicDataDirInputs(connection::KeyValueStore& defaults);
    static PublicDataDir findPublicDataDir(const PublicDataDirInputs& inputs);
    static void keepPublicDataDir(connection::KeyValueStore& defaults, const PublicDataDir& found);
    // The user's data folder ($XDG_DATA_HOME, else ~/.local/share), where "Orvane" lives.
    static std::string appSupportBaseDir();
    // True for a catalog without sources, false for one with sources, nothing when sqlite3 cannot
    // tell.
    static std::optional<bool> catalogIsEmpty(const std::string& catalogPath);

    // ---- Shipped engine ---------------------------------------------------------------------------

    // A log beyond this size is rotated before the engine starts.
    static constexpr std::int64_t logRotationBytes = 5 * 1024 * 1024;
    static constexpr const char* launchdLabel = "local.orvane.engine";

    // "Contents/Resources/QorBackend" of the bundle, when it is a folder.
    static std::optional<std::filesystem::path> bundledBackendRoot();
    // Its "python/bin/python3.12", when the root exists and the interpreter is an executable file.
    static std::optional<std::filesystem::path> bundledPythonURL();
    static bool hasBundledBackend();

    // What answered GET /api/v1/health on 127.0.0.1 at a port.
    struct HealthProbe {
        // Something answers on the port (a health answer, an HTTP error, a broken or stalled
        // answer); false only when nothing accepted the connection.
        bool answered = false;
        // It took the connection and said nothing within the limit: a program that is stopped or
        // busy (this installation's own engine, frozen, among them).
        bool silent = false;
        // The "data_dir" text of a health answer, as received; nothing when blank or absent.
        std::optional<std::string> dataDir;
    };
    static HealthProbe probeLocalHealth(int port);
    // The data folder reported by an engine answering on 127.0.0.1 at the port.
    static std::optional<std::string> bundledHealthDataDir(int port);

    // The systemd user unit that stands for the engine's launchd job.
    static std::string launchdUnitName();
    // The service manager keeps the engine's job active for this user. A missing systemctl or no
    // user bus counts as not loaded.
    static bool launchdJobLoaded();

    // Brings the shipped engine up with the given data folder (the one of `publicDataDir` when empty
    // or absent) on `AppIdentity::defaultLocalPort()`. Returns once the process was started, without
    // waiting for its answer.
    static LaunchOutcome launchBundledBackend(const std::optional<std::string>& expectedDataDir);

    // The text of a port that answers without naming a data folder.
    static std::string unidentifiedEngineMessage(int port);
    // The text of a port that takes the connection but does not answer: nothing is said of what
    // holds it beyond that (it may be this installation's engine, stopped).
    static std::string silentEngineMessage(int port);

    // The failure of starting `what` ("o motor embutido"), in Portuguese from start to end (the
    // spawn's own reason); the system's own words, which are English, go to the log.
    static std::string startFailure(const std::string& what, const platform::SpawnResult& spawned);

    // ---- Project copy -----------------------------------------------------------------------------

    static constexpr const char* scriptRelativePath = "scripts/run_engine.sh";
    // Where the script's output goes, inside the project's "data/runtime".
    static constexpr const char* scriptLogRelativePath = "logs/run_engine.out";
    // How much of the script's output of one run is read, from its end.
    static constexpr std::int64_t maxScriptOutputBytes = 64 * 1024;

    // The path is not empty and "scripts/run_engine.sh" exists inside it.
    static bool hasScript(const std::string& folder);
    // The operator's project folder, trimmed, when it holds the script. No other place is looked at.
    static std::optional<std::string> resolveRepoRoot(const std::optional<std::string>& preferred);
    // The text shown when no project folder holds the script.
    static std::string notFoundMessage(const std::optional<std::string>& preferred);

    // The last "status=" line of the script's output.
    struct StatusLine {
        std::string state;
        std::optional<std::string> dataDir;
        bool operator==(const StatusLine&) const = default;
    };
    static std::optional<StatusLine> parseStatusLine(const std::string& output);

    // Runs the project's script with "--background --wait <waitArg>" and waits for it at most `wait`
    // seconds; the script's exit status and status line give the outcome.
    static LaunchOutcome launch(const std::string& repoRoot, double wait, int waitArg,
                                const std::optional<std::string>& expectedDataDir,
                                const std::optional<std::string>& knownSupervisor);

    // Equal data folders (see `BundledDataLocation::samePath`); a relative path is taken from the
    // working folder.
    static bool samePath(const std::string& a, const std::string& b);
};

} // namespace orvane::local_engine
