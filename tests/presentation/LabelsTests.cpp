/*
 * Pins the Portuguese texts and theme colours that Labels gives for keys, and the character-wise
 * text helpers of UnicodeText. Key is an optional string, which lets the tables tell an absent key
 * from an unlisted one; many functions answer the first with a fixed text and the second with the
 * key itself, and the tests mark where that differs. Small builders make records with just the
 * fields a case needs. The sentence test builds part of its expected text with
 * UnicodeText::prefix, so the literal checks of that helper are what hold it to account.
 */
#include "presentation/Labels.h"
#include "presentation/Theme.h"
#include "presentation/UnicodeText.h"
#include "records/ClipInfo.h"
#include "records/Hypothesis.h"
#include "records/OverlayPayload.h"
#include "records/OverlayStars.h"
#include "records/TimeRef.h"
#include "records/TrackFeatures.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>

using orvane::presentation::Labels;
using orvane::presentation::StateLabel;
using orvane::presentation::Theme;
namespace UnicodeText = orvane::presentation::UnicodeText;

namespace {

using Key = Labels::Key;

// The quotes keep an empty key apart from an absent one in failure messages.
std::string show(const Key& key) {
    return key ? "\"" + *key + "\"" : "(absent)";
}

} // namespace

TEST(Labels, StateTablesWithAbsentAndUnlistedKeys) {
    struct Case {
        const char* function;
        std::function<StateLabel(const Key&)> label;
        Key key;
        std::string text;
        QColor color;
    };
    // captureState can also take a mode, so its bare name does not fit the one-argument column of
    // the table. The lambda fixes the call without a mode.
    const auto capture = [](const Key& k) { return Labels::captureState(k); };
    // Keys match by exact case: "live" is translated, while "Live" counts as unlisted and comes
    // back as it is. The colour for an absent key need not be the one for an unlisted key: an
    // absent storage state reads as fine and green, an unlisted one such as "degraded" is orange.
    // The camera list makes the same kind of distinction, with secondary text colour for absent
    // and orange for "busy".
    const Case cases[] = {
        {"captureState", capture, std::nullopt, "Sem captura", Theme::gray()},
        {"captureState", capture, "idle", "Sem captura", Theme::gray()},
        {"captureState", capture, "live", "Ao vivo", Theme::green()},
        {"captureState", capture, "Live", "Live", Theme::gray()},
        {"captureState", capture, "interrupted_sleep", "Interrompida por suspensão", Theme::orange()},
        {"captureState", capture, "error", "Erro na captura", Theme::red()},
        {"recordingState", Labels::recordingState, std::nullopt, "Gravação inativa", Theme::gray()},
        {"recordingState", Labels::recordingState, "recording", "Gravação ativa", Theme::red()},
        {"recordingState", Labels::recordingState, "stopped_no_space", "Sem espaço: gravação parada",
         Theme::orange()},
        {"recordingState", Labels::recordingState, "paused", "paused", Theme::gray()},
        {"storageState", Labels::storageState, std::nullopt, "Espaço OK", Theme::green()},
        {"storageState", Labels::storageState, "low", "Espaço baixo", Theme::orange()},
        {"storageState", Labels::storageState, "no_space", "Armazenamento cheio", Theme::red()},
        {"storageState", Labels::storageState, "degraded", "degraded", Theme::orange()},
        {"clipState", Labels::clipState, std::nullopt, "Sem clipe", Theme::gray()},
        {"clipState", Labels::clipState, "partial", "Clipe parcial", Theme::yellow()},
        {"clipState", Labels::clipState, "vetoed_by_zone", "vetoed_by_zone", Theme::gray()},
        {"analysisState", Labels::analysisState, std::nullopt, "Sem análise", Theme::gray()},
        {"analysisState", Labels::analysisState, "running", "Em execução", Theme::cyan()},
        {"llmState", Labels::llmState, std::nullopt, "—", Theme::gray()},
        {"llmState", Labels::llmState, "invalid_json", "Resposta inválida (JSON)", Theme::red()},
        {"providerState", Labels::providerState, std::nullopt, "Não configurado", Theme::gray()},
        {"providerState", Labels::providerState, "model_missing", "Modelo não encontrado", Theme::orange()},
        {"contextStatus", Labels::contextStatus, "no_match", "Sem correspondência", Theme::textSecondary()},
        {"contextStatus", Labels::contextStatus, "matches", "Correspondências encontradas", Theme::cyan()},
        {"contextStatus", Labels::contextStatus, std::nullopt, "Não consultado", Theme::gray()},
        {"starsStatus", Labels::starsStatus, std::nullopt, "Sem dados", Theme::gray()},
        {"starsStatus", Labels::starsStatus, "ok", "Projetadas (aproximadas)", Theme::cyan()},
        {"timeCalibrationState", Labels::timeCalibrationState, "configured", "Declarada",
         Theme::textSecondary()},
        {"timeCalibrationState", Labels::timeCalibrationState, std::nullopt, "Sem calibração temporal",
         Theme::gray()},
        {"cameraListState", Labels::cameraListState, std::nullopt, "Não consultado", Theme::textSecondary()},
        {"cameraListState", Labels::cameraListState, "permission_denied", "Acesso à câmera negado ao motor",
         Theme::red()},
        {"cameraListState", Labels::cameraListState, "busy", "busy", Theme::orange()},
        {"patternState", Labels::patternState, std::nullopt, "—", Theme::gray()},
        {"patternState", Labels::patternState, "forgotten", "Esquecida", Theme::gray()},
        {"patternState", Labels::patternState, "outdated", "Desatualizado", Theme::red()},
    };
    for (const Case& c : cases) {
        // The trace names the function and key, since a failed comparison shows only the resulting
        // labels and many rows share a text or colour.
        SCOPED_TRACE(std::string(c.function) + " " + show(c.key));
        EXPECT_EQ(c.label(c.key), (StateLabel{c.text, c.color}));
    }
}

