#pragma once
// Icons and the colour pictures behind icons and cursors. A window shows the
// icon of its class in its frame and the task bar; the host is told with the
// window (backend HostWindow).
#include <cstdint>
#include <vector>

#include "platform/win/Window.h"

namespace platform {

inline constexpr uint32_t IDI_APPLICATION = 32512;

// A colour picture: A8R8G8B8, rows top-down, width * height pixels.
struct IconImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

// Without a module: the system icon with that id (IDI_APPLICATION: the program's own), else null.
// With a module: the icon it registered under the id, else null.
HICON LoadIconA(const void* module, uint32_t id);
// Makes a module's icon resource known to LoadIconA; a picture whose size does not match its pixels
// is refused (false).
bool RegisterIconResource(const void* module, uint32_t id, const IconImage& image);
// The picture of an icon; false for a handle that is no icon.
bool GetIconImage(HICON icon, IconImage* out);

}  // namespace platform
