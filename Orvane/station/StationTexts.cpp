/*
 * Turns station records and typed form fields into the Portuguese texts, colours and JSON bodies
 * of the station screens. Typed numbers pass through readWrittenNumber, whose result readNumber
 * and isNumberOutOfRange split into finite and overflowing values; the field messages and the
 * request bodies both rest on that split, so they agree on what counts as a number. The site,
 * direction and time bodies come back as nothing, not half filled, when a number field cannot be
 * read. Record texts are put together from counted, integer, Formatters and Labels, with a dash, a
 * zero or a set phrase where a value is absent. Apart from one numeric locale created on first
 * use, nothing is kept between calls.
 */
#include "station/StationTexts.h"

#include "presentation/Labels.h"
#include "presentation/Theme.h"
#include "records/Coding.h"
#include "records/Formatters.h"
#include "records/Scene.h"
#include "records/Source.h"

#include <algorithm>
#include <boost/json/array.hpp>
#include <boost/json/string.hpp>
#include <cctype>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace orvane::station::texts {

using presentation::Labels;
using presentation::Theme;
namespace Formatters = records::Formatters;

namespace {

// Shown in place of an absent value. It is a view, so each use wraps it in std::string before
// returning or joining it.
constexpr std::string_view dash = "—";

// Plain decimal digits without grouping: 1920 gives "1920".
std::string integer(std::int64_t value) {
    return std::to_string(value);
}

// The C numeric conventions, whatever locale the application runs in.
locale_t cLocale() {
    // Created once, on the first parse, and kept for the life of the program, so later parses
    // reuse it. The process-wide locale is left as it is.
    static const locale_t locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// True for the empty text too. The characters are the ones readWrittenNumber trims, so a field is
// blank here exactly when nothing is left there after the trim; a line break is not blank.
bool isBlankText(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// Puts the field's number under `key`; an empty field puts nothing. False for any other text.
bool putNumber(boost::json::object& body, std::string_view key, const std::string& text) {
    // On a false return this key has not been written, but keys put by earlier calls are still in
    // `body`, so a caller must drop the whole body.
    if (const std::optional<double> value = readNumber(text)) {
        body[key] = *value;
        return true;
    }
    return isBlankText(text);
}

// Whether a comma is due is judged by the text so far, not by position, so the list neither starts
// nor ends with a separator. Names come out in the order of the input.
std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& name : names) {
        if (!out.empty()) {
            out += ", ";
        }
        out += correlationName(name);
    }
    return out;
}

} // namespace

// ---- Shared -----------------------------------------------------------------------------------------

std::string displayName(const std::optional<std::string>& label, const std::string& id) {
    // The label is not trimmed: one made of spaces counts as present and is shown as it is.
    return label && !label->empty() ? *label : id;
}

std::string displayName(const records::Source& source) {
    return displayName(source.label, source.id);
}

std::string displayName(const records::Scene& scene) {
    return displayName(scene.label, scene.id);
}

// The match is exact and case-sensitive. An absent kind is not live, and neither are "file" and
// "online".
bool isLiveKind(const std::optional<std::string>& kind) {
    return kind && (*kind == "rtsp" || *kind == "usb");
}