TEST(Labels, CaptureStateOfAReplayDependsOnItsMode) {
    EXPECT_EQ(Labels::captureState("replaying", "fast"),
              (StateLabel{"Modo rápido (avaliação)", Theme::orange()}));
    // Only the exact mode "fast" changes the label. An absent mode, another mode and a differently
    // cased one all fall back to the plain replay text.
    for (const Key& mode : {Key(), Key("realtime"), Key("Fast")}) {
        EXPECT_EQ(Labels::captureState("replaying", mode),
                  (StateLabel{"Reproduzindo arquivo", Theme::cyan()}));
    }
    // The mode has no effect outside a replay, so a leftover "fast" does not alter a live capture.
    EXPECT_EQ(Labels::captureState("live", "fast"), (StateLabel{"Ao vivo", Theme::green()}));
}

TEST(Labels, CaptureIsStopped) {
    // An absent state counts as stopped, unlike an unlisted one, which the next loop shows with
    // "Idle".
    for (const Key& stopped : {Key(), Key("ended"), Key("error"), Key("idle"), Key("paused")}) {
        EXPECT_TRUE(Labels::captureIsStopped(stopped)) << show(stopped);
    }
    // A capture interrupted by sleep is not stopped. "Idle" differs from "idle" only in case and
    // is therefore unlisted, which counts as running.
    for (const Key& running : {Key("connecting"), Key("live"), Key("replaying"), Key("reconnecting"),
                               Key("interrupted_sleep"), Key("Idle")}) {
        EXPECT_FALSE(Labels::captureIsStopped(running)) << show(running);
    }
}

TEST(Labels, CaptureErrorCodeOnlyForListedCodes) {
    EXPECT_EQ(Labels::captureErrorCode("stalled"), "A câmera parou de entregar quadros.");
    // Two codes share one message. Comparing them first and pinning the text of one on the next
    // line fixes both.
    EXPECT_EQ(Labels::captureErrorCode("timeout"), Labels::captureErrorCode("enumeration_failed"));
    EXPECT_EQ(Labels::captureErrorCode("timeout"), "Não foi possível listar as câmeras locais.");
    EXPECT_EQ(Labels::captureErrorCode("permission_denied"),
              "O sistema negou o acesso à câmera ao processo que abre a captura.");
    // Unlike the state tables, an unlisted code gives no text at all.
    EXPECT_EQ(Labels::captureErrorCode("disk_full"), std::nullopt) << "never the raw code";
    EXPECT_EQ(Labels::captureErrorCode(std::nullopt), std::nullopt);
}

