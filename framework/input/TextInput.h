#pragma once
// Typed text for the game's edit boxes without a native edit control: the
// attached window is subclassed so that its key-down and character messages
// are collected, and once per frame the collected key or text goes to the
// receiving UI element. The main window keeps the IME off while nothing is
// attached. Messages arrive on the window thread; delivery runs on the game
// thread (worker-thread mode), so the pending key and text wait under the
// text lock and a delivery takes them in one step.
#include <atomic>
#include <cstdint>

#include "framework/core/RecursiveLock.h"
#include "framework/input/ImeContext.h"
#include "platform/win/Window.h"

namespace pmk {

class TextInputReceiver;

// Private window messages of the text input.
inline constexpr platform::UINT kMsgSetImeEnabled = 0x9007;  // wParam: on
inline constexpr platform::UINT kMsgSetImeOpen = 0x9008;     // wParam: open

class TextInput {
public:
    static constexpr int32_t kCapacity = 32;

    TextInput() = default;
    virtual ~TextInput();
    TextInput(const TextInput&) = delete;
    TextInput& operator=(const TextInput&) = delete;

    // The window whose input context SetImeEnabled switches.
    void SetMainWindow(platform::HWND window) { mainWindow_ = window; }

    // Restores any earlier subclassing, then subclasses the window (null
    // detaches), switching the IME on for typing and off afterwards. 0.
    int AttachTextInput(platform::HWND window);
    // 0, 1 no input method, 2 association failed, 3 removal failed.
    int SetImeEnabled(bool on);
    bool IsImeEnabled() const { return imeEnabled_.load(std::memory_order_acquire); }
    // Asks the attached window to open or close its IME; false when none is attached.
    bool SetTextInputImeOpen(bool open);
    // A pending key first (text waits for the next call), else the collected
    // text once, whole characters only. The receiver's answer; false when
    // nothing was delivered.
    bool DeliverTextInput(TextInputReceiver* receiver);
    // The attached window's procedure (through the thunk).
    virtual platform::LRESULT TextInputWindowProc(platform::HWND window, platform::UINT message,
                                                  platform::WPARAM wParam, platform::LPARAM lParam);

    ImeContext& GetImeContext() { return ime_; }
    platform::HWND GetAttachedWindow() const { return attached_.load(std::memory_order_acquire); }
    int32_t PendingKey() const;

private:
    static platform::LRESULT Thunk(platform::HWND window, platform::UINT message, platform::WPARAM wParam,
                                   platform::LPARAM lParam);
    void RestoreProcedure();

    platform::HWND mainWindow_ = nullptr;
    // Atomic, one flag on its own: set on the window thread, read by an attach on the game thread.
    std::atomic<bool> imeEnabled_{true};
    ImeContext ime_;
    // Under lock_, written on the window thread.
    int32_t pendingKey_ = 0;
    char text_[kCapacity] = {};
    int32_t count_ = 0;
    int32_t delivered_ = 0;
    bool leadPending_ = false;
    // Atomic: set under lock_, but the window procedure reads them without it.
    std::atomic<platform::HWND> attached_{nullptr};
    std::atomic<platform::WNDPROC> savedProc_{nullptr};
    mutable RecursiveLock lock_;
};

}  // namespace pmk
