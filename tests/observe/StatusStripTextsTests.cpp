/*
 * Pins the Portuguese texts, the colors and the presence of each item in the observe screen's
 * status strip. Most tests fill an Inputs value, pass it to strip() and read the returned Strip,
 * whose optional members are empty when an item is not to be shown; the others call one item
 * function directly with just the record it needs. Wording that comes from Labels is compared
 * through Labels, while the strip's own sentences are written out. Tests share no state, and many
 * change one field between two calls so that a different result can only come from that field.
 */
#include "SourceRecord.h"
#include "observe/StatusStripTexts.h"
#include "presentation/Labels.h"
#include "presentation/Theme.h"

#include <gtest/gtest.h>

namespace S = orvane::observe::StatusStripTexts;
using Kind = orvane::app::Connection::Kind;
using orvane::presentation::Labels;
using orvane::presentation::Theme;
using orvane::records::AutoContextQueueStatus;
using orvane::records::CaptureStatus;
using orvane::records::ContinuousStatus;
using orvane::records::EngineState;
using orvane::records::RecordingStatus;
using orvane::records::Source;

using orvane::testing::source;

namespace {

// Smallest state that reads as a live capture; recording, memory, storage and public context are
// left for each test to add. It names a source id but brings no Source record, and strips built
// from it expect "Sem fonte" in the link item.
EngineState capturing(std::optional<double> frameAge = 1.0) {
    EngineState state;
    state.activeSourceId = "cam";
    state.capture = CaptureStatus{};
    state.capture->state = "live";
    state.capture->lastFrameAgeS = frameAge;
    return state;
}

// The same live capture text goes into every call, so the lines for the unconnected kinds also
// prove that it is dropped until the engine is connected.
TEST(StatusStrip, LinkItemTellsTheConnectionAndTheSource) {
    const std::string live = Labels::captureState(std::string("live")).text;
    EXPECT_EQ(S::connectionText(Kind::unknown, std::nullopt, live), "Motor não conectado");
    EXPECT_EQ(S::connectionText(Kind::disconnected, std::nullopt, live), "Motor não conectado");
    EXPECT_EQ(S::connectionText(Kind::connecting, std::nullopt, live), "Conectando ao motor…");
    EXPECT_EQ(S::connectionText(Kind::connected, std::nullopt, live), "Sem fonte • " + live);
    // An empty label counts as no label, so the id stands in for it; the next call shows a real
    // label winning over the id.
    EXPECT_EQ(S::connectionText(Kind::connected, S::sourceName(source("cam", "")), live), "cam • " + live);
    EXPECT_EQ(S::connectionText(Kind::connected, S::sourceName(source("cam", "Telhado")), live),
              "Telhado • " + live);

    S::Inputs in;
    // The capture stays live through all three checks, so the cyan and the gray come from the
    // connection alone. Only a connected link takes the color of the capture state.
    in.state = capturing();
    in.connection = Kind::connecting;
    EXPECT_EQ(S::strip(in).link.color, Theme::cyan());
    in.connection = Kind::disconnected;
    EXPECT_EQ(S::strip(in).link.color, Theme::gray());
    in.connection = Kind::connected;
    EXPECT_EQ(S::strip(in).link.color, Labels::captureState(std::string("live")).color);
}

TEST(StatusStrip, ContinuousHistoryIsGreenOnlyWhileFramesAreFresh) {
    ContinuousStatus continuous;
    continuous.state = "recording";
    // With the retention left as constructed, the text gives 2 h.
    const auto fresh = S::continuousItem(continuous, 1.0);
    EXPECT_EQ(fresh.text, "Histórico contínuo: 2 h");
    EXPECT_EQ(fresh.color, Theme::green());
    // The hours are cut to a whole number, not rounded: 1.5 reads as 1 h. The age of 2.99 s is
    // still fresh, since a stale one would give the raw state instead of the hours.
    continuous.retentionHours = 1.5;
    EXPECT_EQ(S::continuousItem(continuous, 2.99).text, "Histórico contínuo: 1 h");
    // A 64-bit integer ends near 9.2e18, and converting a double beyond that range is undefined in
    // C++, so this value needs its own path. Only a non-empty text is asked for, which leaves the
    // wording open.
    continuous.retentionHours = 1e300; // no 64-bit form: still a text
    EXPECT_FALSE(S::continuousItem(continuous, 1.0).text.empty());
    continuous.retentionHours.reset();

    // Once frames are stale, the item stops promising hours and falls back to the engine's own
    // state word, here "recording", in orange.
    const auto stale = S::continuousItem(continuous, 5.0);
    EXPECT_EQ(stale.text, "Histórico contínuo: recording");
    EXPECT_EQ(stale.color, Theme::orange());
    // The limit belongs to the stale side: 2.99 is fresh, 3.0 is not. A missing age, checked next,
    // is treated as stale too.
    EXPECT_EQ(S::continuousItem(continuous, 3.0).color, Theme::orange());
    EXPECT_EQ(S::continuousItem(continuous, std::nullopt).text, "Histórico contínuo: recording");
    // A message that is present but empty still replaces the fallback, so the text is empty. Only
    // a missing message brings back the state word.
    continuous.message = "";
    EXPECT_EQ(S::continuousItem(continuous, 5.0).text, "");
    continuous.message = "Disco cheio";
    EXPECT_EQ(S::continuousItem(continuous, 5.0).text, "Disco cheio");
    // Without a state there is nothing to repeat, and a fresh frame does not change that.
    EXPECT_EQ(S::continuousItem(ContinuousStatus{}, 1.0).text, "Histórico contínuo: indisponível");
}

TEST(StatusStrip, RecordingGroupOffersSpaceAndShowsTheMessage) {
    S::Inputs in;
    in.connection = Kind::connected;
    in.state = capturing();
    in.state->recording = RecordingStatus{};
    // This state is the one that offers to manage space; "degraded" below has the same message and
    // does not.
    in.state->recording->state = "stopped_no_space";
    in.state->recording->message = "Sem espaço";
    S::Strip strip = S::strip(in);
    EXPECT_TRUE(strip.manageSpace);
    ASSERT_TRUE(strip.recordingMessage);
    EXPECT_EQ(strip.recordingMessage->color, Theme::textTertiary());
    EXPECT_EQ(strip.recordingMessage->help, "Sem espaço");
    EXPECT_EQ(strip.recording.text, Labels::recordingState(std::string("stopped_no_space")).text);
    // The continuous item needs a ContinuousStatus inside the recording record, and none was set
    // here.
    EXPECT_FALSE(strip.continuous);

    // The message's color follows the recording state, not its text: the same "Sem espaço" turns
    // from tertiary to orange.
    in.state->recording->state = "degraded";
    strip = S::strip(in);
    EXPECT_FALSE(strip.manageSpace);
    EXPECT_EQ(strip.recordingMessage->color, Theme::orange());
    // Here an empty message removes the item, unlike in continuousItem, where an empty message is
    // shown as it is.
    in.state->recording->message = "";
    EXPECT_FALSE(S::strip(in).recordingMessage);
}

// Linked to an engine that answers nothing: no item repeats what it last said of its recorder, and
// all of it is back as soon as it answers.
TEST(StatusStrip, ASilentEngineIsNeverShownRecordingOrReady) {
    S::Inputs in;
    in.connection = Kind::connected;
    in.state = capturing();
    in.state->recording = RecordingStatus{};
    in.state->recording->state = "armed";
    in.state->recording->message = "Pronta para gravar.";
    in.state->recording->continuous = ContinuousStatus{};
    in.state->recording->continuous->state = "recording";
    in.state->recording->continuous->message = "Gravando o histórico contínuo.";
    // This age is a separate input from the 1.0 that capturing() puts into the capture record; the
    // two part ways below.
    in.lastFrameAge = 1.0;
    // Baseline from a healthy engine. It is compared again at the end, so the asserts after it
    // make sure that there was something to hide and to bring back.
    const S::Strip answering = S::strip(in);
    ASSERT_EQ(answering.recording.text, Labels::recordingState(std::string("armed")).text);
    ASSERT_TRUE(answering.continuous && answering.recordingMessage);
    ASSERT_EQ(answering.continuous->color, Theme::green());

    // The state still says armed and recording; only the flag and the age change. The items must
    // therefore be overridden by the flag, not by missing data.
    in.engineNotAnswering = true;
    in.lastFrameAge = 8.0;
    const S::Strip silent = S::strip(in);
    EXPECT_EQ(silent.link.text, "Sem fonte • Motor não responde");
    EXPECT_EQ(silent.recording.text, "Gravação: estado desconhecido.");
    EXPECT_EQ(silent.recording.color, Theme::gray());
    ASSERT_TRUE(silent.continuous);
    EXPECT_EQ(silent.continuous->text, "Histórico contínuo: estado desconhecido.");
    EXPECT_EQ(silent.continuous->color, Theme::gray());
    // The message is dropped whole, because "Pronta para gravar." would claim readiness that
    // nobody can confirm now.
    EXPECT_FALSE(silent.recordingMessage);
    // The frame age is still told, since it speaks of the past and stays true. It reads 8 s
    // although the capture record still holds 1.0, so the Inputs value is the one used.
    EXPECT_EQ(silent.frameAge.text, "Último quadro há 8 s");

    // A refused token is told as such, before the silence it also causes.
    in.tokenRefused = true;
    const S::Strip refused = S::strip(in);
    EXPECT_EQ(refused.link.text, "Sem fonte • Token recusado");
    EXPECT_EQ(refused.link.color, Theme::red());
    EXPECT_EQ(refused.recording.text, "Gravação: estado desconhecido.");
    ASSERT_TRUE(refused.continuous);
    EXPECT_EQ(refused.continuous->color, Theme::gray());
    EXPECT_FALSE(refused.recordingMessage);
    // Refusal alone is enough to give the same link item, with or without the silence.
    in.engineNotAnswering = false;
    EXPECT_EQ(S::strip(in).link, refused.link) << "refused while the engine still answers its health";
    in.tokenRefused = false;

    // The age returns to the baseline's 1.0, so any difference left between the two strips would
    // have to come from the flags.
    in.lastFrameAge = 1.0;
    const S::Strip back = S::strip(in);
    EXPECT_EQ(back.link, answering.link);
    EXPECT_EQ(back.recording, answering.recording);
    EXPECT_EQ(back.continuous, answering.continuous);
    EXPECT_EQ(back.recordingMessage, answering.recordingMessage);
}

// Not connected, connecting or not yet tried: the recorder and the scene are unknown, not idle or
// missing, whatever state was last read.
TEST(StatusStrip, AnEngineNotReachedIsNeverShownIdleOrWithoutAScene) {
    S::Inputs in;
    in.state = capturing();
    in.state->recording = RecordingStatus{};
    in.state->recording->state = "armed";
    in.state->recording->continuous = ContinuousStatus{};
    in.state->recording->continuous->state = "recording";
    in.lastFrameAge = 7.0;
    const struct {
        Kind connection;
        // Tells whether an old state is still held. With one, the continuous item stays and reads
        // as unknown; without one, there is no record to show and the item is absent.
        bool withState;
    } cases[] = {{Kind::disconnected, false},
                 {Kind::disconnected, true},
                 {Kind::connecting, false},
                 {Kind::unknown, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.connection));
        // Works on a copy, so that resetting the state for one case does not take it away from the
        // next, or from the connected check after the loop.
        S::Inputs unlinked = in;
        unlinked.connection = c.connection;
        if (!c.withState) {
            unlinked.state.reset();
        }
        const S::Strip strip = S::strip(unlinked);
        EXPECT_EQ(strip.recording.text, "Gravação: estado desconhecido.");
        EXPECT_EQ(strip.recording.color, Theme::gray());
        EXPECT_EQ(strip.memory.text, "Aprendizado da cena: estado desconhecido.");
        EXPECT_EQ(strip.memory.color, Theme::gray());
        if (c.withState) {
            ASSERT_TRUE(strip.continuous);
            EXPECT_EQ(strip.continuous->text, "Histórico contínuo: estado desconhecido.");
        } else {
            EXPECT_FALSE(strip.continuous);
        }
        EXPECT_EQ(strip.frameAge.text, "Último quadro há 7 s");
    }
    // The same state, once linked, reads as armed again, which proves that the cases above hid a
    // real value.
    in.connection = Kind::connected;
    EXPECT_EQ(S::strip(in).recording.text, Labels::recordingState(std::string("armed")).text);