namespace {

// The trimmed text read as a C number: its value, which is infinite for a number written out in
// full that no double can hold ("1e999"); nothing for any other text.
std::optional<double> readWrittenNumber(std::string_view text) {
    // A copy is needed twice over: the commas are rewritten in place, and strtod_l wants a
    // null-terminated text, which a string_view does not promise.
    std::string value(text);
    // Each comma becomes a point, so "-23,55" reads as -23.55. Grouped digits are not understood:
    // "1.234,5" turns into "1.234.5", where parsing stops at the second point and the text is
    // refused, while "1,234" reads as 1.234.
    for (char& c : value) {
        if (c == ',') {
            c = '.';
        }
    }
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    std::size_t begin = 0;
    std::size_t end = value.size();
    while (begin < end && blank(value[begin])) {
        ++begin;
    }
    while (end > begin && blank(value[end - 1])) {
        --end;
    }
    // For " 2,5 " begin is 1 and end is 4, which leaves "2.5". A blank text leaves begin equal to
    // end and so an empty value.
    value = value.substr(begin, end - begin);
    if (value.empty()) {
        return std::nullopt;
    }
    // strtod would skip leading white space of any kind; only what is left after the trim counts.
    const unsigned char first = static_cast<unsigned char>(value.front());
    // A leading line break, for example, survives the trim and is refused here. The value is held
    // as unsigned char because isspace is undefined for negative arguments, which the bytes of
    // accented letters can be as plain char.
    if (std::isspace(first)) {
        return std::nullopt;
    }
    // Infinities and not-a-number spelt out are no numbers a person writes.
    for (const char c : value) {
        // These two letters are enough: "inf", "infinity" and "nan" each contain one, while
        // exponents and hexadecimal digits, as in "1e5" or "0x1F", contain neither. Without this,
        // a typed "inf" would pass for an overflowing number.
        if (c == 'n' || c == 'N' || c == 'i' || c == 'I') {
            return std::nullopt;
        }
    }
    char* stop = nullptr;
    // Overflow gives an infinity, which is passed on so that callers can tell "1e999" from text
    // that is no number. A size too small to hold, such as "1e-999", comes out at or next to zero
    // and is accepted.
    const double number = strtod_l(value.c_str(), &stop, cLocale());
    // The parse must use up the whole text. "12abc" stops after the 12, and a text with no number
    // at its start stops at once; both are refused.
    if (stop != value.c_str() + value.size()) {
        return std::nullopt;
    }
    return number;
}

} // namespace

std::optional<double> readNumber(std::string_view text) {
    const std::optional<double> number = readWrittenNumber(text);
    // An overflowing number gives nothing here, just like plain text, so a caller that has to
    // explain the refusal also asks isNumberOutOfRange.
    if (!number || !std::isfinite(*number)) {
        return std::nullopt;
    }
    return number;
}

bool isNumberOutOfRange(std::string_view text) {
    // Since spelt-out infinities are refused by the parser, an infinite result can only mean
    // digits that overflowed, of either sign.
    const std::optional<double> number = readWrittenNumber(text);
    return number && std::isinf(*number);
}

std::string numberText(double value) {
    char buffer[64];
    // The shortest form of a double takes at most 24 characters, so the buffer cannot run out and
    // the error code need not be read. The output does not depend on the locale, and readNumber
    // reads it back to the same value.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    // Whole numbers come out bare, so "760" becomes "760.0". A text with an exponent, such as
    // "1e+22", is left alone, and the finite test keeps the suffix off "inf" and "nan".
    if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) {
        text += ".0";
    }
    return text;
}

std::string numberText(const std::optional<double>& value) {
    return value ? numberText(*value) : std::string();
}

// ---- Station screen and source list -------------------------------------------------------------

std::string shortCommit(const std::string& commit) {
    // A commit shorter than 12 characters comes back whole.
    return commit.substr(0, 12);
}

std::string versionLine(const local_engine::AppIdentity::ClientBuildStamp& stamp) {
    return "v" + stamp.version.value_or("?") + " · " +
           (stamp.commit ? shortCommit(*stamp.commit) : std::string("sem compilação"));
}

std::string versionHelp(const local_engine::AppIdentity::ClientBuildStamp& stamp) {
    return "v" + stamp.version.value_or("?") + " · " + stamp.commit.value_or("sem compilação");
}

std::string counted(std::int64_t count, std::string_view one, std::string_view many) {
    return integer(count) + " " + std::string(count == 1 ? one : many);
}

std::string countLine(std::size_t count, const std::string& processorName) {
    return counted(static_cast<std::int64_t>(count), "fonte", "fontes") + " em " + processorName;
}

std::string sourceIcon(const std::optional<std::string>& kind) {
    // An empty optional equals no text, so an absent kind passes all three tests and gets the film
    // symbol, as do "file" and any unknown kind.
    if (kind == "rtsp") {
        return "dot.radiowaves.left.and.right";
    }
    if (kind == "usb") {
        return "camera";
    }
    if (kind == "online") {
        return "link";
    }
    return "film";
}

