#pragma once
// The texts and colours of one row of the event catalog: its title, the kind line, the keyframe and
// clip summary, the time with its caption, the camera and the verdict. Pure; main thread.

#include "records/Declarations.h"

#include <QColor>
#include <optional>
#include <string>
#include <vector>

namespace orvane::events {

struct CatalogRowTexts {
    CatalogRowTexts() = delete;

    struct Time {
        std::string line;
        std::string caption;
        QColor captionColor;
    };
    struct Review {
        std::string text;
        QColor color;
    };

    // The label when present and not empty, else the id.
    static std::string title(const records::Event& event);
    // "Marcação manual", the qualification kind, "Evento em andamento" or "Evento registrado".
    static std::string description(const records::Event& event);
    // "<k> quadros-chave • <clip text>".
    static std::string mediaSummary(const records::Event& event);
    static Time time(const records::Event& event);
    // The loaded source's label (or id) for the event's source id; nothing when it is not loaded.
    static std::optional<std::string> sourceName(const records::Event& event,
                                                 const std::vector<records::Source>& sources);
    // The source name, or "Não informada".
    static std::string camera(const records::Event& event, const std::vector<records::Source>& sources);
    static Review review(const records::Event& event);
};

} // namespace orvane::events