    // The scene's rules last read are not told as the present of an engine that refuses the token
    // or is silent either.
    in.state->memory = orvane::records::MemoryStatus{};
    in.state->memory->sceneId = "s";
    in.state->memory->activePatterns = 4;
    EXPECT_EQ(S::strip(in).memory.text, "Aprendizado da cena ativo (4 regras)");
    // Sets exactly one of the two flags in each pass, so each is shown to hide the rules without
    // help from the other.
    for (const bool refused : {true, false}) {
        S::Inputs cut = in;
        cut.tokenRefused = refused;
        cut.engineNotAnswering = !refused;
        EXPECT_EQ(S::strip(cut).memory.text, "Aprendizado da cena: estado desconhecido.") << refused;
        EXPECT_EQ(S::strip(cut).memory.color, Theme::gray());
    }
}

TEST(StatusStrip, MemoryAndFrameAgeItems) {
    EXPECT_EQ(S::memoryItem(std::nullopt).text, "Sem cena definida");
    EXPECT_EQ(S::memoryItem(std::nullopt).color, Theme::gray());
    EngineState state;
    state.memory = orvane::records::MemoryStatus{};
    // Patterns without a scene id: the text looks at the id and says there is no scene, while the
    // color looks at the count and is already cyan.
    state.memory->activePatterns = 2;
    EXPECT_EQ(S::memoryItem(state).text, "Sem cena definida"); // dot and text decided apart
    EXPECT_EQ(S::memoryItem(state).color, Theme::cyan());
    state.memory->sceneId = "s";
    state.memory->activePatterns = 0;
    EXPECT_EQ(S::memoryItem(state).text, "Cena sem regras aprendidas");
    EXPECT_EQ(S::memoryItem(state).color, Theme::gray());
    // One rule takes the singular "regra"; the count of 3 below takes the plural.
    state.memory->activePatterns = 1;
    EXPECT_EQ(S::memoryItem(state).text, "Aprendizado da cena ativo (1 regra)");
    state.memory->activePatterns = 3;
    EXPECT_EQ(S::memoryItem(state).text, "Aprendizado da cena ativo (3 regras)");

    // Values on both sides of each limit: below 2 s is green, from 2 s to below 10 s orange, from
    // 10 s red, and no age at all is gray. Each limit belongs to the worse color.
    const struct {
        std::optional<double> age;
        QColor color;
    } ages[] = {{std::nullopt, Theme::gray()},
                {1.99, Theme::green()},
                {2.0, Theme::orange()},
                {9.99, Theme::orange()},
                {10.0, Theme::red()}};
    for (const auto& c : ages) {
        EXPECT_EQ(S::frameAgeItem(c.age).color, c.color) << c.age.value_or(-1);
    }
    EXPECT_EQ(S::frameAgeItem(std::nullopt).text, "Sem quadro");
    EXPECT_EQ(S::frameAgeItem(3.0).text, "Último quadro há 3 s");
}

