#pragma once
// The sample game played through headless on the injected clock: the
// application runs as the executable runs it, and a script of steps watches
// the presented frames, the mixer's output and the sound channels, and acts
// as the player (keys, clicks, the window's close box) at its moments.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/win/WindowGeometry.h"
#include "tests/support/HeadlessPlay.h"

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

// What a headless play of the sample stands on: the shared headless set-up (its clock, box glyphs,
// scripted boxes, fresh input, mixer and the game's folder), with the game's own questions, drawn
// in its window, answered yes, and a monitor that refreshes far faster than the clock moves between
// two readings, so that an effect's redraws between ticks are each shown, one per pass of the loop.
class SampleStage : public testsupport::HeadlessPlay {
public:
    SampleStage();
    ~SampleStage();

private:
    platform::DesktopConfig desktop_;
};

// Runs a play in a child process, where the engine's globals start fresh, and reads back its outcome.
PlayOutcome PlayInChild(const std::function<PlayOutcome()>& play);

// Runs APP on the stage's game until its window has shown for shownForMs of the play clock, then closes
// it as the close box does; the exit code. *shown says whether the window came up.
int PlayThenClose(GameApplication& app, testsupport::HeadlessPlay& stage, uint32_t shownForMs, bool* shown);

// Writes the game into a folder of its own, plays it and reports. pngFolder
// receives the PNGs of failing steps and of the chosen frames.
PlayOutcome PlaySampleGame(const std::string& pngFolder);

}  // namespace pmk::e2e
