/*
 * Defines the program-wide pointer to the cel animation service, initially null.
 */
#include "script/natives/CelAnimationService.h"

namespace pmk {

CelAnimationService* gCelAnimationService = nullptr;

}  // namespace pmk
