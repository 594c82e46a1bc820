/*
 * Pins the Portuguese texts and colours that the label functions give for engine keys, and the
 * character-wise work of the UnicodeText helpers. The larger tests put a function, an optional key
 * and the expected result in each row of a table and run the rows through one loop, so a new key
 * is covered by adding a row. An absent key and a key that no table lists are separate cases with
 * separate expectations. Keys match by exact spelling, so a known key in other letter case counts
 * as unlisted. The tests share no state and may run in any order.
 */
#include "shell/Labels.h"
#include "shell/Theme.h"
#include "shell/UnicodeText.h"

#include <functional>
#include <gtest/gtest.h>

using orvane::shell::Labels;
using orvane::shell::StateLabel;
using orvane::shell::Theme;
namespace UnicodeText = orvane::shell::UnicodeText;

namespace {

using Key = Labels::Key;

// Quotes a present key, so that a failure message tells an empty key, printed as a pair of quotes,
// from an absent one.
std::string show(const Key& key) {
    return key ? "\"" + *key + "\"" : "(absent)";
}

} // namespace

// Two fallbacks are pinned besides the listed keys. An absent key has a text of its own, such as
// "Sem captura". An unlisted key is shown raw in a colour that depends on the function: "Live" is
// gray in captureState, while "degraded" in storageState and "busy" in cameraListState are orange.
TEST(Labels, StateTablesWithAbsentAndUnlistedKeys) {
    struct Case {
        const char* function;
        // A std::function, so that plain functions and the wrapper lambda below fit in one table.
        std::function<StateLabel(const Key&)> label;
        Key key;
        std::string text;
        QColor color;
    };
    // captureState can also be called with a replay mode as second argument. The wrapper fixes the
    // call with a key alone, which is the signature the table holds.
    const auto capture = [](const Key& k) { return Labels::captureState(k); };
    // Absence is not neutral in each function: with no key storageState answers "Espaço OK" in
    // green, where captureState and recordingState answer in gray. Copying one function's absent
    // row for another would be wrong.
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
        // The rows all fail at the same source line, so the trace has to name the function and the
        // key.
        SCOPED_TRACE(std::string(c.function) + " " + show(c.key));
        // Text and colour are compared together as one StateLabel. The parentheses around it keep
        // the macro from taking the comma inside the braces as an argument separator.
        EXPECT_EQ(c.label(c.key), (StateLabel{c.text, c.color}));
    }
}

// The mode refines one state only: "replaying" with exactly "fast" becomes the orange evaluation
// label.
TEST(Labels, CaptureStateOfAReplayDependsOnItsMode) {
    EXPECT_EQ(Labels::captureState("replaying", "fast"),
              (StateLabel{"Modo rápido (avaliação)", Theme::orange()}));
    // An absent mode, the ordinary mode and a misspelt "Fast" must all give the plain replay
    // label, so an unknown mode is never presented as the fast one.
    for (const Key& mode : {Key(), Key("realtime"), Key("Fast")}) {
        EXPECT_EQ(Labels::captureState("replaying", mode),
                  (StateLabel{"Reproduzindo arquivo", Theme::cyan()}));
    }
    // A mode left over beside another state changes nothing: "live" with "fast" is still "Ao
    // vivo".
    EXPECT_EQ(Labels::captureState("live", "fast"), (StateLabel{"Ao vivo", Theme::green()}));
}

TEST(Labels, CaptureIsStopped) {
    // No key at all counts as stopped, together with the four listed keys.
    for (const Key& stopped : {Key(), Key("ended"), Key("error"), Key("idle"), Key("paused")}) {
        EXPECT_TRUE(Labels::captureIsStopped(stopped)) << show(stopped);
    }
    // Whatever is not listed as stopped counts as running. That covers "interrupted_sleep", and
    // also "Idle", which differs from the stopped key "idle" only by its capital.
    for (const Key& running : {Key("connecting"), Key("live"), Key("replaying"), Key("reconnecting"),
                               Key("interrupted_sleep"), Key("Idle")}) {
        EXPECT_FALSE(Labels::captureIsStopped(running)) << show(running);
    }
}

