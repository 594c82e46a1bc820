#pragma once
// Speaks the engine's narrator lines aloud with the Brazilian Portuguese voice.
//
// The voice is looked up once per run, on the first line spoken, and the answer (also "none
// installed", after which the synthesizer's default voice speaks) is shared by every speaker. Lines
// queue behind each other and are never cut short by a newer one.
//
// Main thread only; the speaking itself happens elsewhere, so `speak` returns at once.

#include "platform/SpeechSynthesizer.h"

#include <memory>
#include <optional>
#include <string_view>

namespace orvane::notices {

// The outcome of the one voice look-up of a run.
class VoiceLookup {
public:
    // The voice for `language`, asked of `synthesizer` on the first call only.
    const std::optional<platform::SpeechVoice>& voice(platform::SpeechSynthesizer& synthesizer,
                                                      std::string_view language);

    // The look-up every speaker of the application shares.
    static VoiceLookup& shared();

private:
    bool done_ = false;
    std::optional<platform::SpeechVoice> voice_;
};

class NarratorSpeaker {
public:
    static constexpr std::string_view language = "pt-br";

    explicit NarratorSpeaker(std::shared_ptr<platform::SpeechSynthesizer> synthesizer,
                             VoiceLookup& voices = VoiceLookup::shared());

    // Speaks `text` without its leading and trailing blanks and line breaks; a blank line says
    // nothing.
    void speak(std::string_view text);

    // The speaker's own synthesizer, kept for its whole life; the model stops it at once when the
    // narrator leaves voice mode.
    platform::SpeechSynthesizer& synthesizer() { return *synthesizer_; }
    // The same, for work that may outlive the caller (a background check of the sound output).
    const std::shared_ptr<platform::SpeechSynthesizer>& sharedSynthesizer() const { return synthesizer_; }

private:
    std::shared_ptr<platform::SpeechSynthesizer> synthesizer_;
    VoiceLookup& voices_;
};

} // namespace orvane::notices
