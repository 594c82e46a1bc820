#pragma once
// The engine request bodies the source operations build from a wizard draft. Keys are the engine's
// snake_case keys; an absent value is left out rather than sent as null.

#include "app-model/CameraWizardDraft.h"

#include <boost/json/object.hpp>
#include <optional>
#include <string>
#include <variant>

namespace orvane::app {

struct SourceRequests {
    static constexpr std::string_view noKindText = "Escolha a origem da câmera.";

    // The body of a new source; the draft has a kind.
    static boost::json::object newSource(const CameraWizardDraft& draft);

    // The change of an edited source, or the text that refuses it before anything is sent. A changed
    // connection carries the new address, path, or camera and frame format; nothing that the operator
    // changed is left out.
    static std::variant<boost::json::object, std::string> update(const CameraWizardDraft& draft,
                                                                 bool connectionChanged);
};

} // namespace orvane::app
