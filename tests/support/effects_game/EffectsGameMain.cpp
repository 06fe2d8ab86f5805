// MAIN: no title screen; it opens the sound device and plays EFFECTS, then
// carries out what the run asks for (a chosen load, back to the last choice)
// and ends the program when the story ends or the player leaves it.
#include "tests/support/effects_game/EffectsGameScenario.h"

#include <string>

#include "tests/support/effects_game/EffectsGameLayout.h"

#include "tests/support/other_game/MainScriptBuilder.h"
#include "tests/support/other_game/OtherGameScripts.h"

namespace pmk::testsupport::effectsgame {

namespace {

using othergame::A;
using othergame::Addr;
using othergame::kResult;
using othergame::T;
using othergame::V;

enum : uint32_t {
    kEndScript = 2,
    kSetAppFlag = 4,
    kLoadGame = 44,
    kRestoreRemembered = 51,
    kStartEffect = 218,
    kEffectCommand = 219,
    kLoadImage = 232,
    kCreateCanvas = 238,
    kSetScreenCanvas = 242,
    kCreateSprite = 402,
    kInsertDrawable = 409,
    kSetLayerBackgroundColor = 419,
    kDrawableVisible = 433,
    kDrawablePosition = 439,
    kOpenSoundDevice = 596,
    kSetChannelCount = 668,
    kTgsInit = 791,
    kTgsRelease = 792,
    kTgsRun = 793,
    kTgsSetParam = 794,
};

constexpr int32_t kFlagSave = 8, kFlagLoad = 9, kFlagTitle = 10;
constexpr int32_t kRunEnded = 0, kRunLoad = 2, kRunBackToChoice = 3;

// The closing show borrows the other game's title and save-screen variables,
// which this game never uses otherwise.
constexpr uint32_t kShowCanvas = othergame::kCanvas, kAkiImage = othergame::kItemNew, kRenImage = othergame::kItemLoad,
                   kAki = othergame::kItemQuit, kRen = othergame::kMouseX, kFader = othergame::kMouseY,
                   kStrip = othergame::kPanel, kReveal = othergame::kScreen, kFrames = othergame::kSlot;

// Draw lists put lower priorities in front: the belt stays behind the sprites.
constexpr int32_t kStripPriority = 1000, kSpritePriority = 100;

// Lets about n frames pass.
void WaitFrames(othergame::MainScriptBuilder& s, const std::string& name, int32_t n) {
    s.Set(kFrames, 0);
    s.Label(name);
    s.CallLibrary(0);
    s.Increment(kFrames);
    s.JumpIfEqual(kFrames, n, name + "_done");
    s.Jump(name);
    s.Label(name + "_done");
}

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
    WaitFrames(s, "show_in", 150);
    s.Native(kEffectCommand, {V(kFader), A(2), A(0), V(kAki), A(1000), A(0), A(0), A(0), A(0), A(0)}, kResult);
    s.Native(kEffectCommand, {V(kStrip), A(0)}, kResult);
    WaitFrames(s, "show_out", 150);
}

}  // namespace

std::vector<uint8_t> MainModule() {
    using namespace othergame;
    MainScriptBuilder s(kTemp);
    s.Native(kOpenSoundDevice, {A(0), A(0), A(0)}, kResult);
    // The scenario's sounds: voices on channel 6, effects on 8 to 11.
    s.Native(kSetChannelCount, {A(12)}, kResult);
    const uint32_t params[6] = {kChoice, kSaveMode, kSaveResult, kConfigPage, kConfigChange1, kConfigChange2};
    for (int32_t i = 0; i < 6; ++i) s.Native(kTgsSetParam, {A(i), Addr(params[i])}, kResult);
    // Save and load stay open; there is no title to go back to.
    s.Native(kSetAppFlag, {A(kFlagSave), A(1)}, kResult);
    s.Native(kSetAppFlag, {A(kFlagLoad), A(1)}, kResult);
    s.Native(kSetAppFlag, {A(kFlagTitle), A(0)}, kResult);
    s.Native(kTgsInit, {A(0), A(0), A(0)}, kResult).JumpIfNonZero(kResult, "quit");
    s.Native(kTgsRun, {A(0), T("EFFECTS")}, kResult);

    s.Label("after_run");
    s.JumpIfNonZero(kResult, "quit");
    s.Copy(HostRef(0), kRunResult);
    s.JumpIfEqual(kRunResult, kRunEnded, "story_ended");
    s.JumpIfEqual(kRunResult, kRunLoad, "load_requested");
    s.JumpIfEqual(kRunResult, kRunBackToChoice, "back_to_choice");
    s.Jump("quit");

    s.Label("load_requested");
    s.Native(kLoadGame, {A(-1), A(0)}, kResult).JumpIfNonZero(kResult, "quit");
    s.Native(kTgsRun, {A(-1), A(0)}, kResult);
    s.Jump("after_run");

    s.Label("back_to_choice");
    s.Native(kRestoreRemembered, {}, kResult).JumpIfNonZero(kResult, "quit");
    s.Native(kTgsRun, {A(-1), A(0)}, kResult);
    s.Jump("after_run");

    s.Label("story_ended");
    ClosingShow(s);

    s.Label("quit");
    s.Native(kTgsRelease, {}, kResult);
    s.Native(kEndScript, {}, kResult);
    s.Return();
    return s.Module();
}

}  // namespace pmk::testsupport::effectsgame
