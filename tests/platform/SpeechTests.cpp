#include "platform/EspeakSynthesizer.h"
#include "platform/SystemLog.h"
#include "support/WaitUntil.h"

#include <QByteArray>
#include <chrono>
#include <gtest/gtest.h>
#include <mutex>

using orvane::platform::EspeakSynthesizer;
using orvane::platform::SpeechUtterance;
using namespace std::chrono_literals;

// espeak-ng's data ships the Brazilian Portuguese voice; its MBROLA variants need a separate
// synthesizer and are never chosen.
TEST(EspeakSynthesizer, FindsTheBrazilianPortugueseVoiceWhateverTheCase) {
    EspeakSynthesizer synthesizer;
    for (const char* language : {"pt-br", "PT-BR", "pt-BR"}) {
        const auto voice = synthesizer.voice(language);
        ASSERT_TRUE(voice) << language;
        EXPECT_FALSE(voice->identifier.starts_with("mb/")) << voice->identifier;
        EXPECT_EQ(voice->language, "pt-br");
    }
    EXPECT_FALSE(synthesizer.voice("xx-zz"));
}

// Whether or not this machine has a sound device, queued lines end or are stopped, and a
// synthesizer with lines still queued goes away without waiting for them.
TEST(EspeakSynthesizer, StopDropsQueuedLinesAndDestructionDoesNotWait) {
    const auto startedAt = std::chrono::steady_clock::now();
    {
        EspeakSynthesizer synthesizer;
        const auto voice = synthesizer.voice("pt-br");
        for (int i = 0; i < 5; ++i) {
            synthesizer.speak(SpeechUtterance{"Um evento foi registrado na câmera do jardim.", voice});
        }
        EXPECT_TRUE(synthesizer.isSpeaking());
        synthesizer.stopNow();
        EXPECT_TRUE(orvane::testing::waitUntil([&] { return !synthesizer.isSpeaking(); }, 30s));

        synthesizer.speak(SpeechUtterance{"Outra linha, que fica na fila.", std::nullopt});
        synthesizer.speak(SpeechUtterance{"E mais uma.", voice});
    }
    EXPECT_LT(std::chrono::steady_clock::now() - startedAt, 10s);
}

// Without a sound server or device, the problem reads as one Portuguese clause; the audio library's
// own reason (English, naming its back ends) goes to the log only.
TEST(EspeakSynthesizer, AMissingSoundOutputIsToldInPortugueseAndItsCauseLogged) {
    qputenv("PULSE_SERVER", "unix:/nonexistent/orvane-test-pulse");
    std::vector<std::string> logged;
    std::mutex guard;
    orvane::platform::SystemLog::setSink([&](orvane::platform::SystemLog::Level, const std::string&,
                                             const std::string& category, const std::string& text) {
        std::lock_guard lock(guard);
        logged.push_back(category + ": " + text);
    });
    EspeakSynthesizer synthesizer;
    const std::optional<std::string> problem = synthesizer.outputProblem();
    orvane::platform::SystemLog::setSink({});
    qunsetenv("PULSE_SERVER");
    if (!problem) {
        GTEST_SKIP() << "this machine has a sound device";
    }
    EXPECT_EQ(*problem, "nenhuma saída de som disponível neste computador");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_TRUE(logged[0].starts_with("speech: saída de som indisponível: ")) << logged[0];
}
