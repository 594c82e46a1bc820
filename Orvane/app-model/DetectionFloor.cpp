/*
 * Turns the optional values of a detection report into Portuguese status sentences. The functions
 * share no state and can be called in any order. A missing mode compares unequal to each known
 * name, so it takes the same path as an unknown one.
 */
#include "app-model/DetectionFloor.h"

#include <QString>
#include <cmath>
#include <limits>

namespace orvane::app {

namespace {

// The whole percentage of a fraction, halves away from zero; nothing when it does not fit.
std::optional<long long> wholePercent(double fraction) {
    // Rounding comes before the range test, so the tested number is the one converted: 0.625
    // becomes 62.5 and then 63.
    const double percent = std::round(fraction * 100.0);
    // The upper test is `>=` because the largest long long is not representable as a double and
    // rounds up to 2^63, which would no longer fit. The minimum is exact, so `<` is enough there.
    if (!std::isfinite(percent) || percent < static_cast<double>(std::numeric_limits<long long>::min()) ||
        percent >= static_cast<double>(std::numeric_limits<long long>::max())) {
        return std::nullopt;
    }
    return static_cast<long long>(percent);
}

} // namespace

std::string DetectionFloor::modeLine(const std::optional<std::string>& floorMode,
                                     const std::optional<double>& floorHorizonY) {
    std::optional<std::string> origin;
    if (floorMode == "degrau_ext" || floorMode == "degrau") {
        origin = "horizonte das anotações";
    } else if (floorMode == "horizonte_estimado") {
        origin = "horizonte estimado";
    }
    if (origin) {
        // An unusable height drops the percentage, not the sentence; 0.42 ends it with "a 42% da
        // altura do quadro."
        const std::optional<long long> percent = floorHorizonY ? wholePercent(*floorHorizonY) : std::nullopt;
        if (!percent) {
            return "Separação vinda do " + *origin + ".";
        }
        return "Separação vinda do " + *origin + ", a " + std::to_string(*percent) + "% da altura do quadro.";
    }
    if (floorMode == "faixa_unica") {
        return "Sem separação entre céu e terreno: o piso do céu vale no quadro inteiro.";
    }
    return "Separação entre céu e terreno não informada por este motor.";
}

std::optional<std::string> DetectionFloor::reasonLine(const std::optional<std::string>& floorMode,
                                                      const std::optional<std::string>& floorReason) {
    if (floorMode == "horizonte_estimado") {
        return "Horizonte estimado pelo motor, sem anotação.";
    }
    if (floorMode != "degrau") {
        return std::nullopt;
    }
    const std::string plain = "As anotações valem apenas dentro das áreas desenhadas.";
    if (!floorReason) {
        return plain;
    }
    // Lowering as Unicode text also folds accented capitals, so "POLÍGONO" matches; the phrases
    // below must stay in lower case.
    const QString reason = QString::fromStdString(*floorReason).toLower();
    // The first matching phrase wins, so the order of these tests matters when a reason contains
    // several.
    if (reason.contains(QStringLiteral("sem polígono de terreno"))) {
        return "Falta anotar o terreno: o piso mais forte vale apenas nas áreas desenhadas.";
    }
    if (reason.contains(QStringLiteral("abaixo do horizonte"))) {
        return "As anotações de céu e terreno se contradizem; revise os contornos.";
    }
    if (reason.contains(QStringLiteral("alto do quadro")) ||
        reason.contains(QStringLiteral("topo de busca"))) {
        return "Há terreno anotado no alto do quadro; o piso não foi estendido para fora do contorno.";
    }
    return plain;
}

std::optional<std::string>
DetectionFloor::countText(const std::optional<std::int64_t>& nObservations,
                          const std::optional<std::map<std::string, std::int64_t>>& bands) {
    if (!nObservations) {
        return std::nullopt;
    }
    std::string text = std::to_string(*nObservations) + (*nObservations == 1 ? " luz" : " luzes");
    if (bands) {
        // A sky count of zero is still shown; the suffix is left out when the "ceu" key is absent.
        if (const auto sky = bands->find("ceu"); sky != bands->end()) {
            return text + " por quadro · " + std::to_string(sky->second) + " no céu";
        }
    }
    return text + " por quadro";
}

} // namespace orvane::app
