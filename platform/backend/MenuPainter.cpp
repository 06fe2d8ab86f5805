/*
 * Lays out and paints menus in two steps. LayoutBar and LayoutPopup measure the items and return a
 * MenuPanel of rectangles; PaintBar and PaintPopup then draw the same items into those rectangles,
 * and MenuPanel::HitTest maps a point back to an item index. Layout and painting must therefore be
 * given the same item list in the same order. Text goes through TextWidth and Text, which decode
 * Shift-JIS one character at a time and use the face opened in the constructor, under the shared
 * font lock.
 */
#include "platform/backend/MenuPainter.h"

#include <algorithm>

#include "platform/gdi/FontService.h"
#include "platform/text/CodePage.h"

namespace platform {

namespace {

constexpr int kBarPad = 7;        // left and right of a bar item's label
constexpr int kPopupIndent = 20;  // where a popup item's label starts
constexpr int kShortcutGap = 24;
constexpr int kRowHeight = 19;
constexpr int kSeparatorHeight = 8;
// "ＭＳ Ｐゴシック" in UTF-8: the face the system's own menus use.
constexpr const char* kMenuFace = "\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF";

// Mixes two colours channel by channel; a = 0 keeps under and a = 255 gives over. The 127 rounds
// to nearest: black over 240 at a = 128 gives (240*127 + 127) / 255 = 120. The top byte comes out
// 0.
uint32_t Blend(uint32_t under, uint32_t over, int a) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int u = static_cast<int>((under >> shift) & 0xFF), o = static_cast<int>((over >> shift) & 0xFF);
        out |= static_cast<uint32_t>((u * (255 - a) + o * a + 127) / 255) << shift;
    }
    return out;
}

}  // namespace

int MenuPanel::HitTest(int x, int y) const {
    for (size_t i = 0; i < items.size(); ++i) {
        const RECT& r = items[i];
        // Right and bottom edges are outside, so a point on the edge shared by two neighbours
        // belongs to the later one.
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return static_cast<int>(i);
    }
    return -1;
}

void FillRect(MenuPixels& out, const RECT& r, uint32_t color) {
    // Clips to the picture, so a rectangle may hang over its edges.
    const int left = std::max(0, static_cast<int>(r.left)), right = std::min(out.width, static_cast<int>(r.right));
    const int top = std::max(0, static_cast<int>(r.top)), bottom = std::min(out.height, static_cast<int>(r.bottom));
    for (int y = top; y < bottom; ++y) {
        std::fill_n(out.pixels.begin() + static_cast<ptrdiff_t>(y) * out.width + left, std::max(0, right - left), color);
    }
}

MenuPainter::MenuPainter() {
    // The lock is a plain mutex that TextWidth and Text take for themselves, so code already
    // holding it must not call them.
    std::lock_guard<std::mutex> lock(FontLock());
    face_ = CurrentFontService().Open({ResolveFaceAlias(kMenuFace), kTextHeight, false});
    if (face_) ascent_ = face_->Metrics().ascent;
}

MenuPainter::~MenuPainter() = default;

int MenuPainter::TextWidth(const std::string& cp932) const {
    // Without a face each byte counts as 6 pixels, so a two-byte character is 12 wide and layout
    // still gets usable sizes, though Text draws nothing.
    if (!face_) return static_cast<int>(cp932.size()) * kTextHeight / 2;
    std::lock_guard<std::mutex> lock(FontLock());
    int width = 0;
    for (size_t i = 0; i < cp932.size();) {
        uint32_t cp = 0;
        const size_t n = Cp932DecodeChar(cp932.data() + i, cp932.size() - i, &cp);
        // Measuring stops at a byte that cannot be decoded; Text stops at the same place, so the
        // width matches what is drawn.
        if (n == 0) break;
        width += face_->Advance(cp);
        i += n;
    }
    return width;
}

void MenuPainter::Text(MenuPixels& out, int x, int top, const std::string& cp932, uint32_t color,
                       size_t underlineAt) const {
    if (!face_) return;
    std::lock_guard<std::mutex> lock(FontLock());
    const int baseline = top + ascent_;
    for (size_t i = 0; i < cp932.size();) {
        uint32_t cp = 0;
        const size_t n = Cp932DecodeChar(cp932.data() + i, cp932.size() - i, &cp);
        if (n == 0) break;
        GlyphImage g;
        if (face_->Render(cp, 1, false, &g)) {
            for (int gy = 0; gy < g.rows; ++gy) {
                // g.top is the height of the image's first row above the baseline, so it is
                // subtracted. Pixels are clipped one by one because a glyph may reach beyond its
                // advance.
                const int py = baseline - g.top + gy;
                if (py < 0 || py >= out.height) continue;
                for (int gx = 0; gx < g.width; ++gx) {
                    const int px = x + g.left + gx;
                    const uint8_t a = g.coverage[static_cast<size_t>(gy) * g.width + gx];
                    if (px < 0 || px >= out.width || a == 0) continue;
                    uint32_t& p = out.pixels[static_cast<size_t>(py) * out.width + px];
                    p = Blend(p, color, a);
                }
            }
        }
        const int advance = g.advance ? g.advance : face_->Advance(cp);
        // underlineAt must be the byte where a character starts; npos equals no index, so nothing
        // is underlined.
        if (i == underlineAt) FillRect(out, {x, baseline + 1, x + advance, baseline + 2}, color);
        x += advance;
        i += n;
    }
}

