#pragma once
// The sample game played through headless on the injected clock: the
// application runs as the executable runs it, and a script of steps watches
// the presented frames, the mixer's output and the sound channels, and acts
// as the player (keys, clicks, the window's close box) at its moments.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace pmk::e2e {

// What one play gave; written and read as lines so a run can happen in a
// process of its own (the engine keeps some state in globals).
struct PlayOutcome {
    int exitCode = -1;
    // Step name -> checksum of the frame shown at that step.
    std::map<std::string, std::string> frames;
    // Step name -> milliseconds of play when the step happened.
    std::map<std::string, uint32_t> times;
    // Checksum of the mixer's capture up to the rule transition half-way.
    std::string sound;
    // Save-folder file -> checksum of its bytes, after the exit.
    std::map<std::string, std::string> files;
    // Each failure names its step; its frame is written as a PNG beside the game.
    std::vector<std::string> failures;

    std::string Serialise() const;
    static PlayOutcome Parse(const std::string& text);
};

// Writes the game into a folder of its own, plays it and reports. pngFolder
// receives the PNGs of failing steps and of the chosen frames.
PlayOutcome PlaySampleGame(const std::string& pngFolder);

}  // namespace pmk::e2e
