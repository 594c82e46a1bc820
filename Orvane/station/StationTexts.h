#pragma once
// The station screens' own texts and the numbers of their forms: what a row, a card or a panel line
// reads for the records it is given, and how a typed number is read and written back. Pure
// functions, so that each rule can be checked without widgets.

#include "local-engine/AppIdentity.h"
#include "records/Calibration.h"
#include "records/CalibrationReview.h"
#include "records/Declarations.h"
#include "records/OverlayStars.h"
#include "records/RawObject.h"
#include "records/Scene.h"

#include <QColor>
#include <boost/json/object.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::station {

// A text with the colour it is drawn in.
struct ColouredText {
    std::string text;
    QColor color;
    bool operator==(const ColouredText&) const = default;
};

namespace texts {

// ---- Shared -------------------------------------------------------------------------------------

// The label when present and not empty, else the id.
std::string displayName(const std::optional<std::string>& label, const std::string& id);
std::string displayName(const records::Source& source);
std::string displayName(const records::Scene& scene);

// Kinds "rtsp" and "usb" are live streams.
bool isLiveKind(const std::optional<std::string>& kind);

// A number typed into a station form: commas become points, spaces and tabs are trimmed at both
// ends, and the rest must be one whole number in the C notation (sign, digits, point, exponent, or
// the hexadecimal form). Nothing for anything else, and for infinities and not-a-number, which no
// JSON body can carry.
std::optional<double> readNumber(std::string_view text);
// Whether the text is a number written in that notation whose size no double holds ("1e999").
bool isNumberOutOfRange(std::string_view text);

// The shortest text that reads back as the same double, with a point and at least one fraction
// digit (760.0, -23.5, 0.25; exponent notation for very small or large values).
std::string numberText(double value);
std::string numberText(const std::optional<double>& value); // empty when absent

// ---- Station screen and source list -------------------------------------------------------------

// "v" + version ("?" when absent) + " · " + the commit's first 12 characters ("sem compilação" when
// absent): enough to tell two builds apart.
std::string versionLine(const local_engine::AppIdentity::ClientBuildStamp& stamp);
// The same line with the whole commit, for its help.
std::string versionHelp(const local_engine::AppIdentity::ClientBuildStamp& stamp);
// The first 12 characters of a commit, as it is shown.
std::string shortCommit(const std::string& commit);
// The help of "Verificar atualização…": what the update window of this edition does. A public
// edition's window only shows where new versions are published; the private one checks and installs.
std::string updatesHelp(bool publicEdition);

// "3 fontes em Este Mac", "1 fonte em ...".
std::string countLine(std::size_t count, const std::string& processorName);
// "1 " + `one`, else the count and `many` ("0 regiões", "2 regiões"): a count and its word agree.
std::string counted(std::int64_t count, std::string_view one, std::string_view many);

// The symbol drawn for a source kind.
std::string sourceIcon(const std::optional<std::string>& kind);

// ---- Scene tab ----------------------------------------------------------------------------------

// The scene the tab works on: the one the source names, else the last one listed.
std::optional<records::Scene> currentScene(const std::optional<records::Source>& source,
                                           const std::vector<records::Scene>& scenes);

// "Calibração " + quality label + " v" + version; green only for "validated".
ColouredText calibrationChip(const std::optional<records::Calibration>& calibration);

// What a number field of the site or direction form says under itself: nothing for an empty field
// (its key is left out) or a number, a short explanation for any other text (the range for a number
// too large to hold).
std::optional<std::string> numberFieldProblem(std::string_view text);

// {"site": {"origin": "manual", "lat", "lon", "elev_m"}}; each number only when its field holds one.
// Nothing at all when a field holds text that is not a number: the engine replaces the whole site, so
// leaving that key out would erase the stored value.
std::optional<boost::json::object> siteBody(const std::string& lat, const std::string& lon,
                                            const std::string& elev);
// Whether the engine holds in `scene` exactly the site that `body` (made by siteBody) would write.
bool siteHeld(const boost::json::object& body, const std::optional<records::Scene>& scene);
// {"notes", "center_az_deg", "center_alt_deg", "roll_deg", "fov_h_deg"}; nothing when a number field
// holds text that is not a number.
std::optional<boost::json::object> calibrationBody(const std::string& notes, const std::string& az,
                                                   const std::string& alt, const std::string& roll,
                                                   const std::string& fov);

// The three rows under the direction form, for a scene with a calibration.
std::string residualText(const records::Calibration& calibration);
std::string imageText(const records::Calibration& calibration);
std::string validatedAtText(const records::Calibration& calibration);

// ---- Calibration star review ----------------------------------------------------------------------

struct StarsRow {
    std::string value;
    QColor color;
    std::optional<std::string> caption;
    bool operator==(const StarsRow&) const = default;
};
// The "Catálogo de estrelas" row: `active` tells whether the selected source is the active one.
StarsRow starsRow(bool active, const std::optional<records::OverlayStars>& stars);

// "Pontos medidos": count, " • " and the points-source label.
std::string pointsText(const records::CalibrationReviewResult& result);
// "Resíduo mediano": the median, or the no-measurement text in orange.
ColouredText medianText(const records::CalibrationReviewResult& result);

struct ResidualRow {
    std::string name;
    // With a star: its name and magnitude, and the residual; without one: the radius text.
    std::optional<std::string> starText;
    std::optional<std::string> residualText;
    std::optional<std::string> noStarText;
    bool operator==(const ResidualRow&) const = default;
};
ResidualRow residualRow(const records::StarResidual& residual,
                        const records::CalibrationReviewResult& result);

// "Última medição registrada: ..." of the scene's stored check.
std::string lastRecordedLine(const records::StarReview& review);

// ---- Stream time calibration ----------------------------------------------------------------------

// The first problem of the form, or nothing when it can be sent.
std::optional<std::string> timeCalibrationProblem(const std::string& latency, const std::string& uncertainty);
// The PUT body; nothing when either number is unreadable.
std::optional<boost::json::object> timeCalibrationBody(const std::string& latency,
                                                       const std::string& uncertainty,
                                                       const std::string& method, double validForS,
                                                       const std::string& note);
// A remaining validity in seconds, as a sentence; nothing for an absent or non-finite value.
std::optional<std::string> remainingText(const std::optional<double>& seconds);
// "Habilita: ... Fora da tolerância: ..."; `color` orange when something is blocked. Nothing when
// both lists are empty.
std::optional<ColouredText> correlationLine(const std::optional<std::vector<std::string>>& enabled,
                                            const std::optional<std::vector<std::string>>& blocked);
std::string correlationName(const std::string& key);
// Seconds with up to two digits and " s", or "—".
std::string secondsText(const std::optional<double>& seconds);
std::string versionText(const std::optional<std::int64_t>& version); // "v3" or "—"

// ---- Station inspector ----------------------------------------------------------------------------

// "1920×1080 · 30 q/s"; nothing without a width or a rate.
std::optional<std::string> requestedFormat(const std::optional<records::SourceOptions>& options);
// "atraso 0,35 s ± 0,05 s (v2)".
std::string timeCalibrationSummary(const records::TimeCalibration& calibration);

// Which option a source's "Salvar" can change: "loop_file" for media files, else "resume_on_start".
std::string optionKey(const std::optional<std::string>& kind);
// The option's value as the source holds it (false when absent).
bool optionValue(const records::Source& source);

// What the editing form was filled from: the source's label and option as they were then.
struct SourceFormBaseline {
    std::string label;
    bool option = false;
    bool operator==(const SourceFormBaseline&) const = default;
};
SourceFormBaseline baseline(const records::Source& source);
// The PATCH body of "Salvar": only the fields the operator changed from `base`; nothing when none.
std::optional<boost::json::object> sourcePatchBody(const records::Source& source,
                                                   const SourceFormBaseline& base, const std::string& label,
                                                   bool option);

// Scene cards: "Calibração Validada v3 • <date>" and "3 regiões (2 ativas) • máscara v5".
std::string sceneCardCalibration(const records::Scene& scene);
std::optional<std::string> sceneCardMask(const records::Scene& card,
                                         const std::optional<records::Scene>& fresh);

// ---- Validation runs ------------------------------------------------------------------------------

// The first of "path" and "source_path" that is a string.
std::optional<std::string> runPath(const records::RawObject& run);
// Its last path piece, or "—".
std::string runFileName(const records::RawObject& run);
// The first of "state" and "status" that is a string.
std::optional<std::string> runState(const records::RawObject& run);
std::optional<std::string> runString(const records::RawObject& run, std::string_view key);
// "1 execuções" or "Nunca executado".
std::string runCountText(std::size_t count);

// ---- Read-only processor ------------------------------------------------------------------------

// What the scene tab and the validation tab say on a read-only processor: what a read key shows,
// and where the rest is done.
inline constexpr const char* sceneReadOnlyNote =
    "Somente leitura: a cena, o local e a calibração aparecem como o servidor de origem os guarda. "
    "Alterações são feitas lá, com acesso de administrador.";
inline constexpr const char* runsReadOnlyCount = "Somente leitura";
inline constexpr const char* runsReadOnlyTitle = "Execuções de validação não disponíveis";
inline constexpr const char* runsReadOnlySubtitle =
    "Uma chave de leitura mostra a câmera, o estado, as fontes, as cenas e os eventos. As execuções de "
    "validação são vistas e iniciadas no servidor de origem, com acesso de administrador.";

} // namespace texts
} // namespace orvane::station
