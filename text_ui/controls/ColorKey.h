#pragma once
// The colour key a script gives with a control's or a picture's image.
#include <cstdint>

#include "resources/ImageBase.h"

namespace pmk {

// keyY >= 0: the pixel at (keyX, keyY) is the key; otherwise keyX is the key
// as 0x00RRGGBB, -1 for none. False when no key was set.
inline bool ApplyColorKey(ImageBase& image, int32_t keyX, int32_t keyY) {
    if (keyY >= 0) {
        image.SetColorKeyFromPixel(keyX, keyY);
        return true;
    }
    if (keyX == -1) return false;
    const uint32_t key = static_cast<uint32_t>(keyX);
    image.SetColorKey(static_cast<int>((key >> 16) & 0xFF), static_cast<int>((key >> 8) & 0xFF),
                      static_cast<int>(key & 0xFF));
    return true;
}

}  // namespace pmk
