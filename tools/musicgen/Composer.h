#pragma once

#include "NoteEvent.h"

#include <nlohmann/json.hpp>

#include <map>
#include <random>
#include <string>
#include <vector>

// Turns one piece of the score file into notes. A track names its tempo, key, mode, chord
// progression, instruments and drum pattern; the melody and arpeggios are drawn from a seeded
// generator, so the same score always gives the same notes. An effect lists its notes outright.
class Composer {
public:
    struct Piece {
        std::vector<NoteEvent> notes;
        std::map<int, int> programs;  // channel -> General MIDI program
        double length = 0.0;          // seconds; a track loops after this
    };

    // Throws std::runtime_error naming the field when the description is wrong.
    static Piece Track(const nlohmann::json& track);
    static Piece Effect(const nlohmann::json& effect);

private:
    static std::vector<int> Scale(const std::string& mode);
};
