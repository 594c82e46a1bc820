/*
 * Turns scene records into what the memory screen shows: picker entries, a filtered rule list,
 * single strings and the coloured lines of the context tab. The functions work from their
 * arguments and keep nothing between calls, so a view can run them again on a refresh and compare
 * the results. Optional names fall back to ids through nameOr(), and missing counts and measures
 * become zero or a dash instead of dropping the line. trackLine() differs: without a duration it
 * gives no line at all.
 */
#include "memory/MemoryTexts.h"

#include "presentation/Labels.h"
#include "presentation/Theme.h"
#include "presentation/UnicodeText.h"
#include "records/Formatters.h"
#include "records/Source.h"

#include <cmath>

namespace orvane::memory::MemoryTexts {

using presentation::Labels;
using presentation::Theme;
namespace Formatters = records::Formatters;

namespace {

// An empty label counts as missing, so the id stands in for it and the entry does not show a blank
// name.
std::string nameOr(const std::optional<std::string>& label, const std::string& id) {
    return label && !label->empty() ? *label : id;
}

// Spaces and tabs off both ends; line breaks stay.
std::string trimSpaces(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    // Text made only of spaces and tabs has no first character to keep; without this return,
    // substr() would be given npos as its start and throw std::out_of_range.
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    // Both positions are inclusive, hence the + 1: " ab " has first 1 and last 2, so two
    // characters are kept.
    return text.substr(first, last - first + 1);
}

// Only a missing value becomes the dash; a present zero is still formatted as a number.
std::string numberOrDash(const std::optional<double>& value, int digits) {
    return value ? Formatters::number(*value, digits) : std::string("—");
}

} // namespace

// Walks the sources, not the map, so the entries follow the order of the sources and not the map's
// key order. Scenes filed under an id that no listed source has are left out.
std::vector<SceneOption>
sceneOptions(const std::vector<records::Source>& sources,
             const std::map<std::string, std::vector<records::Scene>>& scenesBySource) {
    std::vector<SceneOption> options;
    for (const records::Source& source : sources) {
        const auto found = scenesBySource.find(source.id);
        // A source whose scenes are not in the map adds no entry; find() is used because the map
        // is const and must not gain an empty one.
        if (found == scenesBySource.end()) {
            continue;
        }
        for (const records::Scene& scene : found->second) {
            options.push_back(
                {scene.id, nameOr(source.label, source.id) + " • " + nameOr(scene.label, scene.id)});
        }
    }
    return options;
}

std::vector<records::Pattern> filteredPatterns(const std::vector<records::Pattern>& patterns,
                                               const std::string& search) {
    // The search text and the texts it is compared with are both lowered, so case does not matter.
    // Only the ends are trimmed: a space between two words must also be present in the match.
    const std::string query = presentation::UnicodeText::lowercased(trimSpaces(search));
    if (query.empty()) {
        return patterns;
    }
    std::vector<records::Pattern> kept;
    for (const records::Pattern& pattern : patterns) {
        using presentation::UnicodeText::lowercased;
        // A missing label is read as empty text, which cannot contain a query that is known here
        // to be non-empty. Such a rule can still be found by its kind or id.
        const bool matches =
            lowercased(pattern.label.value_or(std::string())).find(query) != std::string::npos ||
            lowercased(Labels::patternKind(pattern.kind)).find(query) != std::string::npos ||
            lowercased(pattern.id).find(query) != std::string::npos;
        if (matches) {
            kept.push_back(pattern);
        }
    }
    return kept;
}

std::string countText(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " item" : " itens");
}

std::string displayName(const records::Pattern& pattern) {
    return nameOr(pattern.label, pattern.id);
}

// A note that Labels has for the rule's state takes the place of the general text about the
// preference.
std::string contextHelp(const records::Pattern& pattern) {
    if (std::optional<std::string> note = Labels::patternContextNote(pattern.state)) {
        return *note;
    }
    return "Preferência \"Usar como contexto\" desta regra.";
}

std::string reviewTitle(const records::SceneReviewItem& item, const std::optional<records::Event>& loaded) {
    // Tested for presence only, unlike nameOr(): an empty label that was sent is returned as it
    // is.
    if (item.eventLabel) {
        return *item.eventLabel;
    }
    if (loaded) {
        return nameOr(loaded->label, loaded->id);
    }
    return item.eventId;
}