TEST(Labels, PatternContextUsageAndNote) {
    struct Case {
        Key state;
        std::optional<bool> use;
        StateLabel usage;
    };
    // The preference must be true before the state matters: an absent preference gives the same
    // dash as false, even for an outdated pattern. When it is true, "outdated" and "forgotten"
    // override it, while an absent state counts as in use.
    const Case cases[] = {
        {"outdated", true, {"Fora de uso", Theme::orange()}},
        {"forgotten", true, {"Fora de uso", Theme::orange()}},
        {std::nullopt, true, {"Em uso", Theme::cyan()}},
        {"active", true, {"Em uso", Theme::cyan()}},
        {"review", true, {"Em uso", Theme::cyan()}},
        {"active", false, {"—", Theme::textTertiary()}},
        {"outdated", std::nullopt, {"—", Theme::textTertiary()}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Labels::patternContextUsage(c.state, c.use), c.usage) << show(c.state);
    }

    for (const Key& silent : {Key(), Key("active"), Key("review")}) {
        EXPECT_EQ(Labels::patternContextNote(silent), std::nullopt) << show(silent);
    }
    // The note quotes the translated state, so "outdated" appears in it as "Desatualizado".
    EXPECT_EQ(
        Labels::patternContextNote("outdated"),
        "A preferência fica guardada, mas o motor não usa esta regra como contexto enquanto o estado for "
        "\"Desatualizado\". Volte o estado para Ativo (ou A revisar) para que ela volte a valer.");
    // An unlisted state also gets a note, with its raw key inside the quotes. The search checks
    // only that part of the text.
    EXPECT_NE(Labels::patternContextNote("archived")->find("for \"archived\"."), std::string::npos);
}

TEST(Labels, HeldOnlyBadgeCountsPositions) {
    // Only a count of 1 takes the singular; 0 takes the plural like 3.
    EXPECT_EQ(Labels::heldOnlyBadge(1), "SEM MEDIÇÃO NESTE QUADRO \u2022 1 posição prevista");
    EXPECT_EQ(Labels::heldOnlyBadge(3), "SEM MEDIÇÃO NESTE QUADRO \u2022 3 posições previstas");
    EXPECT_EQ(Labels::heldOnlyBadge(0), "SEM MEDIÇÃO NESTE QUADRO \u2022 0 posições previstas");
}

TEST(Labels, OrderedPickerLists) {
    std::vector<std::string> keys;
    for (const auto& [key, label] : Labels::classifications()) {
        keys.push_back(key);
    }
    // The order is part of the contract, because the list is compared as a sequence and not as a
    // set.
    EXPECT_EQ(keys,
              (std::vector<std::string>{"indeterminado", "aeronave", "satelite", "meteoro", "luz_fixa",
                                        "reflexo_ou_artefato", "inseto_ou_ave", "nuvem_ou_clima", "outro"}));
    // "exclude" is not offered here, although regionKind still labels it "Terreno" in the
    // vocabulary table.
    EXPECT_EQ(Labels::regionKinds(), (std::vector<Labels::KeyLabel>{{"sky", "Céu"}, {"terrain", "Terreno"}}));
    // Stops the test if the count is wrong, since front() and back() below are undefined on an
    // empty list.
    ASSERT_EQ(Labels::patternKinds().size(), 5u);
    EXPECT_EQ(Labels::patternKinds().front(), (Labels::KeyLabel{"fixed_light_zone", "Zona de luz fixa"}));
    EXPECT_EQ(Labels::patternKinds().back(), (Labels::KeyLabel{"custom_note", "Nota personalizada"}));
}

