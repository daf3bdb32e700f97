#pragma once

// The sound a countdown makes when it reaches zero.
namespace korvane {

class AlarmPlayer {
public:
    virtual ~AlarmPlayer() = default;
    // Plays the alarm once from its start, cutting short one that still sounds.
    virtual void play() = 0;
    // Silences it at once.
    virtual void stop() = 0;
    // 0 to 1, heard from the next block; the metronome's volume, so the two sound alike.
    virtual void set_volume(double volume) = 0;
};

} // namespace korvane
