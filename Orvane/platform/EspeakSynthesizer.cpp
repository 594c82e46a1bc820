#include "platform/EspeakSynthesizer.h"

#include "platform/SystemLog.h"

#include <QString>
#include <chrono>
#include <cstring>
#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>
#include <pcaudiolib/audio.h>

namespace orvane::platform {

namespace {

// The library's state is global: every call into it holds this lock, except the wait for its queue
// to drain, which must stay open to `stopNow`.
std::mutex& libraryMutex() {
    static std::mutex mutex;
    return mutex;
}

// Under libraryMutex().
bool pathReady = false;
bool initialized = false;
bool unusable = false;
// The voice the library speaks with now; empty for its default one.
std::string currentVoice;

void ensurePath() {
    if (!pathReady) {
        espeak_ng_InitializePath(nullptr);
        pathReady = true;
    }
}

// Starts the library in its playback mode (own queue and audio thread). False when it cannot start.
bool ensureInitialized() {
    if (initialized || unusable) {
        return initialized;
    }
    ensurePath();
    if (espeak_Initialize(AUDIO_OUTPUT_PLAYBACK, 0, nullptr, 0) < 0) {
        unusable = true;
        return false;
    }
    initialized = true;
    return true;
}

// The language codes of a voice: a priority byte before each zero-terminated code, a zero at the end.
std::vector<std::string> languagesOf(const espeak_VOICE& voice) {
    std::vector<std::string> codes;
    const char* at = voice.languages;
    while (at != nullptr && *at != '\0') {
        const char* code = at + 1;
        codes.emplace_back(code);
        at = code + std::strlen(code) + 1;
    }
    return codes;
}

bool sameLanguage(const std::string& a, std::string_view b) {
    return QString::fromStdString(a).compare(QString::fromUtf8(b.data(), qsizetype(b.size())),
                                             Qt::CaseInsensitive) == 0;
}

} // namespace

EspeakSynthesizer::EspeakSynthesizer() = default;

EspeakSynthesizer::~EspeakSynthesizer() {
    stopNow();
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) {
        worker_.join();
    }
}

std::optional<SpeechVoice> EspeakSynthesizer::voice(std::string_view language) {
    const std::string wanted(language);
    std::lock_guard library(libraryMutex());
    ensurePath();
    espeak_VOICE query{};
    query.languages = wanted.c_str();
    const espeak_VOICE** voices = espeak_ListVoices(&query);
    for (int i = 0; voices != nullptr && voices[i] != nullptr; ++i) {
        const espeak_VOICE& voice = *voices[i];
        const std::string identifier = voice.identifier != nullptr ? voice.identifier : "";
        if (identifier.empty() || identifier.starts_with("mb/")) {
            continue;
        }
        for (const std::string& code : languagesOf(voice)) {
            if (sameLanguage(code, language)) {
                return SpeechVoice{identifier, voice.name != nullptr ? voice.name : identifier, code};
            }
        }
    }
    return std::nullopt;
}

void EspeakSynthesizer::speak(SpeechUtterance utterance) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(utterance));
        if (!worker_.joinable()) {
            worker_ = std::thread([this] { run(); });
        }
    }
    wake_.notify_all();
}

void EspeakSynthesizer::stopNow() {
    std::lock_guard lock(mutex_);
    queue_.clear();
    ++stops_;
    handedOver_ = false;
    std::lock_guard library(libraryMutex());
    if (initialized) {
        espeak_Cancel();
    }
}

bool EspeakSynthesizer::isSpeaking() const {
    std::lock_guard lock(mutex_);
    if (!queue_.empty()) {
        return true;
    }
    if (!handedOver_) {
        return false;
    }
    std::lock_guard library(libraryMutex());
    return initialized && espeak_IsPlaying() != 0;
}

std::optional<std::string> EspeakSynthesizer::outputProblem() {
    audio_object* output = create_audio_device_object(nullptr, "Orvane", "Teste de voz");
    if (output == nullptr) {
        return "nenhuma saída de som disponível neste computador";
    }
    // The format espeak-ng's voices speak in.
    const int error = audio_object_open(output, AUDIO_OBJECT_FORMAT_S16LE, 22050, 1);
    std::optional<std::string> problem;
    if (error != 0) {
        // The audio library's reason is in English and names its own back ends: it goes to the log.
        const char* reason = audio_object_strerror(output, error);
        SystemLog("app.orvane", "speech")
            .error("saída de som indisponível: " +
                   (reason != nullptr && *reason != '\0' ? std::string(reason) : std::to_string(error)));
        problem = "nenhuma saída de som disponível neste computador";
    } else {
        audio_object_close(output);
    }
    audio_object_destroy(output);
    return problem;
}

void EspeakSynthesizer::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return quit_ || !queue_.empty(); });
        if (quit_) {
            return;
        }
        SpeechUtterance next = std::move(queue_.front());
        queue_.pop_front();
        const std::uint64_t stopsBefore = stops_;
        const std::string wantedVoice = next.voice ? next.voice->identifier : std::string();

        bool changeVoice = false;
        {
            std::lock_guard library(libraryMutex());
            if (!ensureInitialized()) {
                continue; // no speech on this machine; the line is dropped silently
            }
            changeVoice = wantedVoice != currentVoice;
        }
        if (changeVoice) {
            // A voice applies to everything the library synthesizes from then on, so the lines it
            // already holds are let finish first. `stopNow` ends this wait early.
            lock.unlock();
            espeak_Synchronize();
            lock.lock();
            if (stops_ != stopsBefore || quit_) {
                continue;
            }
        }

        // Checked and handed over under both locks, so a `stopNow` either comes first and drops the
        // line, or comes after and cancels it.
        std::lock_guard library(libraryMutex());
        if (changeVoice) {
            const char* name = wantedVoice.empty() ? "en" : wantedVoice.c_str();
            if (espeak_SetVoiceByName(name) == EE_OK) {
                currentVoice = wantedVoice;
            }
        }
        for (int attempt = 0; attempt < 50; ++attempt) {
            const espeak_ERROR result = espeak_Synth(next.text.c_str(), next.text.size() + 1, 0,
                                                     POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
            if (result != EE_BUFFER_FULL) {
                handedOver_ = result == EE_OK;
                break;
            }
            // The library's queue is full: give it a moment to speak some of it.
            libraryMutex().unlock();
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            lock.lock();
            libraryMutex().lock();
            if (stops_ != stopsBefore || quit_) {
                break;
            }
        }
    }
}

} // namespace orvane::platform
