#include "platform/speech/EspeakTextToSpeech.h"

#include "engine/Log.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace lumi::platform {

namespace {

using engine::Log;

// espeak-ng is one per process: its initialisation, voice, parameters and callback are global.
std::mutex& EspeakLock() {
    static std::mutex lock;
    return lock;
}

// Bounds the audio of one utterance (about ten minutes) whatever the text asks for
// (SSML breaks can ask for long silences).
constexpr std::size_t maxAudioSeconds = 600;

struct Collector {
    std::vector<std::int16_t> samples;
    std::vector<espeak_EVENT> events;
    std::size_t maxSamples = 0;
    bool truncated = false;
};

int OnSynth(short* wav, int count, espeak_EVENT* events) {
    Collector* collector = nullptr;
    for (espeak_EVENT* e = events; e != nullptr && e->type != espeakEVENT_LIST_TERMINATED; ++e) {
        collector = static_cast<Collector*>(e->user_data);
        if (collector != nullptr && (e->type == espeakEVENT_WORD || e->type == espeakEVENT_PHONEME))
            collector->events.push_back(*e);
    }
    if (collector == nullptr && events != nullptr) collector = static_cast<Collector*>(events->user_data);
    if (collector == nullptr) return 0;
    if (wav != nullptr && count > 0) {
        const std::size_t room = collector->maxSamples - collector->samples.size();
        const std::size_t take = std::min<std::size_t>(room, static_cast<std::size_t>(count));
        collector->samples.insert(collector->samples.end(), wav, wav + take);
        if (take < static_cast<std::size_t>(count)) {
            collector->truncated = true;
            return 1;  // abort synthesis
        }
    }
    return 0;
}

// Started once for the process: synchronous output, because only that initialisation
// delivers phoneme events; DONT_EXIT, because otherwise missing data ends the process.
int InitialiseEspeak() {
    static const int sampleRate = [] {
        const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr,
                                           espeakINITIALIZE_PHONEME_EVENTS | espeakINITIALIZE_DONT_EXIT);
        if (rate > 0) espeak_SetSynthCallback(OnSynth);
        return rate;
    }();
    return sampleRate;
}

// A factor times `normal`, rounded half up and clamped. Worked in thousandths so that a
// float such as 1.65f (really 1.6499999) lands where its decimal reads.
int Scaled(float factor, int normal, int low, int high) {
    if (!std::isfinite(factor)) factor = 1.0f;
    const long long milli = std::llround(std::clamp(static_cast<double>(factor), -1000.0, 1000.0) * 1000.0);
    const long long value = milli <= 0 ? 0 : (milli * normal + 500) / 1000;
    return static_cast<int>(std::clamp<long long>(value, low, high));
}

bool IsBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

// An event's millisecond position as a sample index inside the buffer.
std::size_t SampleOf(int milliseconds, int sampleRate, std::size_t sampleCount) {
    if (milliseconds <= 0) return 0;
    const std::size_t position = static_cast<std::size_t>(static_cast<long long>(milliseconds) * sampleRate / 1000);
    return std::min(position, sampleCount);
}

}  // namespace

EspeakTextToSpeech::EspeakTextToSpeech(MainThreadPoster poster)
    : poster_(std::move(poster)), generation_(std::make_shared<std::atomic<std::uint64_t>>(0)) {
    {
        std::lock_guard guard(EspeakLock());
        sampleRate_ = InitialiseEspeak();
    }
    if (sampleRate_ <= 0) throw std::runtime_error("espeak-ng could not start (voice data missing?)");
    if (!poster_) throw std::invalid_argument("EspeakTextToSpeech needs a main-thread poster");
}

EspeakTextToSpeech::~EspeakTextToSpeech() {
    // The request being synthesised finishes and is posted; the queued ones are dropped unheard.
    worker_.Stop();
    worker_.DropQueued();
}

void EspeakTextToSpeech::Speak(SpeechRequest request, SynthesisedHandler onSynthesised) {
    std::lock_guard guard(cancelLock_);
    worker_.Post([this, request = std::move(request), handler = std::move(onSynthesised),
                  generation = generation_->load()]() mutable { Run(request, std::move(handler), generation); });
}

void EspeakTextToSpeech::CancelPending() {
    std::lock_guard guard(cancelLock_);
    generation_->fetch_add(1);
    worker_.DropQueued();
}

void EspeakTextToSpeech::Run(const SpeechRequest& request, SynthesisedHandler onSynthesised, std::uint64_t generation) {
    SpeechAudio audio;
    try {
        audio = Synthesise(request);
    } catch (const std::exception& e) {
        Log::Error(std::string("Speech synthesis failed: ") + e.what());
        audio = SpeechAudio{};
        audio.audio.sampleRate = sampleRate_;
    }
    try {
        poster_([current = generation_, wanted = generation, handler = std::move(onSynthesised),
                 result = std::move(audio)]() mutable {
            if (current->load() != wanted || !handler) return;
            handler(std::move(result));
        });
    } catch (const std::exception& e) {
        Log::Error(std::string("Speech result could not be posted: ") + e.what());
    }
}

