#pragma once
// What the text game shows, shared by its pictures, its scenario and its
// main script.
#include <cstdint>

namespace pmk::testsupport::text_game {

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 576;

// Backgrounds: a flat colour with a white 100 x 100 marker square.
struct Background {
    const char* file;  // engine path
    uint32_t colour;
    int markX, markY;
};
constexpr Background kNavy{"BG\\TX01.OZG", 0x202C60, 40, 40};
constexpr Background kOlive{"BG\\TX02.OZG", 0x4A5A20, 884, 40};
constexpr Background kPlum{"BG\\TX03.OZG", 0x5A2848, 40, 300};

// One character picture, 200 x 400, an orange ellipse; place 0 shows it at x 412.
constexpr int kSpriteWidth = 200;
constexpr int kSpriteHeight = 400;
constexpr int kPlaceCentre = 412;
constexpr uint32_t kMioColour = 0xE08C30;
// Its name begins with her voices' prefix, so a page voice finds her on screen.
constexpr const char* kMioFile = "CH\\MI_POSE.OZG";

// Voices of the one speaking character (names start with "MI_"): three
// tones, so that a replay from the history can be told apart by ear.
constexpr double kVoiceHz[3] = {523.0, 784.0, 1046.0};
constexpr uint32_t kVoiceMs = 900;
// Music: one quiet tune that loops whole.
constexpr double kMusicHz = 330.0;
constexpr uint32_t kMusicMs = 2000;

// Text speeds and the auto delay this game ships with (APP_CFG.DAT).
constexpr uint8_t kUnreadMsPerChar = 40;
constexpr uint32_t kAutoWaitMs = 1500;

// System bar buttons (y 553, 56 x 20 each, x = 384 + 64 * i), as SYS_FRAM.GMP places them.
constexpr int kButtonX0 = 384;
constexpr int kButtonStep = 64;
constexpr int kButtonY = 553;

}  // namespace pmk::testsupport::text_game