// Error codes do not follow the raw fallback of the state tables: a code without a sentence gives
// no text, so a caller has to handle the empty optional.
TEST(Labels, CaptureErrorCodeOnlyForListedCodes) {
    EXPECT_EQ(Labels::captureErrorCode("stalled"), "A câmera parou de entregar quadros.");
    // Two codes share one sentence. This line ties them to each other and the next one ties
    // "timeout" to the literal, so both are pinned with the text written once.
    EXPECT_EQ(Labels::captureErrorCode("timeout"), Labels::captureErrorCode("enumeration_failed"));
    EXPECT_EQ(Labels::captureErrorCode("timeout"), "Não foi possível listar as câmeras locais.");
    EXPECT_EQ(Labels::captureErrorCode("permission_denied"),
              "O macOS negou o acesso à câmera ao processo que abre a captura.");
    EXPECT_EQ(Labels::captureErrorCode("disk_full"), std::nullopt) << "never the raw code";
    EXPECT_EQ(Labels::captureErrorCode(std::nullopt), std::nullopt);
}

// The usage label depends on the pattern's state and on the preference, while the note depends on
// the state alone.
TEST(Labels, PatternContextUsageAndNote) {
    struct Case {
        Key state;
        // Three values: preference on, preference off, or not known. The last two end in the same
        // dash.
        std::optional<bool> use;
        StateLabel usage;
    };
    // The preference is decided first. Without a true value the answer is the dash, even for
    // "outdated". With true, "outdated" and "forgotten" are out of use, and the other states
    // tried, an absent one included, are in use.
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

    // States that leave the pattern in use need no explanation, so they have no note.
    for (const Key& silent : {Key(), Key("active"), Key("review")}) {
        EXPECT_EQ(Labels::patternContextNote(silent), std::nullopt) << show(silent);
    }
    // The note quotes the label of the state, not its key: "outdated" appears as "Desatualizado",
    // the text patternState gives for it.
    EXPECT_EQ(
        Labels::patternContextNote("outdated"),
        "A preferência fica guardada, mas o motor não usa esta regra como contexto enquanto o estado for "
        "\"Desatualizado\". Volte o estado para Ativo (ou A revisar) para que ela volte a valer.");
    // An unlisted state does get a note, and since its label is the raw key, the sentence quotes
    // "archived" itself.
    EXPECT_NE(Labels::patternContextNote("archived")->find("for \"archived\"."), std::string::npos);
}

// Among the counts tried only 1 takes the singular. Zero goes with the plural, so a test for "more
// than one" would give the wrong form.
TEST(Labels, HeldOnlyBadgeCountsPositions) {
    EXPECT_EQ(Labels::heldOnlyBadge(1), "SEM MEDIÇÃO NESTE QUADRO \u2022 1 posição prevista");
    EXPECT_EQ(Labels::heldOnlyBadge(3), "SEM MEDIÇÃO NESTE QUADRO \u2022 3 posições previstas");
    EXPECT_EQ(Labels::heldOnlyBadge(0), "SEM MEDIÇÃO NESTE QUADRO \u2022 0 posições previstas");
}

TEST(Labels, OrderedPickerLists) {
    // Only the keys are collected, because this check is about their order. Some of the labels are
    // checked through classification() in the vocabulary table.
    std::vector<std::string> keys;
    for (const auto& [key, label] : Labels::classifications()) {
        keys.push_back(key);
    }
    // The whole sequence is compared, so adding, dropping or moving an entry fails here and the
    // expected list has to change with it.
    EXPECT_EQ(keys,
              (std::vector<std::string>{"indeterminado", "aeronave", "satelite", "meteoro", "luz_fixa",
                                        "reflexo_ou_artefato", "inseto_ou_ave", "nuvem_ou_clima", "outro"}));
    // Only two kinds are offered. The key "exclude", which regionKind() also reads as "Terreno",
    // is not in the list.
    EXPECT_EQ(Labels::regionKinds(), (std::vector<Labels::KeyLabel>{{"sky", "Céu"}, {"terrain", "Terreno"}}));
    // Stops the test on a wrong size, since front() and back() on an empty list are undefined.
    ASSERT_EQ(Labels::patternKinds().size(), 5u);
    EXPECT_EQ(Labels::patternKinds().front(), (Labels::KeyLabel{"fixed_light_zone", "Zona de luz fixa"}));
    EXPECT_EQ(Labels::patternKinds().back(), (Labels::KeyLabel{"custom_note", "Nota personalizada"}));
}