std::string updatesHelp(bool publicEdition) {
    return publicEdition ? "Abre a janela de atualização: mostra a versão instalada e a página onde novas "
                           "versões são publicadas."
                         : "Abre a janela de atualização: consulta a versão publicada e instala com backup.";
}

// ---- Scene tab ----------------------------------------------------------------------------------

std::optional<records::Scene> currentScene(const std::optional<records::Source>& source,
                                           const std::vector<records::Scene>& scenes) {
    if (!source) {
        return std::nullopt;
    }
    // A source may name a scene that is not in the list; the search then finds nothing and the
    // choice falls to the last scene, as it does when no scene is named.
    if (source->sceneId) {
        for (const records::Scene& scene : scenes) {
            if (scene.id == *source->sceneId) {
                return scene;
            }
        }
    }
    if (scenes.empty()) {
        return std::nullopt;
    }
    return scenes.back();
}

ColouredText calibrationChip(const std::optional<records::Calibration>& calibration) {
    // A missing calibration and one without a quality are treated alike: Labels is asked for the
    // absent quality. A missing version reads as 0, so the chip ends in "v0".
    const std::optional<std::string> quality = calibration ? calibration->quality : std::nullopt;
    const std::int64_t version = calibration ? calibration->version.value_or(0) : 0;
    return {"Calibração " + Labels::calibrationQuality(quality) + " v" + integer(version),
            quality == "validated" ? Theme::green() : Theme::orange()};
}

std::optional<std::string> numberFieldProblem(std::string_view text) {
    // Blank is tested first because readNumber gives nothing for it, which would otherwise end in
    // the "not a number" message.
    if (isBlankText(text) || readNumber(text)) {
        return std::nullopt;
    }
    if (isNumberOutOfRange(text)) {
        return "Número grande demais (o limite é ±1,7e308).";
    }
    return "Não é um número (ex.: -23,55).";
}

std::optional<boost::json::object> siteBody(const std::string& lat, const std::string& lon,
                                            const std::string& elev) {
    boost::json::object site;
    // The origin is written whatever the fields hold, so three empty fields still give a body with
    // a site in it, not nothing.
    site["origin"] = "manual";
    // The first unreadable field ends the chain, and the partly filled `site` is dropped with the
    // return.
    if (!putNumber(site, "lat", lat) || !putNumber(site, "lon", lon) || !putNumber(site, "elev_m", elev)) {
        return std::nullopt;
    }
    boost::json::object body;
    body["site"] = std::move(site);
    return body;
}

bool siteHeld(const boost::json::object& body, const std::optional<records::Scene>& scene) {
    const boost::json::value* site = body.if_contains("site");
    if (site == nullptr || !scene || !scene->site) {
        return false;
    }
    // The stored site is encoded so that both sides are compared as whole JSON values. Key order
    // does not matter, but a key on one side alone does: a body with just "lat" does not match a
    // stored site that also has "lon". A failed encoding counts as not held.
    const records::EncodeResult<boost::json::value> held = records::encodeValue(*scene->site);
    return held && *held == *site;
}

std::optional<boost::json::object> calibrationBody(const std::string& notes, const std::string& az,
                                                   const std::string& alt, const std::string& roll,
                                                   const std::string& fov) {
    boost::json::object body;
    // The notes are sent even when empty, so clearing the field reaches the engine; an empty
    // number field leaves its key out instead.
    body["notes"] = notes;
    if (!putNumber(body, "center_az_deg", az) || !putNumber(body, "center_alt_deg", alt) ||
        !putNumber(body, "roll_deg", roll) || !putNumber(body, "fov_h_deg", fov)) {
        return std::nullopt;
    }
    return body;
}

std::string residualText(const records::Calibration& calibration) {
    if (!calibration.residualArcmin) {
        return "Sem medição";
    }
    return Formatters::measure(calibration.residualArcmin, 1, " arcmin");
}