TEST(StatusStrip, StorageAndTimeCalibrationShowOnlyWhenTheyNeedAttention) {
    S::Inputs in;
    in.state = capturing();
    EXPECT_FALSE(S::strip(in).storage);
    in.state->storage = orvane::records::StorageStatus{};
    // An empty state is shown as well, so the item is hidden by "ok" and not revealed by a list of
    // bad states alone.
    for (const char* shown : {"", "low", "full"}) {
        in.state->storage->state = shown;
        ASSERT_TRUE(S::strip(in).storage) << shown;
        EXPECT_EQ(S::strip(in).storage->text, Labels::storageState(std::string(shown)).text);
    }
    in.state->storage->state = "ok";
    EXPECT_FALSE(S::strip(in).storage);

    in.state->capture->timeCalibration = orvane::records::TimeCalibrationState{};
    in.state->capture->timeCalibration->state = "suspended";
    // An empty message counts as missing here and brings the built-in explanation; a filled one,
    // such as "Venceu" below, replaces it.
    in.state->capture->timeCalibration->message = "";
    auto item = S::strip(in).timeCalibration;
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text, "Hora estimada: " + Labels::timeCalibrationState(std::string("suspended")).text);
    EXPECT_EQ(item->help,
              "A calibração temporal declarada não está sendo aplicada; os quadros voltaram à hora de "
              "recepção.");
    in.state->capture->timeCalibration->state = "expired";
    in.state->capture->timeCalibration->message = "Venceu";
    EXPECT_EQ(S::strip(in).timeCalibration->help, "Venceu");
    // The match is exact: "SUSPENDED" in capitals stays hidden although "suspended" is shown.
    for (const char* hidden : {"ok", "SUSPENDED", "active"}) {
        in.state->capture->timeCalibration->state = hidden;
        EXPECT_FALSE(S::strip(in).timeCalibration) << hidden;
    }
}

