#pragma once
// A synthesizer for tests: says nothing, keeps every utterance handed over, counts voice look-ups
// and stops, and answers look-ups from a table of installed voices. Lines stay "being spoken" until
// the test calls `finishAll` or `stopNow` is called.

#include "platform/SpeechSynthesizer.h"

#include <cstddef>
#include <vector>

namespace orvane::platform {

class RecordingSpeechSynthesizer final : public SpeechSynthesizer {
public:
    std::optional<SpeechVoice> voice(std::string_view language) override;
    void speak(SpeechUtterance utterance) override;
    void stopNow() override;
    bool isSpeaking() const override { return !pending.empty(); }
    std::optional<std::string> outputProblem() override { return noOutput; }

    // Every line finishes speaking.
    void finishAll() { pending.clear(); }

    // What `outputProblem` answers; none: a sound output is there.
    std::optional<std::string> noOutput;
    // The voices `voice` finds, by language.
    std::vector<SpeechVoice> installed;

    // Every utterance handed over, in order, spoken or not.
    std::vector<SpeechUtterance> spoken;
    // Those not yet finished or stopped.
    std::vector<SpeechUtterance> pending;
    std::size_t voiceLookups = 0;
    std::size_t stops = 0;
};

} // namespace orvane::platform