std::string imageText(const records::Calibration& calibration) {
    // The width alone decides whether a size is shown; a missing height reads as 0.
    if (!calibration.imageWidth) {
        return std::string(dash);
    }
    return integer(*calibration.imageWidth) + "×" + integer(calibration.imageHeight.value_or(0));
}

std::string validatedAtText(const records::Calibration& calibration) {
    if (!calibration.validatedAt) {
        return "Nunca";
    }
    return Formatters::utc(*calibration.validatedAt);
}

// ---- Calibration star review ----------------------------------------------------------------------

StarsRow starsRow(bool active, const std::optional<records::OverlayStars>& stars) {
    // Tested before the star data, so a block handed in for a source that is not active is not
    // shown.
    if (!active) {
        return {"Disponível apenas para a fonte ativa", Theme::textSecondary(), std::nullopt};
    }
    if (!stars) {
        return {"Sem dados (o motor ainda não enviou o bloco de estrelas)", Theme::textSecondary(),
                std::nullopt};
    }
    const presentation::StateLabel label = Labels::starsStatus(stars->status);
    std::string value;
    // An absent status is not "ok" and falls through to the message or the bare label. With "ok"
    // and no item list the row counts 0 stars.
    if (stars->status == "ok") {
        const std::size_t count = stars->items ? stars->items->size() : 0;
        value = label.text + " • " + counted(static_cast<std::int64_t>(count), "estrela", "estrelas");
        if (stars->atUtc) {
            value += " • " + Formatters::utcShort(*stars->atUtc);
        }
    } else if (stars->message && !stars->message->empty()) {
        value = label.text + " — " + *stars->message;
    } else {
        value = label.text;
    }
    std::optional<std::string> caption;
    // The raw status goes into the caption beside the translated label, so the engine's own word
    // stays visible.
    if (stars->status) {
        caption = "status: " + *stars->status;
    }
    return {value, label.color, caption};
}

std::string pointsText(const records::CalibrationReviewResult& result) {
    return integer(records::measuredPoints(result)) + " • " + Labels::pointsSource(result.pointsSource);
}

ColouredText medianText(const records::CalibrationReviewResult& result) {
    if (!result.medianResidualPx) {
        // The noun agrees with the measured lights, not with the matched ones: 0 matched of 1
        // measured reads "0 de 1 luz".
        return {"Sem medição (" + integer(records::matchedPoints(result)) + " de " +
                    counted(records::measuredPoints(result), "luz", "luzes") + " com estrela próxima)",
                Theme::orange()};
    }
    std::string text = Formatters::measure(result.medianResidualPx, 1, " px");
    if (result.medianResidualArcmin) {
        text += " (" + Formatters::measure(result.medianResidualArcmin, 1, " arcmin") + ")";
    }
    return {text, Theme::textPrimary()};
}

ResidualRow residualRow(const records::StarResidual& residual,
                        const records::CalibrationReviewResult& result) {
    ResidualRow row;
    row.name = records::residualName(residual).value_or(std::string(dash));
    // Exactly one side is filled: star and residual texts together, or the no-star text alone. A
    // star without a name is shown as "estrela".
    if (residual.star) {
        std::string star = records::starName(*residual.star).value_or("estrela");
        if (residual.star->mag) {
            star += " · mag " + Formatters::number(*residual.star->mag, 2);
        }
        row.starText = star;
        row.residualText = Formatters::measure(residual.residualPx, 1, " px");
    } else {
        row.noStarText =
            "sem estrela a ≤ " + Formatters::measure(records::matchingRadiusPx(result), 0, " px");
    }
    return row;
}

