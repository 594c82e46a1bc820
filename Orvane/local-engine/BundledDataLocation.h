#pragma once
// Which data folder the engine shipped inside the application uses, and whether an engine that
// already answers on the local port uses that same folder.
//
// Everything here is pure: the file-system probes come in as arguments. `EngineLauncher` gathers the
// real inputs (the saved choice, the Application Support folder, the project folder of the
// preferences) and saves an adopted project folder.

#include <functional>
#include <optional>
#include <string>
#include <variant>

namespace orvane::local_engine {

class BundledDataLocation {
public:
    BundledDataLocation() = delete;

    struct Resolution {
        // An absolute path.
        std::string resolvedDataDir;
        // The choice is the "data/runtime" folder of a project copy that already holds a catalog.
        bool adoptedLegacyFolder = false;

        bool operator==(const Resolution&) const = default;
    };

    // What an engine answering on the local port said about its data folder.
    class Preflight {
    public:
        enum class Kind { notReported, matches, conflict };

        static Preflight notReported() { return Preflight(Kind::notReported, {}); }
        static Preflight matches() { return Preflight(Kind::matches, {}); }
        // The reported folder, trimmed.
        static Preflight conflict(std::string reported) {
            return Preflight(Kind::conflict, std::move(reported));
        }

        Kind kind() const { return kind_; }
        // The reported folder of `conflict`.
        const std::string& reported() const { return reported_; }

        bool operator==(const Preflight&) const = default;

    private:
        Preflight(Kind kind, std::string reported)
            : kind_(kind)
            , reported_(std::move(reported)) {}
        Kind kind_;
        std::string reported_;
    };

    static constexpr const char* folderName = "Orvane";
    static constexpr const char* catalogFileName = "catalog.sqlite3";

    using FileExists = std::function<bool(const std::string& path)>;
    // True for an empty catalog, false for one that lists sources, nothing when it cannot be read.
    using CatalogIsEmpty = std::function<std::optional<bool>(const std::string& catalogPath)>;

    // The saved folder wins (trimmed, unprobed); otherwise the default folder under Application
    // Support, unless it has no catalog (or an empty one) and a project copy's "data/runtime" holds
    // one (with sources, when the default catalog exists).
    static Resolution resolve(const std::optional<std::string>& persistedDataDir,
                              const std::string& appSupportDir,
                              const std::optional<std::string>& preferredRepoRoot,
                              const std::optional<std::string>& bundleRepoRoot, const FileExists& fileExists,
                              const CatalogIsEmpty& catalogIsEmpty);

    static Preflight classifyPreflight(const std::string& expectedDataDir,
                                       const std::optional<std::string>& reportedDataDir);

    // The refusal shown when an engine with another data folder answers on the port.
    static std::string conflictMessage(const std::string& expected, const std::string& reported, int port);

    // Equal after standardizing both paths (leading tilde, doubled separators, "." and, in absolute
    // paths, ".." components), dropping a leading "/private" and trailing separators.
    static bool samePath(const std::string& a, const std::string& b);
    // The standardized form `samePath` compares.
    static std::string normalizedPath(const std::string& path);
};

} // namespace orvane::local_engine
