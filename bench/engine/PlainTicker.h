#pragma once

// The baseline's objects: a virtual Update defined in another file, so the loop that calls it
// makes real virtual calls (within one file the compiler may inline the one override it sees).
struct Plain {
    virtual ~Plain() = default;
    virtual void Update() = 0;
};

struct PlainTicker : Plain {
    int ticks = 0;
    void Update() override;
};
