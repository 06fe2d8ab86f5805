// MAIN: no title screen; it opens the sound device and plays EFFECTS, then
// carries out what the run asks for (a chosen load, back to the last choice)
// and ends the program when the story ends or the player leaves it.
#include "tests/support/effects_game/EffectsGameScenario.h"

#include "tests/support/other_game/MainScriptBuilder.h"
#include "tests/support/other_game/OtherGameScripts.h"

namespace pmk::testsupport::effectsgame {

namespace {

using othergame::A;
using othergame::Addr;
using othergame::T;
using othergame::V;

enum : uint32_t {
    kEndScript = 2,
    kSetAppFlag = 4,
    kLoadGame = 44,
    kRestoreRemembered = 51,
    kOpenSoundDevice = 596,
    kTgsInit = 791,
    kTgsRelease = 792,
    kTgsRun = 793,
    kTgsSetParam = 794,
};

constexpr int32_t kFlagSave = 8, kFlagLoad = 9, kFlagTitle = 10;
constexpr int32_t kRunLoad = 2, kRunBackToChoice = 3;

}  // namespace

std::vector<uint8_t> MainModule() {
    using namespace othergame;
    MainScriptBuilder s(kTemp);
    s.Native(kOpenSoundDevice, {A(0), A(0), A(0)}, kResult);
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

    s.Label("quit");
    s.Native(kTgsRelease, {}, kResult);
    s.Native(kEndScript, {}, kResult);
    s.Return();
    return s.Module();
}

}  // namespace pmk::testsupport::effectsgame
