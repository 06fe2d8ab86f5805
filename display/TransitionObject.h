#pragma once
// The canvas drives transitions through the base every named one derives from.
#include "resources/TransitionObject.h"

namespace pmk {

using TransitionDrawRecord = TransitionDrawArgs;

}  // namespace pmk
