#pragma once
// Speech output. A synthesizer speaks utterances one after another in the order they were handed
// over: a line being spoken is never cut short by a newer one, and nothing queued is dropped, except
// by `stopNow`. `speak` returns at once; the speaking happens away from the caller's thread.
//
// The real synthesizer is `EspeakSynthesizer`; tests use `RecordingSpeechSynthesizer`.

#include <optional>
#include <string>
#include <string_view>

namespace orvane::platform {

// An installed voice: the synthesizer's own identifier, a display name and its language code.
struct SpeechVoice {
    std::string identifier;
    std::string name;
    std::string language;
    friend bool operator==(const SpeechVoice&, const SpeechVoice&) = default;
};

struct SpeechUtterance {
    std::string text; // UTF-8, spoken as plain text
    // None: the synthesizer's default voice. Rate, pitch and volume stay at their defaults.
    std::optional<SpeechVoice> voice;
    friend bool operator==(const SpeechUtterance&, const SpeechUtterance&) = default;
};

class SpeechSynthesizer {
public:
    virtual ~SpeechSynthesizer() = default;

    // The installed voice for a language code such as "pt-br" (compared without regard to case), or
    // nothing when none is installed. May read the voice list from disk: callers keep the answer.
    virtual std::optional<SpeechVoice> voice(std::string_view language) = 0;

    // Queues the utterance after those already held; returns at once.
    virtual void speak(SpeechUtterance utterance) = 0;

    // Stops the line being spoken at once and drops every queued one.
    virtual void stopNow() = 0;

    // A line is being spoken or waits to be.
    virtual bool isSpeaking() const = 0;

    // Why nothing could be heard now (no sound output can be opened), as a Portuguese phrase; nothing
    // when a sound output is there. May take a moment: called off the main thread.
    virtual std::optional<std::string> outputProblem() = 0;
};

} // namespace orvane::platform
