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
    Canvas(int width, int height, uint32_t fill) : w(width), h(height), argb(static_cast<size_t>(width) * height, fill) {}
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
    auto c = [&](int shift) { return static_cast<uint32_t>(std::min(255, static_cast<int>((rgb >> shift) & 0xFF) + add)); };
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

}  // namespace pmk::testsupport::othergame
