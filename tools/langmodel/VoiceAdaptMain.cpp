// lumi-voiceadapt: adapts Debian's US English acoustic model to the voice the app speaks with
// (espeak-ng en-us) and writes the adaptation as an MLLR transform the recognizer loads. Speaks
// sentences drawn from the server's rules and the app's phrases at several rates, then runs the
// training tools of sphinxtrain and sphinxbase-utils (bw, mllr_solve, sphinx_fe) over them.
#include "MixtureWeights.h"
#include "RuleCorpus.h"
#include "SyntheticVoice.h"
#include "ToolArguments.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const char* kUsage =
    "usage: lumi-voiceadapt [--rules DIR] [--phrases FILE] [--voice DIR] [--acoustic DIR] [--work DIR]\n"
    "                       [--per-pattern N]\n"
    "  --rules DIR        the server's rule files (default: resources/server)\n"
    "  --phrases FILE     the app's own phrases (default: tools/langmodel/phrases.txt)\n"
    "  --voice DIR        holds lumi.dict; lumi.mllr is written there (default: resources/voice)\n"
    "  --acoustic DIR     the model adapted (default: Debian's pocketsphinx-en-us)\n"
    "  --work DIR         scratch folder, kept (default: a temporary one, removed)\n"
    "  --per-pattern N    sentences spoken per rule pattern (default: 2)\n";

// The trainer's programs are called by their full path from here, whereas sphinx_fe and
// pocketsphinx_mdef_convert are found through PATH.
const char* kTrainer = "/usr/lib/sphinxtrain";

// The quotes keep a path with spaces together as one argument in the shell.
std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// Output and errors of each command are appended to one log, so the steps can be read there in
// order. Any status but zero throws, which ends the run before a later step works on incomplete
// files.
void Run(const std::string& command, const fs::path& log) {
    const std::string line = command + " >>" + Quoted(log) + " 2>&1";
    if (std::system(line.c_str()) != 0)
        throw std::runtime_error("failed: " + command.substr(0, command.find(' ')) + " (see " + log.string() + ")");
}

