/*
 * Builds the Portuguese texts of the playback view from records, marker states and numbers. The
 * functions hold no state. The ones for reasons and markers turn an enum value into a sentence,
 * and markerLabel takes its text for an unavailable marker from reasonText. The others compose a
 * line from optional parts and have a set wording or a dash for what is absent, so that a missing
 * value does not look like a real zero. Numbers are checked for range before they are converted to
 * integers.
 */
#include "playback/PlaybackTexts.h"

#include "playback/PlaybackRules.h"
#include "presentation/Labels.h"
#include "presentation/Theme.h"
#include "records/Formatters.h"
#include "records/Source.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace orvane::playback::PlaybackTexts {

using presentation::Theme;
using records::ReplayUnavailable;
namespace Formatters = records::Formatters;

// The switch has no default: unknown breaks out to the general sentence at the end, which also
// serves a value outside the list. Some reasons share a sentence because their effect for the
// viewer is the same.
std::string reasonText(records::ReplayUnavailable reason) {
    switch (reason) {
    case records::ReplayUnavailable::clipUnavailable:
        return "Ainda não há clipe salvo para este evento.";
    case records::ReplayUnavailable::noFrameMap:
    case records::ReplayUnavailable::frameMapMissing:
        return "Este clipe foi regravado a taxa fixa e a lista de tempos dos quadros não foi guardada. O "
               "vídeo "
               "toca normalmente, mas não dá para dizer com precisão qual quadro corresponde a cada medição.";
    case records::ReplayUnavailable::frameMapUnreadable:
    case records::ReplayUnavailable::badFrameMap:
        return "A lista de tempos dos quadros deste clipe não pôde ser lida. O vídeo toca normalmente; a "
               "marcação sincronizada fica indisponível.";
    case records::ReplayUnavailable::frameMapTooLarge:
        return "A lista de tempos deste clipe é longa demais para ser carregada aqui. O vídeo toca "
               "normalmente; "
               "a marcação sincronizada fica indisponível.";
    case records::ReplayUnavailable::beyondFrameMap:
        return "Esta parte do clipe está além da lista de tempos recebida: aqui não é possível dizer qual "
               "quadro "
               "está na tela.";
    case records::ReplayUnavailable::emptyFrameMap:
        return "A lista de tempos deste clipe está vazia; a marcação sincronizada fica indisponível.";
    case records::ReplayUnavailable::metadataMissing:
        return "Este processador não informa os tempos dos quadros deste clipe. Como ele foi regravado a "
               "taxa "
               "fixa, a marcação sincronizada fica indisponível.";
    case records::ReplayUnavailable::unknown:
        break;
    }
    return "Não há informação suficiente para sincronizar as medições com este vídeo.";
}

std::string timelineReasonText(records::ReplayUnavailable reason, bool descriptionUnread) {
    // Only metadataMissing gets another wording. Its usual sentence says that the processor does
    // not supply the frame times, which cannot be claimed when the description could not be read.
    // Other reasons keep their text even with descriptionUnread set.
    if (descriptionUnread && reason == records::ReplayUnavailable::metadataMissing) {
        return "A descrição de reprodução deste clipe não pôde ser lida do processador. O vídeo toca "
               "normalmente; a marcação sincronizada fica indisponível até ela ser lida.";
    }
    return reasonText(reason);
}

ColouredText markerLabel(const player::ReplayMarker& marker) {
    switch (marker.kind) {
    case player::ReplayMarker::Case::measured:
        return {"Medida neste quadro", Theme::cyan()};
    case player::ReplayMarker::Case::repeatedFrame:
        return {"Quadro repetido: última medição, sem medição nova", Theme::orange()};
    // This case carries its own reason, so the label explains the cause and not just the absence.
    case player::ReplayMarker::Case::unavailable:
        return {reasonText(marker.reason), Theme::orange()};
    case player::ReplayMarker::Case::noMeasurement:
        return {"Sem medição neste quadro", Theme::orange()};
    case player::ReplayMarker::Case::beforeFirst:
        return {"Antes da primeira medição", Theme::textSecondary()};
    case player::ReplayMarker::Case::afterLast:
        return {"Depois da última medição", Theme::textSecondary()};
    }
    return {reasonText(records::ReplayUnavailable::unknown), Theme::orange()};
}

// Gives a warning only where the mark may mislead: no synchronisation, no measurement or a
// repeated frame. A position before the first or after the last measurement is normal and gives
// none.
std::optional<std::string> markerWarning(const player::ReplayMarker& marker) {
    switch (marker.kind) {
    case player::ReplayMarker::Case::unavailable:
        return "SEM SINCRONIA COM A GRAVAÇÃO";
    case player::ReplayMarker::Case::noMeasurement:
        return "SEM MEDIÇÃO NESTE QUADRO";
    case player::ReplayMarker::Case::repeatedFrame:
        return "QUADRO REPETIDO";
    case player::ReplayMarker::Case::measured:
    case player::ReplayMarker::Case::beforeFirst:
    case player::ReplayMarker::Case::afterLast:
        break;
    }
    return std::nullopt;
}

