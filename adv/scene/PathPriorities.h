#pragma once
// The program-wide priorities a motion path's "F" and "B" records give a
// sprite: the scene sets them before each path starts, the path effect
// copies them when it starts.
#include <cstdint>

namespace pmk {

extern int32_t gPathFrontPriority;
extern int32_t gPathBackPriority;

}  // namespace pmk
