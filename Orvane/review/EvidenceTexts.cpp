/*
 * Turns event, track and context records into the finished Portuguese strings, and in places the
 * colours, that the evidence column displays. The functions keep no state and do not depend on a
 * call order; optional results are empty when there is nothing to state, so the caller can leave
 * out the line. Missing numbers are never shown as zero: depending on the field, a placeholder
 * takes their place or the row is dropped.
 */
#include "review/EvidenceTexts.h"

#include "presentation/Labels.h"
#include "presentation/Theme.h"
#include "records/EventContext.h"
#include "records/Formatters.h"

#include <QString>
#include <cmath>

namespace orvane::review {

using presentation::Labels;
using presentation::Theme;
using records::Formatters::number;

namespace {

// Two placeholders with different meanings: the dash stands for an absent value, while "Não
// medido" is for quantities that count only when movement was measured.
constexpr const char* dash = "—";
constexpr const char* notMeasured = "Não medido";

MeasurementLine row(std::string key, std::string value) {
    return {MeasurementLine::Kind::row, std::move(key), std::move(value)};
}

MeasurementLine caption(std::string text) {
    return {MeasurementLine::Kind::caption, {}, std::move(text)};
}

// The unit is joined to real values only, so a missing heading reads "—" and not "—°".
std::string valueOr(const std::optional<double>& value, int digits, const std::string& unit = {}) {
    return value ? number(*value, digits) + unit : std::string(dash);
}

// Both conditions must hold. A stored path length of 0 with measured false reads "Não medido", not
// "0 px", which would claim an object that stood still.
std::string measuredOr(bool measured, const std::optional<double>& value, int digits,
                       const std::string& unit) {
    return measured && value ? number(*value, digits) + unit : std::string(notMeasured);
}

} // namespace

std::optional<records::Track>
EvidenceTexts::primaryTrack(const std::optional<records::Event>& event,
                            const std::optional<std::vector<records::Track>>& tracks) {
    if (!event || !tracks || tracks->empty()) {
        return std::nullopt;
    }
    if (event->primaryTrackId) {
        for (const records::Track& track : *tracks) {
            if (track.id == *event->primaryTrackId) {
                return track;
            }
        }
    }
    // Reached when the event names no track and also when the named one is not among the loaded
    // tracks, so the result may be a different track from the one the event names. front() is
    // valid because an empty list returned earlier.
    return tracks->front();
}

std::string EvidenceTexts::qualificationLine(const records::Qualification& qualification) {
    return "Qualificação: " + Labels::qualificationKind(qualification.kind);
}

std::optional<std::string> EvidenceTexts::regionLine(const records::Event& event) {
    if (!event.qualification || !event.qualification->regionsContext ||
        event.qualification->regionsContext->empty()) {
        return std::nullopt;
    }
    std::string line = "Região da cena: ";
    bool first = true;
    for (const records::RegionContext& region : *event.qualification->regionsContext) {
        line += (first ? "" : ", ") + Labels::regionKind(records::regionContextKind(region));
        first = false;
    }
    // The version only qualifies a list of regions; an event with a version but no regions has
    // already returned without a line.
    if (event.regionsVersion) {
        line += " (v" + std::to_string(*event.regionsVersion) + ")";
    }
    return line;
}

// The first eight rows always appear, with placeholders where needed, so the top of the group
// keeps its shape from event to event. Everything after them is added only when its data is
// present.
std::vector<MeasurementLine> EvidenceTexts::measurementLines(const records::TrackFeatures& f, bool measured,
                                                             const std::optional<records::Track>& primary) {
    std::vector<MeasurementLine> lines;
    // A duration that is NaN or infinite is treated like a missing one and shows the dash.
    const bool finiteDuration = f.durationS && std::isfinite(*f.durationS);
    lines.push_back(row("Duração", finiteDuration ? number(*f.durationS, 1) + " s" : std::string(dash)));
    lines.push_back(row("Percurso", measuredOr(measured, f.pathLengthPx, 0, " px")));
    lines.push_back(row("Vel. na imagem", measuredOr(measured, f.meanSpeedPxS, 1, " px/s")));
    lines.push_back(row("Linearidade R²", valueOr(f.linearityR2, 2)));
    lines.push_back(row("Rumo (imagem)", valueOr(f.headingDeg, 0, "°")));
    lines.push_back(row("Intermitência", valueOr(f.blinkRatio, 2)));
    lines.push_back(row("Brilho de pico", measuredOr(measured, f.peakBrightness, 0, "")));
    lines.push_back(row("Alongamento", valueOr(f.meanElongation, 2)));

    if (f.polarity) {
        std::string value = capitalized(*f.polarity);
        // The fraction runs from 0 to 1 and is shown as a percentage: 0.75 adds " (75% escuras)".
        // It is never shown without a polarity.
        if (f.darkFraction) {
            value += " (" + number(*f.darkFraction * 100, 0) + "% escuras)";
        }
        lines.push_back(row("Polaridade", value));
        if (std::optional<std::string> note = Labels::polarityCaption(f.polarity)) {
            lines.push_back(caption(*note));
        }
    }
    // Here and in the next two checks, zero counts as no measurement and drops the row. NaN fails
    // the comparison too, so it is dropped as well.
    if (f.meanLocalBackground && *f.meanLocalBackground > 0) {
        lines.push_back(row("Fundo local", number(*f.meanLocalBackground, 0) + " (0-255)"));
    }
    if (f.apparentSizePx && *f.apparentSizePx > 0) {
        lines.push_back(row("Tamanho aparente", number(*f.apparentSizePx, 1) + " px"));
    }
    if (f.meanEdgeSharpness && *f.meanEdgeSharpness > 0) {
        lines.push_back(row("Nitidez de borda", number(*f.meanEdgeSharpness, 1) + " níveis/px"));
    }
    // Tested for being non-zero rather than positive, so a negative ratio keeps its row. The
    // caption goes with the row because the figure describes the surroundings, not the object.
    if (f.meanSkyRatio && *f.meanSkyRatio != 0) {
        lines.push_back(row("Razão azul-vermelho do entorno", number(*f.meanSkyRatio, 2)));
        lines.push_back(
            caption("Medição do fundo ao redor da fonte, não do objeto. Alta em céu azul limpo, perto "
                    "de zero em cinza, nuvem ou terreno. Não é um veredito sobre nuvem."));
    }
    if (f.morphologyNote && !f.morphologyNote->empty()) {
        lines.push_back(caption(*f.morphologyNote));
    }
    if (f.imageSpeedNote) {
        lines.push_back(caption(*f.imageSpeedNote));
    }
    // A ratio of 0.5 over 40 evaluated frames reads "50% dos quadros avaliados (40)"; without the
    // count the brackets are left out.
    if (primary && primary->observedRatio) {
        std::string value = number(*primary->observedRatio * 100, 0) + "% dos quadros avaliados";
        if (primary->nEvaluated) {
            value += " (" + std::to_string(*primary->nEvaluated) + ")";
        }
        lines.push_back(row("Observada", value));
    }
    // Comparing the optional with true makes an unset flag count as not truncated.
    if (primary && primary->windowTruncated == true) {
        lines.push_back({MeasurementLine::Kind::warning,
                         {},
                         "Trilha truncada na visualização; trajetória completa no exporte"});
    }
    return lines;
}

// Works on QString so that accented letters change case as characters and not as UTF-8 bytes. Only
// white space starts a new word: "azul-claro" becomes "Azul-claro". Spaces are copied as they are.
std::string EvidenceTexts::capitalized(const std::string& text) {
    const QString source = QString::fromStdString(text);
    QString out;
    out.reserve(source.size());
    bool wordStart = true;
    for (const QChar c : source) {
        if (c.isSpace()) {
            wordStart = true;
            out += c;
        } else {
            out += wordStart ? c.toUpper() : c.toLower();
            wordStart = false;
        }
    }
    return out.toStdString();
}

std::optional<TimeReferenceLines> EvidenceTexts::timeReference(const std::optional<records::TimeRef>& start) {
    if (!start || !start->captureUtc) {
        return std::nullopt;
    }
    const std::optional<double>& uncertainty = start->captureUtcUncertaintyS;
    const bool receipt = start->timeOrigin == "wallclock_receipt";
    TimeReferenceLines lines;
    lines.line = Labels::timeRefKey(start) + ": " + records::Formatters::utc(start->captureUtc) + " • " +
                 (uncertainty && std::isfinite(*uncertainty) ? "± " + number(*uncertainty, 2) + " s"
                                                             : std::string("incerteza desconhecida"));
    // A reception time stays orange even when an uncertainty is given, since the delay before
    // reception is unknown.
    lines.color = !uncertainty || receipt ? Theme::orange() : Theme::textSecondary();
    if (receipt) {
        lines.receiptNote = "Hora de recepção (atraso desconhecido); não é hora de captura.";
    }
    return lines;
}

std::string EvidenceTexts::sceneLearningLine(const std::vector<records::PatternMatch>& matches) {
    std::string line = "Aprendizado desta cena: ";
    bool first = true;
    for (const records::PatternMatch& match : matches) {
        // Matches without a label are skipped, and first changes only once a label is written.
        // With labels none, "a", "b" the list reads "a, b", without a leading comma.
        if (match.label) {
            line += (first ? "" : ", ") + *match.label;
            first = false;
        }
    }
    return line;
}

ContextMatchRow EvidenceTexts::contextMatch(const records::JSONValue& match) {
    ContextMatchRow row;
    row.chip = records::matchConfidence(match);
    // chipColor is set only together with chip, so callers must test chip before using it. Any
    // confidence other than "alta" or "moderada" gets the cautious orange.
    if (row.chip) {
        row.chipColor = *row.chip == "alta"       ? Theme::cyan()
                        : *row.chip == "moderada" ? Theme::yellow()
                                                  : Theme::orange();
    }
    std::optional<std::string> summary = records::matchSummary(match);
    // A match without a summary falls back to the display text of the whole JSON value, so the
    // record is still listed.
    row.text = summary ? *summary : match.display(records::JSONValue::Booleans::capitalised);
    return row;
}

} // namespace orvane::review
