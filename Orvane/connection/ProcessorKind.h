#pragma once
// Whether a processor profile names the engine on this machine or one on another machine (every
// profile reached through another server is remote). Stored as its text value.

#include "records/Coding.h"

#include <optional>
#include <string_view>

namespace orvane::connection {

enum class ProcessorKind { local, remote };

// "local" or "remote".
std::string_view wireValue(ProcessorKind kind);
// The kind of an exact, case-sensitive value; nothing for any other text.
std::optional<ProcessorKind> processorKindFromWire(std::string_view value);

} // namespace orvane::connection

template <>
struct orvane::records::Coder<orvane::connection::ProcessorKind> {
    static bool read(const boost::json::value& json, orvane::connection::ProcessorKind& out,
                     ReadContext& ctx) {
        const boost::json::string* text = json.if_string();
        if (text == nullptr) {
            return ctx.mismatch(json);
        }
        const auto kind =
            orvane::connection::processorKindFromWire(std::string_view(text->data(), text->size()));
        if (!kind) {
            return ctx.fail(DecodeError::Kind::corrupted, {}, "tipo de processador desconhecido");
        }
        out = *kind;
        return true;
    }
    static bool write(orvane::connection::ProcessorKind kind, boost::json::value& out, WriteContext&) {
        const std::string_view value = orvane::connection::wireValue(kind);
        out.emplace_string().assign(value.data(), value.size());
        return true;
    }
};
