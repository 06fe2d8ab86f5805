/*
 * Stands in for the application behind gAppNativeServices for as long as an instance lives. A test
 * loads the byte blocks from file images, sets the public fields, runs natives, then reads back
 * the blocks, the fields and the `calls` log. Queries answer from fields, while many requests
 * append a line of text to `calls`, so a single vector keeps their order across different methods.
 * The block getters hand out pointers into the vectors, so a native edits the very bytes the test
 * checks.
 */
#pragma once
// The game application as the system and input natives see it, over the
// blocks of USER.CFG and APP_CFG.DAT files; records what the natives ask of it.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "script/natives/AppNativeServices.h"
#include "script/vm/ScriptArena.h"
#include "tests/support/SettingsFiles.h"

namespace pmk::testsupport {

class FakeAppNativeServices : public AppNativeServices {
public:
    // The global holds a single pointer, so keep one fake alive at a time: a second would replace
    // the first, and destroying either sets the global to null.
    FakeAppNativeServices() { gAppNativeServices = this; }
    ~FakeAppNativeServices() override { gAppNativeServices = nullptr; }

    // False when a file is too short for its blocks.
    bool LoadUserConfig(const std::vector<uint8_t>& file) {
        const auto blocks = SplitUserConfigBlocks(file);
        // All sizes are checked before the first assignment, so a refused file leaves the blocks
        // of an earlier load as they were. Blocks after the third are ignored.
        if (blocks.size() < 3 || blocks[0].size() != 72 || blocks[1].size() != 14 || blocks[2].size() != 17)
            return false;
        engine = blocks[0];
        screen = blocks[1];
        game = blocks[2];
        return true;
    }
    bool LoadAppConfig(const std::vector<uint8_t>& file) {
        // The first byte must give the length of what follows the 4-byte head: 196 - 4 = 192. Only
        // those 192 bytes become the settings block, so offset 0 of the block is offset 4 of the
        // file.
        if (file.size() != 196 || file[0] != 192) return false;
        settings.assign(file.begin() + 4, file.end());
        return true;
    }

    // Null until LoadUserConfig has succeeded, which lets a test run natives without a loaded
    // configuration.
    uint8_t* EngineBlock() override { return engine.empty() ? nullptr : engine.data(); }
    uint8_t* SettingsBlock() override { return settings.empty() ? nullptr : settings.data(); }
    bool WriteSettingsBlock() override {
        // Stores a copy, so later edits to the block don't alter what an earlier write recorded.
        writtenSettings.push_back(settings);
        return true;
    }
    uint8_t* ScreenStateBlock() override { return screen.empty() ? nullptr : screen.data(); }
    uint8_t* GameUserBlock() override { return game.empty() ? nullptr : game.data(); }
    uint8_t* SettingsChangedFlag() override { return &settingsChanged; }
    void SetMenuCommandEnabled(int kind, bool enabled) override {
        // Kinds outside 0 to 4 are dropped here and read as disabled below, which keeps the index
        // inside `menu`.
        if (kind >= 0 && kind < 5) menu[kind] = enabled;
    }
    bool IsMenuCommandEnabled(int kind) override { return kind >= 0 && kind < 5 && menu[kind]; }
    uint8_t MenuShown() override { return menuShown; }
    uint8_t MenuDialogState() override { return menuDialog; }
    bool ScreenModeSwitchOn() override { return screenModeSwitch; }
    void SendWindowMessage(uint32_t message, uint32_t wParam, bool synchronous) override {
        // Numbers are logged in decimal: message 16 with wParam 0 gives "send 16 0" when
        // synchronous and "post 16 0" otherwise.
        calls.push_back((synchronous ? "send " : "post ") + std::to_string(message) + " " + std::to_string(wParam));
    }
    void BeginModal() override { calls.push_back("begin modal"); }
    void EndModal() override { calls.push_back("end modal"); }
    void SetFrameLoopRunning(bool running) override { calls.push_back(running ? "frames on" : "frames off"); }
    uint8_t RequestMessageBox(uint8_t kind, const char* text, uint8_t iconKind, const char* caption) override {
        // A null text or caption is logged as "<null>", so it can be told from an empty one. Kind
        // 1, text "Quit?", icon 2 and no caption give "box 1 Quit? 2 <null>".
        calls.push_back("box " + std::to_string(kind) + " " + (text ? text : "<null>") + " " +
                        std::to_string(iconKind) + " " + (caption ? caption : "<null>"));
        return answer;
    }
    uint8_t RequestDialog(const char* text, uint8_t style, const char* caption) override {
        // The std::string is needed because two plain character pointers can't be joined with +.
        calls.push_back("dialog " + std::string(text ? text : "<null>") + " " + std::to_string(style) + " " +
                        (caption ? caption : "<null>"));
        return answer;
    }
    std::string Title() override { return title; }
    std::string SaveFolder() override { return saveFolder; }
    void SetFrameSkipping(bool on) override { skipping = on; }
    int32_t FramesPerSecond() override { return fps; }
    void SetGlyphCacheLimit(int32_t limit) override { glyphLimit = limit; }
    bool TakeScreenModeChanged() override {
        const bool was = screenModeChanged;
        // Reading clears the flag, so one change is reported once until the test sets it again.
        screenModeChanged = false;
        return was;
    }

