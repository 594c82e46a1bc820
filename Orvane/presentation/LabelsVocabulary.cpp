// The vocabulary of Labels: words and sentences for hypotheses, verdicts, limitations, tracks,
// times, scenes, memory rules and sources. None of these carries a colour.

#include "presentation/LabelRows.h"
#include "presentation/Labels.h"
#include "presentation/UnicodeText.h"
#include "records/ClipInfo.h"
#include "records/Formatters.h"
#include "records/Hypothesis.h"
#include "records/TimeRef.h"
#include "records/TrackFeatures.h"

#include <cmath>
#include <initializer_list>
#include <string_view>

namespace orvane::presentation {

namespace {

using label_rows::lookUp;
using label_rows::Row;

// Chooses the words shown for keys, hypotheses, times and clips, with a stated answer for a value
// that is absent. An optional key passes first through one of two helpers, this one for rows
// written in place and fromList for the shared lists; both give the absent text for no key and
// otherwise search, an unlisted key coming back as itself. Some functions add conditions around
// that search, and others return no value so that the caller can leave the text out. The functions
// keep no state beyond constant tables and texts, so they can be called in any order.
std::string lookUp(const Labels::Key& key, std::string_view absent, std::initializer_list<Row> rows) {
    return key ? lookUp(*key, rows) : std::string(absent);
}

// Follows the same contract as the helper above for a list that is also handed out whole.
// Returning an unmatched key unchanged is part of that contract: patternKind compares the result
// with the key to learn whether the list had it.
std::string fromList(const Labels::Key& key, std::string_view absent,
                     const std::vector<Labels::KeyLabel>& list) {
    if (!key) {
        return std::string(absent);
    }
    for (const auto& [listed, text] : list) {
        if (listed == *key) {
            return text;
        }
    }
    return *key;
}

} // namespace

// The same rows serve callers that walk the list and classification, which searches it, so a row
// added here reaches both. The absent case has no row, because it is not a choice in the list.
const std::vector<Labels::KeyLabel>& Labels::classifications() {
    static const std::vector<KeyLabel> list = {
        {"indeterminado", "Indeterminado"},
        {"aeronave", "Aeronave"},
        {"satelite", "Satélite"},
        {"meteoro", "Meteoro"},
        {"luz_fixa", "Luz fixa"},
        {"reflexo_ou_artefato", "Reflexo ou artefato"},
        {"inseto_ou_ave", "Inseto ou ave"},
        {"nuvem_ou_clima", "Nuvem ou clima"},
        {"outro", "Outro"},
    };
    return list;
}

const std::vector<Labels::KeyLabel>& Labels::regionKinds() {
    static const std::vector<KeyLabel> list = {{"sky", "Céu"}, {"terrain", "Terreno"}};
    return list;
}

const std::vector<Labels::KeyLabel>& Labels::patternKinds() {
    static const std::vector<KeyLabel> list = {
        {"fixed_light_zone", "Zona de luz fixa"}, {"recurring_blink", "Piscar recorrente"},
        {"reflection_zone", "Zona de reflexo"},   {"ignore_zone", "Zona a ignorar"},
        {"custom_note", "Nota personalizada"},
    };
    return list;
}

// A missing kind and "indeterminado" read the same here. hypothesisSentence also calls this for
// kinds it has no noun for.
std::string Labels::hypothesisKind(const Key& kind) {
    return lookUp(kind, "Indeterminada",
                  {
                      {"indeterminado", "Indeterminada"},
                      {"aeronave_possivel", "Aeronave possível"},
                      {"aeronave_provavel", "Aeronave provável"},
                      {"satelite_possivel", "Satélite possível"},
                      {"satelite_provavel", "Satélite provável"},
                      {"meteoro_possivel", "Meteoro possível"},
                      {"luz_quase_fixa", "Luz quase fixa"},
                      {"ave_possivel", "Ave possível"},
                  });
}

std::string Labels::strength(const Key& strength) {
    return lookUp(strength, "—", {{"fraca", "fraca"}, {"moderada", "moderada"}});
}

// No classification reads "Não revisado", which stays distinct from the stored answer
// "indeterminado", shown as "Indeterminado".
std::string Labels::classification(const Key& classification) {
    return fromList(classification, "Não revisado", classifications());
}

std::string Labels::limitation(const std::string& limitation) {
    return lookUp(limitation, {
                                  {"weak_signal", "Sinal fraco"},
                                  {"compression", "Compressão"},
                                  {"camera_cut", "Corte de câmera"},
                                  {"blur", "Desfoque"},
                                  {"low_fps", "Poucos quadros/s"},
                                  {"fast_replay", "Modo rápido"},
                                  {"no_capture_time", "Sem hora de captura"},
                                  {"no_calibration", "Sem calibração"},
                                  {"frames_dropped", "Quadros perdidos"},
                                  {"unknown_cadence", "Cadência desconhecida"},
                                  {"receipt_time_only", "Apenas hora de recepção"},
                                  {"calibrated_receipt_time", "Hora de exposição estimada"},
                              });
}

std::string Labels::qualificationKind(const Key& kind) {
    return lookUp(kind, "—",
                  {
                      {"moving", "Luz em movimento"},
                      {"transient", "Transitório"},
                      {"near_fixed", "Luz quase fixa persistente"},
                      {"manual", "Marcação manual"},
                  });
}

// No key gives no value rather than a dash, so the caller can tell absence from a text. A key that
// is present but unlisted still comes back as itself.
std::optional<std::string> Labels::timeFaithful(const Key& timeFaithful) {
    if (!timeFaithful) {
        return std::nullopt;
    }
    return lookUp(*timeFaithful, {
                                     {"original", "Cadência original"},
                                     {"resampled_cfr", "Reamostrado a taxa fixa (sidecar de tempos)"},
                                 });
}

// A missing reason is worded as "unknown" is, so the two texts have to be changed together.
std::string Labels::contextReason(const Key& reason) {
    return lookUp(
        reason, "Hora de captura desconhecida; correlação recusada.",
        {
            {"unknown", "Hora de captura desconhecida; correlação recusada."},
            {"receipt_time_only", "Somente hora de recepção (atraso desconhecido); correlação recusada."},
            {"uncertainty_too_large",
             "Incerteza da hora de captura acima da tolerância; correlação recusada."},
        });
}

std::string Labels::pointsSource(const Key& source) {
    return lookUp(source, "Nenhum ponto disponível",
                  {
                      {"none", "Nenhum ponto disponível"},
                      {"request", "Pontos informados na chamada"},
                      {"active_near_fixed_tracks", "Luzes quase fixas atuais da cena ativa"},
                  });
}

std::string Labels::regionKind(const Key& kind) {
    // "exclude" has no row in regionKinds, so without this branch it would be shown as the raw
    // key. It reads "Terreno", taken from the list so that the wording stays the same as for
    // "terrain".
    if (kind && *kind == "exclude") {
        return fromList(std::string("terrain"), "—", regionKinds());
    }
    return fromList(kind, "—", regionKinds());
}

std::string Labels::patternOrigin(const Key& origin) {
    return lookUp(origin, "—",
                  {
                      {"human_review", "Revisão humana"},
                      {"system_suggestion", "Sugestão do sistema"},
                      {"previous_scene", "Cena anterior"},
                  });
}

std::string Labels::patternKind(const Key& kind) {
    const std::string text = fromList(kind, "—", patternKinds());
    // A text equal to the key means patternKinds had no row, so the zone kinds are tried next:
    // "silence_zone" comes back unchanged from the first search and becomes "Zona silenciada" in
    // the second. A kind in neither list is shown as sent. Testing kind first keeps the dash for
    // an absent kind and avoids reading an empty optional.
    return kind && text == *kind ? fromList(kind, "—", zoneKinds()) : text;
}

std::string Labels::trackState(const Key& state) {
    return lookUp(state, "—",
                  {
                      {"tentative", "Candidato em observação"},
                      {"confirmed", "Luz acompanhada"},
                      {"coasting", "Sem medição: posição prevista"},
                      {"lost", "Luz perdida"},
                  });
}

// Here an unlisted polarity gives no value, just as an absent one does, so a raw key is never
// returned as a caption. That is why the rows are searched by hand instead of through lookUp.
std::optional<std::string> Labels::polarityCaption(const Key& polarity) {
    if (!polarity) {
        return std::nullopt;
    }
    static constexpr Row rows[] = {
        {"escuro", "Silhueta escura contra o fundo: mais escura que o entorno em todas as direções"},
        {"claro", "Fonte clara: mais clara que o entorno em todas as direções"},
        {"misto", "Mudou de polaridade ao longo da trilha (atravessou fundo claro e fundo escuro)"},
    };
    for (const Row& row : rows) {
        if (row.key == *polarity) {
            return std::string(row.text);
        }
    }
    return std::nullopt;
}

std::string Labels::measurementFrameSource(const Key& source) {
    if (source && *source == "clip_video") {
        return "quadro do próprio clipe";
    }
    if (source && *source == "scene_calibration") {
        return "imagem registrada na calibração da cena";
    }
    // An absent source and an unrecognised one end in the same words; the unrecognised key itself
    // is not shown.
    return "origem não informada";
}

std::string Labels::calibrationQuality(const Key& quality) {
    return lookUp(quality, "Sem calibração",
                  {
                      {"validated", "Validada"},
                      {"approximate", "Aproximada"},
                      {"none", "Sem calibração"},
                  });
}

std::string Labels::timeOrigin(const Key& origin) {
    return lookUp(origin, "Desconhecida",
                  {
                      {"unknown", "Desconhecida"},
                      {"wallclock_live", "Relógio local (ao vivo)"},
                      {"wallclock_receipt", "Hora de recepção (atraso desconhecido)"},
                      {"source_metadata", "Metadados do arquivo"},
                      {"manual", "Informado manualmente"},
                      {"calibrated_receipt", "Recepção corrigida (atraso declarado)"},
                  });
}

std::string Labels::sourceKind(const Key& kind) {
    return lookUp(
        kind, "—",
        {{"file", "Arquivo"}, {"rtsp", "RTSP"}, {"usb", "Câmera local"}, {"online", "Link de vídeo"}});
}

std::string Labels::validationMetric(const std::string& key) {
    return label_rows::lookUpSpaced(key, {
                                             {"events", "Eventos"},
                                             {"events_detected", "Eventos detectados"},
                                             {"events_expected", "Eventos esperados"},
                                             {"false_positives", "Falsos positivos"},
                                             {"frames", "Quadros"},
                                             {"median_onset_delay_s", "Atraso mediano de início (s)"},
                                             {"precision", "Precisão"},
                                             {"recall", "Revocação"},
                                             {"tracks", "Trilhas"},
                                             {"tracks_total", "Trilhas no total"},
                                         });
}

std::string Labels::validationOutput(const std::string& key) {
    return label_rows::lookUpSpaced(key, {
                                             {"annotated_path", "Caminho do vídeo anotado"},
                                             {"output_dir", "Pasta de saída"},
                                             {"annotated_video", "Vídeo anotado"},
                                             {"metrics_path", "Arquivo de métricas"},
                                         });
}

std::string Labels::timeRefKey(const std::optional<records::TimeRef>& time) {
    // A missing time and a time without an origin become the same empty key, so the tests below
    // need no separate check for either.
    const Key origin = time ? time->timeOrigin : std::nullopt;
    if (origin && *origin == "wallclock_receipt") {
        return "Recepção (hora local)";
    }
    if (origin && *origin == "calibrated_receipt") {
        return "Exposição estimada (hora local)";
    }
    // Any origin other than the two receipt kinds is headed as capture time, including "unknown"
    // and no origin at all.
    return "Captura (hora local)";
}

std::string Labels::timeUncertainty(const std::optional<records::TimeRef>& time) {
    // Without a capture time there is nothing for an uncertainty to qualify, so the dash is
    // returned even if an uncertainty is present.
    if (!time || !time->captureUtc) {
        return "—";
    }
    // NaN and infinity are treated as an unknown uncertainty instead of being printed. Zero is
    // finite and is therefore shown as a number.
    if (time->captureUtcUncertaintyS && std::isfinite(*time->captureUtcUncertaintyS)) {
        return "± " + records::Formatters::number(*time->captureUtcUncertaintyS, 2) + " s";
    }
    return "incerteza desconhecida";
}

std::optional<std::string> Labels::appearanceBadge(const std::optional<records::TrackFeatures>& features) {
    if (!features) {
        return std::nullopt;
    }
    const auto label = records::measuredAppearance(*features);
    // The measured label is required before a badge is considered; without one there is no badge,
    // whereas appearanceDetail answers "desconhecida" for the same features.
    if (!label) {
        return std::nullopt;
    }
    if (const auto badge = records::appearanceBadge(*features)) {
        // There is no default case: a badge value without a case here would leave the switch and
        // fall through to the label below.
        switch (*badge) {
        case records::AppearanceBadge::darkSilhouette:
            return "Silhueta escura";
        case records::AppearanceBadge::brightPoint:
            return "Ponto claro";
        case records::AppearanceBadge::mixedContrast:
            return "Misto";
        }
    }
    // No known beginning: the label itself, trimmed but in its own case.
    return label;
}

std::string Labels::appearanceDetail(const std::optional<records::TrackFeatures>& features) {
    const auto label = features ? records::measuredAppearance(*features) : std::nullopt;
    return label.value_or("desconhecida");
}

std::string Labels::verdictTitle(const std::optional<records::Hypothesis>& hyp) {
    // Kind is tested before strength, so an "indeterminado" hypothesis is titled "Hipótese" even
    // when its strength is "moderada".
    if (!hyp || (hyp->kind && *hyp->kind == "indeterminado")) {
        return "Hipótese";
    }
    // Just "moderada" earns "Provavelmente"; "fraca", an absent strength and an unlisted one share
    // the weaker title.
    return hyp->strength && *hyp->strength == "moderada" ? "Provavelmente" : "Hipótese";
}

std::string Labels::hypothesisSentence(const std::optional<records::Hypothesis>& hyp) {
    // From here on the hypothesis and its kind are both present, which the dereference below
    // depends on.
    if (!hyp || !hyp->kind || *hyp->kind == "indeterminado") {
        return "Ainda sem hipótese: faltam evidências para classificar.";
    }
    const std::string& kind = *hyp->kind;
    // This kind has a complete sentence of its own and returns early, so its reasons are not
    // quoted.
    if (kind == "ave_possivel") {
        return "Pode ser uma ave: forma variável e movimento medidos. Hipótese experimental, confiança "
               "fraca.";
    }
    std::string noun;
    // The possible and probable forms of a kind share one noun, since the sentence says "Pode ser"
    // for both. The article is part of the noun because its gender varies.
    if (kind == "satelite_possivel" || kind == "satelite_provavel") {
        noun = "um satélite";
    } else if (kind == "aeronave_possivel" || kind == "aeronave_provavel") {
        noun = "uma aeronave";
    } else if (kind == "meteoro_possivel") {
        noun = "um meteoro";
    } else if (kind == "luz_quase_fixa") {
        noun = "uma luz quase fixa";
    } else {
        // The kinds listed in hypothesisKind have all been handled by now, so what arrives here is
        // an unlisted kind, which comes back as its own key and without an article.
        noun = hypothesisKind(kind);
    }
    // The nouns written above are already in lower case; this matters for the fallback, whose text
    // lands in the middle of a sentence.
    noun = UnicodeText::lowercased(noun);

    constexpr std::size_t longest = 140;
    std::string reason;
    // Only the first reason is used. If it is blank, trimming leaves it empty and the sentence
    // falls back to limited evidence, without trying the reasons after it.
    if (hyp->reasons && !hyp->reasons->empty()) {
        reason = UnicodeText::trimmed(hyp->reasons->front());
        // The limit is counted in characters through UnicodeText, not in bytes, as an accented
        // letter takes more than one byte in UTF-8. A reason of 140 characters is kept whole; one
        // of 141 is cut to 140 and gains the ellipsis.
        if (UnicodeText::characterCount(reason) > longest) {
            reason = UnicodeText::prefix(reason, longest) + "\u2026";
        }
    }
    if (reason.empty()) {
        return "Pode ser " + noun + ". Evidência limitada.";
    }
    return "Pode ser " + noun + ": " + reason + ".";
}

// Two fields can describe the same clip, so the order of the tests settles which is believed. An
// "original" timeFaithful wins outright, then fidelity is read, and "resampled_cfr" counts last: a
// clip with "original_cut" and "resampled_cfr" is therefore described as an original cut. Moving
// the last test up would change that answer.
std::string Labels::replayFidelity(const std::optional<records::ClipInfo>& clip) {
    static const std::string original = "Corte do arquivo original, na cadência original";
    static const std::string reencoded = "Regravado a taxa fixa a partir dos instantes reais";
    if (!clip) {
        return "Fidelidade do clipe não informada";
    }
    if (clip->timeFaithful && *clip->timeFaithful == "original") {
        return original;
    }
    if (clip->fidelity && *clip->fidelity == "original_cut") {
        return original;
    }
    if (clip->fidelity && *clip->fidelity == "reencoded_frames") {
        return reencoded;
    }
    if (clip->timeFaithful && *clip->timeFaithful == "resampled_cfr") {
        return reencoded;
    }
    // Values that none of the tests recognise read the same as having no clip, and the raw keys
    // are not shown.
    return "Fidelidade do clipe não informada";
}

} // namespace orvane::presentation
