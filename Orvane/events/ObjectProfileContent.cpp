/*
 * Decides which data describe an object and turns them into the texts of its profile. A first
 * group of functions chooses between an event and a track: whether the track is the event's main
 * one governs whose hypothesis and features may be used. The others take the chosen features and
 * format them, falling back to another source or a fixed word, or leaving the value out. They keep
 * no state, so the results depend on the arguments alone.
 */
#include "events/ObjectProfileContent.h"

#include "presentation/Labels.h"
#include "presentation/UnicodeText.h"
#include "records/EventQueries.h"
#include "records/Formatters.h"

#include <cmath>

namespace orvane::events {

namespace {

using records::Formatters::number;

// Treats an absent value like NaN or infinity, so a caller may dereference the value once this is
// true.
bool finite(const std::optional<double>& value) {
    return value && std::isfinite(*value);
}

// A missing event or a missing state counts as not active.
bool isActive(const std::optional<records::Event>& event) {
    return event && event->state && *event->state == "active";
}

} // namespace

// Tells whether the event's own conclusions may be applied to this track. Without an event there
// is nothing to confuse the track with, so the answer is yes.
bool ObjectProfileContent::isPrimary(const std::optional<records::Event>& event,
                                     const std::optional<std::string>& trackID) {
    if (!event) {
        return true;
    }
    if (!trackID) {
        return false;
    }
    // A named primary track settles the matter; the list of tracks is then not consulted.
    if (event->primaryTrackId) {
        return *event->primaryTrackId == *trackID;
    }
    // Without a named one, only a sole track can stand for the event: with the list {a}, track a
    // is primary, but with {a, b} neither is, and an absent list gives no.
    const std::vector<std::string> ids = event->trackIds.value_or(std::vector<std::string>{});
    return ids.size() == 1 && ids.front() == *trackID;
}

std::optional<records::Hypothesis>
ObjectProfileContent::hypothesis(const std::optional<records::Event>& event,
                                 const std::optional<std::string>& trackID) {
    // While the event is active no hypothesis is given, not even for its primary track.
    if (!event || isActive(event)) {
        return std::nullopt;
    }
    if (isPrimary(event, trackID)) {
        return records::topHypothesis(*event);
    }
    return std::nullopt;
}

// Prefers the event's features, but only once it is no longer active and for its primary track.
// Otherwise the track's own are used, which may be absent too.
std::optional<records::TrackFeatures>
ObjectProfileContent::features(const std::optional<records::Event>& event,
                               const std::optional<records::Track>& track,
                               const std::optional<std::string>& trackID) {
    // The id is checked so that the features of another track are never shown for this object.
    const bool matches = track && trackID && track->id == *trackID;
    if (event && !isActive(event) && isPrimary(event, trackID) && event->features) {
        return event->features;
    }
    if (matches) {
        return track->features;
    }
    return std::nullopt;
}

std::string ObjectProfileContent::appearance(const std::optional<records::TrackFeatures>& features,
                                             const std::optional<std::string>& polarity) {
    if (features) {
        std::string detail = presentation::Labels::appearanceDetail(features);
        // This word is how the label reports that it knows nothing, so the polarity gets its turn:
        // with polarity "escuro" the result is "silhueta escura". The comparison is exact and
        // depends on the wording used in Labels.
        if (detail != "desconhecida") {
            return detail;
        }
    }
    if (polarity) {
        if (*polarity == "escuro") {
            return "silhueta escura";
        }
        if (*polarity == "claro") {
            return "ponto claro";
        }
        if (*polarity == "misto") {
            return "contraste misto";
        }
    }
    return "desconhecida";
}

std::string ObjectProfileContent::shape(const std::optional<records::TrackFeatures>& features) {
    if (!features || !features->shapeLabel) {
        return "não resolvida";
    }
    std::string label = presentation::UnicodeText::trimmed(*features->shapeLabel);
    // An empty label and the unresolved one both become the feminine form, which agrees with
    // "Forma", the key it is shown under.
    if (label.empty() || label == "não resolvido") {
        return "não resolvida";
    }
    return label;
}

std::optional<std::string>
ObjectProfileContent::sizeText(const std::optional<records::TrackFeatures>& features,
                               std::optional<double> boxW, std::optional<double> boxH) {
    // The measured size wins when it is finite and above zero; zero falls through to the box.
    if (features && finite(features->apparentSizePx) && *features->apparentSizePx > 0) {
        return number(*features->apparentSizePx, 1) + " px";
    }
    // The geometric mean of the sides gives one length for the box: 16 by 9 gives the root of 144,
    // which is 12. The suffix tells the reader that it comes from the box.
    if (finite(boxW) && finite(boxH) && *boxW > 0 && *boxH > 0) {
        return number(std::sqrt(*boxW * *boxH), 1) + " px (caixa medida)";
    }
    return std::nullopt;
}

// Joins up to three parts, each left out when its value is missing or not finite. A linearity of
// 0.97, a turn of 20 degrees and a speed of 130 give "retilínea • mudança de rumo 20° • 130 px/s".
std::optional<std::string>
ObjectProfileContent::trajectoryText(const std::optional<records::TrackFeatures>& features) {
    if (!features) {
        return std::nullopt;
    }
    std::vector<std::string> parts;
    // The limit itself counts as straight: 0.95 is "retilínea", 0.94 "irregular".
    if (finite(features->linearityR2)) {
        parts.emplace_back(*features->linearityR2 >= 0.95 ? "retilínea" : "irregular");
    }
    if (finite(features->headingChangeDeg) && *features->headingChangeDeg >= 15) {
        parts.push_back("mudança de rumo " + number(*features->headingChangeDeg, 0) + "°");
    }
    if (finite(features->meanSpeedPxS) && *features->meanSpeedPxS > 0) {
        parts.push_back(number(*features->meanSpeedPxS, 0) + " px/s");
    }
    // Has to come before front(), which is undefined on an empty vector.
    if (parts.empty()) {
        return std::nullopt;
    }
    std::string joined = parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i) {
        joined += " • " + parts[i];
    }
    return joined;
}

