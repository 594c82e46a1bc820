#pragma once
// The texts of the continuous-history sheet: its header and caption, the lines of a segment row,
// the player area's hint and the failure lines.

#include "records/ContinuousPage.h"
#include "records/Declarations.h"

#include <QLocale>
#include <cstddef>
#include <optional>
#include <string>

namespace orvane::events::ContinuousHistoryTexts {

// "Últimas H horas. A rotação não apaga os vídeos dos eventos.", H being the retention hours (2
// without a status or a value) in the number format of `locale`.
std::string retentionLine(const std::optional<records::ContinuousStatus>& status,
                          const QLocale& locale = QLocale::system());
// The storage used: "—" when unknown, whole megabytes below 1024, else gigabytes with one digit.
std::string usedStorage(const std::optional<records::ContinuousStatus>& status);
// "N trechos disponíveis · " and the storage used.
std::string segmentsCaption(std::size_t count, const std::optional<records::ContinuousStatus>& status);
// The recorder's message, when it has a non-empty one.
std::optional<std::string> statusMessage(const std::optional<records::ContinuousStatus>& status);

// A source as the camera picker lists it: its label, else its id.
std::string sourceChoice(const records::Source& source);
// The camera of a segment row: the source's label, else its id; "Câmera" when the segment names no
// known source (`source` is then absent).
std::string segmentCamera(const std::optional<records::Source>& source);
// Whether the row warns of a gap: a partial segment or one with dropped frames.
bool hasDiscontinuity(const records::ContinuousSegment& segment);
inline constexpr const char* discontinuityText = "Trecho com descontinuidade";

// The player area's text while nothing plays or downloads.
std::string playerHint(bool noSegments);

std::string listFailure(const std::string& description);
std::string videoFailure(const std::string& description);

inline constexpr const char* footnote =
    "O período disponível pode ser menor por falta de espaço, interrupção da câmera ou início recente "
    "da gravação. Horários indicam recepção no motor. Eventos ficam na lista de Eventos.";

} // namespace orvane::events::ContinuousHistoryTexts