TEST(StatusStrip, CorrelationQueueTellsTheFirstProblem) {
    // Arguments run in the order in which the notice looks for a problem: dropped, then failures,
    // then pending. The processed count comes last and only feeds the help text.
    const auto notice = [](std::optional<std::int64_t> dropped, std::optional<std::int64_t> failures,
                           std::optional<std::int64_t> pending, std::optional<std::int64_t> processed) {
        EngineState state;
        state.publicContext = orvane::records::PublicContextStatus{};
        state.publicContext->autoQueue = AutoContextQueueStatus{};
        state.publicContext->autoQueue->dropped = dropped;
        state.publicContext->autoQueue->failures = failures;
        state.publicContext->autoQueue->pending = pending;
        state.publicContext->autoQueue->processed = processed;
        return S::autoQueueNotice(state);
    };
    // All three problems are present, and the 2 dropped events win over the 5 failures. The
    // failures are not mentioned, while the pending and processed counts appear in the help.
    auto n = notice(2, 5, 4, 1);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->text, "Correlação: 2 descartados");
    EXPECT_EQ(n->color, Theme::orange());
    EXPECT_EQ(n->help,
              "A fila da correlação automática encheu e 2 eventos foram descartados sem correlação. 1 "
              "processado, 4 na fila. Os eventos descartados continuam com o contexto que tinham; dá "
              "para consultar cada um pelo botão do inspetor.");
    // Each count agrees with its own noun: 1 gives "evento foi descartado" while 2 in the same
    // sentence gives "processados".
    EXPECT_EQ(
        notice(1, 0, 1, 2)->help,
        "A fila da correlação automática encheu e 1 evento foi descartado sem correlação. 2 processados, 1 "
        "na fila. Os eventos descartados continuam com o contexto que tinham; dá para consultar cada um "
        "pelo botão do inspetor.");
    EXPECT_EQ(notice(1, 0, 0, 0)->text, "Correlação: 1 descartado");
    n = notice(0, 1, 0, 0);
    EXPECT_EQ(n->text, "Correlação: 1 falha");
    EXPECT_EQ(n->help, "A correlação automática falhou 1 vez. O evento mantém o contexto anterior.");
    EXPECT_EQ(notice(0, 3, 0, 0)->help,
              "A correlação automática falhou 3 vezes. O evento mantém o contexto anterior.");
    // A missing processed count is written as 0. Waiting events are yellow, a step below the
    // orange used for dropped ones.
    n = notice(0, 0, 1, std::nullopt);
    EXPECT_EQ(n->text, "Correlação: 1 na fila");
    EXPECT_EQ(n->color, Theme::yellow());
    EXPECT_EQ(n->help, "1 evento aguarda correlação automática. 0 já processados.");
    EXPECT_EQ(notice(0, 0, 3, 1)->help, "3 eventos aguardam correlação automática. 1 já processado.");
    // Processed events alone are no problem, negative counts are treated like zero, and a state
    // without a public context gives no notice.
    EXPECT_FALSE(notice(0, 0, 0, 9));
    EXPECT_FALSE(notice(-1, -2, -3, std::nullopt));
    EXPECT_FALSE(S::autoQueueNotice(EngineState{}));
}

