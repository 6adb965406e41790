/*
 * Turns timed notes into one mono buffer by driving a single FluidSynth synth offline. The
 * constructor loads the sound font once and Render reuses the synth for each piece, so it first
 * clears what the previous piece left. Notes become a sorted list of on and off changes, and audio
 * is rendered up to each change before it is applied. The stereo result is then mixed, scaled and,
 * for a one-shot, trimmed.
 */
#include "SynthRenderer.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {
constexpr double kTailSeconds = 2.5;

struct Change {
    std::size_t at;  // sample
    bool on;
    NoteEvent note;
};
}  // namespace

SynthRenderer::SynthRenderer(const std::filesystem::path& soundFont, int sampleRate) : sampleRate_(sampleRate) {
    settings_ = new_fluid_settings();
    if (!settings_) throw std::runtime_error("FluidSynth settings could not be made");
    fluid_settings_setnum(settings_, "synth.sample-rate", sampleRate);
    fluid_settings_setnum(settings_, "synth.gain", 0.5);
    fluid_settings_setint(settings_, "synth.reverb.active", 1);
    fluid_settings_setint(settings_, "synth.chorus.active", 0);
    synth_ = new_fluid_synth(settings_);
    if (!synth_) throw std::runtime_error("FluidSynth could not start");
    if (fluid_synth_sfload(synth_, soundFont.c_str(), 1) == FLUID_FAILED)
        throw std::runtime_error("sound font " + soundFont.string() + " could not be loaded");
}

SynthRenderer::~SynthRenderer() {
    // The synth goes first because it still refers to the settings.
    if (synth_) delete_fluid_synth(synth_);
    if (settings_) delete_fluid_settings(settings_);
}

void SynthRenderer::Reset() {
    fluid_synth_system_reset(synth_);
    // Let the reverb of the previous piece die away before the next starts.
    std::vector<float> left(4096), right(4096);
    // Whole blocks only: at 44100 Hz this is 32 blocks, about 2.97 seconds, written to buffers
    // that are thrown away.
    for (int i = 0; i < sampleRate_ * 3 / 4096; ++i)
        fluid_synth_write_float(synth_, 4096, left.data(), 0, 1, right.data(), 0, 1);
}

std::vector<float> SynthRenderer::Render(const Composer::Piece& piece, bool loop, float peak) {
    Reset();
    for (const auto& [channel, program] : piece.programs) fluid_synth_program_change(synth_, channel, program);

    std::vector<Change> changes;
    for (const NoteEvent& note : piece.notes) {
        changes.push_back({static_cast<std::size_t>(note.start * sampleRate_), true, note});
        changes.push_back({static_cast<std::size_t>(note.end * sampleRate_), false, note});
    }
    // Offs before ons at the same sample, so a repeated key sounds again.
    std::stable_sort(changes.begin(), changes.end(),
                     [](const Change& a, const Change& b) { return a.at != b.at ? a.at < b.at : !a.on && b.on; });

    const auto length = static_cast<std::size_t>(piece.length * sampleRate_);
    const auto total = length + static_cast<std::size_t>((loop ? kTailSeconds : 0.5) * sampleRate_);
    std::vector<float> left(total, 0.0f), right(total, 0.0f);
    std::size_t done = 0;
    // Advances the synth to the given sample. A target already reached renders nothing, so changes
    // at one sample take effect together.
    auto renderTo = [&](std::size_t until) {
        while (done < until) {
            const int count = static_cast<int>(std::min<std::size_t>(until - done, 1024));
            fluid_synth_write_float(synth_, count, left.data() + done, 0, 1, right.data() + done, 0, 1);
            done += static_cast<std::size_t>(count);
        }
    };
    for (const Change& change : changes) {
        // A change past the end is applied only after the last sample is rendered, so it adds no
        // sound.
        renderTo(std::min(change.at, total));
        if (change.on)
            fluid_synth_noteon(synth_, change.note.channel, change.note.key, change.note.velocity);
        else
            fluid_synth_noteoff(synth_, change.note.channel, change.note.key);
    }
    renderTo(total);

    // For an 8 second loop at 44100 Hz this holds 352800 samples, and the 110250 tail samples are
    // added to its first 2.5 seconds.
    std::vector<float> mono(loop ? length : total);
    for (std::size_t i = 0; i < total; ++i) {
        const float value = 0.5f * (left[i] + right[i]);
        if (i < mono.size())
            mono[i] += value;
        else if (loop)
            mono[i - length] += value;  // the tail sounds over the loop's start
    }
    // Measured after the fold, since the overlap can raise the peak. A silent piece skips the
    // scaling, which would divide by zero.
    float loudest = 0.0f;
    for (float value : mono) loudest = std::max(loudest, std::abs(value));
    if (loudest > 0.0f)
        for (float& value : mono) value *= peak / loudest;
    if (!loop) {  // trailing near-silence goes, then a short fade so a one-shot never ends on a step
        std::size_t end = mono.size();
        while (end > 1 && std::abs(mono[end - 1]) < 0.01f) --end;
        mono.resize(end);
        // Ten milliseconds, or 441 samples at 44100 Hz: the last sample is multiplied by 0 and the
        // first faded one by 440/441.
        const std::size_t fade = std::min<std::size_t>(mono.size(), static_cast<std::size_t>(sampleRate_ / 100));
        for (std::size_t i = 0; i < fade; ++i) mono[mono.size() - 1 - i] *= static_cast<float>(i) / fade;
    }
    return mono;
}
