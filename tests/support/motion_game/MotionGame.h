#pragma once
// A fourth small game, one scenario about things that move: sprites on
// straight, eased, swaying, random-time and looping spline paths, draw-order
// changes, rotation and zoom about a pivot, picture changes with motion (all
// three switch modes, with and without size matching), sprite cross-fades,
// animated face parts from a parts table, background path motion (offset,
// work image, snapshot, looping screen form), trans patterns and ripples;
// after the last page the main script shows wipes, a cel animation, a spline
// key motion and a staff roll, then ends the program by itself.
// Each page says what should be on screen at that moment, and the pages that
// ask for a quick save and load say what the load must bring back.
#include <string>

namespace pmk::testsupport {

// Writes the whole game into folder (created when missing).
void WriteMotionGame(const std::string& folder);

}  // namespace pmk::testsupport
