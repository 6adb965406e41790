// lumi-clipbaker: speaks every line of a clip list with espeak-ng, in Lumi's voice, and writes
// each as a 16-bit mono WAV under resources/para/. Run by hand when the list changes; the
// WAVs are committed.

#include "engine/Log.h"
#include "engine/StreamLogSink.h"
#include "platform/speech/EspeakTextToSpeech.h"
#include "platform/speech/PhraseClipLibrary.h"
#include "platform/speech/WavFile.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

namespace {

using lumi::platform::EspeakTextToSpeech;
using lumi::platform::PhraseClipLibrary;
using lumi::platform::SpeechRequest;
using lumi::platform::WavFile;

// Returns 2, so that a script can tell a wrong command line from a failed bake, which returns 1.
int Usage() {
    std::cerr << "usage: lumi-clipbaker [--list FILE] [--out DIR]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // The macro has to expand to a string literal, because it is joined to the path by literal
    // concatenation.
    std::filesystem::path list = LUMI_SOURCE_DIR "/tools/clipbaker/clips.txt";
    std::filesystem::path out = LUMI_SOURCE_DIR "/resources/para";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option counts only if a value follows it, so a trailing --list falls through to the
        // usage text.
        if ((arg == "--list" || arg == "--out") && i + 1 < argc)
            (arg == "--list" ? list : out) = argv[++i];
        else
            return Usage();
    }

    // Log lines go to stderr, apart from the clip report on stdout.
    lumi::engine::Log::AddSink(std::make_shared<lumi::engine::StreamLogSink>(stderr));
    std::ifstream in(list);
    if (!in) {
        std::cerr << "lumi-clipbaker: cannot read " << list << "\n";
        return 1;
    }
    // An exception ends the whole run, whereas a bad line is counted and skipped. Clips written
    // before the exception stay on disk.
    try {
        std::filesystem::create_directories(out);
        // Only Synthesise is used, so nothing is ever posted.
        EspeakTextToSpeech tts([](std::function<void()>) {});
        std::string line;
        int lineNumber = 0, written = 0, failed = 0;
        while (std::getline(in, line)) {
            ++lineNumber;
            std::istringstream fields(line);
            SpeechRequest request;
            std::string name;
            // Blank lines and lines whose first visible character is # are skipped, but they have
            // been counted, so reported line numbers match the file.
            if (!(fields >> name) || name.front() == '#') continue;
            fields >> request.voice;
            // The text is the rest of the line with its inner spaces: "hello en Hi there" gives
            // the name hello, the voice en and the text "Hi there".
            std::getline(fields >> std::ws, request.text);
            // Same voice settings as the avatar's speech, so clips and speech sound alike.
            request.rate = 1.0f;
            request.pitch = 1.65f;
            request.volume = 1.0f;
            // The name becomes part of the output path below, so it must pass this check before a
            // file is opened.
            if (!PhraseClipLibrary::IsSafeName(name) || request.voice.empty() || request.text.empty()) {
                std::cerr << list.string() << ":" << lineNumber << ": expected NAME VOICE TEXT\n";
                ++failed;
                continue;
            }
            const auto speech = tts.Synthesise(request);
            if (speech.audio.Empty()) {
                std::cerr << list.string() << ":" << lineNumber << ": " << name << " gave no audio\n";
                ++failed;
                continue;
            }
            WavFile::Write(out / (name + ".wav"), speech.audio);
            std::cout << name << ".wav " << speech.audio.DurationSeconds() << " s\n";
            ++written;
        }
        std::cout << written << " clips written to " << out.string() << "\n";
        // One failed line is enough for exit code 1, even though the other clips were written.
        return failed == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "lumi-clipbaker: " << e.what() << "\n";
        return 1;
    }
}