TEST(Labels, VocabularyTables) {
    struct Case {
        const char* function;
        std::function<std::string(const Key&)> text;
        Key key;
        std::string expected;
    };
    // Most rows follow the usual split: a fixed text for an absent key, the raw key for an
    // unlisted one. measurementFrameSource is an exception, as "other" gives the same text as no
    // key and the raw key is not shown. Two keys may share a text, as "exclude" and "terrain" do,
    // or an absent key and "indeterminado" under hypothesisKind. Matching is again by exact case,
    // so "Satelite" stays untranslated.
    const Case cases[] = {
        {"hypothesisKind", Labels::hypothesisKind, std::nullopt, "Indeterminada"},
        {"hypothesisKind", Labels::hypothesisKind, "indeterminado", "Indeterminada"},
        {"hypothesisKind", Labels::hypothesisKind, "satelite_provavel", "Satélite provável"},
        {"hypothesisKind", Labels::hypothesisKind, "aeronave_provavel", "Aeronave provável"},
        {"hypothesisKind", Labels::hypothesisKind, "cometa_provavel", "cometa_provavel"},
        {"strength", Labels::strength, std::nullopt, "—"},
        {"strength", Labels::strength, "moderada", "moderada"},
        {"strength", Labels::strength, "forte", "forte"},
        {"classification", Labels::classification, "satelite", "Satélite"},
        {"classification", Labels::classification, "Satelite", "Satelite"},
        {"classification", Labels::classification, std::nullopt, "Não revisado"},
        {"classification", Labels::classification, "luz_fixa", "Luz fixa"},
        {"qualificationKind", Labels::qualificationKind, std::nullopt, "—"},
        {"qualificationKind", Labels::qualificationKind, "near_fixed", "Luz quase fixa persistente"},
        {"contextReason", Labels::contextReason, std::nullopt,
         "Hora de captura desconhecida; correlação recusada."},
        {"contextReason", Labels::contextReason, "uncertainty_too_large",
         "Incerteza da hora de captura acima da tolerância; correlação recusada."},
        {"pointsSource", Labels::pointsSource, "none", "Nenhum ponto disponível"},
        {"pointsSource", Labels::pointsSource, "active_near_fixed_tracks",
         "Luzes quase fixas atuais da cena ativa"},
        {"regionKind", Labels::regionKind, "exclude", "Terreno"},
        {"regionKind", Labels::regionKind, "terrain", "Terreno"},
        {"regionKind", Labels::regionKind, "sky", "Céu"},
        {"regionKind", Labels::regionKind, std::nullopt, "—"},
        {"regionKind", Labels::regionKind, "water", "water"},
        {"patternOrigin", Labels::patternOrigin, "previous_scene", "Cena anterior"},
        {"patternKind", Labels::patternKind, "ignore_zone", "Zona a ignorar"},
        {"patternKind", Labels::patternKind, std::nullopt, "—"},
        {"trackState", Labels::trackState, "coasting", "Sem medição: posição prevista"},
        {"trackState", Labels::trackState, std::nullopt, "—"},
        {"measurementFrameSource", Labels::measurementFrameSource, "clip_video", "quadro do próprio clipe"},
        {"measurementFrameSource", Labels::measurementFrameSource, "other", "origem não informada"},
        {"measurementFrameSource", Labels::measurementFrameSource, std::nullopt, "origem não informada"},
        {"calibrationQuality", Labels::calibrationQuality, std::nullopt, "Sem calibração"},
        {"calibrationQuality", Labels::calibrationQuality, "approximate", "Aproximada"},
        {"timeOrigin", Labels::timeOrigin, std::nullopt, "Desconhecida"},
        {"timeOrigin", Labels::timeOrigin, "calibrated_receipt", "Recepção corrigida (atraso declarado)"},
        {"sourceKind", Labels::sourceKind, "usb", "Câmera local"},
        {"sourceKind", Labels::sourceKind, "online", "Link de vídeo"},
        {"sourceKind", Labels::sourceKind, "ndi", "ndi"},
        {"sourceKind", Labels::sourceKind, std::nullopt, "—"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.text(c.key), c.expected) << c.function << " " << show(c.key);
    }
    EXPECT_EQ(Labels::limitation("low_fps"), "Poucos quadros/s");
    EXPECT_EQ(Labels::limitation("calibrated_receipt_time"), "Hora de exposição estimada");
    EXPECT_EQ(Labels::limitation("lens_flare"), "lens_flare");
}