// The same faint floor the decoder lays under what it hears, so the adapted features match.
void AddRoomFloor(std::vector<std::int16_t>& audio, std::uint32_t& noise) {
    for (auto& sample : audio) {
        // Unsigned arithmetic wraps at 32 bits, as this kind of generator needs. The caller keeps
        // the state, so the noise runs on from one recording to the next and is the same in every
        // run.
        noise = noise * 1664525u + 1013904223u;
        // Uses the upper 16 bits, since the low bits of such a generator repeat quickly. The
        // remainder 0 to 40 becomes -20 to 20.
        const int floor = static_cast<int>((noise >> 16) % 41) - 20;
        // The sum is an int and is clamped before narrowing: 32760 + 15 becomes 32767 instead of
        // wrapping to a negative sample.
        sample = static_cast<std::int16_t>(std::max(-32768, std::min(32767, sample + floor)));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path source = LUMI_SOURCE_DIR;
    fs::path rules = source / "resources/server", phrases = source / "tools/langmodel/phrases.txt";
    fs::path voice = source / "resources/voice", acoustic = "/usr/share/pocketsphinx/model/en-us/en-us", work;
    double perPattern = 2;
    ToolArguments arguments("lumi-voiceadapt", kUsage);
    arguments.Path("--rules", rules);
    arguments.Path("--phrases", phrases);
    arguments.Path("--voice", voice);
    arguments.Path("--acoustic", acoustic);
    arguments.Path("--work", work);
    arguments.Number("--per-pattern", perPattern);
    // A value from Parse is the exit status, and the program ends with it.
    if (const auto exit = arguments.Parse(argc, argv)) return *exit;
    // Must be read before `work` gets its default below, or a temporary folder would count as one
    // to keep.
    const bool keep = !work.empty();
    try {
        // Checked first, so that a missing tool is reported before all the sentences are spoken.
        for (const char* tool : {"bw", "mllr_solve"})
            if (!fs::exists(fs::path(kTrainer) / tool))
                throw std::runtime_error(std::string(kTrainer) + "/" + tool + " is missing (Debian's sphinxtrain)");
        // The process id keeps the folders of runs at the same time apart.
        if (work.empty())
            work = fs::temp_directory_path() / ("lumi-voiceadapt-" + std::to_string(static_cast<long>(::getpid())));
        fs::create_directories(work / "speech");
        const fs::path log = work / "log.txt";

        // What is said: a seed of its own, apart from the language model's and the benchmark's.
        const RuleCorpus corpus(rules);
        // The fraction of perPattern is cut off, so 2.7 gives 2 sentences per pattern.
        std::vector<std::string> sentences = corpus.Sentences(static_cast<std::size_t>(perPattern), 31);
        for (const auto& phrase : RuleCorpus::ReadPhrases(phrases)) sentences.push_back(phrase);

        // How: rates around a talking speed, with and without pauses between words.
        const int rates[] = {120, 135, 150, 165, 180};
        const int gaps[] = {8, 0, 8, 4};
        SyntheticVoice speaker;
        std::uint32_t noise = 12345;
        std::ofstream control(work / "speech.fileids"), transcript(work / "speech.transcription");
        for (std::size_t i = 0; i < sentences.size(); ++i) {
            // The rate changes with each sentence and the gap after every five, so 20 sentences go
            // through each rate with each gap position. Sentence 7 is spoken at rates[2] = 150
            // with gaps[1] = 0.
            auto audio = speaker.Speak(sentences[i], rates[i % 5], gaps[(i / 5) % 4]);
            AddRoomFloor(audio, noise);
            char id[32];
            // The id is also the path below `work` without its extension: sentence 7 is
            // "speech/00007", with its samples in "speech/00007.raw".
            std::snprintf(id, sizeof id, "speech/%05zu", i);
            std::ofstream raw(work / (std::string(id) + ".raw"), std::ios::binary);
            // Bare 16-bit samples without a header, two bytes each, as the -raw option of
            // sphinx_fe expects below.
            raw.write(reinterpret_cast<const char*>(audio.data()), static_cast<std::streamsize>(audio.size() * 2));
            control << id << "\n";
            // Skipping 7 characters drops "speech/", so the transcript names the sentence "00007".
            transcript << "<s> " << sentences[i] << " </s> (" << id + 7 << ")\n";
        }
        // Closing writes out what is still buffered; the tools started below open these files
        // themselves and could otherwise find them cut short.
        control.close();
        transcript.close();
        std::printf("%zu sentences spoken\n", sentences.size());

        // The model as the trainer reads it: weights unpacked, definition as text.
        const fs::path model = work / "model";
        fs::create_directories(model);
        // Overwriting lets a kept work folder be used again, where copy_file would otherwise fail
        // on the existing files.
        for (const char* part : {"means", "variances", "transition_matrices", "noisedict", "feat.params"})
            fs::copy_file(acoustic / part, model / part, fs::copy_options::overwrite_existing);
        MixtureWeights::FromSendump(acoustic / "sendump").Write(model / "mixture_weights");
        Run("pocketsphinx_mdef_convert -text " + Quoted(acoustic / "mdef") + " " + Quoted(model / "mdef.txt"), log);

        // Computes features with the acoustic model's own settings, so that they match what its
        // means describe. Input and output folder are the same, which puts each .mfc file beside
        // its .raw file for bw to find by the same id.
        Run("sphinx_fe -argfile " + Quoted(acoustic / "feat.params") + " -samprate 16000 -c " +
                Quoted(work / "speech.fileids") + " -di " + Quoted(work) + " -do " + Quoted(work) +
                " -ei raw -eo mfc -raw yes",
            log);
        // Aligns the features with the transcripts, using lumi.dict for the words and noisedict
        // for the fillers, and leaves the gathered statistics in `work`. The next command reads
        // them from there, so the two must run in this order.
        Run(std::string(kTrainer) + "/bw -hmmdir " + Quoted(model) + " -moddeffn " + Quoted(model / "mdef.txt") +
                " -ts2cbfn .ptm. -feat 1s_c_d_dd -svspec 0-12/13-25/26-38 -cmn batch -agc none -dictfn " +
                Quoted(voice / "lumi.dict") + " -fdictfn " + Quoted(model / "noisedict") + " -ctlfn " +
                Quoted(work / "speech.fileids") + " -lsnfn " + Quoted(work / "speech.transcription") + " -cepdir " +
                Quoted(work) + " -accumdir " + Quoted(work),
            log);
        // Solves for the transform from the statistics and the model's means and variances. The
        // result goes to the voice folder, so it outlasts the removal of `work`.
        Run(std::string(kTrainer) + "/mllr_solve -meanfn " + Quoted(model / "means") + " -varfn " +
                Quoted(model / "variances") + " -outmllrfn " + Quoted(voice / "lumi.mllr") + " -accumdir " +
                Quoted(work),
            log);
        std::printf("-> %s\n", (voice / "lumi.mllr").c_str());
        // Reached when every step succeeded. After a failure the folder stays, and with it the log
        // that the error message points to.
        if (!keep) fs::remove_all(work);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "lumi-voiceadapt: %s\n", error.what());
        return 1;
    }
    return 0;
}
