/*
 * Decides what the playback controls under the picture show and whether they can be used, from a
 * snapshot of inputs. `kind` separates file replay from live capture, and the button functions
 * describe each control as a value carrying its texts and the action to run; nothing is executed
 * here. Block reasons arrive ready-made in the inputs and are applied last, over the button's
 * normal help. The one thing that lasts between calls is the caller's `Scrub`, which must go
 * through `beginScrub`, `moveScrub` and `endScrub` while `timeGroup` reads it for display.
 */
#include "observe/TransportRules.h"

#include "observe/ObserveRules.h"
#include "presentation/CommandNames.h"

#include <algorithm>

namespace orvane::observe::TransportRules {

namespace {

// A control is disabled exactly while its reason is present, and then its help is the reason.
Button withReason(Button button, const std::optional<std::string>& reason) {
    // Without a reason the button passes through untouched: this step can disable a button but
    // does not enable one.
    if (reason) {
        button.enabled = false;
        button.help = *reason;
    }
    return button;
}

// The mark buttons are also held back while a mark is being sent, keeping their own help then.
Button markButton(const Inputs& in, std::string help) {
    Button button{"Marcar evento", "bookmark",       false, true, std::move(help),
                  "Marcar evento", Action::markEvent};
    // The reason goes in before the busy test. If both apply, the help shows the reason; if a mark
    // is merely being sent, the button is off but keeps its usual help.
    button = withReason(std::move(button), in.markEventBlockReason);
    if (in.markBusy) {
        button.enabled = false;
    }
    return button;
}

// Where the slider's knob rests outside a drag: a missing position counts as 0 and one past the
// end is held at the end, so 65 s in a 60 s file gives 60.
double knob(const Inputs& in, double duration) {
    return std::min(in.replayPosition.value_or(0), duration);
}

} // namespace

// Both conditions are needed: a "file" kind without an active source still counts as live, as does
// any other kind.
Kind kind(const Inputs& in) {
    return in.hasActiveSource && in.activeSourceKind == "file" ? Kind::replay : Kind::live;
}

std::string hint(const Inputs& in) {
    if (kind(in) == Kind::replay) {
        return "Buscar reinicia o rastreamento naquela posição; o catálogo é mantido.";
    }
    // An engine away, silent or refusing may have stopped capturing: nothing is promised of it.
    return in.captureUnknown ? captureUnknownHint
                             : "Captura e gravação continuam durante a pausa da visualização.";
}

Button previewButton(const Inputs& in) {
    return withReason({"Preview", "video.fill", false, true,
                       "Ativa a câmera e mostra o vídeo. A detecção roda sempre que a câmera está ativa.",
                       "Preview: ativar a câmera", Action::startPreview},
                      in.previewActionBlockReason);
}

// Both faces carry the same toggle action and share one block reason, so whoever runs it has to
// know which way to switch. `replayPauseButton` differs: its two faces name separate actions.
Button observeButton(const Inputs& in) {
    Button button = in.isObserving
                        ? Button{"Parar",
                                 "stop.fill",
                                 true,
                                 true,
                                 "Para a vigilância (encerra a captura no motor).",
                                 "Parar a vigilância",
                                 Action::toggleObserving}
                        : Button{"Observar",
                                 "eye.fill",
                                 true,
                                 true,
                                 "Ativa a vigilância: detecção, eventos e gravação conforme os ajustes.",
                                 "Observar: ativar a vigilância",
                                 Action::toggleObserving};
    return withReason(std::move(button), in.observeBlockReason);
}

Button previewPauseButton(const Inputs& in) {
    const std::string label = in.previewPaused ? "Retomar visualização" : "Pausar visualização";
    return withReason({label, in.previewPaused ? "play.fill" : "pause.fill", false, true,
                       presentation::CommandNames::pausePictureHelp(in.captureUnknown), label,
                       Action::togglePreviewPause},
                      in.previewPauseBlockReason);
}

Button liveMarkButton(const Inputs& in) {
    return markButton(in, "Registra um evento manual no instante atual da captura.");
}

Button replayPauseButton(const Inputs& in) {
    Button button = in.isReplayPaused
                        ? Button{"Retomar",
                                 "play.fill",
                                 true,
                                 true,
                                 "Retoma a reprodução do mesmo ponto.",
                                 "Retomar reprodução",
                                 Action::resumeReplay}
                        : Button{"Pausar",
                                 "pause.fill",
                                 false,
                                 true,
                                 "Congela a reprodução; nada é lido nem processado até retomar.",
                                 "Pausar reprodução",
                                 Action::pauseReplay};
    return withReason(std::move(button), in.replayPauseBlockReason);
}

Button replayMarkButton(const Inputs& in) {
    return markButton(in, "Registra um evento manual no instante atual da reprodução.");
}

// The form follows what is known: a duration gives the full timeline, a position alone gives just
// a clock, and with neither the group keeps its defaults. During a drag the clock and the knob
// both follow `scrub.value`, so positions reported meanwhile do not pull the knob away.
TimeGroup timeGroup(const Inputs& in, const Scrub& scrub) {
    TimeGroup group;
    if (in.replayDuration) {
        const double duration = *in.replayDuration;
        group.form = TimeGroup::Form::timeline;
        // Outside a drag the text shows the position as reported, also past the end.
        group.current =
            ObserveRules::mediaClock(scrub.scrubbing ? scrub.value : in.replayPosition.value_or(0));
        group.duration = ObserveRules::mediaClock(duration);
        group.sliderMax = duration;
        group.sliderValue = scrub.scrubbing ? scrub.value : knob(in, duration);
        // One reason does both jobs: its presence locks the slider, and its text replaces the
        // usual help.
        group.sliderEnabled = !in.replaySeekBlockReason;
        group.help = in.replaySeekBlockReason.value_or("Arrastar busca no arquivo; soltar recomeça dali.");
    } else if (in.replayPosition) {
        group.form = TimeGroup::Form::positionOnly;
        group.current = ObserveRules::mediaClock(*in.replayPosition);
        group.help = "Posição atual; a duração total ainda não foi informada pelo motor.";
    }
    return group;
}

// Starts from the knob's resting place, so the slider does not jump when the drag begins.
void beginScrub(Scrub& scrub, const Inputs& in) {
    scrub.value = knob(in, in.replayDuration.value_or(0));
    scrub.scrubbing = true;
}

void moveScrub(Scrub& scrub, const Inputs& in, double value) {
    // `std::clamp` needs a lower bound no greater than the upper one, which the inner `max`
    // ensures even for a negative duration. In a 60 s file 75 becomes 60 and -3 becomes 0; with no
    // duration any value becomes 0.
    scrub.value = std::clamp(value, 0.0, std::max(0.0, in.replayDuration.value_or(0)));
}

// Hands back the last dragged value for the caller to act on. `timeGroup` then returns to the
// reported position, and the value left in `scrub` is ignored until the next drag.
double endScrub(Scrub& scrub) {
    scrub.scrubbing = false;
    return scrub.value;
}

} // namespace orvane::observe::TransportRules
