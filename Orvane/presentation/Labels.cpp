// The state functions of Labels: a text and a status colour for each state the engine reports.

#include "presentation/Labels.h"

#include "presentation/Theme.h"
#include "records/OverlayPayload.h"
#include "records/OverlayStars.h"

#include <initializer_list>
#include <string_view>

namespace orvane::presentation {

namespace {

using Colour = const QColor& (*)();

// The colour is held as a function and called just for the row that is picked, so it is read from
// Theme at each lookup and not stored in the table. Key and text are views; the tables below fill
// them with literals, which outlive the lookup.
struct StateRow {
    std::string_view key;
    std::string_view text;
    Colour color;
};

// Text and colour are copied into the result, so a label holds no reference into a table or Theme.
StateLabel label(std::string_view text, Colour color) {
    return {std::string(text), color()};
}

// The row of `key`; the absent row for no key; the key itself in `fallback` for an unlisted one.
StateLabel stateLookUp(const Labels::Key& key, const StateRow& absent, std::initializer_list<StateRow> rows,
                       Colour fallback) {
    // Absent means that the optional holds nothing. A key that is present but empty goes on to the
    // rows like any other, and would be shown as an empty text if none lists it.
    if (!key) {
        return label(absent.text, absent.color);
    }
    // The first match wins, so a second row with the same key would have no effect.
    for (const StateRow& row : rows) {
        if (row.key == *key) {
            return label(row.text, row.color);
        }
    }
    // `fallback` colours unlisted keys alone; a table that wants unknown states to stand out
    // passes a colour other than gray here.
    return {*key, fallback()};
}

// Fills the key field of the absent rows. `stateLookUp` does not read that field: it picks the
// absent row because the optional is empty, not by comparing keys.
constexpr std::string_view kNone = {};

} // namespace

StateLabel Labels::captureState(const Key& state, const Key& replayMode) {
    // Handled ahead of the table because this state's label depends on a second key. Any mode
    // other than "fast", an absent one included, reads as ordinary playback. The table has no row
    // for "replaying", so without this branch the raw key would be shown in gray.
    if (state && *state == "replaying") {
        return replayMode && *replayMode == "fast" ? label("Modo rápido (avaliação)", &Theme::orange)
                                                   : label("Reproduzindo arquivo", &Theme::cyan);
    }
    return stateLookUp(state, {kNone, "Sem captura", &Theme::gray},
                       {
                           {"idle", "Sem captura", &Theme::gray},
                           {"connecting", "Conectando", &Theme::orange},
                           {"live", "Ao vivo", &Theme::green},
                           {"paused", "Reprodução pausada", &Theme::orange},
                           {"ended", "Reprodução concluída", &Theme::gray},
                           {"reconnecting", "Aguardando reconexão", &Theme::orange},
                           {"error", "Erro na captura", &Theme::red},
                           {"interrupted_sleep", "Interrompida por suspensão", &Theme::orange},
                       },
                       &Theme::gray);
}

// States that are still under way or may resume by themselves, such as "connecting" and
// "reconnecting", count as not stopped, and so do "interrupted_sleep" and any key not named here.
// A new stopped state in `captureState` has to be added here as well.
bool Labels::captureIsStopped(const Key& state) {
    return !state || *state == "ended" || *state == "error" || *state == "idle" || *state == "paused";
}

// Red stands both for a running recording and for "stopped_error", so the colour alone does not
// tell a recording from a failure; the text does.
StateLabel Labels::recordingState(const Key& state) {
    return stateLookUp(state, {kNone, "Gravação inativa", &Theme::gray},
                       {
                           {"idle", "Gravação inativa", &Theme::gray},
                           {"armed", "Gravação pronta", &Theme::green},
                           {"recording", "Gravação ativa", &Theme::red},
                           {"finalizing", "Finalizando clipe", &Theme::orange},
                           {"stopped_no_space", "Sem espaço: gravação parada", &Theme::orange},
                           {"stopped_error", "Erro na gravação", &Theme::red},
                           {"disabled", "Gravação desativada", &Theme::gray},
                           {"degraded", "Gravação degradada", &Theme::orange},
                       },
                       &Theme::gray);
}

// An absent state reads as "ok", in green, while an unlisted one is shown in orange. Two pairs of
// keys, "warning" with "low" and "full" with "no_space", share a label, so the key cannot be told
// back from the text.
StateLabel Labels::storageState(const Key& state) {
    return stateLookUp(state, {kNone, "Espaço OK", &Theme::green},
                       {
                           {"ok", "Espaço OK", &Theme::green},
                           {"warning", "Espaço baixo", &Theme::orange},
                           {"low", "Espaço baixo", &Theme::orange},
                           {"full", "Armazenamento cheio", &Theme::red},
                           {"no_space", "Armazenamento cheio", &Theme::red},
                       },
                       &Theme::orange);
}

// An absent state and "none" give the same label. "partial" has yellow to itself, apart from the
// green of a saved clip and the red of a failed one.
StateLabel Labels::clipState(const Key& state) {
    return stateLookUp(state, {kNone, "Sem clipe", &Theme::gray},
                       {
                           {"none", "Sem clipe", &Theme::gray},
                           {"preparing", "Preparando clipe", &Theme::orange},
                           {"saved", "Clipe salvo", &Theme::green},
                           {"partial", "Clipe parcial", &Theme::yellow},
                           {"failed", "Falha ao gravar", &Theme::red},
                       },
                       &Theme::gray);
}

// No row stands for a missing analysis; that case is told by an absent key alone.
StateLabel Labels::analysisState(const Key& state) {
    return stateLookUp(state, {kNone, "Sem análise", &Theme::gray},
                       {
                           {"queued", "Na fila", &Theme::yellow},
                           {"running", "Em execução", &Theme::cyan},
                           {"done", "Concluída", &Theme::green},
                           {"failed", "Falhou", &Theme::red},
                           {"cancelled", "Cancelada", &Theme::gray},
                       },
                       &Theme::gray);
}

// "skipped" is gray because no answer was asked for, which is not a failure. Of the failures,
// "timeout" and "empty" are orange, "invalid_json" and "error" red.
StateLabel Labels::llmState(const Key& state) {
    return stateLookUp(state, {kNone, "—", &Theme::gray},
                       {
                           {"ok", "Resposta válida", &Theme::green},
                           {"skipped", "IA não utilizada", &Theme::gray},
                           {"invalid_json", "Resposta inválida (JSON)", &Theme::red},
                           {"timeout", "Tempo esgotado", &Theme::orange},
                           {"empty", "Resposta vazia", &Theme::orange},
                           {"error", "Erro no provedor", &Theme::red},
                       },
                       &Theme::gray);
}

// An absent state is treated as "not_configured", so a provider without a report is not shown as
// failing.
StateLabel Labels::providerState(const Key& state) {
    return stateLookUp(state, {kNone, "Não configurado", &Theme::gray},
                       {
                           {"not_configured", "Não configurado", &Theme::gray},
                           {"unavailable", "Indisponível", &Theme::orange},
                           {"model_missing", "Modelo não encontrado", &Theme::orange},
                           {"ready", "Pronto", &Theme::green},
                           {"error", "Erro", &Theme::red},
                       },
                       &Theme::gray);
}

// "no_match" differs in colour from the gray of "not_consulted": the data was looked at and
// nothing was found, against not having been looked at. An absent status takes the second meaning.
StateLabel Labels::contextStatus(const Key& status) {
    return stateLookUp(status, {kNone, "Não consultado", &Theme::gray},
                       {
                           {"not_consulted", "Não consultado", &Theme::gray},
                           {"disabled", "Contexto público desativado", &Theme::gray},
                           {"no_capture_time", "Sem hora de captura", &Theme::orange},
                           {"unavailable", "Indisponível", &Theme::orange},
                           {"stale", "Dados desatualizados", &Theme::yellow},
                           {"no_match", "Sem correspondência", &Theme::textSecondary},
                           {"matches", "Correspondências encontradas", &Theme::cyan},
                           {"needs_calibration", "Requer calibração", &Theme::orange},
                       },
                       &Theme::gray);
}

// "ok" is cyan, not green, and its text says that the positions are approximate. `starsCaption`
// tests for the same key and builds its last resort from these texts, so wording changed here
// shows up there too.
StateLabel Labels::starsStatus(const Key& status) {
    return stateLookUp(status, {kNone, "Sem dados", &Theme::gray},
                       {
                           {"ok", "Projetadas (aproximadas)", &Theme::cyan},
                           {"no_capture_time", "Sem hora de captura", &Theme::orange},
                           {"no_calibration", "Sem calibração", &Theme::orange},
                           {"no_site", "Sem local da estação", &Theme::orange},
                           {"catalog_missing", "Catálogo de estrelas ausente", &Theme::orange},
                           {"disabled", "Desativado no motor", &Theme::gray},
                       },
                       &Theme::gray);
}

// Three sources in order: the fixed sentence for "ok", whatever message came with it; then a
// message that is not empty; then the status text. With "no_site" and no message this gives "Sem
// local da estação: estrelas não projetadas", and with neither status nor message "Sem dados:
// estrelas não projetadas".
std::string Labels::starsCaption(const records::OverlayStars& stars) {
    if (stars.status && *stars.status == "ok") {
        return "Estrelas projetadas: aproximadas (calibração manual)";
    }
    if (stars.message && !stars.message->empty()) {
        return *stars.message;
    }
    return starsStatus(stars.status).text + ": estrelas não projetadas";
}

// "configured" and "active" are kept apart in text and colour, so a calibration that is only
// declared does not look like one in effect.
StateLabel Labels::timeCalibrationState(const Key& state) {
    return stateLookUp(state, {kNone, "Sem calibração temporal", &Theme::gray},
                       {
                           {"off", "Sem calibração temporal", &Theme::gray},
                           {"configured", "Declarada", &Theme::textSecondary},
                           {"active", "Ativa (aproximada)", &Theme::cyan},
                           {"expired", "Validade encerrada", &Theme::orange},
                           {"suspended", "Suspensa", &Theme::orange},
                       },
                       &Theme::gray);
}

// The colours of the two special cases differ: neutral for no state, since nothing was asked yet,
// and orange for an unlisted one, which is taken as a listing that did not succeed.
StateLabel Labels::cameraListState(const Key& state) {
    return stateLookUp(state, {kNone, "Não consultado", &Theme::textSecondary},
                       {
                           {"ok", "Lista obtida", &Theme::green},
                           {"unsupported_platform", "Sem suporte nesta plataforma", &Theme::orange},
                           {"permission_denied", "Acesso à câmera negado ao motor", &Theme::red},
                           {"timeout", "A listagem não respondeu a tempo", &Theme::orange},
                           {"ffmpeg_missing", "FFmpeg não encontrado pelo motor", &Theme::red},
                           {"enumeration_failed", "Não foi possível listar", &Theme::orange},
                       },
                       &Theme::orange);
}

// Unlike the state functions this one does not pass an unlisted key through, so a caller that must
// say something about a new code needs a text of its own.
std::optional<std::string> Labels::captureErrorCode(const Key& code) {
    if (!code) {
        return std::nullopt;
    }
    static constexpr std::pair<std::string_view, std::string_view> rows[] = {
        {"permission_denied", "O sistema negou o acesso à câmera ao processo que abre a captura."},
        {"device_missing", "A câmera escolhida não está conectada. Nenhuma outra é usada no lugar dela."},
        {"device_ambiguous", "O nome desta câmera deixou de ser único; escolha a câmera novamente."},
        {"device_invalid", "O nome desta câmera não pode ser usado como seletor."},
        {"stalled", "A câmera parou de entregar quadros."},
        {"open_failed", "A câmera não abriu."},
        {"timeout", "Não foi possível listar as câmeras locais."},
        {"enumeration_failed", "Não foi possível listar as câmeras locais."},
    };
    for (const auto& [key, text] : rows) {
        if (key == *code) {
            return std::string(text);
        }
    }
    return std::nullopt;
}

// `patternContextNote` quotes these texts inside a sentence, so a change of wording here changes
// that note.
StateLabel Labels::patternState(const Key& state) {
    return stateLookUp(state, {kNone, "—", &Theme::gray},
                       {
                           {"active", "Ativo", &Theme::green},
                           {"review", "A revisar", &Theme::yellow},
                           {"outdated", "Desatualizado", &Theme::red},
                           {"forgotten", "Esquecida", &Theme::gray},
                       },
                       &Theme::gray);
}

// The preference is tested before the state: an "outdated" rule whose preference is off or absent
// shows "—", not "Fora de uso".
StateLabel Labels::patternContextUsage(const Key& state, const std::optional<bool>& useAsContext) {
    if (!useAsContext.value_or(false)) {
        return label("—", &Theme::textTertiary);
    }
    // An absent state counts as in use, an unlisted one as out of use. `patternContextNote` makes
    // the same split; the two must change together, or the badge and its explanation would
    // contradict each other.
    if (state && *state != "active" && *state != "review") {
        return label("Fora de uso", &Theme::orange);
    }
    return label("Em uso", &Theme::cyan);
}

// The preference is not passed in, so the note is also returned for a rule whose preference is
// off. Its text speaks of a stored preference and suits a rule that has it on, which the caller
// has to check.
std::optional<std::string> Labels::patternContextNote(const Key& state) {
    if (!state || *state == "active" || *state == "review") {
        return std::nullopt;
    }
    // For "outdated" the quoted word is "Desatualizado"; an unlisted state is quoted as its raw
    // key.
    return "A preferência fica guardada, mas o motor não usa esta regra como contexto enquanto o estado for "
           "\"" +
           patternState(state).text +
           "\". Volte o estado para Ativo (ou A revisar) para que ela volte a valer.";
}

std::string Labels::heldOnlyBadge(std::int64_t held) {
    // Only 1 takes the singular; 0 gives "0 posições previstas".
    return "SEM MEDIÇÃO NESTE QUADRO \u2022 " + std::to_string(held) + " " +
           (held == 1 ? "posição prevista" : "posições previstas");
}

// An absent list and an empty one both count as 0.
int Labels::measuredTargetCount(const std::optional<std::vector<records::OverlayTrack>>& tracks) {
    if (!tracks) {
        return 0;
    }
    int count = 0;
    for (const records::OverlayTrack& track : *tracks) {
        const bool tentative = track.state && *track.state == "tentative";
        const bool sceneContext = track.visibility && *track.visibility == "scene_context";
        // `&&` binds tighter than `?:`, so the state is consulted only when the per-frame flag is
        // absent. A "confirmed" track whose flag is false is therefore not measured.
        const bool measured =
            track.observedThisFrame ? *track.observedThisFrame : track.state && *track.state == "confirmed";
        // The two exclusions hold even when the flag is true. Of a confirmed track with the flag
        // true, one with it false, one without it, and a tentative one with it true, the first and
        // third count, which gives 2.
        if (!tentative && !sceneContext && measured) {
            ++count;
        }
    }
    return count;
}

} // namespace orvane::presentation