std::string subtitle(const std::string& eventID, const std::optional<records::Event>& event,
                     const std::optional<records::Source>& source) {
    static const std::string separator = " \u2022 ";
    std::string out;
    if (event) {
        // An empty label counts as missing, so the line starts with the id and not with a blank.
        out = event->label && !event->label->empty() ? *event->label : event->id;
    } else {
        out = eventID;
    }
    // The source is named only when the event is loaded as well. Without an event, the id "e1"
    // gives "e1 • sem hora de captura registrada", whatever the source.
    if (event && source) {
        out += separator + (source->label && !source->label->empty() ? *source->label : source->id);
    }
    out += separator;
    if (event && event->start && event->start->captureUtc) {
        out +=
            presentation::Labels::timeRefKey(event->start) + " " + Formatters::utc(*event->start->captureUtc);
    } else {
        out += "sem hora de captura registrada";
    }
    return out;
}

std::string noTrackExplanation(const std::optional<records::Event>& event, bool tracksStored) {
    // Tested before tracksStored: a manual event has no tracks to wait for, and without this test
    // it could read as still loading.
    if (event && event->manual.value_or(false)) {
        return "Marcação manual: não há trajetória medida para este evento, então nada é desenhado sobre o "
               "vídeo. O clipe é reproduzido como foi gravado.";
    }
    if (tracksStored) {
        return "Este evento não tem medições de posição guardadas, então nada é desenhado sobre o vídeo. O "
               "clipe é reproduzido como foi gravado.";
    }
    return "Carregando as medições deste evento…";
}

std::string wholeNumber(double value) {
    // Cuts towards zero, so 719.9 gives 719. The range test must come before the cast, because
    // converting NaN or an out-of-range double to an integer is undefined.
    const double whole = std::trunc(value);
    // Finite and inside the range of a 64-bit integer.
    if (!std::isfinite(whole) || whole < -9.2e18 || whole > 9.2e18) {
        return "—";
    }
    return std::to_string(static_cast<std::int64_t>(whole));
}

std::optional<std::string> geometryProblem(std::optional<QSizeF> videoSize,
                                           std::optional<QSizeF> measurement) {
    // The missing sizes are handled first because the comparison below dereferences both.
    // Returning nothing means that the geometry raises no objection.
    if (!videoSize) {
        return "Aguardando as dimensões do vídeo para posicionar a marcação.";
    }
    if (!measurement) {
        return "As dimensões da imagem em que as medições foram feitas não são conhecidas: a marcação não é "
               "desenhada.";
    }
    // The same test guards pickTrack, so a mismatch explained here also makes clicks pick no
    // track. For instance 1280×720 (ratio 1.78) against 640×480 (1.33) gives the message, while
    // 1920×1080 gives none.
    if (PlaybackRules::proportionsAgree(*measurement, *videoSize)) {
        return std::nullopt;
    }
    return "A imagem medida (" + wholeNumber(measurement->width()) + "\u00d7" +
           wholeNumber(measurement->height()) + ") e o vídeo salvo (" + wholeNumber(videoSize->width()) +
           "\u00d7" + wholeNumber(videoSize->height()) +
           ") têm proporções diferentes: a marcação não é desenhada.";
}

std::string byteCount(std::int64_t bytes) {
    if (bytes == 0) {
        return "Zero KB";
    }
    // Converted to double before taking the absolute value, since the lowest 64-bit integer has no
    // positive counterpart.
    const double magnitude = std::abs(static_cast<double>(bytes));
    if (magnitude < 1000) {
        return std::to_string(bytes) + (magnitude == 1 ? " byte" : " bytes");
    }
    struct Unit {
        double size;
        const char* name;
        int digits;
    };
    // Decimal units in ascending order, which the loop below relies on; the last number is the
    // count of decimals.
    static constexpr Unit units[] = {
        {1e3, "KB", 0}, {1e6, "MB", 1}, {1e9, "GB", 2}, {1e12, "TB", 2}, {1e15, "PB", 2}};
    const Unit* unit = &units[0];
    // The last unit that fits wins: 1,500,000 bytes pass KB and MB and are divided by 1e6 to give
    // 1.5. The unit is chosen before rounding, so 999,999 bytes stay in KB. Sizes beyond PB stay
    // in PB.
    for (const Unit& candidate : units) {
        if (magnitude >= candidate.size) {
            unit = &candidate;
        }
    }
    return Formatters::number(static_cast<double>(bytes) / unit->size, unit->digits) + " " + unit->name;
}

