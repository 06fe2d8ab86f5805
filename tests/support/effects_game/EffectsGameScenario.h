#pragma once
// The effects game's scenario (EFFECTS) and its MAIN script.
#include <cstdint>
#include <vector>

#include "tests/support/other_game/OtherGameScenarios.h"

namespace pmk::testsupport::effectsgame {

std::vector<othergame::ScenarioFile> Scenarios();
std::vector<uint8_t> MainModule();

}  // namespace pmk::testsupport::effectsgame
