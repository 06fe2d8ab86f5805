#pragma once
// The motion game's scenario (MOTION) and its MAIN script.
#include <cstdint>
#include <vector>

#include "tests/support/other_game/OtherGameScenarios.h"

namespace pmk::testsupport::motion_game {

std::vector<othergame::ScenarioFile> Scenarios();
std::vector<uint8_t> MainModule();

}  // namespace pmk::testsupport::motion_game
