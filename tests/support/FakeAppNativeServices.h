#pragma once
// The game application as the system and input natives see it, over the
// blocks of USER.CFG and APP_CFG.DAT files; records what the natives ask of it.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "script/natives/AppNativeServices.h"
#include "tests/support/SettingsFiles.h"

namespace pmk::testsupport {

class FakeAppNativeServices : public AppNativeServices {
public:
    FakeAppNativeServices() { gAppNativeServices = this; }
    ~FakeAppNativeServices() override { gAppNativeServices = nullptr; }

    // False when a file is too short for its blocks.
    bool LoadUserConfig(const std::vector<uint8_t>& file) {
        const auto blocks = UserConfigBlocks(file);
        if (blocks.size() < 3 || blocks[1].size() != 14 || blocks[2].size() != 17) return false;
        screen = blocks[1];
        game = blocks[2];
        return true;
    }
    bool LoadAppConfig(const std::vector<uint8_t>& file) {
        if (file.size() != 196 || file[0] != 192) return false;
        settings.assign(file.begin() + 4, file.end());
        return true;
    }

    uint8_t* SettingsBlock() override { return settings.empty() ? nullptr : settings.data(); }
    uint8_t* ScreenStateBlock() override { return screen.empty() ? nullptr : screen.data(); }
    uint8_t* GameUserBlock() override { return game.empty() ? nullptr : game.data(); }
    void SetMenuCommandEnabled(int kind, bool enabled) override {
        if (kind >= 0 && kind < 5) menu[kind] = enabled;
    }
    bool IsMenuCommandEnabled(int kind) override { return kind >= 0 && kind < 5 && menu[kind]; }
    uint8_t MenuShown() override { return menuShown; }
    uint8_t MenuDialogState() override { return menuDialog; }
    bool ScreenModeSwitchOn() override { return screenModeSwitch; }
    void SendWindowMessage(uint32_t message, uint32_t wParam, bool synchronous) override {
        calls.push_back((synchronous ? "send " : "post ") + std::to_string(message) + " " + std::to_string(wParam));
    }
    void BeginModal() override { calls.push_back("begin modal"); }
    void EndModal() override { calls.push_back("end modal"); }
    void SetFrameLoopRunning(bool running) override { calls.push_back(running ? "frames on" : "frames off"); }
    uint8_t RequestMessageBox(uint8_t kind, const char* text, uint8_t iconKind, const char* caption) override {
        calls.push_back("box " + std::to_string(kind) + " " + (text ? text : "<null>") + " " +
                        std::to_string(iconKind) + " " + (caption ? caption : "<null>"));
        return answer;
    }
    uint8_t RequestDialog(const char* text, uint8_t style, int32_t value) override {
        calls.push_back("dialog " + std::string(text ? text : "<null>") + " " + std::to_string(style) + " " +
                        std::to_string(value));
        return answer;
    }
    std::string Title() override { return title; }
    std::string SaveFolder() override { return saveFolder; }
    void SetFrameSkipping(bool on) override { skipping = on; }
    int32_t FramesPerSecond() override { return fps; }
    void SetGlyphCacheLimit(int32_t limit) override { glyphLimit = limit; }
    bool TakeScreenModeChanged() override {
        const bool was = screenModeChanged;
        screenModeChanged = false;
        return was;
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

    std::vector<uint8_t> settings, screen, game;
    bool menu[5] = {true, true, true, true, true};
    uint8_t menuShown = 0, menuDialog = 0;
    std::vector<std::string> calls;
    bool screenModeSwitch = false;
    uint8_t answer = 0;
    std::string title = "Pellmark", saveFolder = "Z:\\SAVE\\";
    bool skipping = false;
    int32_t fps = 0, glyphLimit = 0;
    bool screenModeChanged = false;
    InputManager* input = nullptr;
    ActionMap* actions = nullptr;
    void* module = nullptr;
    int32_t cursorX = 0, cursorY = 0, mouseCursor = -1;
    uint8_t edge = 0;
};

}  // namespace pmk::testsupport