// A review without a revision number reads as "Rev. 0".
std::string revisionLine(const records::ReviewRevision& review) {
    return "Rev. " + std::to_string(review.revision.value_or(0)) + " • " + Formatters::utc(review.createdAt);
}

std::optional<std::string> trackLine(const std::optional<records::TrackFeatures>& features) {
    if (!features || !features->durationS) {
        return std::nullopt;
    }
    const double duration = *features->durationS;
    std::string line = "Trilha: ";
    // A duration that is present but infinite or not a number keeps the line and shows a dash
    // without the unit, so the speed can still follow it.
    line += std::isfinite(duration) ? Formatters::number(duration, 1) + " s" : std::string("—");
    if (features->meanSpeedPxS) {
        line += " • " + Formatters::measure(features->meanSpeedPxS, 1, " px/s");
    }
    return line;
}

std::string historyLine(const records::JSONValue& entry) {
    const records::JSONValue::Object* members = entry.objectValue();
    const records::JSONValue* action = entry.find("action");
    // An entry that is not an object, or whose "action" is absent or not text, cannot be put into
    // words and is shown as its JSON text.
    if (!members || !action || !action->stringValue()) {
        return entry.display();
    }
    std::string line = Labels::patternHistoryAction(*action->stringValue());
    // Puts the separator before each addition, so the line needs no trimming when later members
    // are absent.
    const auto part = [&](const std::string& text) { line += " • " + text; };
    if (const records::JSONValue* at = entry.find("at"); at && at->stringValue()) {
        part(Formatters::utc(*at->stringValue()));
    }
    if (const records::JSONValue* origin = entry.find("origin"); origin && origin->stringValue()) {
        part(Labels::patternOrigin(*origin->stringValue()));
    }
    if (const records::JSONValue* fields = entry.find("fields"); fields && fields->arrayValue()) {
        std::string names;
        for (const records::JSONValue& field : *fields->arrayValue()) {
            names += names.empty() ? "" : ", ";
            // A changed field that is not text is shown as JSON, so one odd element does not drop
            // the whole list.
            names += field.stringValue() ? Labels::patternField(*field.stringValue()) : field.display();
        }
        if (!names.empty()) {
            part(names);
        }
    }
    // Members beyond the four handled above are appended as they come, so data added to a history
    // entry still reaches the operator.
    for (const auto& [key, member] : *members) {
        if (key != "action" && key != "at" && key != "origin" && key != "fields") {
            part(key + ": " + member.display());
        }
    }
    return line;
}

// Gives five lines without a calibration and six with one, because a calibration adds the
// "Direção" line. Missing counts read as 0, while a missing last review reads as a dash.
std::vector<ContextLine> contextLines(const records::SceneContext& context) {
    std::vector<ContextLine> lines;
    lines.push_back(
        {"Regras ativas", std::to_string(context.patternsActive.value_or(0)), Theme::textPrimary()});
    lines.push_back(
        {"Exemplos revisados", std::to_string(context.reviewedExamples.value_or(0)), Theme::textPrimary()});
    lines.push_back({"Última revisão", context.lastReviewAt ? Formatters::utc(context.lastReviewAt) : "—",
                     Theme::textPrimary()});
    if (!context.site) {
        lines.push_back({"Local", "Não informado", Theme::textSecondary()});
    } else {
        // Each coordinate falls back on its own, so a site with only a latitude still shows it,
        // with dashes for the longitude and elevation.
        const records::Site& site = *context.site;
        lines.push_back({"Local",
                         "lat " + numberOrDash(site.lat, 4) + ", lon " + numberOrDash(site.lon, 4) + ", " +
                             numberOrDash(site.elevM, 0) + " m",
                         Theme::textPrimary()});
    }
    if (!context.calibration) {
        lines.push_back({"Calibração", "Sem calibração", Theme::textSecondary()});
    } else {
        const records::Calibration& calibration = *context.calibration;
        lines.push_back({"Calibração",
                         Labels::calibrationQuality(calibration.quality) + " (v" +
                             std::to_string(calibration.version.value_or(0)) + ")",
                         Theme::textPrimary()});
        lines.push_back({"Direção",
                         "az " + numberOrDash(calibration.centerAzDeg, 1) + "°, alt " +
                             numberOrDash(calibration.centerAltDeg, 1) + "°, FOV " +
                             numberOrDash(calibration.fovHDeg, 1) + "°",
                         Theme::textPrimary()});
    }
    return lines;
}

} // namespace orvane::memory::MemoryTexts
