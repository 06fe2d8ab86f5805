#pragma once
// Draws menus for a host that has none of its own: the menu bar in a strip
// above the client area and popups over the window, as X8R8G8B8 pixels, with
// the layer's fonts. Greyed items are drawn grey, the mnemonic underlined, the
// shortcut text right-aligned; the highlighted item is inverted.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/Menu.h"
#include "platform/win/MenuNavigator.h"

namespace platform {

class FontFace;

struct MenuPixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // rows top-down, packed
};

// Where a level's items are, in the coordinates the level is drawn in.
struct MenuPanel {
    RECT frame{};
    std::vector<RECT> items;
    // The item under a point, -1 for none (a separator counts as its item).
    int HitTest(int x, int y) const;
};

class MenuPainter {
public:
    static constexpr uint32_t kFace = 0xF0F0F0;
    static constexpr uint32_t kText = 0x000000;
    static constexpr uint32_t kGrey = 0x808080;
    static constexpr uint32_t kHighlight = 0x3060C0;
    static constexpr uint32_t kHighlightText = 0xFFFFFF;

    // Text 12 pixels high in the UI's proportional gothic face.
    MenuPainter();
    ~MenuPainter();

    // The bar's items side by side in a strip width x height.
    MenuPanel LayoutBar(const std::vector<MenuView>& items, int height) const;
    // A popup with its top-left corner at (x, y), moved inside bounds when it would leave them.
    MenuPanel LayoutPopup(const std::vector<MenuView>& items, int x, int y, const RECT& bounds) const;
    // Paints the strip; selected -1 for none.
    void PaintBar(MenuPixels& out, const std::vector<MenuView>& items, const MenuPanel& panel, int selected) const;
    // Paints a popup into out at its panel's place.
    void PaintPopup(MenuPixels& out, const std::vector<MenuView>& items, const MenuPanel& panel, int selected) const;
    // Pixels of a text's advance.
    int TextWidth(const std::string& cp932) const;
    // One line of text with its top at top; the character at byte underlineAt (npos for none) underlined.
    void Text(MenuPixels& out, int x, int top, const std::string& cp932, uint32_t color, size_t underlineAt) const;
    static constexpr int kTextHeight = 12;

private:
    std::shared_ptr<FontFace> face_;
    int ascent_ = 10;
};

void FillRect(MenuPixels& out, const RECT& r, uint32_t color);

}  // namespace platform
