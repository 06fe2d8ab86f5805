#pragma once
// A UI container for tests: the cursor is a point the test sets, the devices
// are message-fed ones of a real input manager (keys and buttons injected,
// then Poll), and everything the container is asked to do for its controls
// (cursor warps and shapes, sounds, clicked values, commands, hints, IME) is
// recorded. Pending typed input goes to the focused element as the script UI
// root hands it on.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/input/ActionMap.h"
#include "framework/input/InputManager.h"
#include "framework/input/KeyboardDevice.h"
#include "framework/input/MouseDevice.h"
#include "platform/win/KeyState.h"
#include "text_ui/controls/UiContainer.h"
#include "text_ui/controls/UiElement.h"

namespace pmk::testsupport {

// Virtual keys the action map binds: buttons 0 up, 1 down, 2 left, 3 right, 4 decide.
inline constexpr uint32_t kVkLeft = 0x25;
inline constexpr uint32_t kVkUp = 0x26;
inline constexpr uint32_t kVkRight = 0x27;
inline constexpr uint32_t kVkDown = 0x28;
inline constexpr uint32_t kButtonVks[5] = {kVkUp, kVkDown, kVkLeft, kVkRight, platform::VK_RETURN};

class ScriptedUiContainer : public UiContainer {
public:
    struct Sound {
        std::string name;  // "" for none
        int32_t number;
        bool operator==(const Sound&) const = default;
    };
    struct Command {
        std::string command;
        std::string argument;
        int32_t value;
        bool operator==(const Command&) const = default;
    };
    struct Hint {
        std::string text;  // "" when hidden
        int32_t x;
        int32_t y;
        bool operator==(const Hint&) const = default;
    };
    struct Point {
        int32_t x;
        int32_t y;
        bool operator==(const Point&) const = default;
    };

    ScriptedUiContainer() {
        input_.CreateDevices(window_, kInputMessages, kInputMessages);
        input_.CreateActionMap(5, &actions_);
        auto* keyboard = static_cast<MessageKeyboard*>(input_.GetKeyboard());
        for (uint32_t b = 0; b < 5; ++b) actions_->Bind(b, 0, keyboard->ScanCodeOf(kButtonVks[b]));
        input_.GetMouse()->SetPositionSource(&mouse_);
        input_.Activate();
        input_.Poll();
    }
    ~ScriptedUiContainer() override {
        // The base destructor calls back into the virtuals of a container already gone.
        while (PopChildList() == 0) {
        }
        RemoveAllChildren();
    }

    // --- Environment -------------------------------------------------------
    void GetCursorPos(int32_t* x, int32_t* y) override {
        *x = cursor.x;
        *y = cursor.y;
    }
    void SetCursorPos(int32_t x, int32_t y) override {
        warps.push_back({x, y});
        if (warpsMoveCursor) cursor = {x, y};
    }
    bool SetCursorShape(int32_t shape) override {
        shapes.push_back(shape);
        shape_ = shape;
        return true;
    }
    int GetCursorShape() override { return shape_; }
    int GetScreenWidth() override { return screenWidth; }
    int GetScreenHeight() override { return screenHeight; }
    uint8_t GetFocusCursorMode() override { return focusCursorMode; }
    int PlayControlSound(const char* name, int32_t number, int32_t, int32_t) override {
        sounds.push_back({name ? name : "", number});
        return 0;
    }
    void RunControlCommand(const char* command, const char* argument, int32_t value) override {
        commands.push_back({command ? command : "", argument ? argument : "", value});
    }
    void SetClickedValue(int32_t value) override { clicked.push_back(value); }
    void SetImeOpen(bool open) override { imeRequests.push_back(open); }
    ActionMap* GetActionMap() override { return actions_; }
    KeyboardDevice* GetKeyboard() override { return input_.GetKeyboard(); }
    MouseDevice* GetMouse() override { return input_.GetMouse(); }
    void ShowHint(const char* text, int32_t x, int32_t y) override { hints.push_back({text ? text : "", x, y}); }
    void HideHintWindow() override { hints.push_back({"", -1, -1}); }
    bool HandleTextInput(UiElement* focused) override {
        if (!focused) return false;
        if (pendingKey) {
            uint8_t key = pendingKey;
            pendingKey = 0;
            return focused->OnKeyDown(key);
        }
        if (!pendingText.empty()) {
            std::string text;
            text.swap(pendingText);
            return focused->OnChar(text.data(), static_cast<int32_t>(text.size()));
        }
        return false;
    }

    // --- Input -------------------------------------------------------------
    // Each step polls the devices first, as a frame does.
    int Update(uint32_t now) override {
        input_.Poll();
        return UiContainer::Update(now);
    }

    // Press or release a virtual key; the next Update sees it.
    void Key(uint32_t vk, bool down) {
        if (down) {
            input_.OnKeyDown(vk, platform::MakeKeyLParam(1, 0, false, false, false));
        } else {
            input_.OnKeyUp(vk, platform::MakeKeyLParam(1, 0, false, true, true));
        }
    }
    // Action button 0-4 pressed (and held until Release).
    void Press(uint32_t button) { Key(kButtonVks[button], true); }
    void Release(uint32_t button) { Key(kButtonVks[button], false); }
    void MouseButton(int button, bool down) {
        if (button == 0) down ? input_.OnLButtonDown() : input_.OnLButtonUp();
        if (button == 1) down ? input_.OnRButtonDown() : input_.OnRButtonUp();
    }
    // A poll outside Update.
    void Poll() { input_.Poll(); }
    void MoveTo(int32_t x, int32_t y) {
        cursor = {x, y};
        mouse_.x = x;
        mouse_.y = y;
    }
    void ClearRecords() {
        warps.clear();
        shapes.clear();
        sounds.clear();
        commands.clear();
        clicked.clear();
        hints.clear();
        imeRequests.clear();
    }

    Point cursor{-1, -1};
    bool warpsMoveCursor = true;
    int32_t screenWidth = 640;
    int32_t screenHeight = 480;
    uint8_t focusCursorMode = 0;
    uint8_t pendingKey = 0;
    std::string pendingText;

    std::vector<Point> warps;
    std::vector<int32_t> shapes;
    std::vector<Sound> sounds;
    std::vector<Command> commands;
    std::vector<int32_t> clicked;
    std::vector<Hint> hints;
    std::vector<bool> imeRequests;

private:
    const platform::HWND window_ = reinterpret_cast<platform::HWND>(uintptr_t{0x1000});  // stored only
    InputManager input_;
    ActionMap* actions_ = nullptr;
    MousePoint mouse_;
    int32_t shape_ = 0;
};

}  // namespace pmk::testsupport