std::string lastRecordedLine(const records::StarReview& review) {
    std::string line = "Última medição registrada: ";
    // The unit is added after either branch, so Formatters::number is used here where medianText
    // uses measure with the unit inside. Missing points further down read as 0.
    line += review.medianResidualPx ? Formatters::number(*review.medianResidualPx, 1) : std::string(dash);
    line += " px";
    if (review.medianResidualArcmin) {
        line += " (" + Formatters::measure(review.medianResidualArcmin, 1, " arcmin") + ")";
    }
    line += ", " + counted(review.points.value_or(0), "luz", "luzes");
    if (review.matched) {
        line += " (" + integer(*review.matched) + " com estrela)";
    }
    // `at` wins over `atUtc` when both are present.
    line += ", em " + Formatters::utc(review.at ? review.at : review.atUtc);
    return line;
}

// ---- Stream time calibration ----------------------------------------------------------------------

std::optional<std::string> timeCalibrationProblem(const std::string& latency,
                                                  const std::string& uncertainty) {
    // A number too large to hold is a number out of the range, not a missing one.
    const std::optional<double> lat = readNumber(latency);
    // Latency is checked before uncertainty, so with both fields wrong the latency message is the
    // one returned.
    if (!lat && !isNumberOutOfRange(latency)) {
        return "Informe o atraso estimado em segundos (ex.: 2,5).";
    }
    // An absent value gets this far only by overflowing, so "1e999" receives the range message.
    // Both ends are allowed: "0" and "60" pass, "60,1" does not.
    if (!lat || !(*lat >= 0 && *lat <= 60)) {
        return "O atraso estimado deve estar entre 0 e 60 s.";
    }
    const std::optional<double> unc = readNumber(uncertainty);
    if (!unc && !isNumberOutOfRange(uncertainty)) {
        return "Informe a incerteza declarada em segundos.";
    }
    // Zero is refused here, unlike for the latency, while 3600 itself passes.
    if (!unc || !(*unc > 0 && *unc <= 3600)) {
        return "A incerteza declarada deve ser maior que 0 e no máximo 3600 s.";
    }
    return std::nullopt;
}

std::optional<boost::json::object> timeCalibrationBody(const std::string& latency,
                                                       const std::string& uncertainty,
                                                       const std::string& method, double validForS,
                                                       const std::string& note) {
    const std::optional<double> lat = readNumber(latency);
    const std::optional<double> unc = readNumber(uncertainty);
    // Only readability is checked: a latency of "90" still gives a body. The ranges are held by
    // timeCalibrationProblem.
    if (!lat || !unc) {
        return std::nullopt;
    }
    boost::json::object body;
    body["latency_s"] = *lat;
    body["uncertainty_s"] = *unc;
    body["method"] = method;
    body["valid_for_s"] = validForS;
    // Line breaks are trimmed as well, unlike in the number fields; those inside the note stay.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    std::size_t begin = 0;
    std::size_t end = note.size();
    while (begin < end && blank(note[begin])) {
        ++begin;
    }
    while (end > begin && blank(note[end - 1])) {
        --end;
    }
    // An empty or all-blank note leaves the key out.
    if (end > begin) {
        body["note"] = note.substr(begin, end - begin);
    }
    return body;
}

std::optional<std::string> remainingText(const std::optional<double>& seconds) {
    if (!seconds || !std::isfinite(*seconds)) {
        return std::nullopt;
    }
    // Tested before rounding, so 0.4 s left still counts as valid and reads as less than a minute.
    if (*seconds <= 0) {
        return "validade encerrada";
    }
    const double rounded = std::round(*seconds);
    // The largest 64-bit integer is about 9.22e18, and converting a larger double is undefined, so
    // such values are turned into hours while still a double.
    if (rounded >= 9.2e18) {
        return "válida por mais de " + Formatters::number(std::floor(rounded / 3600), 0) + " h";
    }
    const auto s = static_cast<std::int64_t>(rounded);
    // Traced: 5400 s gives 1 h and (5400 % 3600) / 60 = 30 min. 3599.6 s has been rounded to 3600
    // and reads "1 h", not 59 min.
    const std::int64_t minutes = (s % 3600) / 60;
    if (s < 60) {
        return "válida por menos de 1 min";
    }
    if (s < 3600) {
        return "válida por mais " + integer(minutes) + " min";
    }
    std::string text = "válida por mais " + integer(s / 3600) + " h";
    // Under a full minute past the hour no minutes are written: 3630 s reads "válida por mais 1
    // h", without "0 min".
    if (s % 3600 >= 60) {
        text += " " + integer(minutes) + " min";
    }
    return text;
}

