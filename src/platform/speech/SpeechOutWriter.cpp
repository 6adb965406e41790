/*
 * Writes audio buffers as numbered WAV files in one directory. The constructor prepares the
 * directory and scans it to set the next number; the public write methods then build a label and
 * hand it to Write, which picks the number and reports failures as an empty result. A mutex guards
 * the counter across writes.
 */
#include "platform/speech/SpeechOutWriter.h"

#include "engine/Log.h"
#include "platform/speech/WavFile.h"

#include <cctype>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

namespace lumi::platform {

namespace {

// Clip names come from server replies: only plain name characters reach a file name.
std::string SafeLabel(std::string_view label) {
    std::string safe;
    for (char c : label) {
        const auto u = static_cast<unsigned char>(c);
        // Replaces byte by byte, so "a/b" becomes "a_b" and a multi-byte character can turn into
        // several underscores.
        safe.push_back(std::isalnum(u) || c == '-' || c == '_' ? c : '_');
    }
    return safe.empty() ? std::string("_") : safe;
}

// The number in front of "NNNN-....wav", or 0.
unsigned LeadingNumber(const std::string& name) {
    std::size_t digits = 0;
    while (digits < name.size() && std::isdigit(static_cast<unsigned char>(name[digits]))) ++digits;
    // Nine digits at most keep the value within a 32-bit unsigned and std::stoul from throwing.
    // "0012-say.wav" gives 12, while "12.wav" gives 0.
    if (digits == 0 || digits > 9 || digits >= name.size() || name[digits] != '-') return 0;
    return static_cast<unsigned>(std::stoul(name.substr(0, digits)));
}

}  // namespace

SpeechOutWriter::SpeechOutWriter(std::filesystem::path directory) : directory_(std::move(directory)) {
    std::error_code error;
    std::filesystem::create_directories(directory_, error);
    if (error || !std::filesystem::is_directory(directory_))
        throw std::runtime_error("Speech output directory " + directory_.string() + " cannot be created" +
                                 (error ? ": " + error.message() : std::string()));
    for (const auto& entry : std::filesystem::directory_iterator(directory_, error)) {
        if (entry.path().extension() != ".wav") continue;
        const unsigned number = LeadingNumber(entry.path().filename().string());
        // Directory order is unspecified, so the counter only ever moves up.
        if (number >= next_) next_ = number + 1;
    }
}

std::optional<std::filesystem::path> SpeechOutWriter::WriteSay(const AudioBuffer& audio) { return Write("say", audio); }

std::optional<std::filesystem::path> SpeechOutWriter::WriteClip(std::string_view clipName, const AudioBuffer& audio) {
    return WriteLabelled("clip", clipName, audio);
}

std::optional<std::filesystem::path> SpeechOutWriter::WriteLabelled(std::string_view prefix, std::string_view name,
                                                                    const AudioBuffer& audio) {
    return Write(SafeLabel(prefix) + "-" + SafeLabel(name), audio);
}

std::optional<std::filesystem::path> SpeechOutWriter::Write(std::string_view label, const AudioBuffer& audio) {
    // Held through the file write and the increment, so concurrent calls cannot take the same
    // number.
    std::lock_guard guard(lock_);
    char number[16];
    // Four digits is a minimum width: 7 gives "0007" and 12345 stays "12345".
    std::snprintf(number, sizeof number, "%04u", next_);
    const std::filesystem::path path = directory_ / (std::string(number) + "-" + std::string(label) + ".wav");
    try {
        WavFile::Write(path, audio);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("Speech output not written: ") + e.what());
        return std::nullopt;
    }
    // Advances only after a successful write, so a failed attempt leaves its number for the next
    // call.
    ++next_;
    return path;
}

}  // namespace lumi::platform
