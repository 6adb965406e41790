/*
 * Resolves a phrase name to a WAV file and decodes it. Load checks the name before building any
 * path from it, then checks that the file exists, and turns every failure it meets into a log line
 * and an empty result.
 */
#include "platform/speech/PhraseClipLibrary.h"

#include "engine/Log.h"
#include "platform/speech/WavFile.h"

#include <exception>
#include <string>
#include <system_error>
#include <utility>

namespace lumi::platform {

namespace {

// The name as it may appear in a log line: control characters shown as '?', long names cut.
std::string Printable(std::string_view name) {
    std::string shown;
    for (char c : name.substr(0, 80)) {
        const auto u = static_cast<unsigned char>(c);
        shown.push_back(u < 0x20 || u == 0x7F ? '?' : c);
    }
    if (name.size() > 80) shown += "...";
    return shown;
}

}  // namespace

PhraseClipLibrary::PhraseClipLibrary(std::filesystem::path resourcesRoot)
    : clipDirectory_(std::move(resourcesRoot) / "para") {}

bool PhraseClipLibrary::IsSafeName(std::string_view soundName) {
    // Two dots are refused anywhere, so "a..b" fails as well as "..".
    if (soundName.empty() || soundName.find("..") != std::string_view::npos) return false;
    for (char c : soundName) {
        // Where char is signed, UTF-8 bytes above 0x7F are negative and would pass for control
        // characters without this cast.
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) return false;
    }
    return true;
}

std::filesystem::path PhraseClipLibrary::PathOf(std::string_view soundName) const {
    return clipDirectory_ / (std::string(soundName) + ".wav");
}

std::optional<AudioBuffer> PhraseClipLibrary::Load(std::string_view soundName) const {
    if (!IsSafeName(soundName)) {
        engine::Log::Warning("Phrase clip name refused: \"" + Printable(soundName) + "\"");
        return std::nullopt;
    }
    const std::filesystem::path path = PathOf(soundName);
    std::error_code error;
    // With the error_code overload, a failed lookup returns false instead of throwing, so it is
    // reported as not found.
    if (!std::filesystem::is_regular_file(path, error)) {
        engine::Log::Warning("Phrase clip not found: para/" + std::string(soundName));
        return std::nullopt;
    }
    try {
        return WavFile::Read(path);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("Phrase clip unreadable: ") + e.what());
        return std::nullopt;
    }
}

}  // namespace lumi::platform