std::string correlationName(const std::string& key) {
    if (key == "stars") {
        return "estrelas";
    }
    if (key == "adsb") {
        return "aeronaves";
    }
    if (key == "satellites") {
        return "satélites";
    }
    // A key without a translation is shown as it came.
    return key;
}

std::optional<ColouredText> correlationLine(const std::optional<std::vector<std::string>>& enabled,
                                            const std::optional<std::vector<std::string>>& blocked) {
    // An absent list and an empty one mean the same from here on.
    const std::vector<std::string> on = enabled.value_or(std::vector<std::string>{});
    const std::vector<std::string> off = blocked.value_or(std::vector<std::string>{});
    if (on.empty() && off.empty()) {
        return std::nullopt;
    }
    std::string line;
    if (!on.empty()) {
        // With stars and adsb enabled and satellites blocked, the line is "Habilita: estrelas,
        // aeronaves. Fora da tolerância: satélites."
        line = "Habilita: " + joined(on) + ".";
    } else {
        line = "Não habilita nenhuma correlação.";
    }
    if (!off.empty()) {
        line += " Fora da tolerância: " + joined(off) + ".";
    }
    return ColouredText{line, off.empty() ? Theme::textSecondary() : Theme::orange()};
}

std::string secondsText(const std::optional<double>& seconds) {
    return Formatters::measure(seconds, 2, " s");
}

std::string versionText(const std::optional<std::int64_t>& version) {
    return version ? "v" + integer(*version) : std::string(dash);
}

// ---- Station inspector ----------------------------------------------------------------------------

std::optional<std::string> requestedFormat(const std::optional<records::SourceOptions>& options) {
    // A height alone is not enough to show a format; a width without a height shows the height as
    // 0.
    if (!options || !options->camera || (!options->camera->width && !options->camera->fps)) {
        return std::nullopt;
    }
    const records::CameraOptions& camera = *options->camera;
    std::string text;
    if (camera.width) {
        text = integer(*camera.width) + "×" + integer(camera.height.value_or(0));
    }
    if (camera.fps) {
        // The separator is needed only after a size, so a rate without a width stands alone.
        if (!text.empty()) {
            text += " · ";
        }
        text += Formatters::measure(camera.fps, 0, " q/s");
    }
    return text;
}

std::string timeCalibrationSummary(const records::TimeCalibration& calibration) {
    const auto part = [](const std::optional<double>& value) {
        return value ? Formatters::number(*value, 2) : std::string(dash);
    };
    return "atraso " + part(calibration.latencyS) + " s ± " + part(calibration.uncertaintyS) + " s (v" +
           integer(calibration.version.value_or(0)) + ")";
}

std::string optionKey(const std::optional<std::string>& kind) {
    return kind == "file" ? "loop_file" : "resume_on_start";
}

bool optionValue(const records::Source& source) {
    if (!source.options) {
        return false;
    }
    // The choice must follow the same test as optionKey; otherwise the form would compare one
    // option and send the other.
    const std::optional<bool>& value =
        source.kind == "file" ? source.options->loopFile : source.options->resumeOnStart;
    return value.value_or(false);
}

SourceFormBaseline baseline(const records::Source& source) {
    // An absent label becomes an empty text, the same as an empty field, so leaving it untouched
    // does not count as a change.
    return {source.label.value_or(std::string()), optionValue(source)};
}

std::optional<boost::json::object> sourcePatchBody(const records::Source& source,
                                                   const SourceFormBaseline& base, const std::string& label,
                                                   bool option) {
    boost::json::object body;
    // Both fields are compared with the baseline, not with the source as it is now, so a value
    // changed elsewhere since the form was filled is not overwritten by one the operator left
    // alone. A cleared label is sent as an empty text.
    if (label != base.label) {
        body["label"] = label;
    }
    if (option != base.option) {
        boost::json::object options;
        options[optionKey(source.kind)] = option;
        body["options"] = std::move(options);
    }
    if (body.empty()) {
        return std::nullopt;
    }
    return body;
}

