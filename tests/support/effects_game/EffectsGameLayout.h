#pragma once
// What the effects game shows, shared by its pictures and its scenario.
#include <cstdint>

namespace pmk::testsupport::effectsgame {

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 576;

// Backgrounds: flat colours with a white 100 x 100 marker, except the wide
// one (twice the screen, vertical colour bands) that pans and loops.
struct Background {
    const char* file;  // engine path
    int width;
    uint32_t colour;
    int markX, markY;
};
constexpr Background kBlue{"BG\\BG01.OZG", kScreenWidth, 0x283C8C, 40, 40};
constexpr Background kGreen{"BG\\BG02.OZG", kScreenWidth, 0x287838, 884, 40};
constexpr Background kBrown{"BG\\BG03.OZG", kScreenWidth, 0x965028, 40, 300};
constexpr Background kWide{"BG\\BGW.OZG", 2 * kScreenWidth, 0, 0, 0};

// Character pictures, 200 x 400; place 0 shows them at x 412.
constexpr int kSpriteWidth = 200;
constexpr int kSpriteHeight = 400;
constexpr uint32_t kAkiColour = 0xDC3CB4;  // a filled ellipse
constexpr uint32_t kRenColour = 0x3CC8DC;  // a rectangle
constexpr int kPlaceCentre = 412;

// The background animation's frame is a square at the top left.
constexpr int kAnimeSize = 400;
constexpr const char* kAnimeFile = "ANIME\\SPIN.QAD";

// Sounds: a bell (short), a hum (loops), two voices, four tunes.
constexpr double kBellHz = 880.0;
constexpr double kHumHz = 220.0;
constexpr double kVoiceHz[2] = {660.0, 990.0};
constexpr double kMusicHz[5] = {0, 440.0, 554.5, 659.5, 330.0};
constexpr uint32_t kMusicMs = 2000;

}  // namespace pmk::testsupport::effectsgame
