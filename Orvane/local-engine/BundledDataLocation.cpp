/*
 * Picks the data folder of the shipped engine and judges whether an engine already on the port
 * uses the same one. The choice goes from the saved folder to the default folder and then to
 * project copies, with disk access only through the two callbacks passed in. The judgement trims
 * the reported folder and compares both paths in a normalized, purely textual form. No state is
 * kept between calls, but a leading tilde is expanded from the HOME variable.
 */
#include "local-engine/BundledDataLocation.h"

#include "presentation/UnicodeText.h"

#include <cstdlib>
#include <vector>

namespace orvane::local_engine {

namespace {

using presentation::UnicodeText::trimmed;

std::string appendComponent(std::string base, const std::string& component) {
    if (base.empty() || base.back() != '/') {
        base += '/';
    }
    return base + component;
}

// Expands only "~" and "~/...": with HOME "/home/a", "~/x" becomes "/home/a/x". A form such as
// "~bob/x", or a missing or empty HOME, leaves the path unchanged.
std::string expandTilde(const std::string& path) {
    if (path != "~" && path.rfind("~/", 0) != 0) {
        return path;
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
        return path;
    }
    return std::string(home) + path.substr(1);
}

} // namespace

BundledDataLocation::Resolution BundledDataLocation::resolve(
    const std::optional<std::string>& persistedDataDir, const std::string& appSupportDir,
    const std::optional<std::string>& preferredRepoRoot, const std::optional<std::string>& bundleRepoRoot,
    const FileExists& fileExists, const CatalogIsEmpty& catalogIsEmpty) {
    // A blank saved folder counts as none. Any other is returned without checking that it exists.
    if (persistedDataDir) {
        const std::string saved = trimmed(*persistedDataDir);
        if (!saved.empty()) {
            return {saved, false};
        }
    }

    const std::string defaultDir = appendComponent(appSupportDir, folderName);

    // Holds only project folders whose catalog exists, the preferred root before the bundle's, so
    // the earlier one wins below.
    std::vector<std::string> candidates;
    for (const std::optional<std::string>& root : {preferredRepoRoot, bundleRepoRoot}) {
        if (!root) {
            continue;
        }
        const std::string cleaned = trimmed(*root);
        if (cleaned.empty()) {
            continue;
        }
        const std::string candidate = appendComponent(appendComponent(cleaned, "data"), "runtime");
        if (fileExists(appendComponent(candidate, catalogFileName))) {
            candidates.push_back(candidate);
        }
    }

    const std::string defaultCatalog = appendComponent(defaultDir, catalogFileName);
    if (fileExists(defaultCatalog)) {
        // Only a catalog known to be empty gives way. An unreadable one yields nothing, which
        // differs from true, so the default folder stays.
        if (catalogIsEmpty(defaultCatalog) == std::optional<bool>(true)) {
            for (const std::string& candidate : candidates) {
                // The replacement must be known to list sources; an empty or unreadable candidate
                // is skipped.
                if (catalogIsEmpty(appendComponent(candidate, catalogFileName)) ==
                    std::optional<bool>(false)) {
                    return {candidate, true};
                }
            }
        }
        return {defaultDir, false};
    }
    // With no default catalog at all, the first candidate is adopted even if its own catalog is
    // empty.
    if (!candidates.empty()) {
        return {candidates.front(), true};
    }
    return {defaultDir, false};
}

BundledDataLocation::Preflight
BundledDataLocation::classifyPreflight(const std::string& expectedDataDir,
                                       const std::optional<std::string>& reportedDataDir) {
    if (!reportedDataDir) {
        return Preflight::notReported();
    }
    const std::string reported = trimmed(*reportedDataDir);
    if (reported.empty()) {
        return Preflight::notReported();
    }
    if (samePath(expectedDataDir, reported)) {
        return Preflight::matches();
    }
    return Preflight::conflict(reported);
}

std::string BundledDataLocation::conflictMessage(const std::string& expected, const std::string& reported,
                                                 int port) {
    return "Há um motor saudável respondendo em 127.0.0.1:" + std::to_string(port) +
           " com outra pasta de dados (" + reported + "); " + "esta instalação usa " + expected +
           ". Sem iniciar um segundo motor para não duplicar capturas. " +
           "Feche o outro motor ou ajuste a pasta de dados antes de continuar. Nenhum processo foi "
           "encerrado.";
}

// Works on the text alone and does not resolve links. For example "/a/./b/../c/" gives the parts a
// and c, and so "/a/c".
std::string BundledDataLocation::normalizedPath(const std::string& path) {
    const std::string expanded = expandTilde(path);
    const bool absolute = !expanded.empty() && expanded.front() == '/';

    std::vector<std::string> parts;
    std::size_t start = 0;
    // The bound includes the size itself, so a path ending in a separator gives one last empty
    // part, which is skipped.
    while (start <= expanded.size()) {
        const std::size_t slash = expanded.find('/', start);
        const std::size_t end = slash == std::string::npos ? expanded.size() : slash;
        std::string part = expanded.substr(start, end - start);
        if (part.empty() || part == ".") {
            // doubled separators and current-folder components
        } else if (part == ".." && absolute) {
            // A ".." at the root is dropped, so "/../a" is "/a". In a relative path it is kept as
            // a part, since what lies above is unknown.
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else {
            parts.push_back(std::move(part));
        }
        if (slash == std::string::npos) {
            break;
        }
        start = slash + 1;
    }

    std::string result = absolute ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            result += '/';
        }
        result += parts[i];
    }
    // The slash after the name is required: "/private/var/x" becomes "/var/x", while "/private"
    // and "/privateer" stay whole.
    if (result.rfind("/private/", 0) == 0) {
        result.erase(0, std::string("/private").size());
    }
    while (result.size() > 1 && result.back() == '/') {
        result.pop_back();
    }
    return result;
}

bool BundledDataLocation::samePath(const std::string& a, const std::string& b) {
    return normalizedPath(a) == normalizedPath(b);
}

} // namespace orvane::local_engine