TEST(Labels, OptionalVocabulary) {
    EXPECT_EQ(Labels::timeFaithful("original"), "Cadência original");
    EXPECT_EQ(Labels::timeFaithful("resampled_cfr"), "Reamostrado a taxa fixa (sidecar de tempos)");
    EXPECT_EQ(Labels::timeFaithful("vfr"), "vfr");
    // An absent key gives no value here, where many tables give a dash, so the caller can tell
    // that there is nothing to show. An unlisted key such as "vfr" still passes through.
    EXPECT_EQ(Labels::timeFaithful(std::nullopt), std::nullopt);

    EXPECT_EQ(Labels::polarityCaption("claro"), "Fonte clara: mais clara que o entorno em todas as direções");
    // Here an unlisted key is dropped too, instead of being passed through as in timeFaithful.
    EXPECT_EQ(Labels::polarityCaption("Claro"), std::nullopt);
    EXPECT_EQ(Labels::polarityCaption(std::nullopt), std::nullopt);
}

TEST(UnicodeText, WorksOnCharactersNotBytes) {
    // The text starts with a no-break space and ends with an em space, which trimming ASCII white
    // space alone would leave in place.
    EXPECT_EQ(UnicodeText::trimmed("\u00a0\t Silhueta\n\u2003"), "Silhueta");
    EXPECT_EQ(UnicodeText::lowercased("SILHUETA ÉPICA"), "silhueta épica");
    EXPECT_EQ(UnicodeText::characterCount("ção"), 3u);
    // The text has four code points and five bytes in UTF-8, so neither of those counts gives 3.
    EXPECT_EQ(UnicodeText::characterCount("Sa\u0303o"), 3u)
        << "a letter with a combining accent is one character";
    EXPECT_EQ(UnicodeText::prefix("açaí", 3), "aça");
    // The cut falls after the accent. Counting code points would stop at "Sa" and strip the accent
    // from its letter.
    EXPECT_EQ(UnicodeText::prefix("Sa\u0303o", 2), "Sa\u0303");
    // A limit beyond the end gives the whole text.
    EXPECT_EQ(UnicodeText::prefix("ab", 5), "ab");
}

namespace {

using orvane::records::ClipInfo;
using orvane::records::Hypothesis;
using orvane::records::OverlayStars;
using orvane::records::OverlayTrack;
using orvane::records::TimeRef;
using orvane::records::TrackFeatures;

TrackFeatures appearance(std::optional<std::string> label) {
    TrackFeatures features;
    features.appearanceLabel = std::move(label);
    return features;
}

// The default for the reasons is an absent list, which is not the same input as an empty one; the
// sentence test covers both.
Hypothesis hypothesis(Key kind, Key strength = std::nullopt,
                      std::optional<std::vector<std::string>> reasons = {}) {
    Hypothesis hyp;
    hyp.kind = std::move(kind);
    hyp.strength = std::move(strength);
    hyp.reasons = std::move(reasons);
    return hyp;
}

} // namespace