std::string sceneCardCalibration(const records::Scene& scene) {
    const std::optional<std::string> quality = scene.calibration ? scene.calibration->quality : std::nullopt;
    const std::int64_t version = scene.calibration ? scene.calibration->version.value_or(0) : 0;
    return "Calibração " + Labels::calibrationQuality(quality) + " v" + integer(version) + " • " +
           Formatters::utc(scene.createdAt);
}

std::optional<std::string> sceneCardMask(const records::Scene& card,
                                         const std::optional<records::Scene>& fresh) {
    // Points into `fresh` or `card`, which both outlive the call, so no regions are copied.
    const std::vector<records::SceneRegion>* regions = nullptr;
    // A list in the fresh scene wins even when it is empty, and the result is then nothing
    // although the card may still hold regions.
    if (fresh && fresh->regions) {
        regions = &*fresh->regions;
    } else if (card.regions) {
        regions = &*card.regions;
    }
    if (!regions || regions->empty()) {
        return std::nullopt;
    }
    std::size_t active = 0;
    for (const records::SceneRegion& region : *regions) {
        if (records::isRegionEnabled(region)) {
            ++active;
        }
    }
    std::int64_t version = 0;
    // The version is chosen separately from the regions: fresh regions without a version are shown
    // with the card's version, or 0 if that is missing too.
    if (fresh && fresh->regionsVersion) {
        version = *fresh->regionsVersion;
    } else if (card.regionsVersion) {
        version = *card.regionsVersion;
    }
    // With three regions, one of them enabled, and version 5 this reads "3 regiões (1 ativa) •
    // máscara v5"; each noun agrees with its own count.
    return counted(static_cast<std::int64_t>(regions->size()), "região", "regiões") + " (" +
           counted(static_cast<std::int64_t>(active), "ativa", "ativas") + ") • máscara v" + integer(version);
}

// ---- Validation runs ------------------------------------------------------------------------------

std::optional<std::string> runString(const records::RawObject& run, std::string_view key) {
    const auto found = run.raw.find(key);
    if (found == run.raw.end()) {
        return std::nullopt;
    }
    // A value of another type is treated like a missing key, which lets runPath and runState go on
    // to their second key.
    if (const std::string* text = found->second.stringValue()) {
        return *text;
    }
    return std::nullopt;
}

std::optional<std::string> runPath(const records::RawObject& run) {
    // An empty string counts as found, so "source_path" is not consulted after it.
    if (std::optional<std::string> path = runString(run, "path")) {
        return path;
    }
    return runString(run, "source_path");
}

std::string runFileName(const records::RawObject& run) {
    const std::optional<std::string> path = runPath(run);
    if (!path) {
        return std::string(dash);
    }
    std::string last;
    std::size_t start = 0;
    while (start <= path->size()) {
        // With no further slash, find gives npos and min caps it at the size, so the last piece
        // runs to the end and the next start lies past it, ending the loop.
        const std::size_t stop = std::min(path->find('/', start), path->size());
        // Empty pieces are skipped, so a trailing slash does not hide the name: "/a/b.mp4/" yields
        // "a", then "b.mp4", and keeps the latter. A path of slashes alone leaves `last` empty and
        // shows the dash.
        if (stop > start) {
            last = path->substr(start, stop - start);
        }
        start = stop + 1;
    }
    return last.empty() ? std::string(dash) : last;
}

std::optional<std::string> runState(const records::RawObject& run) {
    if (std::optional<std::string> state = runString(run, "state")) {
        return state;
    }
    return runString(run, "status");
}

std::string runCountText(std::size_t count) {
    // Zero has its own phrase, so counted is reached with 1 or more; 1 gives "1 execução".
    return count == 0 ? "Nunca executado"
                      : counted(static_cast<std::int64_t>(count), "execução", "execuções");
}

} // namespace orvane::station::texts
