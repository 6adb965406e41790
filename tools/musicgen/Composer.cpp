/*
 * Composes notes from JSON descriptions. Track goes bar by bar and writes pad, bass, optional
 * arpeggio, melody and drums, with pitches given as scale degrees that Degree turns into MIDI
 * keys; the melody's position carries over from bar to bar. Effect copies its listed notes with no
 * random choice. Both go through Add, which works in seconds and keeps keys and velocities in
 * range. A track's notes come out grouped by part within a bar, not sorted by start time.
 */
#include "Composer.h"

#include <algorithm>
#include <stdexcept>

namespace {

constexpr int kPad = 0, kBass = 1, kLead = 2, kArp = 3, kDrums = 9;
constexpr int kKick = 36, kSnare = 38, kClap = 39, kClosedHat = 42, kOpenHat = 46, kShaker = 70;

const nlohmann::json& Need(const nlohmann::json& object, const char* key) {
    if (!object.contains(key)) throw std::runtime_error(std::string("score: missing \"") + key + "\"");
    return object.at(key);
}

// The MIDI key of scale degree `degree` (0-based, may leave the octave) above `root`.
int Degree(const std::vector<int>& scale, int root, int degree) {
    // Rounds the octave down for negative degrees, where plain division would round toward zero.
    // In a seven-note scale, degree -1 gives octave -((1 + 6) / 7) = -1 and index 6, the seventh
    // just below the root; degree 9 gives octave 1 and index 2.
    const int size = static_cast<int>(scale.size());
    int octave = degree >= 0 ? degree / size : -((-degree + size - 1) / size);
    int index = degree - octave * size;
    return root + 12 * octave + scale[static_cast<std::size_t>(index)];
}

void Add(std::vector<NoteEvent>& notes, double start, double length, int channel, int key, int velocity) {
    // Velocity stops at 1 because MIDI reads a note-on with velocity 0 as a note-off.
    notes.push_back({start, start + length, channel, std::clamp(key, 0, 127), std::clamp(velocity, 1, 127)});
}

}  // namespace

// Semitone offsets of the seven degrees. The arpeggio and the melody in Track count on seven
// entries, since they use degree 7 as the octave.
std::vector<int> Composer::Scale(const std::string& mode) {
    if (mode == "major") return {0, 2, 4, 5, 7, 9, 11};
    if (mode == "minor") return {0, 2, 3, 5, 7, 8, 10};
    if (mode == "dorian") return {0, 2, 3, 5, 7, 9, 10};
    if (mode == "mixolydian") return {0, 2, 4, 5, 7, 9, 10};
    throw std::runtime_error("score: unknown mode \"" + mode + "\"");
}

