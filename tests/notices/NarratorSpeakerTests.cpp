/*
 * Runs NarratorSpeaker over a recording synthesizer and checks which text and voice reach it. The
 * helper hands the synthesizer to the speaker and keeps a plain pointer for reading back the queue
 * and the counters. The VoiceLookup passed in by reference carries the result of the voice search,
 * so speakers that share one also share a single search.
 */
#include "notices/NarratorSpeaker.h"
#include "platform/RecordingSpeechSynthesizer.h"

#include <gtest/gtest.h>
#include <memory>

using namespace orvane::notices;
using orvane::platform::RecordingSpeechSynthesizer;
using orvane::platform::SpeechVoice;

namespace {

const SpeechVoice brazilian{"roa/pt-BR", "Portuguese (Brazil)", "pt-br"};

struct Speaker {
    explicit Speaker(VoiceLookup& voices, std::vector<SpeechVoice> installed = {brazilian}) {
        auto made = std::make_unique<RecordingSpeechSynthesizer>();
        made->installed = std::move(installed);
        // The pointer must be taken before the move below, which leaves made null. It stays valid
        // as long as speaker keeps its synthesizer.
        synthesizer = made.get();
        speaker = std::make_unique<NarratorSpeaker>(std::move(made), voices);
    }
    RecordingSpeechSynthesizer* synthesizer;
    std::unique_ptr<NarratorSpeaker> speaker;
};

std::vector<std::string> texts(const RecordingSpeechSynthesizer& synthesizer) {
    std::vector<std::string> out;
    for (const auto& u : synthesizer.spoken) {
        out.push_back(u.text);
    }
    return out;
}

} // namespace

TEST(NarratorSpeaker, SpeaksTrimmedLinesAndStaysSilentForBlankOnes) {
    VoiceLookup voices;
    Speaker s(voices);
    // The no-break space and the line separator count as blank too, not just the ASCII blanks.
    s.speaker->speak("  \n\t \u00a0\u2028 ");
    s.speaker->speak("");
    EXPECT_TRUE(s.synthesizer->spoken.empty());

    s.speaker->speak("\t  Luz em movimento ao norte.\n");
    s.speaker->speak("Segunda linha\r\n");
    EXPECT_EQ(texts(*s.synthesizer),
              (std::vector<std::string>{"Luz em movimento ao norte.", "Segunda linha"}));
    // Both are queued in order, neither cut short.
    EXPECT_EQ(s.synthesizer->pending.size(), 2u);
    EXPECT_EQ(s.synthesizer->stops, 0u);
    EXPECT_EQ(s.synthesizer->spoken[0].voice, brazilian);
}

TEST(NarratorSpeaker, LooksTheVoiceUpOnceForEverySpeakerOfTheRun) {
    VoiceLookup voices;
    Speaker first(voices);
    EXPECT_EQ(first.synthesizer->voiceLookups, 0u); // not before the first line
    first.speaker->speak("um");
    first.speaker->speak("dois");
    Speaker second(voices);
    second.speaker->speak("três");
    // The sum is tested because the second synthesizer must not be asked at all: its voice comes
    // from the search made for "um".
    EXPECT_EQ(first.synthesizer->voiceLookups + second.synthesizer->voiceLookups, 1u);
    EXPECT_EQ(second.synthesizer->spoken[0].voice, brazilian);
}

TEST(NarratorSpeaker, WithoutTheVoiceTheDefaultOneSpeaksAndTheAnswerIsKept) {
    VoiceLookup voices;
    Speaker s(voices, {SpeechVoice{"roa/pt", "Portuguese (Portugal)", "pt"}});
    s.speaker->speak("um");
    s.speaker->speak("dois");
    ASSERT_EQ(s.synthesizer->spoken.size(), 2u);
    EXPECT_FALSE(s.synthesizer->spoken[0].voice);
    EXPECT_FALSE(s.synthesizer->spoken[1].voice);
    // A failed search is remembered like a successful one, so the second line does not search
    // again.
    EXPECT_EQ(s.synthesizer->voiceLookups, 1u);
}
