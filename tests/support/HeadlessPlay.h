#pragma once
// What a whole game played headless needs around it: the play clock (from
// 10 s), box glyphs so that what the frames show does not hang on the
// installed fonts, the system's boxes and the game's own window dialogs
// answered by script, the injected input emptied, the headless mixer, the
// window thread's queue, and a folder for the game, removed with the play.
#include <functional>
#include <string>

#include "adv/app/GameApplication.h"
#include "platform/backend/headless/HeadlessAudio.h"
#include "platform/backend/headless/HeadlessDialogs.h"
#include "platform/core/Clock.h"
#include "tests/support/FakeFontService.h"
#include "tests/support/PlayClock.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WindowDialogScript.h"

namespace pmk::testsupport {

class HeadlessPlay {
public:
    // gameFolder: where below `folder` the game is.
    explicit HeadlessPlay(const std::string& gameFolder = "game");
    HeadlessPlay(const HeadlessPlay&) = delete;
    HeadlessPlay& operator=(const HeadlessPlay&) = delete;

    // Runs APP on the game in `game` as `pellmark /L` does, with PLAYER as the clock's hook for the
    // play; the exit code.
    int Run(GameApplication& app, std::function<void()> player);
    // The game's window class and what its window left queued are no later game's in this process.
    static void Forget(GameApplication& app);

    TempFolder folder;
    const std::string game;  // where the test writes the game
    // In the order they are made, each after what it needs.
    PlayClock clock{10000};
    platform::ScopedClock scopedClock{&clock};
    ScopedFakeFonts fonts;
    platform::ScriptedDialogs dialogs;  // the system's boxes
    platform::ScopedDialogService scopedDialogs{&dialogs};
    WindowDialogScript windowDialogs;  // the game's questions, drawn in its window
    platform::HeadlessAudio audio;  // counts from the play clock's start
};

}  // namespace pmk::testsupport
