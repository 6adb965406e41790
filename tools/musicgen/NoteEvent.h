#pragma once

// One note of a rendered piece: when it starts and ends (seconds), on which MIDI channel
// (9 is percussion), which key and how hard.
struct NoteEvent {
    double start = 0.0;
    double end = 0.0;
    int channel = 0;
    int key = 60;
    int velocity = 100;
};
