#pragma once
// Draws a message box for a host whose own box cannot be trusted to take the
// keyboard: a caption strip with a close box, the text wrapped to a readable
// width, and the buttons in a row with the focused one marked, as X8R8G8B8
// pixels with the menus' font.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend/MenuPainter.h"
#include "platform/win/MessageBoxNavigator.h"

namespace platform {

// Where a box's parts are, in its own pixels.
struct MessageBoxLayout {
    int width = 0;
    int height = 0;
    RECT caption{};
    RECT closeBox{};
    std::vector<std::string> lines;  // the text as wrapped, Shift-JIS
    int textLeft = 0;
    int textTop = 0;
    std::vector<RECT> buttons;
    // The button under a point, -1 for none.
    int ButtonAt(int x, int y) const;
    bool InCloseBox(int x, int y) const;
};

class MessageBoxPainter {
public:
    static constexpr int kMaxTextWidth = 460;
    static constexpr int kLineHeight = 17;
    static constexpr uint32_t kBorder = 0x404040;
    static constexpr uint32_t kCaption = MenuPainter::kHighlight;
    static constexpr uint32_t kCaptionText = 0xFFFFFF;
    static constexpr uint32_t kButtonFace = 0xE1E1E1;
    static constexpr uint32_t kButtonEdge = 0xA0A0A0;
    static constexpr uint32_t kFocusEdge = 0x0050C0;

    MessageBoxLayout Layout(const std::string& caption, const std::string& text,
                            const std::vector<MessageBoxButton>& buttons) const;
    void Paint(MenuPixels& out, const MessageBoxLayout& layout, const std::string& caption,
               const MessageBoxNavigator& nav) const;
    // Shift-JIS text broken into lines no wider than width: at its own line ends, else before the
    // character that would pass the width, an ASCII word kept whole where it fits on a line;
    // closing punctuation stays with the line it closes.
    std::vector<std::string> Wrap(const std::string& text, int width) const;

private:
    MenuPainter text_;
};

}  // namespace platform