MenuPanel MenuPainter::LayoutBar(const std::vector<MenuView>& items, int height) const {
    MenuPanel panel;
    int x = 0;
    for (const MenuView& item : items) {
        const int w = TextWidth(ParseMenuText(item.text).label) + 2 * kBarPad;
        panel.items.push_back({x, 0, x + w, height});
        x += w;
    }
    panel.frame = {0, 0, x, height};
    return panel;
}

MenuPanel MenuPainter::LayoutPopup(const std::vector<MenuView>& items, int x, int y, const RECT& bounds) const {
    MenuPanel panel;
    int labels = 0, shortcuts = 0, height = 0;
    for (const MenuView& item : items) {
        const MenuLabel l = ParseMenuText(item.text);
        labels = std::max(labels, TextWidth(l.label));
        shortcuts = std::max(shortcuts, TextWidth(l.shortcut));
        height += item.Separator() ? kSeparatorHeight : kRowHeight;
    }
    // The indent is applied on both sides, and the shortcut column with its gap exists only when
    // some item has a shortcut. Labels 60 wide and shortcuts 40 wide give 20 + 60 + 24 + 40 + 20 =
    // 164; without shortcuts it is 100.
    const int width = kPopupIndent + labels + (shortcuts ? kShortcutGap + shortcuts : 0) + kPopupIndent;
    // Three pixels of edge on each side, 6 in each direction.
    const int outer = height + 6;
    // The near edge is applied last, so a popup too large for bounds keeps its left and top
    // inside. With bounds from 0 to 640 and width 164, x = 600 becomes 640 - 164 - 6 = 470.
    x = std::max(static_cast<int>(bounds.left), std::min(x, static_cast<int>(bounds.right) - width - 6));
    y = std::max(static_cast<int>(bounds.top), std::min(y, static_cast<int>(bounds.bottom) - outer));
    panel.frame = {x, y, x + width + 6, y + outer};
    int top = y + 3;
    for (const MenuView& item : items) {
        const int h = item.Separator() ? kSeparatorHeight : kRowHeight;
        panel.items.push_back({x + 3, top, x + 3 + width, top + h});
        top += h;
    }
    return panel;
}

void MenuPainter::PaintBar(MenuPixels& out, const std::vector<MenuView>& items, const MenuPanel& panel,
                           int selected) const {
    // The bar clears the whole picture, so out is the strip alone; PaintPopup touches just its
    // frame and can be drawn over other content.
    FillRect(out, {0, 0, out.width, out.height}, kFace);
    for (size_t i = 0; i < items.size() && i < panel.items.size(); ++i) {
        const RECT& r = panel.items[i];
        const bool on = static_cast<int>(i) == selected;
        if (on) FillRect(out, r, kHighlight);
        const MenuLabel l = ParseMenuText(items[i].text);
        // An item that opens a popup keeps its normal colour in the bar even when it is not
        // selectable. Grey wins over the highlighted text colour, though the highlight behind it
        // is still painted.
        const uint32_t color = !items[i].Selectable() && !items[i].popup ? kGrey : on ? kHighlightText : kText;
        Text(out, r.left + kBarPad, r.top + (r.bottom - r.top - kTextHeight) / 2, l.label, color,
             l.mnemonic ? l.mnemonicAt : std::string::npos);
    }
}

void MenuPainter::PaintPopup(MenuPixels& out, const std::vector<MenuView>& items, const MenuPanel& panel,
                             int selected) const {
    // Painting the frame grey and then the inside one pixel smaller leaves a one-pixel border.
    FillRect(out, panel.frame, kGrey);
    RECT inner{panel.frame.left + 1, panel.frame.top + 1, panel.frame.right - 1, panel.frame.bottom - 1};
    FillRect(out, inner, kFace);
    for (size_t i = 0; i < items.size() && i < panel.items.size(); ++i) {
        const RECT& r = panel.items[i];
        if (items[i].Separator()) {
            const int mid = (r.top + r.bottom) / 2;
            FillRect(out, {r.left + 2, mid, r.right - 2, mid + 1}, kGrey);
            continue;
        }
        const bool on = static_cast<int>(i) == selected;
        if (on) FillRect(out, r, kHighlight);
        const MenuLabel l = ParseMenuText(items[i].text);
        const uint32_t color = !items[i].Selectable() ? kGrey : on ? kHighlightText : kText;
        const int top = r.top + (r.bottom - r.top - kTextHeight) / 2;
        Text(out, r.left + kPopupIndent, top, l.label, color, l.mnemonic ? l.mnemonicAt : std::string::npos);
        if (!l.shortcut.empty()) {
            // Placed from the right edge: in a row 164 wide, a shortcut of 40 starts at 104, which
            // is 24 past the end of a label of 60.
            Text(out, r.right - kPopupIndent - TextWidth(l.shortcut), top, l.shortcut, color, std::string::npos);
        }
    }
}

}  // namespace platform
