#pragma once
// A small three-scenario game written from the file formats alone: title
// screen drawn by its own main script, prologue -> chapter -> epilogue with
// speaker pages, sprites, backgrounds and music, one choice to go back to,
// a save/load screen module, and a load the script starts by itself. Driver
// tests play it as a player would; the layout it promises (window size,
// colours, item positions) is in OtherGameLayout.h.
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/other_game/OtherGameScenarios.h"

namespace pmk::testsupport {

// Writes the whole game into folder (created when missing).
void WriteOtherGame(const std::string& folder);

namespace othergame {

// VOICEINF.DAT: OGG voices; each character (shown, no alternative name) with its one voice prefix.
std::vector<uint8_t> VoiceInfoFile(const std::vector<std::pair<std::string, std::string>>& characters);

// What a game built on this game's script modules brings of its own.
struct GameScripts {
    std::string id, title, about;  // its names
    int width = 0, height = 0;     // its window
    bool fullScreenKey = false;    // Alt+Enter switches to full screen and back
    std::vector<uint8_t> voiceInfo, main;
    std::vector<ScenarioFile> scenarios;
};
// Writes SCRIPT.QVK into base (this game's variables, library, save/load and settings modules
// with the game's own voices, MAIN and scenarios, its window and its names) and USER.CFG (the
// engine's documented defaults, with the start-up log on, in a window).
void WriteGameScripts(const std::filesystem::path& base, const GameScripts& game);

}  // namespace othergame

}  // namespace pmk::testsupport