SpeechAudio EspeakTextToSpeech::Synthesise(const SpeechRequest& request) {
    SpeechAudio result;
    result.audio.sampleRate = sampleRate_;

    if (request.text.size() > maxTextBytes)
        Log::Warning("Speech text of " + std::to_string(request.text.size()) + " bytes cut to " +
                     std::to_string(maxTextBytes));
    const std::string text = PrepareText(request.text);
    if (IsBlank(text)) return result;

    Collector collector;
    collector.maxSamples = maxAudioSeconds * static_cast<std::size_t>(sampleRate_);
    {
        std::lock_guard guard(EspeakLock());
        const std::string voice = request.voice.empty() ? std::string("en") : request.voice;
        if (espeak_SetVoiceByName(voice.c_str()) != EE_OK) {
            Log::Warning("Speech voice not found: " + voice + ", using en");
            espeak_SetVoiceByName("en");
        }
        espeak_SetParameter(espeakRATE, EspeakRate(request.rate), 0);
        espeak_SetParameter(espeakPITCH, EspeakPitch(request.pitch), 0);
        espeak_SetParameter(espeakVOLUME, EspeakVolume(request.volume), 0);
        const unsigned flags = espeakCHARS_UTF8 | (request.markup ? espeakSSML : 0u);
        const espeak_ERROR status =
            espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, flags, nullptr, &collector);
        if (status != EE_OK) {
            Log::Error("Speech synthesis failed: espeak-ng error " + std::to_string(static_cast<int>(status)));
            return result;
        }
    }
    if (collector.truncated) Log::Warning("Speech audio cut at " + std::to_string(maxAudioSeconds) + " seconds");

    bool voiced = false;
    for (const espeak_EVENT& e : collector.events) voiced = voiced || e.type == espeakEVENT_WORD;
    // Markup alone or unvoiceable text: espeak-ng still emits a few silent samples; a caller
    // is better served by plain emptiness.
    if (!voiced) return result;

    const std::size_t count = collector.samples.size();
    for (const espeak_EVENT& e : collector.events) {
        const std::size_t position = SampleOf(e.audio_position, sampleRate_, count);
        if (e.type == espeakEVENT_PHONEME) {
            const std::size_t length = strnlen(e.id.string, sizeof e.id.string);
            result.phonemes.push_back({position, std::string(e.id.string, length)});
        } else {
            // espeak-ng counts text positions from 1.
            const std::size_t textPosition = e.text_position > 0 ? static_cast<std::size_t>(e.text_position - 1) : 0;
            result.words.push_back({position, textPosition, static_cast<std::size_t>(std::max(e.length, 0))});
        }
    }
    // Events arrive per audio chunk; keep the promise of ascending positions.
    std::stable_sort(result.phonemes.begin(), result.phonemes.end(),
                     [](const auto& a, const auto& b) { return a.samplePosition < b.samplePosition; });
    std::stable_sort(result.words.begin(), result.words.end(),
                     [](const auto& a, const auto& b) { return a.samplePosition < b.samplePosition; });
    result.audio.samples = std::move(collector.samples);
    return result;
}

// Rate: words per minute around espeak-ng's normal 175, within its 80..450.
int EspeakTextToSpeech::EspeakRate(float rate) {
    return Scaled(rate, espeakRATE_NORMAL, espeakRATE_MINIMUM, espeakRATE_MAXIMUM);
}

// Pitch: the factor scales espeak-ng's base pitch, whose scale is 0..100 with 50 normal, so
// 1.0 -> 50, 2.0 -> 100 and the avatar's 1.65 -> 83 (a light, high voice); clamped to 0..100.
int EspeakTextToSpeech::EspeakPitch(float pitch) { return Scaled(pitch, 50, 0, 100); }

// Volume: 0..200 with 100 normal; above 200 espeak-ng distorts.
int EspeakTextToSpeech::EspeakVolume(float volume) { return Scaled(volume, 100, 0, 200); }

std::string EspeakTextToSpeech::PrepareText(std::string_view text) {
    std::size_t end = std::min(text.size(), maxTextBytes);
    // Never split a UTF-8 sequence: back up over continuation bytes.
    if (end < text.size())
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    std::string prepared(text.substr(0, end));
    for (char& c : prepared) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\n' && c != '\t' && c != '\r') || u == 0x7F) c = ' ';
    }
    return prepared;
}

}  // namespace lumi::platform
