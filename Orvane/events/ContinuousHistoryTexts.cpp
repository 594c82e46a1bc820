/*
 * Turns the recorder's status, the sources and the segments into the wording of the sheet. The
 * functions keep no state and can be called in any order. Optional input is expected to be missing
 * at times: each function that takes it falls back to a dash, a default or no text at all, so
 * callers need not check first.
 */
#include "events/ContinuousHistoryTexts.h"

#include "records/Formatters.h"
#include "records/Source.h"

#include <cmath>

namespace orvane::events::ContinuousHistoryTexts {

namespace Formatters = records::Formatters;

std::string retentionLine(const std::optional<records::ContinuousStatus>& status, const QLocale& locale) {
    // The default of 2 covers only a missing value; one that is present but NaN or infinite
    // becomes a dash below. The shortest form drops needless digits: 2.0 is shown as "2".
    const double hours = status && status->retentionHours ? *status->retentionHours : 2.0;
    const QString shown = std::isfinite(hours) ? locale.toString(hours, 'f', QLocale::FloatingPointShortest)
                                               : QStringLiteral("—");
    return "Últimas " + shown.toStdString() + " horas. A rotação não apaga os vídeos dos eventos.";
}

std::string usedStorage(const std::optional<records::ContinuousStatus>& status) {
    if (!status || !status->usedMb || !std::isfinite(*status->usedMb)) {
        return "—";
    }
    const double used = *status->usedMb;
    // 1536 MB is passed on as 1536 / 1024 = 1.5 GB, while 1023 stays in megabytes.
    if (used >= 1024) {
        return Formatters::number(used / 1024, 1) + " GB";
    }
    return Formatters::number(used, 0) + " MB";
}

std::string segmentsCaption(std::size_t count, const std::optional<records::ContinuousStatus>& status) {
    return std::to_string(count) + " trechos disponíveis · " + usedStorage(status);
}

std::optional<std::string> statusMessage(const std::optional<records::ContinuousStatus>& status) {
    // An empty message counts as none, so that the sheet hides the line instead of showing a blank
    // one.
    if (!status || !status->message || status->message->empty()) {
        return std::nullopt;
    }
    return status->message;
}

std::string sourceChoice(const records::Source& source) {
    // A label that is present but empty is passed over too: label "" with id "cam2" gives "cam2".
    return source.label && !source.label->empty() ? *source.label : source.id;
}

std::string segmentCamera(const std::optional<records::Source>& source) {
    return source ? sourceChoice(*source) : std::string("Câmera");
}

bool hasDiscontinuity(const records::ContinuousSegment& segment) {
    // Missing fields count as no gap: no `partial` and 0 dropped frames give false, a single
    // dropped frame gives true.
    return segment.partial.value_or(false) || segment.droppedFrames.value_or(0) >= 1;
}

std::string playerHint(bool noSegments) {
    if (noSegments) {
        return "O histórico aparece conforme os trechos são concluídos, em blocos de aproximadamente um "
               "minuto. Arquivos importados mantêm seu vídeo original.";
    }
    return "Selecione um horário e clique em Reproduzir.";
}

std::string listFailure(const std::string& description) {
    return "Não foi possível consultar o histórico: " + description;
}

std::string videoFailure(const std::string& description) {
    return "Vídeo indisponível: " + description;
}

} // namespace orvane::events::ContinuousHistoryTexts
