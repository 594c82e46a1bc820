/*
 * Logs utterances and answers voice look-ups from a table; `spoken` keeps the full history, while
 * `pending` drives `isSpeaking` and is emptied by `stopNow`.
 */
#include "platform/RecordingSpeechSynthesizer.h"

#include <QString>

namespace orvane::platform {

std::optional<SpeechVoice> RecordingSpeechSynthesizer::voice(std::string_view language) {
    ++voiceLookups;
    const QString wanted = QString::fromUtf8(language.data(), qsizetype(language.size()));
    for (const SpeechVoice& voice : installed) {
        // Whole tags are compared: "en-us" finds "en-US", but "en" does not. The first match wins.
        if (QString::fromStdString(voice.language).compare(wanted, Qt::CaseInsensitive) == 0) {
            return voice;
        }
    }
    return std::nullopt;
}

void RecordingSpeechSynthesizer::speak(SpeechUtterance utterance) {
    spoken.push_back(utterance);
    pending.push_back(std::move(utterance));
}

void RecordingSpeechSynthesizer::stopNow() {
    ++stops;
    pending.clear();
}

} // namespace orvane::platform
