#pragma once
// A small three-scenario game written from the file formats alone: title
// screen drawn by its own main script, prologue -> chapter -> epilogue with
// speaker pages, sprites, backgrounds and music, one choice to go back to,
// a save/load screen module, and a load the script starts by itself. Driver
// tests play it as a player would; the layout it promises (window size,
// colours, item positions) is in OtherGameLayout.h.
#include <string>

namespace pmk::testsupport {

// Writes the whole game into folder (created when missing).
void WriteOtherGame(const std::string& folder);

}  // namespace pmk::testsupport
