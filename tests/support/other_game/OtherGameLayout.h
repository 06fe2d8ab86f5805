#pragma once
// What the other game shows where, so a driver can check the picture without
// knowing how the game is built. Colours are 0x00RRGGBB.
#include <cstdint>

namespace pmk::testsupport::othergame {

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 576;

// Title screen: a plain background and three coloured items, one above the other.
constexpr uint32_t kTitleBackground = 0x203048;
struct TitleItem {
    int x, y, w, h;
    uint32_t colour;
};
constexpr TitleItem kTitleNewGame{362, 250, 300, 56, 0xE04848};
constexpr TitleItem kTitleLoad{362, 330, 300, 56, 0x48C048};
constexpr TitleItem kTitleQuit{362, 410, 300, 56, 0x4868E0};

// Backgrounds: a flat colour with a white 100 x 100 marker square.
struct Background {
    const char* file;
    uint32_t colour;
    int markX, markY;
};
constexpr Background kBackgrounds[3] = {
    {"BG/BG01.OZG", 0x283C8C, 40, 40},    // prologue: blue, marker top left
    {"BG/BG02.OZG", 0x287838, 884, 40},   // chapter: green, marker top right
    {"BG/BG03.OZG", 0x965028, 40, 300},   // epilogue: brown, marker left middle
};
constexpr uint32_t kMarkColour = 0xFFFFFF;

// Character pictures: 200 x 400, placed so that place 0 shows them at x 412..611, y 176..575.
constexpr int kSpriteWidth = 200;
constexpr int kSpriteHeight = 400;
constexpr uint32_t kAkiColour = 0xDC3CB4;  // "CH/AKI.OZG": a filled ellipse
constexpr uint32_t kRenColour = 0x3CC8DC;  // "CH/REN.OZG": a rectangle with a 20-pixel clear margin
// Left edge of a sprite at place 0, 1 and 2.
constexpr int kPlaceLeft[3] = {412, 156, 668};

// Save/load screen panel (the module "SaveLoad"), over the scene, with a row for each of its three
// slots (kind 0, slots 0-2), picked by a click or by the keys 1-3.
constexpr TitleItem kSavePanel{312, 150, 400, 200, 0xC0A000};
constexpr TitleItem kLoadPanel{312, 150, 400, 200, 0x00A0A0};
constexpr TitleItem kSlotRows[3] = {{332, 160, 360, 56, 0xE0E0E0}, {332, 222, 360, 56, 0xE0E0E0},
                                    {332, 284, 360, 56, 0xE0E0E0}};

// Choice rows (SYS/MS_SEL.OZG holds two looks of this size side by side).
constexpr int kChoiceWidth = 708;
constexpr int kChoiceHeight = 22;

// System bar and its ten buttons (y 553, 56 x 20 each, x = 384 + 64 * i).
constexpr int kBarY = 550;
constexpr int kButtonX0 = 384;
constexpr int kButtonStep = 64;
constexpr int kButtonY = 553;

// Music: BGM/BGM0n.OGG, a sine of this pitch (n = 1 prologue, 2 chapter, 3 epilogue, 4 title),
// kMusicMs long. Each pitch fits whole periods in it, so that a tune loops without a jump in its
// sine: a listener would take the jump for a second tune.
constexpr uint32_t kMusicMs = 2000;
constexpr double kMusicHz[5] = {0, 440.0, 554.5, 659.5, 330.0};
constexpr bool LoopsWhole() {
    for (double hz : kMusicHz) {
        const double periods = hz * kMusicMs / 1000;
        if (periods != static_cast<double>(static_cast<int64_t>(periods))) return false;
    }
    return true;
}
static_assert(LoopsWhole());

}  // namespace pmk::testsupport::othergame