// The order of the checks is the order of the rows. A missing value adds no row, so the list may
// be empty.
std::vector<ObjectProfileContent::Row>
ObjectProfileContent::secondary(const std::optional<records::TrackFeatures>& features,
                                const std::optional<records::Track>& track,
                                const std::optional<records::TrackObservation>& observation) {
    std::vector<Row> rows;
    if (features) {
        const records::TrackFeatures& f = *features;
        if (finite(f.durationS)) {
            rows.emplace_back("Duração", number(*f.durationS, 1) + " s");
        }
        // A speed of zero gets a row here, while trajectoryText leaves it out.
        if (finite(f.meanSpeedPxS)) {
            rows.emplace_back("Vel. média", number(*f.meanSpeedPxS, 1) + " px/s");
        }
        if (finite(f.pathLengthPx)) {
            rows.emplace_back("Percurso", number(*f.pathLengthPx, 0) + " px");
        }
        if (finite(f.peakBrightness)) {
            rows.emplace_back("Brilho de pico", number(*f.peakBrightness, 0));
        }
        if (f.polarity) {
            rows.emplace_back("Polaridade", *f.polarity);
        }
        // A fraction from 0 to 1 is shown as a percentage: 0.25 becomes 25%.
        if (finite(f.darkFraction)) {
            rows.emplace_back("Fração escura", number(*f.darkFraction * 100, 0) + "%");
        }
        if (finite(f.shapeResolvedFraction)) {
            rows.emplace_back("Fração resolvida", number(*f.shapeResolvedFraction, 2));
        }
        if (finite(f.shapeAspectRatio)) {
            rows.emplace_back("Aspecto", number(*f.shapeAspectRatio, 2));
        }
        if (f.shapeVariation) {
            rows.emplace_back("Variação", number(*f.shapeVariation, 2));
        }
        if (finite(f.shapeMaxGapS)) {
            rows.emplace_back("Maior intervalo", number(*f.shapeMaxGapS, 2) + " s");
        }
        // The label appears here as it was recorded, without the trimming and rewording that
        // shape() applies.
        if (f.shapeLabel && !f.shapeLabel->empty()) {
            rows.emplace_back("Rótulo de forma", *f.shapeLabel);
        }
        if (f.morphologyNote && !f.morphologyNote->empty()) {
            rows.emplace_back("Nota", *f.morphologyNote);
        }
    }
    // Read from the track itself, so this row can appear even when there are no features.
    if (track && track->observedRatio) {
        rows.emplace_back("Observada", number(*track->observedRatio * 100, 0) + "%");
    }
    // These two describe a single observation rather than the whole track, and come last.
    if (observation) {
        if (observation->shapeStatus) {
            rows.emplace_back("Contorno", *observation->shapeStatus);
        }
        if (finite(observation->shapeEdgeWidthPx)) {
            rows.emplace_back("Borda", number(*observation->shapeEdgeWidthPx, 2) + " px");
        }
    }
    return rows;
}

} // namespace orvane::events
