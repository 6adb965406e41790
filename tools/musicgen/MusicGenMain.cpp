// lumi-musicgen: composes the app's music and sound effects from a score file and renders them
// with FluidSynth and a General MIDI sound font into mono Ogg Vorbis files, plus the catalogue
// (audio.json) that names them. The same score gives the same notes.
#include "Composer.h"
#include "SynthRenderer.h"
#include "ToolArguments.h"

#include <sndfile.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Samples per second, used for both the renderer and the file header; if the two differed, the
// music would play at the wrong speed and pitch.
constexpr int kRate = 22050;

const char* kUsage =
    "usage: lumi-musicgen [--score FILE] [--soundfont FILE] [--out DIR] [--quality Q]\n"
    "  --score FILE      the pieces to write (default: tools/musicgen/score.json of the source tree)\n"
    "  --soundfont FILE  General MIDI sound font (default: Debian's fluid-soundfont-gm)\n"
    "  --out DIR         folder for audio.json, music/ and effects/ (default: resources/audio)\n"
    "  --quality Q       Vorbis quality 0..1 (default 0.25)\n";

// Mono Ogg Vorbis through libsndfile, at `quality` (0..1).
void WriteOgg(const fs::path& path, const std::vector<float>& samples, double quality) {
    fs::create_directories(path.parent_path());
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // A failed open gives no handle, so the error text is asked for with a null one.
    if (!file) throw std::runtime_error("cannot write " + path.string() + ": " + sf_strerror(nullptr));
    // Must come before the first write, as the encoder is set up then; the command takes the
    // address of a double.
    sf_command(file, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
    const auto count = static_cast<sf_count_t>(samples.size());
    const sf_count_t written = sf_write_float(file, samples.data(), count);
    // Closed before the count is checked, so the handle is released on the failing path too.
    sf_close(file);
    if (written != count) throw std::runtime_error("cannot write " + path.string());
}

// "Night Ride" becomes "night-ride.ogg". Names that differ only in case, or in a space against a
// dash, give the same file, so the score must keep them apart.
std::string FileName(const std::string& name) {
    std::string file;
    for (char c : name) file += (c == ' ') ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return file + ".ogg";
}

}  // namespace

int main(int argc, char** argv) {
    fs::path score = fs::path(LUMI_SOURCE_DIR) / "tools/musicgen/score.json";
    fs::path soundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
    fs::path out = fs::path(LUMI_SOURCE_DIR) / "resources/audio";
    double quality = 0.25;
    ToolArguments arguments("lumi-musicgen", kUsage);
    arguments.Path("--score", score);
    arguments.Path("--soundfont", soundFont);
    arguments.Path("--out", out);
    arguments.Number("--quality", quality);
    // A value here is an exit code, meaning the program should stop now; otherwise the run goes
    // on.
    if (const auto exit = arguments.Parse(argc, argv)) return *exit;
    try {
        std::ifstream in(score);
        if (!in) throw std::runtime_error("cannot read " + score.string());
        const nlohmann::json pieces = nlohmann::json::parse(in);
        SynthRenderer renderer(soundFont, kRate);
        nlohmann::ordered_json catalogue;
        // Tracks loop (their tails fold onto their starts); effects play once.
        auto writeGroup = [&](const char* group, bool loop, float peak,
                              Composer::Piece (*compose)(const nlohmann::json&)) {
            // Puts the group in the catalogue even when it has no pieces. A score without the
            // group's key makes at() throw.
            catalogue[group] = nlohmann::ordered_json::object();
            for (const auto& piece : pieces.at(group)) {
                const std::string name = piece.at("name").get<std::string>();
                const std::string file = std::string(group) + "/" + FileName(name);
                WriteOgg(out / file, renderer.Render(compose(piece), loop, peak), quality);
                // The path is relative to the output folder, and it is entered only once the file
                // is written.
                catalogue[group][name] = file;
                std::printf("%s %s -> %s\n", group, name.c_str(), file.c_str());
            }
        };
        // Music must come before the aliases, which are looked up in its catalogue entries.
        writeGroup("music", true, 0.7f, &Composer::Track);
        writeGroup("effects", false, 0.8f, &Composer::Effect);
        // Other names the app asks for (the house events' and the puzzle's) play a track above.
        const nlohmann::json aliases = pieces.value("aliases", nlohmann::json::object());
        for (const auto& [alias, track] : aliases.items()) {
            // Aliases join the same object and are visited in key order, so an alias may also name
            // one that sorts before it.
            if (!catalogue["music"].contains(track.get<std::string>()))
                throw std::runtime_error("alias " + alias + " names no track " + track.dump());
            // Copies the path, so the alias and its track share one file.
            catalogue["music"][alias] = catalogue["music"][track.get<std::string>()];
        }
        // Written last, so a failure while rendering or in the aliases leaves the previous
        // catalogue in place.
        std::ofstream list(out / "audio.json", std::ios::trunc);
        list << catalogue.dump(2) << '\n';
        if (!list) throw std::runtime_error("cannot write " + (out / "audio.json").string());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "lumi-musicgen: %s\n", error.what());
        return 1;
    }
    return 0;
}
