/*
 * Checks the values collected for a new rule and turns them into its parameters. The kind decides
 * which fields count, and both the checks and the parameters ask usesZone(), so a position is sent
 * exactly when it has been checked. params() does not validate: call it once problem() returns
 * nothing.
 */
#include "memory/NewRuleDraft.h"

#include "memory/PatternParams.h"
#include "presentation/UnicodeText.h"

#include <cmath>

namespace orvane::memory {

const std::vector<std::pair<std::string, std::string>>& NewRuleDraft::ruleKinds() {
    static const std::vector<std::pair<std::string, std::string>> kinds{
        {"fixed_light_zone", "Zona de luz fixa"}, {"recurring_blink", "Piscar recorrente"},
        {"reflection_zone", "Zona de reflexo"},   {"ignore_zone", "Zona a ignorar"},
        {"custom_note", "Nota personalizada"},
    };
    return kinds;
}

bool NewRuleDraft::usesZone() const {
    // The restriction flag counts for a blink only, so a value left on from an earlier choice does
    // not affect the other kinds.
    return PatternParams::zoneKinds().contains(kind) || (kind == "recurring_blink" && restrictToZone);
}

std::optional<std::string> NewRuleDraft::problem() const {
    if (kind == "recurring_blink") {
        // NaN compares false with both bounds, so the range test below would let it through; it
        // has to be caught first.
        if (!std::isfinite(periodS)) {
            return "Informe um período numérico.";
        }
        if (periodS < 0.2 || periodS > 5.0) {
            return "O período deve ficar entre 0,2 s e 5,0 s (faixa em que a intermitência é medível).";
        }
    }
    if (usesZone()) {
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(radius)) {
            return "Informe x, y e raio numéricos.";
        }
        if (x < 0 || x > 1 || y < 0 || y > 1) {
            return "x e y devem ficar entre 0 e 1 (coordenadas normalizadas da imagem).";
        }
        if (!(radius > 0) || radius > 0.5) {
            return "O raio deve ser maior que 0 e no máximo 0,5.";
        }
    }
    if (kind == "custom_note") {
        // Trimming serves this test only: a note of spaces is refused, while params() sends the
        // note as typed.
        const bool blank = presentation::UnicodeText::trimmed(note).empty();
        if (blank) {
            return "Escreva a nota.";
        }
    }
    return std::nullopt;
}

boost::json::object NewRuleDraft::params() const {
    boost::json::object params;
    if (kind == "recurring_blink") {
        params["period_s"] = periodS;
    }
    if (usesZone()) {
        params["x"] = x;
        params["y"] = y;
        params["radius"] = radius;
    }
    if (kind == "custom_note") {
        params["note"] = note;
    }
    return params;
}

std::string NewRuleDraft::chosenLabel() const {
    if (!label.empty()) {
        return label;
    }
    for (const auto& [key, name] : ruleKinds()) {
        if (key == kind) {
            return name;
        }
    }
    return kind;
}

} // namespace orvane::memory
