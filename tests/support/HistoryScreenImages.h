#pragma once
// The text history screen's pictures, SYS/TH_*.OZG, as flat 32-bit images in
// colours a test can tell apart: the frame, the scroll bar's thumb and
// arrows, the return button (normal, hover and pressed frames stacked), the
// separator line and the voice mark.
#include <cstdint>
#include <string>

#include "tests/support/ImageFolder.h"
#include "tests/support/OzgWriter.h"

namespace pmk::testsupport {

inline constexpr uint32_t kHistoryLineColour = 0xFF00FF00;
inline constexpr uint32_t kHistoryMarkColour = 0xFFFF0000;
inline constexpr uint32_t kHistoryFrameColour = 0xFF202020;
inline constexpr int32_t kHistoryReturnWidth = 80;
inline constexpr int32_t kHistoryReturnHeight = 24;

inline void WriteFlatOzg(ImageFolder& folder, const std::string& name, int width, int height, uint32_t argb) {
    OzgPicture p;
    p.depth = 32;
    p.width = width;
    p.height = height;
    p.argb.assign(static_cast<size_t>(width) * static_cast<size_t>(height), argb);
    folder.Write(name, BuildOzg(p));
}

inline void WriteHistoryScreenImages(ImageFolder& folder) {
    WriteFlatOzg(folder, "SYS/TH_BASE.OZG", 800, 566, kHistoryFrameColour);
    WriteFlatOzg(folder, "SYS/TH_BAR.OZG", 16, 64, 0xFF808080);
    WriteFlatOzg(folder, "SYS/TH_UP.OZG", 16, 48, 0xFFA0A0A0);
    WriteFlatOzg(folder, "SYS/TH_DOWN.OZG", 16, 48, 0xFFA0A0A0);
    WriteFlatOzg(folder, "SYS/TH_RET.OZG", kHistoryReturnWidth, kHistoryReturnHeight * 3, 0xFF4060C0);
    WriteFlatOzg(folder, "SYS/TH_LINE.OZG", 708, 2, kHistoryLineColour);
    WriteFlatOzg(folder, "SYS/TH_VOICE.OZG", 8, 8, kHistoryMarkColour);
}

}  // namespace pmk::testsupport