    void SetWindowSwitch(int32_t selector, int32_t value) override {
        // Only zero or nonzero is kept of the value: selector 3 with value -1 logs "switch 3 on".
        calls.push_back("switch " + std::to_string(selector) + (value != 0 ? " on" : " off"));
    }
    // The answer depends on the selector, so a test sees which one was asked for: 5 gives 1005.
    int32_t SystemValue(int32_t selector) override { return 1000 + selector; }
    void SetAppOption(bool on) override { calls.push_back(on ? "option on" : "option off"); }
    // This call and the five after it return different numbers, 15 to 20, so a result passed on by
    // a native shows which call it came from.
    int BeginVsyncWait() override { return Record("begin vsync", 15); }
    int EndVsyncWait() override { return Record("end vsync", 16); }
    int BeginCoarsePacing() override { return Record("begin coarse", 17); }
    int EndCoarsePacing() override { return Record("end coarse", 18); }
    int LowerGameThreadPriority() override { return Record("lower priority", 19); }
    int RestoreGameThreadPriority() override { return Record("restore priority", 20); }
    void ApplyFramePacing(int32_t rate) override { calls.push_back("pacing " + std::to_string(rate)); }
    uint8_t ScreenModeSwitching() override { return switching; }
    bool FullScreenOnly() override { return fullScreenOnly; }
    bool SelectMonitorDevice(int32_t depth, int32_t* chosen) override {
        calls.push_back("monitor " + std::to_string(depth));
        // The display is asked for the depth; what it takes lands in the screen block.
        if (!monitorOk) {
            // Changes both bytes on failure and leaves `chosen` unwritten. The screen block must
            // be loaded before this path or RequestScreenMode runs, since both index it directly.
            screen[0] = 9;
            screen[1] = 9;
            return false;
        }
        *chosen = depth ? depth : 32;
        return true;
    }
    bool RequestScreenMode(int kind, int32_t depth) override {
        calls.push_back("mode " + std::to_string(kind) + " " + std::to_string(depth));
        // The bytes are written even when modeOk is false, so a caller sees a changed block
        // together with the refusal. Depth is cut to one byte.
        screen[0] = static_cast<uint8_t>(kind);
        screen[1] = static_cast<uint8_t>(depth);
        return modeOk;
    }
    void SetExitRequest(int32_t code) override { calls.push_back("exit " + std::to_string(code)); }
    void CenterWindowInWorkArea() override { calls.push_back("centre"); }

    // Answers a command by writing the next answer into slot 0 of its block.
    void SendCommandWithSlots(uint32_t command, uint32_t block) override {
        calls.push_back("command " + std::to_string(command));
        // Without an arena the command is only logged and its block stays untouched.
        if (commandArena) commandArena->Write32(block, commandAnswer);
    }
    void SetInputTextDialog(const char* title, const char* prompt, uint8_t a, uint8_t b, uint8_t c, int32_t x,
                            int32_t y, int32_t z) override {
        calls.push_back("input texts " + std::string(title ? title : "<null>") + " " + (prompt ? prompt : "<null>") +
                        " " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " +
                        std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z));
    }

    InputManager* Input() override { return input; }
    ActionMap* Actions() override { return actions; }
    void* ProgramModule() override { return module; }
    void GetCursorPosition(int32_t* x, int32_t* y) override {
        *x = cursorX;
        *y = cursorY;
    }
    void SetCursorPosition(int32_t x, int32_t y) override {
        cursorX = x;
        cursorY = y;
    }
    uint8_t CursorEdge() override { return edge; }
    void SetMouseCursor(int32_t flag) override { mouseCursor = flag; }
    DroppedFileList* DroppedFiles() override { return nullptr; }
    void* MainWindow() override { return nullptr; }
    void AttachTextInput(bool on) override { calls.push_back(on ? "text input on" : "text input off"); }

    // Logs the name and hands back the given number, so the pacing and priority methods fit on one
    // line.
    int Record(const char* what, int result) {
        calls.push_back(what);
        return result;
    }

    std::vector<uint8_t> settings, engine, screen, game;
    std::vector<std::vector<uint8_t>> writtenSettings;  // the settings block at each write
    uint8_t settingsChanged = 0;
    uint8_t switching = 2;
    bool fullScreenOnly = false, monitorOk = true, modeOk = true;
    bool menu[5] = {true, true, true, true, true};
    uint8_t menuShown = 0, menuDialog = 0;
    std::vector<std::string> calls;
    bool screenModeSwitch = false;
    // Shared by RequestMessageBox and RequestDialog; set it before the native runs.
    uint8_t answer = 0;
    std::string title = "Pellmark", saveFolder = "Z:\\SAVE\\";
    bool skipping = false;
    int32_t fps = 0, glyphLimit = 0;
    bool screenModeChanged = false;
    // Borrowed, like the input, actions and module pointers below; the fake frees none of them.
    ScriptArena* commandArena = nullptr;
    int32_t commandAnswer = 0;
    InputManager* input = nullptr;
    ActionMap* actions = nullptr;
    void* module = nullptr;
    // mouseCursor starts at -1 so that a flag of 0 set by a native shows as a change.
    int32_t cursorX = 0, cursorY = 0, mouseCursor = -1;
    uint8_t edge = 0;
};

}  // namespace pmk::testsupport