TEST(Labels, StarsCaption) {
    OverlayStars stars;
    stars.status = "ok";
    // A message sent along with the status "ok" must not reach the caption.
    stars.message = "ignorada";
    EXPECT_EQ(Labels::starsCaption(stars), "Estrelas projetadas: aproximadas (calibração manual)");
    stars.status = "no_site";
    // An empty message counts as no message, so the caption is built from the status. The
    // non-empty one below replaces the whole caption.
    stars.message = "";
    EXPECT_EQ(Labels::starsCaption(stars), "Sem local da estação: estrelas não projetadas");
    stars.message = "Cadastre a estação para projetar estrelas.";
    EXPECT_EQ(Labels::starsCaption(stars), "Cadastre a estação para projetar estrelas.");
    // With no status the caption begins with the same text that starsStatus gives for an absent
    // key.
    EXPECT_EQ(Labels::starsCaption(OverlayStars{}), "Sem dados: estrelas não projetadas");
    // An unlisted status is shown raw, in front of the same fixed ending.
    stars.status = "warming_up";
    stars.message.reset();
    EXPECT_EQ(Labels::starsCaption(stars), "warming_up: estrelas não projetadas");
}

TEST(Labels, MeasuredTargetCount) {
    auto track = [](Key state, Key visibility, std::optional<bool> observed) {
        OverlayTrack t;
        t.state = std::move(state);
        t.visibility = std::move(visibility);
        t.observedThisFrame = observed;
        return t;
    };
    struct Case {
        OverlayTrack track;
        int counted;
    };
    // The observed flag decides first when it is set: true counts a confirmed or coasting track
    // and one without a state, and false rules out even a confirmed one. When it is unset, only
    // "confirmed" counts. Two things exclude a track despite a true flag: the state "tentative"
    // and the visibility "scene_context".
    const Case cases[] = {
        {track("confirmed", std::nullopt, std::nullopt), 1},
        {track("confirmed", std::nullopt, false), 0},
        {track("coasting", std::nullopt, true), 1},
        {track(std::nullopt, std::nullopt, true), 1},
        {track(std::nullopt, std::nullopt, std::nullopt), 0},
        {track("coasting", std::nullopt, std::nullopt), 0},
        {track("tentative", std::nullopt, true), 0},
        {track("confirmed", "scene_context", true), 0},
        {track("confirmed", "sky", true), 1},
    };
    // The same tracks are also counted as one list. The sum of the single results, 4, must come
    // out, so no track may affect how another is counted.
    std::vector<OverlayTrack> all;
    int expected = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(Labels::measuredTargetCount(std::vector<OverlayTrack>{c.track}), c.counted)
            << show(c.track.state) << " " << show(c.track.visibility);
        all.push_back(c.track);
        expected += c.counted;
    }
    EXPECT_EQ(Labels::measuredTargetCount(all), expected);
    EXPECT_EQ(Labels::measuredTargetCount(std::nullopt), 0);
}

TEST(Labels, TimeReferences) {
    TimeRef time;
    EXPECT_EQ(Labels::timeRefKey(std::nullopt), "Captura (hora local)");
    // A time reference without an origin reads the same as no reference at all.
    EXPECT_EQ(Labels::timeRefKey(time), "Captura (hora local)");
    time.timeOrigin = "wallclock_receipt";
    EXPECT_EQ(Labels::timeRefKey(time), "Recepção (hora local)");
    time.timeOrigin = "calibrated_receipt";
    EXPECT_EQ(Labels::timeRefKey(time), "Exposição estimada (hora local)");
    // This origin shares the default text, so the caption alone does not tell it from a missing
    // origin.
    time.timeOrigin = "source_metadata";
    EXPECT_EQ(Labels::timeRefKey(time), "Captura (hora local)");

    EXPECT_EQ(Labels::timeUncertainty(std::nullopt), "—");
    // An uncertainty means nothing without the capture time it belongs to, so the dash stays until
    // captureUtc is set.
    time.captureUtcUncertaintyS = 0.25;
    EXPECT_EQ(Labels::timeUncertainty(time), "—") << "no capture time";
    time.captureUtc = "2024-05-01T12:00:00Z";
    // The number uses a decimal comma. A whole value drops its decimals, so 2.0 becomes "2" below.
    EXPECT_EQ(Labels::timeUncertainty(time), "± 0,25 s");
    time.captureUtcUncertaintyS = 2.0;
    EXPECT_EQ(Labels::timeUncertainty(time), "± 2 s");
    // An infinite uncertainty reads like a missing one. Both differ from the dash, because here
    // the capture time itself is known.
    time.captureUtcUncertaintyS = std::numeric_limits<double>::infinity();
    EXPECT_EQ(Labels::timeUncertainty(time), "incerteza desconhecida");
    time.captureUtcUncertaintyS.reset();
    EXPECT_EQ(Labels::timeUncertainty(time), "incerteza desconhecida");
}

