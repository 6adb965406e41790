#pragma once

#include "Composer.h"

#include <fluidsynth.h>

#include <filesystem>
#include <vector>

// Plays composed notes through FluidSynth with a General MIDI sound font and returns mono
// samples. A looping piece gets its release and reverb tail folded back onto its start, so the
// loop joins without a click or a gap.
class SynthRenderer {
public:
    // Throws std::runtime_error when FluidSynth or the sound font cannot be loaded.
    SynthRenderer(const std::filesystem::path& soundFont, int sampleRate);
    ~SynthRenderer();
    SynthRenderer(const SynthRenderer&) = delete;
    SynthRenderer& operator=(const SynthRenderer&) = delete;

    // Peak-normalised to `peak` of full scale.
    std::vector<float> Render(const Composer::Piece& piece, bool loop, float peak);

private:
    void Reset();

    int sampleRate_;
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
};