TEST(StatusStrip, WakeNoticeReconnectsAwakeAndLimitations) {
    orvane::records::WakeNotice wake;
    wake.gapS = 125.4;
    wake.at = "2024-05-01T12:00:00Z";
    S::Wake item = S::wakeItem(wake, false);
    EXPECT_EQ(item.text, "Suspensão: 125 s");
    EXPECT_TRUE(item.ackEnabled);
    // rfind with position 0 can only match at the start, so this is a prefix check. The time that
    // follows is left out of the comparison, and its format is not fixed here.
    EXPECT_EQ(item.help.rfind("Captura interrompida por suspensão do computador (intervalo de 125 s, em ", 0),
              0u);
    // A missing gap becomes a dash and a missing time "Desconhecido", so the sentence keeps its
    // shape. The second argument, now true, is what turns the acknowledge button off.
    wake.gapS.reset();
    wake.at.reset();
    item = S::wakeItem(wake, true);
    EXPECT_EQ(item.text, "Suspensão: —");
    EXPECT_FALSE(item.ackEnabled);
    EXPECT_EQ(item.help,
              "Captura interrompida por suspensão do computador (intervalo de —, em Desconhecido).");

    S::Inputs in;
    in.connection = Kind::connected;
    in.state = capturing();
    // Zero reconnects is a known count with nothing to tell, so the item is hidden; it appears
    // from 1.
    in.state->capture->reconnects = 0;
    // Each key is put through Labels::limitation and the order is kept.
    in.state->capture->limitations = std::vector<std::string>{"a_key", "other"};
    S::Strip strip = S::strip(in);
    EXPECT_FALSE(strip.reconnects);
    EXPECT_FALSE(strip.awake);
    EXPECT_FALSE(strip.wake);
    EXPECT_EQ(strip.limitations,
              (std::vector<std::string>{Labels::limitation("a_key"), Labels::limitation("other")}));
    in.state->capture->reconnects = 1;
    in.keepingMacAwake = true;
    strip = S::strip(in);
    EXPECT_EQ(strip.reconnects->text, "Reconexões: 1");
    EXPECT_EQ(strip.awake->text, "Computador acordado");

    // Without an engine state only the link, the recording label, memory, frame age and the
    // sleep guard's item remain.
    in.state.reset();
    strip = S::strip(in);
    // Connected but without a state, the memory item says that no scene is defined; the "unknown"
    // wording is kept for an engine that is not reached, is silent or refuses the token.
    EXPECT_EQ(strip.memory.text, "Sem cena definida");
    EXPECT_FALSE(strip.continuous || strip.storage || strip.timeCalibration || strip.autoQueue ||
                 strip.reconnects || strip.wake);
    EXPECT_TRUE(strip.limitations.empty());
    // This item comes from keepingMacAwake in the inputs, which is still set, and not from the
    // engine state.
    EXPECT_TRUE(strip.awake);
}

} // namespace
