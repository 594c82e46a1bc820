/*
 * Turns narrator lines into utterances for a speech synthesizer, with a voice looked up once and
 * then reused.
 */
#include "notices/NarratorSpeaker.h"

#include <QString>

namespace orvane::notices {

const std::optional<platform::SpeechVoice>& VoiceLookup::voice(platform::SpeechSynthesizer& synthesizer,
                                                               std::string_view language) {
    // A separate flag is needed because an empty voice is a valid answer; testing `voice_` instead
    // would repeat a failed look-up for every line.
    if (!done_) {
        voice_ = synthesizer.voice(language);
        done_ = true;
    }
    return voice_;
}

VoiceLookup& VoiceLookup::shared() {
    static VoiceLookup lookup;
    return lookup;
}

NarratorSpeaker::NarratorSpeaker(std::shared_ptr<platform::SpeechSynthesizer> synthesizer,
                                 VoiceLookup& voices)
    : synthesizer_(std::move(synthesizer))
    , voices_(voices) {}

void NarratorSpeaker::speak(std::string_view text) {
    // Unicode white space, line and paragraph separators included.
    const QString trimmed = QString::fromUtf8(text.data(), qsizetype(text.size())).trimmed();
    // Returning here also leaves the voice look-up untouched, so a blank first line does not use
    // it up.
    if (trimmed.isEmpty()) {
        return;
    }
    synthesizer_->speak(
        platform::SpeechUtterance{trimmed.toStdString(), voices_.voice(*synthesizer_, language)});
}

} // namespace orvane::notices
