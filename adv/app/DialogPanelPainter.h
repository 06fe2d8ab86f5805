#pragma once
// Draws a dialog panel as the game shows it in its window: the dialog face,
// frames, push buttons (the focused one outlined), check and radio boxes with
// their marks, edit boxes with the caret, trackbars, drop-down lists (an open
// one over everything below it), text views with their scroll bar and texts,
// in "ＭＳ Ｐゴシック" 12 pixels or a control's own font and colours, as
// X8R8G8B8 pixels the window puts in front of its picture.
#include <cstdint>
#include <string_view>
#include <vector>

#include "adv/app/DialogPanel.h"

namespace pmk {

struct PanelPixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // rows top-down, packed
    uint32_t At(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < height ? pixels[static_cast<size_t>(y) * width + x] : 0;
    }
};

inline constexpr uint32_t kPanelFace = 0xD4D0C8;
inline constexpr uint32_t kPanelShadow = 0x808080;
inline constexpr uint32_t kPanelText = 0x000000;
inline constexpr uint32_t kPanelGreyText = 0x808080;
inline constexpr uint32_t kPanelWindow = 0xFFFFFF;
inline constexpr uint32_t kPanelCaption = 0x0A246A;
// The window around a panel shown in the game's window: a border and a caption strip above.
inline constexpr int kDialogBorder = 1;
inline constexpr int kDialogCaption = 18;

// The panel at its own size (its rectangle's width and height); empty when it has none or the
// picture cannot be made.
PanelPixels PaintDialogPanel(const DialogPanel& panel);
// The panel as a window: the border, the caption strip with the panel's caption, and the panel,
// whose point (0, 0) lands at (kDialogBorder, kDialogBorder + kDialogCaption).
PanelPixels PaintDialogWindow(const DialogPanel& panel);
// A text's width in the dialogs' font.
int DialogTextWidth(std::string_view cp932);

}  // namespace pmk
