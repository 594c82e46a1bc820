/*
 * Checks the rules that turn one Inputs value into the observe screen's transport controls: live
 * or replay, the look and availability of each button, and the form of the time group. The
 * functions are called directly, with no widget involved. Dragging is the one part with memory: a
 * Scrub value goes through beginScrub, moveScrub and endScrub in that order, and timeGroup reads
 * it to show the pointer's position instead of the engine's.
 */
#include "observe/TransportRules.h"

#include <gtest/gtest.h>

namespace T = orvane::observe::TransportRules;

namespace {

// An observed file source; the two optionals decide the form of the time group, and no block
// reason is set.
T::Inputs fileReplay(std::optional<double> duration, std::optional<double> position) {
    T::Inputs in;
    in.hasActiveSource = true;
    in.activeSourceKind = "file";
    in.isObserving = true;
    in.replayDuration = duration;
    in.replayPosition = position;
    return in;
}

TEST(Transport, OnlyAFileSourceGetsTheReplayTransport) {
    const struct {
        bool hasActive;
        std::optional<std::string> kind;
        // Only the exact word "file" gives replay. "File" with a capital, a missing kind and no
        // active source all fall back to live.
        T::Kind expected;
    } cases[] = {
        {true, "file", T::Kind::replay}, {true, "usb", T::Kind::live},
        {true, "rtsp", T::Kind::live},   {true, std::nullopt, T::Kind::live},
        {true, "File", T::Kind::live},   {false, std::nullopt, T::Kind::live},
    };
    for (const auto& c : cases) {
        T::Inputs in;
        in.hasActiveSource = c.hasActive;
        in.activeSourceKind = c.kind;
        EXPECT_EQ(T::kind(in), c.expected) << c.kind.value_or("(none)");
    }
    // Inputs as constructed have no active source, so they take the live wording.
    T::Inputs live;
    EXPECT_EQ(T::hint(live), "Captura e gravação continuam durante a pausa da visualização.");
    EXPECT_EQ(T::previewPauseButton(live).help,
              "Pausa apenas a visualização; a captura e a gravação continuam.");
    T::Inputs replay;
    replay.hasActiveSource = true;
    replay.activeSourceKind = "file";
    EXPECT_EQ(T::hint(replay), "Buscar reinicia o rastreamento naquela posição; o catálogo é mantido.");

    // With the capture unknown (the engine away, silent or refusing) nothing promises it goes on.
    live.captureUnknown = true;
    EXPECT_EQ(T::hint(live), "Captura: estado desconhecido.");
    EXPECT_EQ(T::previewPauseButton(live).help, "Pausa apenas a visualização. Captura: estado desconhecido.");
}

TEST(Transport, LiveButtonsFollowTheirStatesAndReasons) {
    T::Inputs in;
    T::Button observe = T::observeButton(in);
    EXPECT_EQ(observe.label, "Observar");
    EXPECT_EQ(observe.symbol, "eye.fill");
    EXPECT_EQ(observe.accessibility, "Observar: ativar a vigilância");
    EXPECT_TRUE(observe.prominent);

    in.isObserving = true;
    // Pausing the preview and observing are independent: one button offers to stop while the other
    // offers to resume.
    in.previewPaused = true;
    observe = T::observeButton(in);
    EXPECT_EQ(observe.label, "Parar");
    EXPECT_EQ(observe.symbol, "stop.fill");
    EXPECT_EQ(observe.help, "Para a vigilância (encerra a captura no motor).");
    EXPECT_EQ(observe.accessibility, "Parar a vigilância");
    const T::Button pause = T::previewPauseButton(in);
    EXPECT_EQ(pause.label, "Retomar visualização");
    EXPECT_EQ(pause.symbol, "play.fill");
    EXPECT_EQ(pause.accessibility, "Retomar visualização");

    // A present reason disables the button and becomes its help.
    in.previewActionBlockReason = "Motor não conectado";
    in.observeBlockReason = "Parando…";
    in.previewPauseBlockReason = "Sem quadro válido";
    in.markEventBlockReason = "Sem captura ativa: ative uma fonte";
    // Each button has its own reason field, and the four texts differ, so a button that read
    // another's field would show the wrong help.
    const std::pair<T::Button, std::string> blocked[] = {
        {T::previewButton(in), "Motor não conectado"},
        {T::observeButton(in), "Parando…"},
        {T::previewPauseButton(in), "Sem quadro válido"},
        {T::liveMarkButton(in), "Sem captura ativa: ative uma fonte"},
    };
    for (const auto& [button, reason] : blocked) {
        EXPECT_FALSE(button.enabled) << button.label;
        EXPECT_EQ(button.help, reason) << button.label;
    }
}

TEST(Transport, ABusyMarkDisablesBothMarkButtonsButKeepsTheirHelp) {
    T::Inputs in = fileReplay(125, 10);
    // Being busy is not a block reason: it disables the buttons, but there is no text to put in
    // place of the usual help.
    in.markBusy = true;
    const T::Button live = T::liveMarkButton(in);
    const T::Button replay = T::replayMarkButton(in);
    EXPECT_FALSE(live.enabled);
    EXPECT_EQ(live.help, "Registra um evento manual no instante atual da captura.");
    EXPECT_FALSE(replay.enabled);
    EXPECT_EQ(replay.help, "Registra um evento manual no instante atual da reprodução.");
    in.markBusy = false;
    EXPECT_TRUE(T::replayMarkButton(in).enabled);
}

TEST(Transport, ReplayPauseButtonSwitchesWithThePausedState) {
    T::Inputs in = fileReplay(125, 10);
    T::Button button = T::replayPauseButton(in);
    EXPECT_EQ(button.label, "Pausar");
    EXPECT_EQ(button.action, T::Action::pauseReplay);
    EXPECT_FALSE(button.prominent);
    EXPECT_EQ(button.help, "Congela a reprodução; nada é lido nem processado até retomar.");
    // Label, action and prominence change together with this flag; a button saying "Retomar" that
    // still sent pauseReplay would do the opposite of its text.
    in.isReplayPaused = true;
    button = T::replayPauseButton(in);
    EXPECT_EQ(button.label, "Retomar");
    EXPECT_EQ(button.action, T::Action::resumeReplay);
    EXPECT_TRUE(button.prominent);
    EXPECT_EQ(button.accessibility, "Retomar reprodução");
    in.replayPauseBlockReason = "Aguarde…";
    button = T::replayPauseButton(in);
    EXPECT_FALSE(button.enabled);
    EXPECT_EQ(button.help, "Aguarde…");
}

TEST(Transport, TimeGroupHasThreeForms) {
    // Seconds are cut, not rounded up, and written as minutes and seconds: 61.4 gives 01:01 and
    // 125 gives 02:05. The slider keeps the fraction.
    T::TimeGroup group = T::timeGroup(fileReplay(125, 61.4), {});
    EXPECT_EQ(group.form, T::TimeGroup::Form::timeline);
    EXPECT_EQ(group.current, "01:01");
    EXPECT_EQ(group.duration, "02:05");
    EXPECT_DOUBLE_EQ(group.sliderValue, 61.4);
    EXPECT_TRUE(group.sliderEnabled);
    EXPECT_EQ(group.help, "Arrastar busca no arquivo; soltar recomeça dali.");

    // A position past the end: the knob at the end, the text as reported.
    group = T::timeGroup(fileReplay(125, 130), {});
    EXPECT_DOUBLE_EQ(group.sliderValue, 125);
    EXPECT_EQ(group.current, "02:10");

    // With a duration but no position the timeline stays and starts at 00:00. The reason disables
    // the slider and replaces its help, as it does for the buttons.
    T::Inputs blocked = fileReplay(125, std::nullopt);
    blocked.replaySeekBlockReason = "Aguarde…";
    group = T::timeGroup(blocked, {});
    EXPECT_EQ(group.current, "00:00");
    EXPECT_FALSE(group.sliderEnabled);
    EXPECT_EQ(group.help, "Aguarde…");

    // Without a duration a slider would have no end, so only the position is shown; with neither
    // value there is no group at all.
    group = T::timeGroup(fileReplay(std::nullopt, 61.4), {});
    EXPECT_EQ(group.form, T::TimeGroup::Form::positionOnly);
    EXPECT_EQ(group.current, "01:01");
    EXPECT_EQ(group.help, "Posição atual; a duração total ainda não foi informada pelo motor.");

    EXPECT_EQ(T::timeGroup(fileReplay(std::nullopt, std::nullopt), {}).form, T::TimeGroup::Form::none);
}

TEST(Transport, ADragFollowsThePointerWithinTheFileAndSeeksOnceOnRelease) {
    // The reported position is 5 s past the end, so the start of the drag can be told apart from
    // the raw value.
    const T::Inputs in = fileReplay(125, 130);
    T::Scrub scrub;
    T::beginScrub(scrub, in);
    EXPECT_TRUE(scrub.scrubbing);
    EXPECT_DOUBLE_EQ(scrub.value, 125); // the knob's position, not the reported one

    // While dragging, both text and knob follow the pointer, although the inputs still report 130.
    T::moveScrub(scrub, in, 40);
    T::TimeGroup group = T::timeGroup(in, scrub);
    EXPECT_EQ(group.current, "00:40");
    EXPECT_DOUBLE_EQ(group.sliderValue, 40);

    // 999 is held at the duration of 125, so the text reads 02:05 and the release seeks to the end
    // of the file.
    T::moveScrub(scrub, in, 999);
    EXPECT_EQ(T::timeGroup(in, scrub).current, "02:05");
    // Ending the drag gives back the position to seek to and clears the flag, so later reports
    // move the knob again.
    EXPECT_DOUBLE_EQ(T::endScrub(scrub), 125);
    EXPECT_FALSE(scrub.scrubbing);

    // The same Scrub is used for a second drag; a pointer left of the start, at -3, is held at 0.
    T::beginScrub(scrub, in);
    T::moveScrub(scrub, in, -3);
    EXPECT_DOUBLE_EQ(T::endScrub(scrub), 0);
}

} // namespace
