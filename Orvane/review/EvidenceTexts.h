#pragma once
// The texts of the review inspector's evidence of the primary object: the qualification lines, the
// measurement rows with their captions, the time reference, the scene-learning line and the public
// context rows. Facts with their provenance, never a confidence number. Pure functions.

#include "records/Event.h"
#include "records/JSONValue.h"
#include "records/Track.h"

#include <QColor>
#include <optional>
#include <string>
#include <vector>

namespace orvane::review {

// One line of the measurements group: a key and value row, or a caption line under it.
struct MeasurementLine {
    enum class Kind { row, caption, warning };
    Kind kind = Kind::row;
    std::string key;  // rows only
    std::string text; // the value of a row, the text of a caption
    bool operator==(const MeasurementLine&) const = default;
};

struct TimeReferenceLines {
    std::string line;
    QColor color;
    std::optional<std::string> receiptNote;
};

struct ContextMatchRow {
    std::optional<std::string> chip;
    QColor chipColor;
    std::string text;
};

struct EvidenceTexts {
    EvidenceTexts() = delete;

    // The event's primary track among its loaded tracks, else the first loaded track; none without
    // the event or without tracks.
    static std::optional<records::Track>
    primaryTrack(const std::optional<records::Event>& event,
                 const std::optional<std::vector<records::Track>>& tracks);

    static std::string qualificationLine(const records::Qualification& qualification);
    // "Região da cena: a, b (v3)"; none without region context.
    static std::optional<std::string> regionLine(const records::Event& event);

    // The rows of the measurements group, in order; `measured` says whether movement was measured.
    static std::vector<MeasurementLine> measurementLines(const records::TrackFeatures& features,
                                                         bool measured,
                                                         const std::optional<records::Track>& primaryTrack);
    // "Escuro", "Ponto Claro": each word's first letter upper case, the rest lower case.
    static std::string capitalized(const std::string& text);

    // For a start with a capture time; none otherwise.
    static std::optional<TimeReferenceLines> timeReference(const std::optional<records::TimeRef>& start);

    static std::string sceneLearningLine(const std::vector<records::PatternMatch>& matches);
    static ContextMatchRow contextMatch(const records::JSONValue& match);
};

} // namespace orvane::review
