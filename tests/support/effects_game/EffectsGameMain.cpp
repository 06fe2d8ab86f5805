// MAIN: no title screen; it opens the sound device and plays EFFECTS, then
// carries out what the run asks for (a chosen load, back to the last choice)
// and ends the program when the story ends or the player leaves it.
#include "tests/support/effects_game/EffectsGameScenario.h"

#include <string>

#include "tests/support/effects_game/EffectsGameLayout.h"

#include "tests/support/other_game/MainScriptBuilder.h"
#include "tests/support/other_game/NativeNumbers.h"
#include "tests/support/other_game/OtherGameScripts.h"

namespace pmk::testsupport::effectsgame {

namespace {

using othergame::A;
using othergame::kResult;
using othergame::T;
using othergame::V;

using namespace othergame::native;

// The closing show borrows the other game's title and save-screen variables,
// which this game never uses otherwise.
constexpr uint32_t kShowCanvas = othergame::kCanvas, kAkiImage = othergame::kItemNew, kRenImage = othergame::kItemLoad,
                   kAki = othergame::kItemQuit, kRen = othergame::kMouseX, kFader = othergame::kMouseY,
                   kStrip = othergame::kPanel, kReveal = othergame::kScreen;

// Draw lists put lower priorities in front: the belt stays behind the sprites.
constexpr int32_t kStripPriority = 1000, kSpritePriority = 100;

// After the last page: the sprite effects that only a script can start, on a
// canvas of the script's own. sp_loop scrolls the wide background as a belt,
// sp_fade brings the ellipse in while it moves, sp_gfade reveals the
// rectangle from the left with a soft edge; then the ellipse fades out and
// the belt stops at the end of its pass.
void ClosingShow(othergame::MainScriptBuilder& s) {
    s.Native(kCreateCanvas, {A(kScreenWidth), A(kScreenHeight), A(32), A(2)}, kShowCanvas);
    s.Native(kSetScreenCanvas, {V(kShowCanvas)}, kResult);
    s.Native(kSetLayerBackgroundColor, {V(kShowCanvas), A(0x202020), A(1)}, kResult);
    s.Native(kStartEffect,
             {V(kShowCanvas), T("sp_loop"), T(kWide.file), A(0), A(0), A(kScreenWidth), A(255), A(kStripPriority), A(0),
              A(2000), A(0), A(0)},
             kStrip);
    s.Native(kLoadImage, {T("CH\\AKI.OZG"), A(0)}, kAkiImage);
    s.Native(kCreateSprite, {V(kAkiImage), A(0xffff), A(0), A(0), A(0), A(0), A(0)}, kAki);
    s.Native(kDrawablePosition, {V(kAki), A(0), A(0)}, kResult);
    s.Native(kDrawableVisible, {V(kAki), A(0)}, kResult);
    s.Native(kInsertDrawable, {V(kShowCanvas), V(kAki), A(kSpritePriority), A(0), A(0)}, kResult);
    s.Native(kStartEffect, {V(kShowCanvas), T("sp_fade"), A(2), A(0), A(0)}, kFader);
    // Fade in over 1.5 s while moving from the top left to (200, 176).
    s.Native(kEffectCommand,
             {V(kFader), A(1), A(0), V(kAki), A(1500), A(0), A(1), A(200), A(kScreenHeight - kSpriteHeight), A(0)},
             kResult);
    s.Native(kLoadImage, {T("CH\\REN.OZG"), A(0)}, kRenImage);
    s.Native(kCreateSprite, {V(kRenImage), A(0xffff), A(0), A(0), A(0), A(0), A(0)}, kRen);
    s.Native(kDrawablePosition, {V(kRen), A(624), A(kScreenHeight - kSpriteHeight)}, kResult);
    s.Native(kInsertDrawable, {V(kShowCanvas), V(kRen), A(kSpritePriority), A(0), A(0)}, kResult);
    s.Native(kStartEffect, {V(kShowCanvas), T("sp_gfade"), V(kRen), A(2000), A(0), A(40), A(0)}, kReveal);
    othergame::WaitFrames(s, "show_in", 150);
    s.Native(kEffectCommand, {V(kFader), A(2), A(0), V(kAki), A(1000), A(0), A(0), A(0), A(0), A(0)}, kResult);
    s.Native(kEffectCommand, {V(kStrip), A(0)}, kResult);
    othergame::WaitFrames(s, "show_out", 150);
}

}  // namespace

std::vector<uint8_t> MainModule() {
    // The scenario's voices play on channel 6, its sounds on 8 to 11.
    return othergame::StoryMainModule("EFFECTS", 12, ClosingShow);
}

}  // namespace pmk::testsupport::effectsgame
