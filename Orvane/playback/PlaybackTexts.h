#pragma once
// The texts of the event playback view: why a replay cannot be drawn in sync, what the marker on
// the frame stands for, the warning badge, the subtitle, the explanations of the status line and
// the provenance block under the clip.

#include "player/TrackReplay.h"
#include "records/Declarations.h"
#include "records/EngineState.h"
#include "records/Event.h"
#include "records/ReplayMetadata.h"

#include <QColor>
#include <QSizeF>
#include <cstdint>
#include <optional>
#include <string>

namespace orvane::playback::PlaybackTexts {

struct ColouredText {
    std::string text;
    QColor color;
    bool operator==(const ColouredText&) const = default;
};

// Why measurements cannot be drawn in sync with this clip.
std::string reasonText(records::ReplayUnavailable reason);

// What the marker on the shown frame stands for, in its colour.
ColouredText markerLabel(const player::ReplayMarker& marker);

// The orange chip over the picture when the marker has no measurement on this frame.
std::optional<std::string> markerWarning(const player::ReplayMarker& marker);

// Event name, camera and capture time, joined by " • ".
std::string subtitle(const std::string& eventID, const std::optional<records::Event>& event,
                     const std::optional<records::Source>& source);

// The status text when the event has no replayable track.
std::string noTrackExplanation(const std::optional<records::Event>& event, bool tracksStored);

// Why the marker cannot be placed on the video; nothing while it can (or need not) be.
std::optional<std::string> geometryProblem(std::optional<QSizeF> videoSize,
                                           std::optional<QSizeF> measurement);

// A whole number of pixels, truncated towards zero, without grouping; "—" when not representable.
std::string wholeNumber(double value);

// A byte count in the file style of the operator's platform: decimal units, pt_BR digits.
std::string byteCount(std::int64_t bytes);

// The provenance rows under the clip.
struct Provenance {
    std::string fidelity;
    std::optional<std::string> preRoll{};
    std::optional<std::string> postRoll{};
    std::optional<std::string> fps{};
    std::optional<std::string> size{}; // present exactly when there is a clip record
    std::optional<std::string> measurement{};
    std::optional<std::string> degraded{};
    bool operator==(const Provenance&) const = default;
};

Provenance provenance(const std::optional<records::ClipInfo>& clip, const records::ReplayMetadata* metadata,
                      const std::optional<records::RecordingStatus>& recording);

// While the clip's transfer brings nothing: "A transferência do clipe está parada há N s; …".
std::string transferStalled(std::int64_t seconds);

// Where a frame step landed, said to the operator: the media position rounded to the tenth
// ("00:00:04,2") for frames a tenth of a second apart or more, to the hundredth ("00:00:04,24") or
// the thousandth for closer ones (`fps` frames a second), so that two neighbouring frames never
// read the same.
std::string stepPosition(double seconds, double fps);

// --- Fixed texts ---------------------------------------------------------------------------------

inline constexpr const char* title = "Reprodução de evento salvo";
inline constexpr const char* preparingPoster = "Imagem do evento, preparando vídeo";
inline constexpr const char* preparingStatus = "Imagem do evento, preparando vídeo…";
// While the engine's replay description of the clip is still being read.
inline constexpr const char* descriptionLoadingStatus = "Carregando a descrição de reprodução deste clipe…";
// The reason a timeline is unavailable; a description that could not be read is told as such, not
// as one the processor does not give.
std::string timelineReasonText(records::ReplayUnavailable reason, bool descriptionUnread);
inline constexpr const char* downloading = "Baixando o clipe do processador…";
inline constexpr const char* playFailed = "Não foi possível reproduzir o clipe";
inline constexpr const char* fetchFailed = "Não foi possível obter o clipe";
inline constexpr const char* preparingPromise = "O vídeo ficará disponível quando o clipe for salvo.";
inline constexpr const char* truncatedTrack =
    "Trajetória guardada parcialmente: as medições mais antigas não estão neste registro.";
inline constexpr const char* markNotIdentity =
    "A marcação mostra o que foi medido no vídeo. Não identifica o objeto.";
inline constexpr const char* recordingInstant = "• instante da gravação ";
// "• instante da gravação +00:02:26,0": the measured instant as a position in the video, marked so
// that it never reads as the time of day the capture time beside it is.
std::string recordingInstantText(std::optional<double> pts);
inline constexpr const char* positionPill = "Replay • posição no vídeo ";
inline constexpr const char* playingChip = "REPLAY REPRODUZINDO";
inline constexpr const char* pausedChip = "REPLAY PAUSADO";
inline constexpr const char* zoomUnavailable =
    "O zoom fica disponível quando o primeiro quadro do vídeo aparece.";
inline constexpr const char* zoomOnHelp = "Desativar a lupa de 3×. Você também pode pressionar Esc.";
inline constexpr const char* zoomOffHelp = "Ativar a lupa de 3× sobre o vídeo.";
inline constexpr const char* atEventStart = "No início do evento";
inline constexpr const char* atFirstMeasurement = "Na primeira medição do objeto";
inline constexpr const char* approximatePosition = "Posição aproximada do objeto";

} // namespace orvane::playback::PlaybackTexts