// These functions give a text without a colour. Many hand an unlisted key back unchanged, but
// measurementFrameSource answers "origem não informada" for an unlisted key and an absent one
// alike.
TEST(Labels, VocabularyTables) {
    struct Case {
        const char* function;
        std::function<std::string(const Key&)> text;
        Key key;
        std::string expected;
    };
    // Different keys may share a text: "exclude" and "terrain" are both "Terreno". Absence may
    // also share one, as in hypothesisKind, where no key and "indeterminado" both read
    // "Indeterminada", whereas classification without a key says "Não revisado".
    const Case cases[] = {
        {"hypothesisKind", Labels::hypothesisKind, std::nullopt, "Indeterminada"},
        {"hypothesisKind", Labels::hypothesisKind, "indeterminado", "Indeterminada"},
        {"hypothesisKind", Labels::hypothesisKind, "satelite_provavel", "Satélite provável"},
        {"hypothesisKind", Labels::hypothesisKind, "aeronave_provavel", "aeronave_provavel"},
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
        {"sourceKind", Labels::sourceKind, "online", "online"},
        {"sourceKind", Labels::sourceKind, std::nullopt, "—"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.text(c.key), c.expected) << c.function << " " << show(c.key);
    }
    // The short captions are checked outside the table, and here too an unlisted key,
    // "lens_flare", comes back as it is.
    EXPECT_EQ(Labels::limitation("low_fps"), "Poucos quadros/s");
    EXPECT_EQ(Labels::limitation("calibrated_receipt_time"), "Hora de exposição estimada");
    EXPECT_EQ(Labels::limitation("lens_flare"), "lens_flare");
}

// Both functions return nothing for an absent key but part ways on an unlisted one: timeFaithful
// passes "vfr" through, while polarityCaption gives no caption for "Claro".
TEST(Labels, OptionalVocabulary) {
    EXPECT_EQ(Labels::timeFaithful("original"), "Cadência original");
    EXPECT_EQ(Labels::timeFaithful("resampled_cfr"), "Reamostrado a taxa fixa (sidecar de tempos)");
    EXPECT_EQ(Labels::timeFaithful("vfr"), "vfr");
    EXPECT_EQ(Labels::timeFaithful(std::nullopt), std::nullopt);

    EXPECT_EQ(Labels::polarityCaption("claro"), "Fonte clara: mais clara que o entorno em todas as direções");
    EXPECT_EQ(Labels::polarityCaption("Claro"), std::nullopt);
    EXPECT_EQ(Labels::polarityCaption(std::nullopt), std::nullopt);
}

TEST(UnicodeText, WorksOnCharactersNotBytes) {
    // Trimming must cover more than ASCII blanks: the no-break space at the start and the em space
    // at the end go as well.
    EXPECT_EQ(UnicodeText::trimmed("\u00a0\t Silhueta\n\u2003"), "Silhueta");
    // The "É" must change too, which lowering only the ASCII letters would not do.
    EXPECT_EQ(UnicodeText::lowercased("SILHUETA ÉPICA"), "silhueta épica");
    // Three characters in five UTF-8 bytes, as "ç" and "ã" take two each.
    EXPECT_EQ(UnicodeText::characterCount("ção"), 3u);
    EXPECT_EQ(UnicodeText::characterCount("Sa\u0303o"), 3u)
        << "a letter with a combining accent is one character";
    // The three characters take four bytes. A cut after three bytes would give "aç".
    EXPECT_EQ(UnicodeText::prefix("açaí", 3), "aça");
    // The cut falls after the accent, never between a letter and the accent that combines with it:
    // two characters here, but three code points.
    EXPECT_EQ(UnicodeText::prefix("Sa\u0303o", 2), "Sa\u0303");
    // A limit beyond the end gives the whole text.
    EXPECT_EQ(UnicodeText::prefix("ab", 5), "ab");
}