TEST(Labels, AppearanceBadgeAndDetail) {
    struct Case {
        std::optional<TrackFeatures> features;
        std::optional<std::string> badge;
        std::string detail;
    };
    // The badge is a short fixed form: the first label is recognised despite its casing,
    // surrounding space and further words, and comes out as "Silhueta escura". The detail keeps
    // the label's own casing and all its words, and loses only the outer white space. "forma
    // indisponível" is treated like a blank or absent label, with no badge and an unknown detail.
    // The no-break and em spaces around "Mancha Alongada" need Unicode trimming.
    const Case cases[] = {
        {appearance("  \n sIlHuEtA EsCuRa, bordas nítidas"), "Silhueta escura",
         "sIlHuEtA EsCuRa, bordas nítidas"},
        {appearance("Ponto claro"), "Ponto claro", "Ponto claro"},
        {appearance("contraste misto ao longo da trilha"), "Misto", "contraste misto ao longo da trilha"},
        {appearance("\u00a0Mancha Alongada\u2003"), "Mancha Alongada", "Mancha Alongada"},
        {appearance("forma indisponível"), std::nullopt, "desconhecida"},
        {appearance("   "), std::nullopt, "desconhecida"},
        {appearance(std::nullopt), std::nullopt, "desconhecida"},
        {std::nullopt, std::nullopt, "desconhecida"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detail);
        EXPECT_EQ(Labels::appearanceBadge(c.features), c.badge);
        EXPECT_EQ(Labels::appearanceDetail(c.features), c.detail);
    }
}

TEST(Labels, VerdictTitle) {
    EXPECT_EQ(Labels::verdictTitle(std::nullopt), "Hipótese");
    // The kind "indeterminado" outweighs the strength that would otherwise give "Provavelmente".
    EXPECT_EQ(Labels::verdictTitle(hypothesis("indeterminado", "moderada")), "Hipótese");
    // An absent kind is not treated as "indeterminado" here, while hypothesisSentence gives both
    // the same text.
    EXPECT_EQ(Labels::verdictTitle(hypothesis(std::nullopt, "moderada")), "Provavelmente");
    EXPECT_EQ(Labels::verdictTitle(hypothesis("satelite_possivel", "moderada")), "Provavelmente");
    // Only "moderada" changes the title; a strong hypothesis gets the same plain title as a weak
    // one.
    EXPECT_EQ(Labels::verdictTitle(hypothesis("satelite_possivel", "forte")), "Hipótese");
    EXPECT_EQ(Labels::verdictTitle(hypothesis("satelite_possivel", "fraca")), "Hipótese");
}

