#pragma once
// Speech through espeak-ng.
//
// Lines are handed to espeak-ng's own playback queue from a worker thread of this synthesizer, so
// the caller never waits for the library to load or for the sound device. espeak-ng speaks what it
// holds in order; `stopNow` cancels the line being spoken and drops everything queued, here and in
// the library.
//
// espeak-ng keeps one state for the whole process, so the application has a single synthesizer;
// every call into the library goes through one process-wide lock. A machine without a sound device
// stays silent; `outputProblem` tells it beforehand.

#include "platform/SpeechSynthesizer.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

namespace orvane::platform {

class EspeakSynthesizer final : public SpeechSynthesizer {
public:
    EspeakSynthesizer();
    ~EspeakSynthesizer() override;
    EspeakSynthesizer(const EspeakSynthesizer&) = delete;
    EspeakSynthesizer& operator=(const EspeakSynthesizer&) = delete;

    // The first installed espeak-ng voice whose languages include `language` exactly (case aside);
    // voices that need the separate MBROLA synthesizer are passed over.
    std::optional<SpeechVoice> voice(std::string_view language) override;
    void speak(SpeechUtterance utterance) override;
    void stopNow() override;
    bool isSpeaking() const override;
    // Opens and closes a sound output through the library espeak-ng itself plays through.
    std::optional<std::string> outputProblem() override;

private:
    void run();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<SpeechUtterance> queue_;
    // Counts the calls of `stopNow`, so the worker can tell that the line it holds was stopped.
    std::uint64_t stops_ = 0;
    bool quit_ = false;
    // The worker has handed a line to the library that may still be playing.
    bool handedOver_ = false;
    std::thread worker_;
};

} // namespace orvane::platform
