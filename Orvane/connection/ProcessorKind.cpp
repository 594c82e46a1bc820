/*
 * Converts a processor kind to its stored text and back; both functions must agree on the two
 * spellings, or saved profiles fail to decode.
 */
#include "connection/ProcessorKind.h"

namespace orvane::connection {

std::string_view wireValue(ProcessorKind kind) {
    return kind == ProcessorKind::local ? "local" : "remote";
}

std::optional<ProcessorKind> processorKindFromWire(std::string_view value) {
    if (value == "local") {
        return ProcessorKind::local;
    }
    if (value == "remote") {
        return ProcessorKind::remote;
    }
    return std::nullopt;
}

} // namespace orvane::connection
