#pragma once
// A second small game, one long scenario that walks through the scene
// effects: shakes, grain, weather, background zoom, pan, waves and loops,
// sprite fades and motion, every named transition and a few wipe patterns,
// sound effects and voices, message-window fades and moves, timed waits, a
// background frame animation, and after the last page a short show of the
// sprite effects that only the main script starts (sp_loop, sp_fade, sp_gfade).
// Each page says what should be on screen or audible at that moment, so a
// player (or a screenshot) can tell a fault from a feature. The history
// screen and the system menu have their pictures, so both can be opened.
#include <string>

namespace pmk::testsupport {

// Writes the whole game into folder (created when missing).
void WriteEffectsGame(const std::string& folder);

}  // namespace pmk::testsupport
