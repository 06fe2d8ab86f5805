// The main-script side of the other game: the variables, the library, MAIN
// (title screen, the chapter loop and the run results), the save/load screen
// module and the two settings modules.
#include "tests/support/other_game/OtherGameScripts.h"

#include "tests/support/other_game/MainScriptBuilder.h"
#include "tests/support/other_game/NativeNumbers.h"

namespace pmk::testsupport::othergame {

namespace {

using namespace othergame::native;

// Keyboard scan codes.
constexpr int32_t kKeyEscape = 1, kKey1 = 2, kKey2 = 3, kKey3 = 4;

// Application flag selectors that open or close the save, load and back-to-title commands.
constexpr int32_t kFlagSave = 8, kFlagLoad = 9, kFlagTitle = 10;

// Run results of a frame run.
constexpr int32_t kRunEnded = 0, kRunToTitle = 1, kRunLoad = 2, kRunBackToChoice = 3, kRunGameEnding = -1;

// Quick saves live in kind 11; slot -1 names the newest automatic one.
constexpr int32_t kQuickKind = 11;

MainScriptBuilder Builder() { return MainScriptBuilder(kTemp); }

void SetMenus(MainScriptBuilder& s, int32_t on) {
    for (int32_t flag : {kFlagSave, kFlagLoad, kFlagTitle}) s.Native(kSetAppFlag, {A(flag), A(on)}, kResult);
}

void DropTitleItems(MainScriptBuilder& s) {
    for (uint32_t item : {kItemNew, kItemLoad, kItemQuit}) {
        s.Native(kRemoveDrawable, {V(kCanvas), V(item)}, kResult);
        s.Native(kDestroyDrawable, {Addr(item)}, kResult);
    }
}

void AddTitleItem(MainScriptBuilder& s, uint32_t item, const othergame::TitleItem& look) {
    s.Native(kCreateRectItem,
             {A(look.w), A(look.h), A(static_cast<int32_t>(0xFF000000u | look.colour)), A(look.x), A(look.y)}, item);
    s.Native(kInsertDrawable, {V(kCanvas), V(item), A(100), A(0), A(0)}, kResult);
}

// Takes the save/load screen's panel and slot rows off the screen and destroys them.
void RemoveSaveLoadItems(MainScriptBuilder& s) {
    for (uint32_t item : {kPanel, kRow0, kRow1, kRow2}) {
        s.Native(kRemoveDrawable, {V(kScreen), V(item)}, kResult);
        s.Native(kDestroyDrawable, {Addr(item)}, kResult);
    }
}

// Runs the frame on the current chapter from its start, or resumes it.
void RunFrame(MainScriptBuilder& s, bool resume) {
    if (resume) {
        s.Native(kTgsRun, {A(-1), A(0)}, kResult);
        s.Jump("after_run");
        return;
    }
    s.Switch(kChapter, {"run_prologue", "run_chapter", "run_epilogue"});
    const char* names[3] = {"PROLOGUE", "CHAPTER", "EPILOGUE"};
    const char* labels[3] = {"run_prologue", "run_chapter", "run_epilogue"};
    for (int i = 0; i < 3; ++i) {
        s.Label(labels[i]);
        s.Native(kTgsRun, {A(0), T(names[i])}, kResult);
        s.Jump("after_run");
    }
}

}  // namespace

std::vector<uint8_t> VariablesFile() {
    SobVariablesFile file;
    file.data.assign(kVariableCount * 8, 0);
    for (uint32_t b = 0; b < kVariableCount; ++b) {
        SobVariable v;
        v.kind = 0;
        // The story's own position is saved with the game; the rest is screen bookkeeping.
        v.scope = (b == kChapter || b == kChoice) ? 1 : 0;
        v.offset = b * 8;
        v.size = b == kSaveMode ? 8 : 4;
        file.variables.push_back(v);
    }
    return BuildVariablesFile(file);
}

std::vector<uint8_t> LibraryFile() {
    // Offset 0: wait for the next frame and come back.
    MainScriptBuilder s = Builder();
    s.Yield().Return();
    return s.Library();
}

std::vector<uint8_t> MainModule() {
    MainScriptBuilder s = Builder();
    // Sound: the default format (stereo, 44.1 kHz, 16 bits).
    s.Native(kOpenSoundDevice, {A(0), A(0), A(0)}, kResult);
    // A return to the title through the window menu restarts this module with a frame possibly left over.
    s.Native(kTgsRelease, {}, kResult);
    const uint32_t params[6] = {kChoice, kSaveMode, kSaveResult, kConfigPage, kConfigChange1, kConfigChange2};
    for (int32_t i = 0; i < 6; ++i) s.Native(kTgsSetParam, {A(i), Addr(params[i])}, kResult);

    // Title screen on a canvas of its own; the frame gives it back as the screen when it is released.
    s.Label("title");
    s.Set(kWantLoad, 0);
    SetMenus(s, 0);
    s.JumpIfNonZero(kCanvas, "have_canvas");
    s.Native(kCreateCanvas, {A(kScreenWidth), A(kScreenHeight), A(32), A(2)}, kCanvas);
    s.Label("have_canvas");
    s.Native(kSetScreenCanvas, {V(kCanvas)}, kResult);
    s.Native(kSetLayerBackgroundColor, {V(kCanvas), A(static_cast<int32_t>(kTitleBackground)), A(1)}, kResult);
    AddTitleItem(s, kItemNew, kTitleNewGame);
    AddTitleItem(s, kItemLoad, kTitleLoad);
    AddTitleItem(s, kItemQuit, kTitleQuit);
    s.Native(kInvalidateLayer, {V(kCanvas)}, kResult);
    s.Native(kGameCommand, {A(0), A(4), A(0), A(1)}, kResult);  // title music, looping

    s.Label("title_loop");
    s.CallLibrary(0);
    s.Native(kIsKeyPressed, {A(kKey1)}, kResult).JumpIfNonZero(kResult, "new_game");
    s.Native(kIsKeyPressed, {A(kKey2)}, kResult).JumpIfNonZero(kResult, "title_load");
    s.Native(kIsKeyPressed, {A(kKey3)}, kResult).JumpIfNonZero(kResult, "quit");
    s.Native(kIsMouseButton0Pressed, {}, kResult).JumpIfZero(kResult, "title_loop");
    s.Native(kGetCursorPosition, {Addr(kMouseX), Addr(kMouseY)}, kResult);
    s.Native(kHitTestDrawable, {V(kItemNew), V(kMouseX), V(kMouseY), A(0)}, kResult).JumpIfNonZero(kResult, "new_game");
    s.Native(kHitTestDrawable, {V(kItemLoad), V(kMouseX), V(kMouseY), A(0)}, kResult)
        .JumpIfNonZero(kResult, "title_load");
    s.Native(kHitTestDrawable, {V(kItemQuit), V(kMouseX), V(kMouseY), A(0)}, kResult).JumpIfNonZero(kResult, "quit");
    s.Jump("title_loop");

    s.Label("new_game");
    DropTitleItems(s);
    s.Set(kChapter, 0).Set(kChoice, 0);
    s.Native(kTgsInit, {A(0), A(0), A(0)}, kResult).JumpIfNonZero(kResult, "quit");
    SetMenus(s, 1);
    s.Label("run_chapter_start");
    RunFrame(s, false);

    // The title's load: the newest quick save.
    s.Label("title_load");
    DropTitleItems(s);
    s.Native(kTgsInit, {A(0), A(0), A(0)}, kResult).JumpIfNonZero(kResult, "quit");
    s.Native(kLoadGame, {A(kQuickKind), A(-1)}, kResult).JumpIfNonZero(kResult, "back_to_title");
    SetMenus(s, 1);
    RunFrame(s, true);

    s.Label("after_run");
    s.JumpIfNonZero(kResult, "quit");
    s.Copy(HostRef(0), kRunResult);
    s.JumpIfEqual(kRunResult, kRunEnded, "scenario_ended");
    s.JumpIfEqual(kRunResult, kRunToTitle, "back_to_title");
    s.JumpIfEqual(kRunResult, kRunLoad, "load_requested");
    s.JumpIfEqual(kRunResult, kRunBackToChoice, "back_to_choice");
    // -1 with a zero native result: the window menu asked for the title.
    s.JumpIfEqual(kRunResult, kRunGameEnding, "back_to_title");
    s.Jump("back_to_title");

    s.Label("scenario_ended");
    s.JumpIfNonZero(kWantLoad, "script_load");
    s.Label("next_chapter");
    s.Increment(kChapter);
    s.JumpIfEqual(kChapter, 3, "back_to_title");
    s.Jump("run_chapter_start");

    // The epilogue asked for the newest quick save.
    s.Label("script_load");
    s.Set(kWantLoad, 0);
    s.Native(kLoadGame, {A(kQuickKind), A(-1)}, kResult).JumpIfNonZero(kResult, "next_chapter");
    RunFrame(s, true);

    // A load the player chose in the frame: its path is in the message string.
    s.Label("load_requested");
    s.Native(kLoadGame, {A(-1), A(0)}, kResult).JumpIfNonZero(kResult, "back_to_title");
    RunFrame(s, true);

    s.Label("back_to_choice");
    s.Native(kRestoreRemembered, {}, kResult).JumpIfNonZero(kResult, "back_to_title");
    RunFrame(s, true);

    s.Label("back_to_title");
    s.Native(kTgsRelease, {}, kResult);
    s.Jump("title");

    s.Label("quit");
    s.Native(kTgsRelease, {}, kResult);
    s.Native(kEndScript, {}, kResult);
    s.Return();
    return s.Module();
}

std::vector<uint8_t> SaveLoadModule() {
    // Mode word 1 saves, 0 loads; three slots (kind 0, slots 0-2), a row each. The keys 1-3 or a click
    // on a row pick one, Esc or the right button cancels. Result word: 1 saved, 2 load the chosen
    // file, 0 nothing.
    MainScriptBuilder s = Builder();
    constexpr uint32_t kRows[3] = {kRow0, kRow1, kRow2};
    s.Set(kSaveResult, 0);
    s.Native(kGetScreenCanvas, {}, kScreen);
    s.JumpIfEqual(kSaveMode, 1, "save_panel");
    s.Native(kCreateRectItem,
             {A(kLoadPanel.w), A(kLoadPanel.h), A(static_cast<int32_t>(0xFF000000u | kLoadPanel.colour)),
              A(kLoadPanel.x), A(kLoadPanel.y)},
             kPanel);
    s.Jump("show_panel");
    s.Label("save_panel");
    s.Native(kCreateRectItem,
             {A(kSavePanel.w), A(kSavePanel.h), A(static_cast<int32_t>(0xFF000000u | kSavePanel.colour)),
              A(kSavePanel.x), A(kSavePanel.y)},
             kPanel);
    s.Label("show_panel");
    s.Native(kInsertDrawable, {V(kScreen), V(kPanel), A(5), A(0), A(1)}, kResult);
    // The rows in front of the panel (a smaller priority draws nearer).
    for (int i = 0; i < 3; ++i) {
        const TitleItem& row = kSlotRows[i];
        s.Native(kCreateRectItem,
                 {A(row.w), A(row.h), A(static_cast<int32_t>(0xFF000000u | row.colour)), A(row.x), A(row.y)}, kRows[i]);
        s.Native(kInsertDrawable, {V(kScreen), V(kRows[i]), A(4), A(0), A(1)}, kResult);
    }

    s.Label("wait");
    s.Yield();
    const int32_t keys[3] = {kKey1, kKey2, kKey3};
    for (int i = 0; i < 3; ++i) {
        s.Set(kSlot, i);
        s.Native(kIsKeyPressed, {A(keys[i])}, kResult).JumpIfNonZero(kResult, "pick");
    }
    s.Native(kIsKeyPressed, {A(kKeyEscape)}, kResult).JumpIfNonZero(kResult, "close");
    s.Native(kIsMouseButton1Pressed, {}, kResult).JumpIfNonZero(kResult, "close");
    s.Native(kIsMouseButton0Pressed, {}, kResult).JumpIfZero(kResult, "wait");
    s.Native(kGetCursorPosition, {Addr(kMouseX), Addr(kMouseY)}, kResult);
    for (int i = 0; i < 3; ++i) {
        s.Set(kSlot, i);
        s.Native(kHitTestDrawable, {V(kRows[i]), V(kMouseX), V(kMouseY), A(0)}, kResult).JumpIfNonZero(kResult, "pick");
    }
    s.Jump("wait");

    // The panel and rows go before the save so the thumbnail shows the scene.
    s.Label("pick");
    RemoveSaveLoadItems(s);
    s.JumpIfEqual(kSaveMode, 1, "do_save");
    s.Native(kGetSaveFileName, {A(0), V(kSlot)}, kResult).JumpIfNonZero(kResult, "done");
    s.Set(kSaveResult, 2);
    s.Jump("done");
    s.Label("do_save");
    s.Native(kSaveGame, {A(0), V(kSlot)}, kResult).JumpIfNonZero(kResult, "done");
    s.Set(kSaveResult, 1);
    s.Jump("done");

    s.Label("close");
    RemoveSaveLoadItems(s);
    s.Label("done");
    s.Return();
    return s.Module();
}

std::vector<uint8_t> ConfigModule() {
    // The game has no settings screen of its own: it changes nothing and comes back.
    MainScriptBuilder s = Builder();
    s.Set(kConfigChange1, 0).Set(kConfigChange2, 0);
    s.Return();
    return s.Module();
}

std::vector<uint8_t> NameTable() {
    return BuildNameTable({{"MAIN", 0, 0}, {"SAVELOAD", 0, 0}, {"CONFIG1", 0, 0}, {"CONFIG2", 0, 0}});
}

void WaitFrames(MainScriptBuilder& s, const std::string& name, int32_t n, uint32_t repaintSprite) {
    s.Set(kSlot, 0);
    s.Label(name);
    if (repaintSprite != 0) s.Native(kMarkDrawableDirty, {V(repaintSprite)}, kResult);
    s.CallLibrary(0);
    s.Increment(kSlot);
    s.JumpIfEqual(kSlot, n, name + "_done");
    s.Jump(name);
    s.Label(name + "_done");
}

std::vector<uint8_t> StoryMainModule(const std::string& scenario, int32_t channels,
                                     const std::function<void(MainScriptBuilder&)>& closing) {
    MainScriptBuilder s(kTemp);
    s.Native(kOpenSoundDevice, {A(0), A(0), A(0)}, kResult);
    if (channels != 0) s.Native(kSetChannelCount, {A(channels)}, kResult);
    const uint32_t params[6] = {kChoice, kSaveMode, kSaveResult, kConfigPage, kConfigChange1, kConfigChange2};
    for (int32_t i = 0; i < 6; ++i) s.Native(kTgsSetParam, {A(i), Addr(params[i])}, kResult);
    s.Native(kSetAppFlag, {A(kFlagSave), A(1)}, kResult);
    s.Native(kSetAppFlag, {A(kFlagLoad), A(1)}, kResult);
    s.Native(kSetAppFlag, {A(kFlagTitle), A(0)}, kResult);
    s.Native(kTgsInit, {A(0), A(0), A(0)}, kResult).JumpIfNonZero(kResult, "quit");
    s.Native(kTgsRun, {A(0), T(scenario)}, kResult);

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
    closing(s);

    s.Label("quit");
    s.Native(kTgsRelease, {}, kResult);
    s.Native(kEndScript, {}, kResult);
    s.Return();
    return s.Module();
}

}  // namespace pmk::testsupport::othergame
