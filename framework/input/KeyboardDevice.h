#pragma once
// The keyboard of the input manager, by input kind: DirectInput (0), the
// async key state of all table keys (1), window messages (2) or the async key
// state of the short list (3). All answer in DIK scan codes from the game
// thread's copy of the last two polls, which queries read without a lock.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "framework/core/RecursiveLock.h"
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
    // From any thread: queries read released until the next poll, which
    // then takes every key as newly down.
    void ClearState() override;
    // From any thread: the key reads released from the next poll on until a poll sees it up, so
    // the press that fired a window shortcut (Alt+Enter) is not also the game's.
    void HoldBackUntilReleased(uint8_t key);
    // From any thread: every key down now reads released until a poll sees it up, so the keys
    // that answered a dialog drawn over the game are not also the game's. (A keyboard that cannot
    // be read between polls holds back the keys down at its next poll.)
    void HoldBackKeysDown();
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
    bool ScrollLock() const { return LockKey(kScrollLockBit); }
    bool CapsLock() const { return LockKey(kCapsLockBit); }
    bool NumLock() const { return LockKey(kNumLockBit); }

    // Auto-repeat key-downs count as presses (message keyboard only).
    void SetRepeatCountsAsPress(bool on);
    bool RepeatCountsAsPress() const;
    uint32_t KeyCount() const { return keyCount_; }

protected:
    // One byte per scan code, bit 7 down.
    using Keys = std::array<uint8_t, 256>;
    static constexpr uint8_t kScrollLockBit = 1;
    static constexpr uint8_t kCapsLockBit = 2;
    static constexpr uint8_t kNumLockBit = 4;

    bool LockKey(uint8_t bit) const { return (lockKeys_.load(std::memory_order_relaxed) & bit) != 0; }
    bool Cleared() const { return cleared_.load(std::memory_order_acquire); }
    // With lock_ held, on the game thread: a poll's keys become the latest.
    void Commit(const Keys& keys);
    bool HeldBack(uint8_t key) const { return heldBack_[key]; }  // with lock_ held
    // With lock_ held: the keys down now, read apart from a poll; false when the kind cannot.
    virtual bool ReadKeysNow(Keys* keys) const { return false; }

    // The game thread's copy: only Poll writes it.
    Keys latest_{};
    Keys previous_{};
    // Taken by Poll and by everything another thread hands to the next poll.
    mutable RecursiveLock lock_;
    bool repeatCountsAsPress_ = true;   // under lock_: the window thread reads it
    std::array<bool, 256> heldBack_{};  // under lock_
    bool holdBackDown_ = false;         // under lock_
    // Atomic: set by ClearState on any thread and read by queries without the lock; Poll drops it.
    std::atomic<bool> cleared_{false};
    // Atomic: each bit is re-read on its own key-down, on the window thread, and is not tied to a poll.
    std::atomic<uint8_t> lockKeys_{0};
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
    Win32Keyboard();
    EInputKind GetKind() const override { return kInputPolled; }
    int Poll() override;

protected:
    bool ReadKeysNow(Keys* keys) const override;
};

// Polls the short list only.
class PolledKeyboard final : public KeyboardDevice {
public:
    PolledKeyboard();
    EInputKind GetKind() const override { return kInputPolledKeyboardOnly; }
    int Poll() override;

protected:
    bool ReadKeysNow(Keys* keys) const override;
};

// Fed by key messages on the window thread and polled on the game thread.
// The messages write the held keys and the first press of each key since the
// last poll under the lock; each poll takes both whole, so a press between
// two polls shows for exactly one poll and none is lost.
class MessageKeyboard final : public KeyboardDevice {
public:
    MessageKeyboard();
    EInputKind GetKind() const override { return kInputMessages; }
    int Poll() override;
    void ClearState() override;
    bool IsPressed(uint8_t key) const override;
    bool IsRepeat(uint8_t key) const override;
    void OnKeyDown(uint32_t virtualKey, intptr_t lParam);
    void OnKeyUp(uint32_t virtualKey, intptr_t lParam);
    uint8_t ScanCodeOf(uint32_t virtualKey) const { return vkMap_[virtualKey & 0xFF]; }

protected:
    bool ReadKeysNow(Keys* keys) const override {
        *keys = held_;
        return true;
    }

private:
    std::array<uint8_t, 256> vkMap_{};
    // Under lock_, written on the window thread.
    Keys held_{};
    Keys events_{};  // 1 pressed, 2 that press was an auto-repeat
    // Atomic hint, set under lock_ with every change: a poll with nothing new
    // skips the lock, so a busy poller never starves the window thread.
    std::atomic<bool> changed_{false};
    // The game thread's copy of events_ from the last poll.
    Keys polledEvents_{};
};

}  // namespace pmk
