// MAIN: no title screen; it plays MOTION, carries out what the run asks for
// (a chosen load, back to the last choice), and after the story the closing
// show: wipes on a panel, a cel animation, a star on a spline and the staff
// roll. Then the program ends by itself.
#include "tests/support/motion_game/MotionGameScenario.h"

#include <string>

#include "tests/support/motion_game/MotionGameLayout.h"
#include "tests/support/other_game/MainScriptBuilder.h"
#include "tests/support/other_game/NativeNumbers.h"
#include "tests/support/other_game/OtherGameScripts.h"

namespace pmk::testsupport::motion_game {

namespace {

using othergame::A;
using othergame::kResult;
using othergame::T;
using othergame::V;

using namespace othergame::native;

// The closing show borrows the other game's title and save-screen variables, unused otherwise.
constexpr uint32_t kShowCanvas = othergame::kCanvas, kPanelImage = othergame::kItemNew, kPanel = othergame::kItemLoad,
                   kSource = othergame::kItemQuit, kWipe = othergame::kMouseX, kCelImage = othergame::kMouseY,
                   kCel = othergame::kPanel, kPlayer = othergame::kScreen, kStarImage = othergame::kRow0,
                   kStar = othergame::kRow1, kRoll = othergame::kRow2;

constexpr int32_t kPanelX = 312, kPanelY = 60;
constexpr int32_t kWhole = 0xffff;

void ShowSprite(othergame::MainScriptBuilder& s, const char* file, uint32_t image, uint32_t sprite, int32_t x,
                int32_t y) {
    s.Native(kLoadImage, {T(file), A(0)}, image);
    s.Native(kCreateSprite, {V(image), A(kWhole), A(0), A(0), A(0), A(0), A(0)}, sprite);
    s.Native(kDrawablePosition, {V(sprite), A(x), A(y)}, kResult);
    s.Native(kInsertDrawable, {V(kShowCanvas), V(sprite), A(100), A(0), A(0)}, kResult);
}

// A refused start turns the backdrop dark red, so a screenshot tells a refusal from a
// wipe or roll that runs without showing.
void MarkRefusal(othergame::MainScriptBuilder& s, uint32_t handle, const std::string& name) {
    s.JumpIfNonZero(handle, name + "_started");
    s.Native(kSetLayerBackgroundColor, {V(kShowCanvas), A(0x800000), A(1)}, kResult);
    s.Label(name + "_started");
}

// Source wipes reveal a picture on the panel; colour wipes paint over a rectangle of it.
void SourceWipe(othergame::MainScriptBuilder& s, int32_t kind, const char* picture) {
    s.Native(kLoadImage, {T(picture), A(0)}, kSource);
    s.Native(kStartWipe,
             {A(kind), A(1500), V(kPanelImage), V(kSource), A(0), A(0), A(0), A(kWhole), A(0), A(0), A(0), A(0)},
             kWipe);
    MarkRefusal(s, kWipe, "wipe" + std::to_string(kind));
}

void ClosingShow(othergame::MainScriptBuilder& s) {
    s.Native(kCreateCanvas, {A(kScreenWidth), A(kScreenHeight), A(32), A(2)}, kShowCanvas);
    s.Native(kSetScreenCanvas, {V(kShowCanvas)}, kResult);
    s.Native(kSetLayerBackgroundColor, {V(kShowCanvas), A(0x181818), A(1)}, kResult);
    ShowSprite(s, "SHOW\\PANEL.OZG", kPanelImage, kPanel, kPanelX, kPanelY);
    // The dial: eight cels played forward and back into a black square, endlessly.
    ShowSprite(s, "SHOW\\CELBASE.OZG", kCelImage, kCel, 100, 100);
    s.Native(kCreateAnimationPlayer,
             {T("SHOW\\CEL.OZG"), A(kCelFrames), A(120), V(kCel), V(kCelImage), A(0), A(0), A(1), A(1), A(kWhole)},
             kPlayer);
    s.Native(kStartCelAnimation, {V(kPlayer), A(0), A(0), A(0), A(0)}, kResult);
    // The star: four spline segments of 0.7 s along the bottom, fading at the last.
    ShowSprite(s, "SHOW\\STAR.OZG", kStarImage, kStar, 80, 440);
    s.Native(kStartSpriteMotionText,
             {V(kStar), A(700), T("(300,380,255)(520,470,255)(740,380,255)(940,470,96)"), A(0), A(0), A(1), A(1),
              T("0"), A(0), A(1)},
             kResult);
    // Panel: stripes open as a box from the centre, washes toward white from the centre,
    // dots come in through blinds, stripes again in staggered rows from the bottom, and a
    // middle rectangle fades to black.
    SourceWipe(s, 4, "SHOW\\STRIPES.OZG");
    othergame::WaitFrames(s, "wipe_box", 120, kPanel);
    // The colour kinds need the rectangle spelt out: the whole-target escape drops the colour.
    s.Native(kStartWipe,
             {A(10), A(1200), V(kPanelImage), A(0), A(0), A(0), A(kPanelW), A(kPanelH), A(200), A(255), A(255), A(255)},
             kWipe);
    MarkRefusal(s, kWipe, "wipe10");
    othergame::WaitFrames(s, "wipe_wash", 100, kPanel);
    SourceWipe(s, 14, "SHOW\\DOTS.OZG");
    othergame::WaitFrames(s, "wipe_blinds", 120, kPanel);
    SourceWipe(s, 21, "SHOW\\STRIPES.OZG");
    othergame::WaitFrames(s, "wipe_rows", 120, kPanel);
    s.Native(kStartWipe, {A(0), A(1000), V(kPanelImage), A(0), A(100), A(75), A(200), A(150), A(0), A(0), A(0), A(0)},
             kWipe);
    MarkRefusal(s, kWipe, "wipe0");
    othergame::WaitFrames(s, "wipe_black", 90, kPanel);
    for (uint32_t sprite : {kPanel, kCel, kStar}) s.Native(kDrawableVisible, {V(sprite), A(0)}, kResult);
    s.Native(kStartEffect, {V(kShowCanvas), T("staff"), T("SYS\\STAFF.TXT")}, kRoll);
    MarkRefusal(s, kRoll, "roll");
    othergame::WaitFrames(s, "roll", 780);
}

}  // namespace

std::vector<uint8_t> MainModule() { return othergame::StoryMainModule("MOTION", 0, ClosingShow); }

}  // namespace pmk::testsupport::motion_game
