#pragma once
// The keyboard of the input manager, by input kind: DirectInput (0), the
// async key state of all table keys (1), window messages (2) or the async key
// state of the short list (3). All answer in DIK scan codes from two state
// buffers: the one the next poll writes and the latest.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "framework/input/InputDevice.h"
#include "platform/input/DirectInput.h"

namespace pmk {

class KeyboardDevice : public InputDevice {
public:
    KeyboardDevice();
    ~KeyboardDevice() override = default;

    bool IsDown(uint8_t key) const override;
    bool IsPressed(uint8_t key) const override;
    int FirstDownKey() const override;
    int FirstPressedKey() const override;
    void ClearState() override;
    // The press seen this poll was an auto-repeat (message keyboard only).
    virtual bool IsRepeat(uint8_t key) const { return false; }
    virtual EInputKind GetKind() const = 0;
    virtual void Acquire() {}
    virtual void Unacquire() { ClearState(); }
    // 0 success.
    virtual int Poll() = 0;

    // For Caps Lock, Num Lock and Scroll Lock key-downs: re-reads that toggle.
    void UpdateLockKey(uint32_t virtualKey);
    void ReadLockKeys();
    bool ScrollLock() const { return scrollLock_.load(std::memory_order_relaxed) != 0; }
    bool CapsLock() const { return capsLock_.load(std::memory_order_relaxed) != 0; }
    bool NumLock() const { return numLock_.load(std::memory_order_relaxed) != 0; }

    // Auto-repeat key-downs count as presses (message keyboard only).
    void SetRepeatCountsAsPress(bool on) { repeatCountsAsPress_.store(on ? 1 : 0, std::memory_order_relaxed); }
    bool RepeatCountsAsPress() const { return repeatCountsAsPress_.load(std::memory_order_relaxed) != 0; }
    uint32_t KeyCount() const { return keyCount_; }

protected:
    using Buffer = std::array<std::atomic<uint8_t>, 256>;
    Buffer& Latest() { return state_[1 - writeIndex_]; }
    const Buffer& Latest() const { return state_[1 - writeIndex_]; }
    const Buffer& Previous() const { return state_[writeIndex_]; }
    Buffer& WriteBuffer() { return state_[writeIndex_]; }
    void Flip() { writeIndex_ = static_cast<uint8_t>(1 - writeIndex_); }
    // Writes a poll's bytes into the buffer the poll owns and flips.
    void StoreAndFlip(const uint8_t* bytes);

    uint8_t writeIndex_ = 0;
    // Atomic bytes: the message keyboard writes them on the window thread.
    std::array<Buffer, 2> state_;
    std::atomic<uint8_t> scrollLock_{0};
    std::atomic<uint8_t> capsLock_{0};
    std::atomic<uint8_t> numLock_{0};
    std::atomic<uint8_t> repeatCountsAsPress_{1};
    uint32_t keyCount_ = 0;
};

class DirectInputKeyboard final : public KeyboardDevice {
public:
    ~DirectInputKeyboard() override { Release(); }
    // 0 success, 1 no interface, 2 device creation failed, 3 data format
    // refused, 4 cooperative level refused.
    int Create(platform::IDirectInputA* directInput, platform::HWND window);
    void Release();
    EInputKind GetKind() const override { return kInputDirectInput; }
    void Acquire() override;
    void Unacquire() override;
    int Poll() override;

private:
    std::unique_ptr<platform::IDirectInputDevice2A> device_;
};

// Polls the async state of every row of the key table.
class Win32Keyboard final : public KeyboardDevice {
public:
    EInputKind GetKind() const override { return kInputPolled; }
    int Poll() override;
};

// Polls the short list only.
class PolledKeyboard final : public KeyboardDevice {
public:
    EInputKind GetKind() const override { return kInputPolledKeyboardOnly; }
    int Poll() override;
};

// Fed by key messages on the window thread and polled on the game thread.
// Buffer 1 holds the held keys; buffer 0 holds event flags in two nibbles:
// the high one collects events (bit 4 pressed, bit 5 repeat), the low one is
// what queries see. Each poll moves high to low in one atomic step, so a press
// between two polls shows for exactly one poll and none is lost.
class MessageKeyboard final : public KeyboardDevice {
public:
    MessageKeyboard();
    EInputKind GetKind() const override { return kInputMessages; }
    int Poll() override;
    bool IsDown(uint8_t key) const override;
    bool IsPressed(uint8_t key) const override;
    bool IsRepeat(uint8_t key) const override;
    void OnKeyDown(uint32_t virtualKey, intptr_t lParam);
    void OnKeyUp(uint32_t virtualKey, intptr_t lParam);
    uint8_t ScanCodeOf(uint32_t virtualKey) const { return vkMap_[virtualKey & 0xFF]; }

private:
    std::array<uint8_t, 256> vkMap_{};
};

}  // namespace pmk
