#pragma once
// Finds out whether a newer release of the application exists and, where the edition allows it,
// installs it on this computer. It serves the update window only; nothing checks in the background.
//
// - Public editions ("public", "free"): nothing is queried or installed; every action only points
//   the operator at the public download page.
// - Every other edition reads the newest release of the private repository with the code-hosting
//   tool `gh` (installed and signed in by the operator) and installs a newer stable release with
//   the updater "scripts/update_local.sh" of the project copy that holds the application bundle.
//   Only this computer is updated.
//
// Versions are compared only in the stable form N.N.N (tags vN.N.N), so nothing is ever installed
// over a newer or unidentified build. `message` is the only report: nothing is thrown or posted.
//
// Main thread only. One service per update window, held through a shared pointer: a check or an
// install keeps its service alive until it ends, so a window closed meanwhile still gets the result
// into the service it held. The programs run on a background thread (see UpdateCommand.h).

#include "platform/Clock.h"
#include "platform/Observed.h"

#include <QByteArray>
#include <QUrl>
#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::local_engine {

class UpdateService final : public std::enable_shared_from_this<UpdateService> {
public:
    // The newest release as the tool prints it ("tagName", "name", "publishedAt"; other keys are
    // ignored). `publishedAt` is kept but not shown.
    struct Release {
        std::string tagName;
        std::string name;
        std::string publishedAt;
        bool operator==(const Release&) const = default;

        // Nothing unless `json` is an object with the three keys, each holding text.
        static std::optional<Release> decode(const QByteArray& json);
    };

    // A version in stable form: three components of ASCII digits, none with a leading zero unless
    // it is exactly "0", without an upper limit on their length.
    class StableVersion {
    public:
        // In tag form the text must begin with a lower-case "v", which is dropped.
        static std::optional<StableVersion> parse(std::string_view text, bool tag);

        // Component by component: fewer digits is smaller, equal lengths compare digit by digit.
        bool operator<(const StableVersion& other) const;
        bool operator==(const StableVersion&) const = default;
        const std::array<std::string, 3>& components() const { return components_; }

    private:
        std::array<std::string, 3> components_;
    };

    // Where the service finds its programs and files. Tests point them at fixtures.
    struct Settings {
        // The tool is the first of these that is an executable file; the inherited search path is
        // never searched.
        std::vector<std::filesystem::path> toolCandidates = {"/usr/local/bin/gh", "/usr/bin/gh"};
        std::string bash = "/bin/bash";
        // Nothing: the folder two levels above the application bundle.
        std::optional<std::filesystem::path> projectFolder;
        // Where the check's output file is made; nothing: the private per-user folder.
        std::optional<std::filesystem::path> temporaryFolder;
        std::chrono::nanoseconds checkTimeout = std::chrono::seconds(30);
        std::chrono::nanoseconds killGrace = std::chrono::seconds(3);
        // Must outlive the service and every check it runs.
        platform::Clock* clock = &platform::Clock::system();
    };

    static constexpr const char* initialMessage =
        "Consulte as versões publicadas no repositório privado do projeto.";
    static constexpr const char* updaterRelativePath = "scripts/update_local.sh";
    static constexpr const char* logFileName = "update.log";

    // With the real programs, folders and clock.
    static std::shared_ptr<UpdateService> create();
    static std::shared_ptr<UpdateService> create(Settings settings);
    UpdateService(const UpdateService&) = delete;
    UpdateService& operator=(const UpdateService&) = delete;

    // The release read by the last check.
    platform::Observed<std::optional<Release>> release;
    // A check with the tool or an install is running.
    platform::Observed<bool> busy{false};
    // The window's status text.
    platform::Observed<std::string> message{initialMessage};
    // The last install ended with exit status 0.
    platform::Observed<bool> installed{false};
    // The log file of the last install, set as soon as it starts.
    platform::Observed<std::optional<QUrl>> logURL;

    // Reads the newest release and sets `release` and `message`. Does nothing while busy.
    QCoro::Task<void> check();
    // Installs the release of the last check when `canInstall` holds.
    QCoro::Task<void> install();
    bool canInstall() const;

    // The tool, or nothing when no candidate is an executable file.
    std::optional<std::filesystem::path> tool() const;
    std::filesystem::path projectFolder() const;

private:
    explicit UpdateService(Settings settings);

    // The release's tag when it and the application's version parse and the application's is the
    // smaller.
    std::optional<std::string> installableTag() const;

    Settings settings_;
};

} // namespace orvane::local_engine