TEST(Labels, HypothesisSentence) {
    const std::string none = "Ainda sem hipótese: faltam evidências para classificar.";
    EXPECT_EQ(Labels::hypothesisSentence(std::nullopt), none);
    // Without a kind, neither a strong rating nor a reason is enough to build a sentence.
    EXPECT_EQ(Labels::hypothesisSentence(hypothesis(std::nullopt, "forte", {{"x"}})), none);
    EXPECT_EQ(Labels::hypothesisSentence(hypothesis("indeterminado")), none);
    EXPECT_EQ(
        Labels::hypothesisSentence(hypothesis("ave_possivel", "moderada", {{"asas"}})),
        "Pode ser uma ave: forma variável e movimento medidos. Hipótese experimental, confiança fraca.");

    struct Case {
        std::string kind;
        std::optional<std::vector<std::string>> reasons;
        std::string sentence;
    };
    // An absent list, an empty one and a blank first reason all end in "Evidência limitada".
    // Otherwise only the first reason is used, with outer white space removed, so "outra" never
    // shows. Kinds ending in "_provavel" and "_possivel" can share a wording, as the two satellite
    // rows do. An unlisted kind is put into the sentence in lower case, accented letters included,
    // and without an article.
    const Case cases[] = {
        {"meteoro_possivel", std::nullopt, "Pode ser um meteoro. Evidência limitada."},
        {"meteoro_possivel", std::vector<std::string>{}, "Pode ser um meteoro. Evidência limitada."},
        {"meteoro_possivel", std::vector<std::string>{"  \n"}, "Pode ser um meteoro. Evidência limitada."},
        {"satelite_provavel", std::vector<std::string>{" trajetória retilínea.\n", "outra"},
         "Pode ser um satélite: trajetória retilínea.."},
        {"aeronave_provavel", std::vector<std::string>{"luzes piscando"},
         "Pode ser uma aeronave: luzes piscando."},
        {"luz_quase_fixa", std::nullopt, "Pode ser uma luz quase fixa. Evidência limitada."},
        {"satelite_possivel", std::nullopt, "Pode ser um satélite. Evidência limitada."},
        {"Balão_Provável", std::vector<std::string>{"deriva lenta"},
         "Pode ser balão_provável: deriva lenta."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Labels::hypothesisSentence(hypothesis(c.kind, std::nullopt, c.reasons)), c.sentence)
            << c.kind;
    }

    // A long reason is cut after 140 characters, counted as characters, not bytes.
    std::string reason;
    for (int i = 0; i < 100; ++i) {
        // Each round adds two characters but four bytes, giving 200 characters in 400 bytes. A cut
        // at 140 bytes would keep only 70 characters.
        reason += "çã";
    }
    const std::string sentence =
        Labels::hypothesisSentence(hypothesis("meteoro_possivel", std::nullopt, {{reason}}));
    const std::string kept = UnicodeText::prefix(reason, 140);
    // The expected text comes from the same helper, so its length is checked on its own first. The
    // ellipsis then comes on top of the 140 characters.
    EXPECT_EQ(UnicodeText::characterCount(kept), 140u);
    EXPECT_EQ(sentence, "Pode ser um meteoro: " + kept + "\u2026.");
    const std::string exact = UnicodeText::prefix(reason, 140);
    // The limit is inclusive: at exactly 140 characters no ellipsis is added.
    EXPECT_EQ(Labels::hypothesisSentence(hypothesis("meteoro_possivel", std::nullopt, {{exact}})),
              "Pode ser um meteoro: " + exact + ".")
        << "140 characters are kept whole";
}

TEST(Labels, ReplayFidelity) {
    auto clip = [](Key fidelity, Key timeFaithful) {
        ClipInfo info;
        info.fidelity = std::move(fidelity);
        info.timeFaithful = std::move(timeFaithful);
        return info;
    };
    const std::string original = "Corte do arquivo original, na cadência original";
    const std::string reencoded = "Regravado a taxa fixa a partir dos instantes reais";
    const std::string unknown = "Fidelidade do clipe não informada";
    EXPECT_EQ(Labels::replayFidelity(std::nullopt), unknown);
    EXPECT_EQ(Labels::replayFidelity(clip(std::nullopt, std::nullopt)), unknown);
    // Either field is enough for the original wording, and it wins over the other: here the timing
    // overrides "reencoded_frames", and on the next line "original_cut" overrides "resampled_cfr".
    EXPECT_EQ(Labels::replayFidelity(clip("reencoded_frames", "original")), original);
    EXPECT_EQ(Labels::replayFidelity(clip("original_cut", "resampled_cfr")), original);
    EXPECT_EQ(Labels::replayFidelity(clip("reencoded_frames", std::nullopt)), reencoded);
    // "original" is not a recognised fidelity, unlike "original_cut", so the timing alone decides.
    // With "vfr", which decides nothing here either, the result is unknown.
    EXPECT_EQ(Labels::replayFidelity(clip("original", "resampled_cfr")), reencoded);
    EXPECT_EQ(Labels::replayFidelity(clip("original", "vfr")), unknown);
}
