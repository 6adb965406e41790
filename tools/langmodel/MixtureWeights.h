#pragma once

#include <cstddef>
#include <filesystem>
#include <vector>

// The mixture weights of a semi-continuous or phonetically tied acoustic model. PocketSphinx's
// models ship them only as a quantised "sendump"; the training tools that adapt a model read
// them as a Sphinx-III "mixture_weights" file.
class MixtureWeights {
public:
    // Throws std::runtime_error on an unreadable or clustered sendump.
    static MixtureWeights FromSendump(const std::filesystem::path& file);
    void Write(const std::filesystem::path& file) const;

    std::size_t Senones() const { return senones_; }
    std::size_t Streams() const { return streams_; }
    std::size_t Densities() const { return densities_; }
    // Weight of `density` in `stream` of `senone`.
    float At(std::size_t senone, std::size_t stream, std::size_t density) const {
        return weights_[(senone * streams_ + stream) * densities_ + density];
    }

private:
    std::size_t senones_ = 0, streams_ = 0, densities_ = 0;
    std::vector<float> weights_;
};
