/*
 * Turns one snapshot of the link, the engine's last state and the picture's age into the finished
 * texts, colours and help of the status strip. `strip` first settles which of four conditions
 * holds: not connected, token refused, engine silent, or answering normally. That condition
 * decides whether recording, continuous history and scene learning are told from the state or
 * replaced by a gray "desconhecido". The remaining items are built from the last state or from the
 * inputs whatever the link is doing. Nothing is kept between calls, so the same inputs give the
 * same strip, and an absent optional item means its place stays hidden.
 */
#include "observe/StatusStripTexts.h"

#include "presentation/Labels.h"
#include "presentation/Theme.h"
#include "records/Formatters.h"
#include "records/Source.h"

#include <cmath>

namespace orvane::observe::StatusStripTexts {

using presentation::Labels;
using presentation::StateLabel;
using presentation::Theme;
namespace Formatters = records::Formatters;

namespace {

// Returns just the ending to append: nothing for 1 and the suffix for any other count, zero
// included, so 0 gives "0 processados". Words that take another ending pass it in, as "vez" does
// with "es"; where the verb changes too, the callers write out both forms themselves.
std::string plural(std::int64_t count, const char* suffix = "s") {
    return count == 1 ? std::string() : std::string(suffix);
}

// A counter the engine did not send reads as 0, so the `>= 1` tests below treat it as nothing to
// report.
std::int64_t count(const std::optional<std::int64_t>& value) {
    return value.value_or(0);
}

// Whole hours, truncated; a value with no whole-number form in 64 bits is written as a number.
std::string wholeHours(double hours) {
    // NaN and the infinities have no whole part to show, so they leave here as a dash before any
    // arithmetic or cast.
    if (!std::isfinite(hours)) {
        return "—";
    }
    const double whole = std::trunc(hours);
    // The bound lies just under 2^63, about 9.223e18. Casting a double beyond the 64-bit range is
    // undefined behaviour, so larger values go to the formatter instead. For example 36.7 is
    // truncated to 36 and printed as "36", while 1e19 takes the last line.
    if (std::fabs(whole) < 9.2e18) {
        return std::to_string(static_cast<std::int64_t>(whole));
    }
    return Formatters::number(whole, 0);
}

// Tells storage by exception: no section, no state or "ok" gives no item, and any other state word
// is shown with the label and colour from `Labels`. The order of the tests matters, since each
// optional is dereferenced right after it is found present.
std::optional<Item> storageItem(const records::EngineState& state) {
    if (!state.storage || !state.storage->state || *state.storage->state == "ok") {
        return std::nullopt;
    }
    const StateLabel label = Labels::storageState(state.storage->state);
    return Item{label.color, label.text, {}};
}

// Yields an item just for the two states in which the declared calibration has stopped being
// applied, "suspended" and "expired". Any other state word, even an unfamiliar one, keeps the item
// hidden.
std::optional<Item> timeCalibrationItem(const records::EngineState& state) {
    if (!state.capture || !state.capture->timeCalibration) {
        return std::nullopt;
    }
    const records::TimeCalibrationState& calibration = *state.capture->timeCalibration;
    if (calibration.state != "suspended" && calibration.state != "expired") {
        return std::nullopt;
    }
    const StateLabel label = Labels::timeCalibrationState(calibration.state);
    // The engine's own explanation wins when it has text; a missing or empty message falls back to
    // the general sentence, so the help is not left blank.
    const std::string help = calibration.message && !calibration.message->empty()
                                 ? *calibration.message
                                 : "A calibração temporal declarada não está sendo aplicada; os quadros "
                                   "voltaram à hora de recepção.";
    return Item{label.color, "Hora estimada: " + label.text, help};
}

} // namespace

// The source name and the capture label count only once connected; the other kinds return a fixed
// sentence. `strip` also uses the last parameter for link trouble, which gives for instance "Sem
// fonte • Token recusado" when no source is active.
std::string connectionText(app::Connection::Kind connection,
                           const std::optional<std::string>& activeSourceName,
                           const std::string& captureLabel) {
    switch (connection) {
    case app::Connection::Kind::unknown:
    case app::Connection::Kind::disconnected:
        return "Motor não conectado";
    case app::Connection::Kind::connecting:
        return "Conectando ao motor…";
    // Leaves the switch for the shared return below, where the two-part text is put together.
    case app::Connection::Kind::connected:
        break;
    }
    return activeSourceName.value_or("Sem fonte") + " • " + captureLabel;
}

// An empty label is treated like a missing one. No value comes back just when there is no source
// at all, which `connectionText` then words as "Sem fonte".
std::optional<std::string> sourceName(const std::optional<records::Source>& source) {
    if (!source) {
        return std::nullopt;
    }
    return source->label && !source->label->empty() ? *source->label : source->id;
}

// Green needs two proofs together: the engine says "recording" and the newest frame is under 3 s
// old. At 2.9 s the item is green; at 3.0 s, or with no known age, it turns orange even though the
// state still says "recording". Orange prefers the engine's message over the bare state word.
Item continuousItem(const records::ContinuousStatus& continuous, std::optional<double> captureFrameAgeS) {
    if (continuous.state == "recording" && captureFrameAgeS && *captureFrameAgeS < 3) {
        // A retention the engine did not send is told as 2 hours; a sent one is cut to whole
        // hours, so 36.7 reads "36 h".
        return {Theme::green(),
                "Histórico contínuo: " + wholeHours(continuous.retentionHours.value_or(2)) + " h",
                {}};
    }
    if (continuous.message) {
        return {Theme::orange(), *continuous.message, {}};
    }
    return {Theme::orange(), "Histórico contínuo: " + continuous.state.value_or("indisponível"), {}};
}

Item memoryItem(const std::optional<records::EngineState>& state) {
    // One null pointer stands for both a missing state and a missing memory section. Otherwise it
    // points into the caller's `state`, so it must not outlive this call.
    const records::MemoryStatus* memory = state && state->memory ? &*state->memory : nullptr;
    const std::int64_t patterns = memory ? count(memory->activePatterns) : 0;
    const QColor color = patterns >= 1 ? Theme::cyan() : Theme::gray();
    // The scene is checked before the count, so without a scene id the text says so whatever the
    // number of patterns. With a scene, 0, 1 and 5 patterns read "Cena sem regras aprendidas", "(1
    // regra)" and "(5 regras)".
    if (!memory || !memory->sceneId) {
        return {color, "Sem cena definida", {}};
    }
    if (patterns == 0) {
        return {color, "Cena sem regras aprendidas", {}};
    }
    return {color,
            "Aprendizado da cena ativo (" + std::to_string(patterns) +
                (patterns == 1 ? " regra)" : " regras)"),
            {}};
}

Item frameAgeItem(std::optional<double> age) {
    if (!age) {
        return {Theme::gray(), "Sem quadro", {}};
    }
    // Both limits belong to the worse side: 1.9 s is green, 2 s is orange, 9.9 s is still orange
    // and 10 s is red.
    const QColor color = *age < 2 ? Theme::green() : *age < 10 ? Theme::orange() : Theme::red();
    return {color, "Último quadro " + Formatters::age(age), {}};
}

// Gives at most one notice, the gravest first: dropped events, then failures, then a waiting
// queue. With 2 dropped and 5 failures the strip reads "Correlação: 2 descartados" and the
// failures go untold until the dropped count is 0. A queue with none of the three gives no item,
// however many events it has processed.
std::optional<Item> autoQueueNotice(const std::optional<records::EngineState>& state) {
    if (!state || !state->publicContext || !state->publicContext->autoQueue) {
        return std::nullopt;
    }
    const records::AutoContextQueueStatus& queue = *state->publicContext->autoQueue;
    const std::int64_t dropped = count(queue.dropped);
    const std::int64_t failures = count(queue.failures);
    const std::int64_t pending = count(queue.pending);
    const std::int64_t processed = count(queue.processed);
    if (dropped >= 1) {
        return Item{Theme::orange(),
                    "Correlação: " + std::to_string(dropped) + " descartado" + plural(dropped),
                    "A fila da correlação automática encheu e " + std::to_string(dropped) + " evento" +
                        (dropped == 1 ? " foi descartado" : "s foram descartados") + " sem correlação. " +
                        std::to_string(processed) + " processado" + plural(processed) + ", " +
                        std::to_string(pending) +
                        " na fila. Os eventos descartados continuam com o contexto que tinham; dá para "
                        "consultar cada um pelo botão do inspetor."};
    }
    if (failures >= 1) {
        return Item{Theme::orange(), "Correlação: " + std::to_string(failures) + " falha" + plural(failures),
                    "A correlação automática falhou " + std::to_string(failures) + " vez" +
                        plural(failures, "es") + ". O evento mantém o contexto anterior."};
    }
    if (pending >= 1) {
        return Item{Theme::yellow(), "Correlação: " + std::to_string(pending) + " na fila",
                    std::to_string(pending) + " evento" + (pending == 1 ? " aguarda" : "s aguardam") +
                        " correlação automática. " + std::to_string(processed) + " já processado" +
                        plural(processed) + "."};
    }
    return std::nullopt;
}

// A gap that is missing or not finite becomes a dash in both the text and the help. The
// acknowledge button is enabled unless the profile is read-only; the notice itself is shown either
// way.
Wake wakeItem(const records::WakeNotice& notice, bool readOnly) {
    const std::string gap = notice.gapS && std::isfinite(*notice.gapS)
                                ? Formatters::number(*notice.gapS, 0) + " s"
                                : std::string("—");
    return {"Suspensão: " + gap,
            "Captura interrompida por suspensão do computador (intervalo de " + gap + ", em " +
                Formatters::utcShort(notice.at) + ").",
            !readOnly};
}

Strip strip(const Inputs& in) {
    const std::optional<records::EngineState>& state = in.state;
    // These pointers look into `in.state` and spare the copies; null means the section or the
    // whole state is missing. What ends up in `out` is copied, so the result does not depend on
    // `in` afterwards.
    const records::CaptureStatus* capture = state && state->capture ? &*state->capture : nullptr;
    const records::RecordingStatus* recording = state && state->recording ? &*state->recording : nullptr;
    const StateLabel captureLabel = Labels::captureState(capture ? capture->state : std::nullopt,
                                                         capture ? capture->replayMode : std::nullopt);
    const StateLabel recordingLabel = Labels::recordingState(recording ? recording->state : std::nullopt);

    Strip out;
    const QColor linkColor = in.connection == app::Connection::Kind::connected    ? captureLabel.color
                             : in.connection == app::Connection::Kind::connecting ? Theme::cyan()
                                                                                  : Theme::gray();
    // This is the plain wording, complete for a link that is down, connecting or healthy. The
    // refused and silent cases below overwrite it.
    out.link = {linkColor, connectionText(in.connection, in.activeSourceName, captureLabel.text), {}};
    const bool linked = in.connection == app::Connection::Kind::connected;
    // A refused token is told before a silence: the engine may well answer, but not this profile.
    const bool refused = linked && in.tokenRefused;
    // Excluding `refused` keeps the conditions apart: at most one of not linked, refused and
    // silent is true. The two-way choices further down rely on that, reading "not refused" as
    // "silent".
    const bool silent = linked && !refused && in.engineNotAnswering;
    if (refused) {
        out.link = {Theme::red(), connectionText(in.connection, in.activeSourceName, "Token recusado"),
                    "O processador recusou o token deste perfil; nada novo chega dele até o token ser "
                    "atualizado em Ajustes › Processadores."};
    } else if (silent) {
        // The capture's last word is old news; the age beside it keeps growing.
        out.link = {Theme::orange(), connectionText(in.connection, in.activeSourceName, "Motor não responde"),
                    "O motor não enviou nada nos últimos segundos nem respondeu a /health; as conexões "
                    "são refeitas e tudo volta sozinho quando ele responder."};
    }
    // This value survives when the engine is linked and answering, also when it sent no recording
    // section; the two branches for an unknown state replace it.
    out.recording = {recordingLabel.color, recordingLabel.text, {}};
    if (!linked) {
        // Not reached: whatever the engine records, or knows of the scene, goes on unseen.
        out.recording = {Theme::gray(), "Gravação: estado desconhecido.",
                         "O motor não está conectado; o estado da gravação volta a aparecer quando ele "
                         "se conectar."};
        // The continuous row appears as unknown just when the last state had that section, so an
        // engine that reported no continuous history does not gain a row by going away. In this
        // branch `manageSpace` stays false and the recording message stays absent, as both would
        // rest on old news.
        if (recording && recording->continuous) {
            out.continuous = Item{Theme::gray(), "Histórico contínuo: estado desconhecido.",
                                  "O motor não está conectado; não se sabe se o histórico contínuo "
                                  "continua sendo gravado."};
        }
    } else if (refused || silent) {
        // What the recorder last said may no longer hold: it is not repeated as if it did.
        out.recording = {Theme::gray(), "Gravação: estado desconhecido.",
                         refused ? "O processador recusou o token; o estado da gravação volta a aparecer "
                                   "quando ele aceitar o token do perfil."
                                 : "O motor não responde; o estado da gravação volta a aparecer quando ele "
                                   "responder."};
        if (recording && recording->continuous) {
            out.continuous = Item{Theme::gray(), "Histórico contínuo: estado desconhecido.",
                                  refused ? "O processador recusou o token; não se sabe se o histórico "
                                            "contínuo continua sendo gravado."
                                          : "O motor não responde; não se sabe se o histórico contínuo "
                                            "continua sendo gravado."};
        }
    } else if (recording) {
        // Without a capture section the age is withheld, and `continuousItem` cannot turn green
        // without one.
        if (recording->continuous) {
            // The model's frame age is the capture's own figure, grown while no state comes.
            out.continuous = continuousItem(*recording->continuous, capture ? in.lastFrameAge : std::nullopt);
        }
        // An absent state compares unequal to the word, so the button shows up just for a recorder
        // that reports having stopped for lack of space.
        out.manageSpace = recording->state == "stopped_no_space";
        if (recording->message && !recording->message->empty()) {
            out.recordingMessage =
                Item{recording->state == "degraded" ? Theme::orange() : Theme::textTertiary(),
                     *recording->message, *recording->message};
        }
    }
    if (linked && !refused && !silent) {
        out.memory = memoryItem(state);
    } else {
        // The reason here and the ending below test the conditions in the same order and must stay
        // in step. For a silent engine they join into "O motor não responde; a cena e as regras
        // aprendidas voltam a aparecer quando ele responder."
        const char* why = !linked   ? "O motor não está conectado"
                          : refused ? "O processador recusou o token"
                                    : "O motor não responde";
        out.memory = {Theme::gray(), "Aprendizado da cena: estado desconhecido.",
                      std::string(why) + "; a cena e as regras aprendidas voltam a aparecer quando ele " +
                          (!linked   ? "se conectar."
                           : refused ? "aceitar o token do perfil."
                                     : "responder.")};
    }
    // The age is told in every link condition, since it comes from the inputs and not from the
    // engine's state.
    out.frameAge = frameAgeItem(in.lastFrameAge);
    // These three come from the last state even while the link is down or refused; they are hidden
    // when no state is held or when their own helper finds nothing to tell.
    if (state) {
        out.storage = storageItem(*state);
        out.timeCalibration = timeCalibrationItem(*state);
        out.autoQueue = autoQueueNotice(state);
    }
    if (in.keepingMacAwake) {
        out.awake =
            Item{Theme::cyan(), "Computador acordado",
                 "Enquanto a captura estiver ativa, este app impede a suspensão do sistema, para a "
                 "vigilância não morrer no meio da noite. A tela continua desligando normalmente. Isso "
                 "consome mais bateria. A permissão é liberada assim que a captura para."};
    }
    // Absent and zero are both silent: the row appears from the first reconnection on.
    if (capture && capture->reconnects && *capture->reconnects >= 1) {
        out.reconnects =
            Item{Theme::orange(), "Reconexões: " + std::to_string(*capture->reconnects),
                 "Quantas vezes esta captura teve que reabrir a conexão com a câmera. Cresce quando "
                 "a câmera para de entregar quadros por mais de 15 s e quando a abertura falha."};
    }
    if (state && state->wakeNotice) {
        out.wake = wakeItem(*state->wakeNotice, in.readOnly);
    }
    // One chip label per entry, with order and repeats kept as the engine sent them.
    if (capture && capture->limitations) {
        for (const std::string& limitation : *capture->limitations) {
            out.limitations.push_back(Labels::limitation(limitation));
        }
    }
    return out;
}

} // namespace orvane::observe::StatusStripTexts
