#pragma once
// What the motion game shows, shared by its pictures and its scripts.
#include <cstdint>

namespace pmk::testsupport::motion_game {

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 576;

// Backgrounds: flat colours with a light 128 px grid (so motion shows) and a
// white marker square; the wide one is twice the screen in numbered bands.
struct Background {
    const char* file;
    int width;
    uint32_t colour;
    int markX, markY;
};
constexpr Background kNavy{"BG\\BG21.OZG", kScreenWidth, 0x203060, 40, 40};
constexpr Background kMoss{"BG\\BG22.OZG", kScreenWidth, 0x285028, 884, 40};
constexpr Background kPlum{"BG\\BG23.OZG", kScreenWidth, 0x502850, 40, 436};
constexpr Background kBands{"BG\\BGW2.OZG", 2 * kScreenWidth, 0, 0, 0};

// Mio, the one character (voice prefix "MIO"): a 200 x 400 figure whose image
// origin puts it at x 412 standing on the bottom edge. The last letter of the
// name picks the parts table's base (M 40, S 20); MIO_S is half size.
constexpr int kMioWidth = 200;
constexpr int kMioHeight = 400;
constexpr const char* kMio = "CH\\MIO_M.OZG";
constexpr const char* kMioAlt = "CH\\MIO_A.OZG";
constexpr const char* kMioSmall = "CH\\MIO_S.OZG";
constexpr uint32_t kMioDress = 0xE08030;     // orange
constexpr uint32_t kMioAltDress = 0xC040C0;  // magenta
constexpr uint32_t kSkin = 0xF0C8A0;
// Where the face parts sit in the picture (the image carries these as its
// parts anchors for tables 41 and 42).
constexpr int kEyesX = 40, kEyesY = 68;

// A cyan box with a red arrow pointing up, 240 x 240, centred on the screen.
constexpr const char* kBox = "OBJ\\BOX.OZG";
constexpr int kBoxSize = 240;

// The closing show's pictures.
constexpr int kPanelW = 400, kPanelH = 300;
constexpr int kCelSize = 96, kCelFrames = 8;

}  // namespace pmk::testsupport::motion_game
