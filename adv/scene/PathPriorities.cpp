/*
 * Defines the two priorities, both 0 until something sets them.
 */
#include "adv/scene/PathPriorities.h"

namespace pmk {

int32_t gPathFrontPriority = 0;
int32_t gPathBackPriority = 0;

}  // namespace pmk