Composer::Piece Composer::Track(const nlohmann::json& track) {
    Piece piece;
    const double bpm = Need(track, "bpm").get<double>();
    const int bars = Need(track, "bars").get<int>();
    const int root = Need(track, "root").get<int>();
    const auto scale = Scale(Need(track, "mode").get<std::string>());
    const auto progression = Need(track, "chords").get<std::vector<int>>();
    const std::string drums = track.value("drums", "none");
    const std::string feel = track.value("feel", "even");
    // An empty progression would make the modulo in the bar loop divide by zero.
    if (bpm < 40 || bpm > 200 || bars < 1 || bars > 64 || progression.empty())
        throw std::runtime_error("score: a track needs 40..200 bpm, 1..64 bars and chords");
    std::mt19937 random(track.value("seed", 1u));
    const double beat = 60.0 / bpm;
    // Every bar has four beats: at 120 bpm a beat is 0.5 s, so 8 bars last 16 s.
    piece.length = bars * 4 * beat;

    const auto& programs = Need(track, "programs");
    piece.programs[kPad] = programs.value("pad", 89);
    piece.programs[kBass] = programs.value("bass", 33);
    piece.programs[kLead] = programs.value("lead", 12);
    piece.programs[kArp] = programs.value("arp", -1);
    // A missing or negative arp program means no arpeggio; with the entry gone, the bar loop skips
    // that part.
    if (piece.programs[kArp] < 0) piece.programs.erase(kArp);
    const int leadVelocity = track.value("leadVelocity", 92);

    int previous = 7;  // melody position in scale degrees above the root's octave
    for (int bar = 0; bar < bars; ++bar) {
        // The score numbers chords from 1. A progression shorter than the track repeats: with 4
        // chords, bar 5 (counted from 0) uses entry 1.
        const int chord = progression[static_cast<std::size_t>(bar) % progression.size()] - 1;
        const double barStart = bar * 4 * beat;
        // Pad: the triad held over the bar.
        for (int tone : {0, 2, 4})
            Add(piece.notes, barStart, 4 * beat * 0.98, kPad, Degree(scale, root, chord + tone), 58);
        // Bass: the root on one and three, the fifth before the next bar.
        const int bassRoot = Degree(scale, root - 24, chord);
        Add(piece.notes, barStart, beat * 1.5, kBass, bassRoot, 96);
        Add(piece.notes, barStart + 2 * beat, beat * 1.0, kBass, bassRoot, 88);
        Add(piece.notes, barStart + 3 * beat, beat * 0.8, kBass, Degree(scale, root - 24, chord + 4), 84);
        // Arpeggio in eighths over the chord.
        if (piece.programs.contains(kArp))
            for (int step = 0; step < 8; ++step) {
                static constexpr int pattern[8] = {0, 2, 4, 7, 4, 2, 0, 2};
                Add(piece.notes, barStart + step * beat / 2, beat * 0.45, kArp,
                    Degree(scale, root + 12, chord + pattern[step]), step % 2 ? 52 : 64);
            }
        // Melody: chord tones on the strong beats, steps between; the last bar rests on the tonic.
        std::uniform_int_distribution<int> stepPick(-2, 2);
        std::uniform_int_distribution<int> rhythmPick(0, 3);
        const int rhythm = rhythmPick(random);
        // Note lengths in beats. Each row adds up to 4, and a zero ends it.
        static constexpr double rhythms[4][8] = {{1, 1, 1, 1, 0, 0, 0, 0},
                                                 {1.5, 0.5, 1, 1, 0, 0, 0, 0},
                                                 {0.5, 0.5, 1, 0.5, 0.5, 1, 0, 0},
                                                 {2, 1, 1, 0, 0, 0, 0, 0}};
        double at = 0.0;
        for (int n = 0; n < 8 && rhythms[rhythm][n] > 0; ++n) {
            const double length = rhythms[rhythm][n];
            int degree = previous + stepPick(random);
            // Exact comparison works because the lengths are multiples of 0.5, and every rhythm
            // has a note starting at beat offset 2.
            if (at == 0.0 || at == 2.0) {  // strong beat: the nearest chord tone
                int best = degree, bestDistance = 99;
                for (int tone : {0, 2, 4, 7, 9, 11}) {
                    const int candidate = chord + tone;
                    // The strict comparison gives a tie to the earlier, lower tone: over chord 0,
                    // degree 8 is one step from both 7 and 9 and becomes 7.
                    if (std::abs(candidate - degree) < bestDistance)
                        bestDistance = std::abs(candidate - degree), best = candidate;
                }
                degree = best;
            }
            degree = std::clamp(degree, 3, 12);
            // Degree 7 is the tonic an octave above root. Only the first note of the last bar is
            // pinned; later notes move on from it.
            if (bar == bars - 1 && n == 0) degree = 7;
            previous = degree;
            const bool accent = at == 0.0;
            Add(piece.notes, barStart + at * beat, length * beat * (feel == "legato" ? 1.0 : 0.85), kLead,
                Degree(scale, root, degree), accent ? leadVelocity : leadVelocity - 14);
            at += length;
        }
        // Drums.
        for (int step = 0; step < 8; ++step) {
            double at8 = barStart + step * beat / 2;
            // Moves the off-beat eighth from 1/2 to 2/3 of the beat (1/2 + 1/6). Only the drums
            // swing; the other parts stay even.
            if (feel == "swing" && step % 2 == 1) at8 += beat / 6;
            const bool onBeat = step % 2 == 0;
            if (drums == "soft") {
                if (onBeat) Add(piece.notes, at8, 0.1, kDrums, kShaker, step == 0 ? 70 : 50);
            } else if (drums == "pop") {
                // Two steps make a beat, so steps 2 and 6 are beats two and four, and step 5 is
                // the eighth after beat three.
                if (step == 0 || step == 5) Add(piece.notes, at8, 0.1, kDrums, kKick, 110);
                if (step == 2 || step == 6) Add(piece.notes, at8, 0.1, kDrums, kSnare, 96);
                Add(piece.notes, at8, 0.05, kDrums, kClosedHat, onBeat ? 70 : 50);
            } else if (drums == "four") {
                if (onBeat) Add(piece.notes, at8, 0.1, kDrums, kKick, 112);
                if (step == 2 || step == 6) Add(piece.notes, at8, 0.1, kDrums, kClap, 90);
                Add(piece.notes, at8, 0.05, kDrums, onBeat ? kClosedHat : kOpenHat, onBeat ? 55 : 70);
            } else if (drums == "hiphop") {
                if (step == 0 || step == 3 || step == 5) Add(piece.notes, at8, 0.1, kDrums, kKick, 115);
                if (step == 2 || step == 6) Add(piece.notes, at8, 0.1, kDrums, kSnare, 105);
                Add(piece.notes, at8, 0.05, kDrums, kClosedHat, onBeat ? 72 : 48);
            } else if (drums != "none") {
                throw std::runtime_error("score: unknown drums \"" + drums + "\"");
            }
        }
    }
    return piece;
}

Composer::Piece Composer::Effect(const nlohmann::json& effect) {
    Piece piece;
    const int channel = effect.value("percussion", false) ? kDrums : 0;
    // Percussion gets no program entry, as General MIDI keeps channel 10, index 9 here, for drums.
    if (channel != kDrums) piece.programs[0] = Need(effect, "program").get<int>();
    piece.length = Need(effect, "length").get<double>();
    for (const auto& note : Need(effect, "notes")) {
        if (!note.is_array() || note.size() != 4)
            throw std::runtime_error("score: an effect note is [start, key, velocity, length]");
        // The score's order is start, key, velocity, length, with times in seconds, so the fields
        // are rearranged for Add.
        Add(piece.notes, note[0].get<double>(), note[3].get<double>(), channel, note[1].get<int>(), note[2].get<int>());
    }
    if (piece.length <= 0 || piece.length > 5) throw std::runtime_error("score: an effect lasts 0..5 s");
    return piece;
}
