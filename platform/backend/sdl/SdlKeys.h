#pragma once
// SDL's scan codes (key positions) to the DirectInput scan codes of the
// 106/109-key layout the engine reads.
#include <cstdint>

namespace platform {

// The DIK scan code at an SDL scan code's position; 0 for a key the engine has no code for.
uint8_t SdlScancodeToDik(int sdlScancode);

}  // namespace platform