namespace {

// A value that is not finite gives the lead and a dash, without the unit.
std::string seconds(const char* lead, double value) {
    return std::string(lead) +
           (std::isfinite(value) ? Formatters::number(value, 0) + " s" : std::string("—"));
}

} // namespace

// Each field is filled independently, and a field without data keeps its default. Clip, metadata
// and recording status may each be absent.
Provenance provenance(const std::optional<records::ClipInfo>& clip, const records::ReplayMetadata* metadata,
                      const std::optional<records::RecordingStatus>& recording) {
    Provenance out;
    out.fidelity = presentation::Labels::replayFidelity(clip);
    if (clip) {
        if (clip->preRollS) {
            out.preRoll = seconds("Antes: ", *clip->preRollS);
        }
        if (clip->postRollS) {
            out.postRoll = seconds("Depois: ", *clip->postRollS);
        }
        if (clip->fps) {
            out.fps = Formatters::measure(clip->fps, 2, " q/s");
        }
        // Unlike the rolls and the rate, the size gets a dash when a clip exists without a byte
        // count.
        out.size = clip->bytes ? byteCount(*clip->bytes) : std::string("—");
    }
    if (metadata && metadata->measurementFrame) {
        const records::ReplayMeasurementFrame& frame = *metadata->measurementFrame;
        // The same condition as in PlaybackRules::measurementSize, so a frame size rejected there
        // is not reported here as the measured size.
        if (frame.width && frame.height && *frame.width > 0 && *frame.height > 0) {
            out.measurement = "Medições em " + wholeNumber(*frame.width) + "\u00d7" +
                              wholeNumber(*frame.height) + " px (" +
                              presentation::Labels::measurementFrameSource(frame.source) + ")";
        }
    }
    // The clip record does not say how recording was when the clip was asked for, so this row tells
    // the engine's recording state as it is now.
    const bool clipKept = clip && clip->state && (*clip->state == "saved" || *clip->state == "partial");
    // A clip that was saved, even partly, hides this row, since the present state of the engine
    // would say nothing about it. The engine's own message is preferred to the general one.
    if (!clipKept && recording && recording->state == "degraded") {
        out.degraded = "Gravação degradada no motor agora: " +
                       recording->message.value_or("novos clipes recusados; a captura continua.");
    }
    return out;
}

std::string transferStalled(std::int64_t seconds) {
    return "A transferência do clipe está parada há " + std::to_string(seconds) +
           " s; o vídeo aparece quando ela voltar.";
}

std::string recordingInstantText(std::optional<double> pts) {
    const std::string shown = records::Formatters::mediaTime(pts);
    // The plus sign goes only before a real, non-negative time; a missing, non-finite or negative
    // one is shown without it.
    const bool known = pts && std::isfinite(*pts) && *pts >= 0;
    return std::string(recordingInstant) + (known ? "+" : "") + shown;
}

std::string stepPosition(double seconds, double fps) {
    // An unusable position gets the same text as an unknown time.
    if (!std::isfinite(seconds) || seconds < 0) {
        return records::Formatters::mediaTime(std::nullopt);
    }
    // Tenths for frames a tenth of a second apart or more, more decimals for closer ones: as many
    // as tell two neighbours apart. Rounded, not cut: a frame's time is a little under its place
    // as often as over it.
    const int decimals = !(fps > 10) ? 1 : fps <= 100 ? 2 : 3;
    // One unit is the last decimal shown: at 25 frames a second, frames are 0.04 s apart and are
    // counted in hundredths; at 240 they need thousandths.
    const long long unit = decimals == 1 ? 10 : decimals == 2 ? 100 : 1000;
    // Rounding comes before the split into hours, minutes and seconds so that it carries over:
    // 59.996 s at 25 frames a second becomes 6000 hundredths and shows 00:01:00,00, not a seconds
    // field of 60.
    const double scaled = std::round(seconds * static_cast<double>(unit));
    // Compared as a double before the cast, which would be undefined for a value outside the
    // integer's range. Half the maximum leaves a wide margin, and larger positions fall back to
    // the general time format.
    if (scaled > static_cast<double>(std::numeric_limits<long long>::max() / 2)) {
        return records::Formatters::mediaTime(seconds);
    }
    const auto total = static_cast<long long>(scaled);
    const long long whole = total / unit;
    char text[48];
    // The width of the last field comes from decimals, so 5 hundredths read ",05". For 3725.48 s
    // at 25 frames a second, total is 372548 and whole 3725, which gives 01:02:05,48. Hours may
    // exceed two digits; the limit above keeps the text within the buffer.
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld,%0*lld", whole / 3600, whole % 3600 / 60,
                  whole % 60, decimals, total % unit);
    return text;
}

} // namespace orvane::playback::PlaybackTexts
