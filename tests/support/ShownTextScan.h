#pragma once
// What must never reach a text the operator reads: the English words of the libraries and of the
// operating system (JSON reader, network layer, runtime errors), the engine's internal keys, and the
// names of the application's own hidden files. `foreignParts` answers the entries of that table found
// in a text, so a test can say which one slipped through.

#include <string>
#include <string_view>
#include <vector>

namespace orvane::testing {

inline const std::vector<std::string_view>& foreignTextTable() {
    static const std::vector<std::string_view> table = {
        // JSON reader.
        "syntax error",
        "incomplete JSON",
        "extra data",
        "illegal",
        "expected",
        // Network layer and operating system.
        "Connection refused",
        "Connection reset",
        "Connection closed",
        "timed out",
        "Operation canceled",
        "not found",
        "Host ",
        "Network",
        "SSL",
        "handshake",
        "Socket",
        "Unknown error",
        "Error transferring",
        "server replied",
        "No such file",
        "Permission denied",
        "No space left",
        "Read-only file system",
        "Broken pipe",
        "[Errno",
        "errno",
        "Errno",
        // The engine's internal keys.
        "storage.",
        "recording.",
        "detection.",
        "alerts.",
        "server.",
        "budget_mb",
        "min_free_mb",
        "aeronave_provavel",
        "_possivel",
        "_provavel",
        // Numbers that are not finite, as the C and Qt formatters write them.
        "NaN",
        "nan",
        "∞",
        // The application's hidden working files.
        ".orvane-export-",
        "orvane-download-",
        // Punctuation of texts glued together.
        ".;",
        "..",
        ". .",
    };
    return table;
}

inline std::vector<std::string> foreignParts(std::string_view text) {
    std::vector<std::string> found;
    for (const std::string_view part : foreignTextTable()) {
        if (text.find(part) != std::string_view::npos) {
            found.emplace_back(part);
        }
    }
    return found;
}

} // namespace orvane::testing
