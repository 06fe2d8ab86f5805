#pragma once
// The text game's scenario (TEXTGAME) and its MAIN script.
#include <cstdint>
#include <vector>

#include "tests/support/other_game/OtherGameScenarios.h"

namespace pmk::testsupport::text_game {

std::vector<othergame::ScenarioFile> Scenarios();
std::vector<uint8_t> MainModule();

}  // namespace pmk::testsupport::text_game
