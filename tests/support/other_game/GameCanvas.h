#pragma once
// Pictures drawn from code for the other hand's games: a canvas of ARGB
// pixels written as OZG, and the strips and map fields their files share.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/OzgWriter.h"
#include "tests/support/other_game/GameFolder.h"

namespace pmk::testsupport::othergame {

constexpr uint32_t kOpaque = 0xFF000000u;

struct Canvas {
    int w, h;
    std::vector<uint32_t> argb;
    Canvas(int width, int height, uint32_t fill)
        : w(width), h(height), argb(static_cast<size_t>(width) * height, fill) {}
    void Fill(int x, int y, int fw, int fh, uint32_t colour) {
        for (int j = std::max(y, 0); j < y + fh && j < h; ++j)
            for (int i = std::max(x, 0); i < x + fw && i < w; ++i) argb[static_cast<size_t>(j) * w + i] = colour;
    }
    // A one-pixel-per-step border of the given thickness.
    void Frame(int x, int y, int fw, int fh, int t, uint32_t colour) {
        Fill(x, y, fw, t, colour);
        Fill(x, y + fh - t, fw, t, colour);
        Fill(x, y, t, fh, colour);
        Fill(x + fw - t, y, t, fh, colour);
    }
    void Disc(int cx, int cy, int r, uint32_t colour) {
        for (int j = -r; j <= r; ++j)
            for (int i = -r; i <= r; ++i)
                if (i * i + j * j <= r * r) Fill(cx + i, cy + j, 1, 1, colour);
    }
    std::vector<uint8_t> Ozg(int depth = 32, int form = 0, int16_t ox = 0, int16_t oy = 0) const {
        OzgPicture p;
        p.depth = depth;
        p.width = w;
        p.height = h;
        p.argb = argb;
        OzgLayout layout;
        layout.form = form;
        layout.offsetX = ox;
        layout.offsetY = oy;
        layout.packing = OzgPacking::Packed;
        return BuildOzg(p, layout);
    }
};

inline uint32_t Lighter(uint32_t rgb, int add) {
    auto c = [&](int shift) {
        return static_cast<uint32_t>(std::min(255, static_cast<int>((rgb >> shift) & 0xFF) + add));
    };
    return (c(16) << 16) | (c(8) << 8) | c(0);
}

// A strip of button frames: normal, hover, pressed, disabled (image buttons), or the eight looks of a
// check button (off and on, each normal, hover, pressed, then the two disabled ones).
inline std::vector<uint8_t> ButtonStrip(uint32_t rgb, int frames, int fw, int fh) {
    Canvas c(fw * frames, fh, 0);
    for (int f = 0; f < frames; ++f) {
        uint32_t face = rgb;
        const bool on = frames == 8 && (f >= 3 && f != 6);
        if (f == frames - 1 || (frames == 8 && f >= 6)) {
            face = 0x606060;  // disabled
        } else if (on) {
            face = Lighter(rgb, 90);
        } else if (f % 3 == 1) {
            face = Lighter(rgb, 50);
        } else if (f % 3 == 2) {
            face = Lighter(rgb, 100);
        }
        c.Fill(f * fw, 0, fw, fh, kOpaque | face);
        c.Frame(f * fw, 0, fw, fh, 1, kOpaque | 0xFFFFFF);
    }
    return c.Ozg();
}

// The message window's speaker frames (a coloured border over a dark see-through face, one colour
// per frame) and its two wait cursors (six cells of a small blinking block, plain and auto mode).
inline void MessageFramesAndCursors(std::vector<Entry>& out) {
    const uint32_t frameColours[8] = {0xF0F0F0, 0xE04848, 0x48C048, 0x4868E0, 0xE0E048, 0x48E0E0, 0xE048E0, 0xE09048};
    for (int i = 0; i < 8; ++i) {
        Canvas c(33, 33, 0xC0101828);
        c.Frame(0, 0, 33, 33, 3, kOpaque | frameColours[i]);
        out.push_back({"SYS\\MS_FRM" + std::to_string(i) + ".OZG", c.Ozg()});
    }
    for (int k = 0; k < 2; ++k) {
        Canvas c(16 * 6, 16, 0);
        for (int cell = 0; cell < 6; ++cell) {
            const int s = 4 + cell;
            c.Fill(cell * 16 + (16 - s) / 2, (16 - s) / 2, s, s, kOpaque | (k == 0 ? 0xFFFFFF : 0xFFC000));
        }
        out.push_back({"SYS\\MS_CUR" + std::to_string(k) + ".OZG", c.Ozg()});
    }
}

inline void PutU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// A picture map (QGM): each item a picture file, a plain (1) or check (4)
// button, its place and size.
struct MapItem {
    std::string file;
    bool check;
    int x, y, w, h;
};
inline std::vector<uint8_t> ImageMap(const std::vector<MapItem>& items) {
    std::vector<uint8_t> out = {'Q', 'G', 'M', 0, 0};
    PutU16(out, static_cast<uint16_t>(items.size()));
    for (const MapItem& item : items) {
        out.push_back(static_cast<uint8_t>(item.file.size()));
        out.insert(out.end(), item.file.begin(), item.file.end());
        out.push_back(item.check ? 4 : 1);
        PutU16(out, static_cast<uint16_t>(item.x));
        PutU16(out, static_cast<uint16_t>(item.y));
        out.push_back(255);
        out.push_back(1);
        PutU16(out, static_cast<uint16_t>(item.w));
        PutU16(out, static_cast<uint16_t>(item.h));
        out.push_back(item.check ? 8 : 4);
    }
    return out;
}

// The system bar's ten buttons are 56 x 20 at y 553, x = 384 + 64 i; 5 and 6 are check buttons.
constexpr int kBarButtonX0 = 384, kBarButtonStep = 64, kBarButtonY = 553;

// The choice rows (708 x 22, plain and lit), the system bar with its ten
// buttons in the given colours and their map, and the in-game dialog's
// buttons and frame pieces.
inline void ChoiceBarAndDialogPictures(std::vector<Entry>& out, int screenWidth, const uint32_t (&barColours)[10]) {
    {
        Canvas c(2 * 708, 22, 0xD0283050);
        c.Frame(0, 0, 708, 22, 2, kOpaque | 0xA0A0A0);
        c.Fill(708, 0, 708, 22, 0xE0504010);
        c.Frame(708, 0, 708, 22, 2, kOpaque | 0xFFF000);
        out.push_back({"SYS\\MS_SEL.OZG", c.Ozg()});
    }
    {
        Canvas c(screenWidth, 26, kOpaque | 0x303040);
        c.Fill(0, 0, screenWidth, 1, kOpaque | 0x9090A0);
        out.push_back({"SYS\\MS_BAR.OZG", c.Ozg()});
    }
    std::vector<MapItem> bar;
    for (int i = 0; i < 10; ++i) {
        const bool toggle = i == 5 || i == 6;
        const std::string name = "SB_0" + std::to_string(i) + ".OZG";
        out.push_back({"SYS\\" + name, ButtonStrip(barColours[i], toggle ? 8 : 4, 56, 20)});
        bar.push_back({name, toggle, kBarButtonX0 + kBarButtonStep * i, kBarButtonY, 56, 20});
    }
    out.push_back({"SYS\\SYS_FRAM.GMP", ImageMap(bar)});
    out.push_back({"SYS\\IF_YES.OZG", ButtonStrip(0x3070C0, 3, 70, 28)});
    out.push_back({"SYS\\IF_NO.OZG", ButtonStrip(0xC05030, 3, 70, 28)});
    out.push_back({"SYS\\IF_OK.OZG", ButtonStrip(0x3070C0, 3, 70, 28)});
    out.push_back({"SYS\\IF_CANCL.OZG", ButtonStrip(0xC05030, 3, 70, 28)});
    out.push_back({"SYS\\IF_OK2.OZG", ButtonStrip(0x3070C0, 3, 70, 28)});
    for (const char* piece : {"LT", "RT", "LB", "RB", "LBAR", "RBAR", "TBAR", "BBAR"}) {
        Canvas c(5, 5, kOpaque | 0xFFFFFF);
        out.push_back({std::string("SYS\\IF_") + piece + ".OZG", c.Ozg()});
    }
}

// The text history screen (an 800 x 566 frame with a border of the given colour, a grey scroll
// track, arrows, a return button, the separator line and the voice mark) and the system menu
// (a 144 x 273 panel with a border of its own and ten rows, the first a check button, in the
// given colours, with their map).
inline void HistoryAndMenuPictures(std::vector<Entry>& out, uint32_t historyBorder, uint32_t menuBorder,
                                   const uint32_t (&menuColours)[10]) {
    Canvas base(800, 566, 0xE0101020);
    base.Frame(0, 0, 800, 566, 4, kOpaque | historyBorder);
    out.push_back({"SYS\\TH_BASE.OZG", base.Ozg()});
    out.push_back({"SYS\\TH_BAR.OZG", Canvas(20, 468, kOpaque | 0x505060).Ozg()});
    out.push_back({"SYS\\TH_UP.OZG", ButtonStrip(0x8080A0, 4, 20, 20)});
    out.push_back({"SYS\\TH_DOWN.OZG", ButtonStrip(0x8080A0, 4, 20, 20)});
    out.push_back({"SYS\\TH_RET.OZG", ButtonStrip(0xC06030, 4, 100, 28)});
    out.push_back({"SYS\\TH_LINE.OZG", Canvas(708, 2, kOpaque | 0x808080).Ozg()});
    Canvas mark(16, 16, 0);
    mark.Disc(8, 8, 7, kOpaque | 0x40C0FF);
    out.push_back({"SYS\\TH_VOICE.OZG", mark.Ozg()});
    Canvas panel(144, 273, 0xE0202830);
    panel.Frame(0, 0, 144, 273, 3, kOpaque | menuBorder);
    out.push_back({"SYS\\SM_BASE.OZG", panel.Ozg()});
    std::vector<MapItem> rows;
    for (int i = 0; i < 10; ++i) {
        const std::string name = "SM_0" + std::to_string(i) + ".OZG";
        out.push_back({"SYS\\" + name, ButtonStrip(menuColours[i], i == 0 ? 8 : 4, 122, 22)});
        rows.push_back({name, i == 0, 11, 10 + 26 * i, 122, 22});
    }
    out.push_back({"SYS\\SM_BG.GMP", ImageMap(rows)});
}

}  // namespace pmk::testsupport::othergame
