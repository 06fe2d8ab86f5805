#include "framework/input/KeyboardDevice.h"

#include <array>
#include <utility>
#include <vector>

#include "platform/input/InputSource.h"
#include "platform/win/KeyState.h"
#include "platform/win/ScanCodeMap.h"

namespace pmk {
namespace {

constexpr uint8_t kDownBit = 0x80;
constexpr uint8_t kPressedFlag = 0x01;
constexpr uint8_t kRepeatFlag = 0x02;

// The modifiers a press is remembered with: the host's bit for each, and the bit a message
// keyboard's press record carries it in.
struct Modifier {
    uint8_t bit;
    uint8_t eventBit;
    uint8_t virtualKey;
};
constexpr Modifier kModifiers[] = {
    {platform::kPressShift, 0x10, platform::VK_SHIFT},
    {platform::kPressControl, 0x20, platform::VK_CONTROL},
    {platform::kPressAlt, 0x40, platform::VK_MENU},
};

// Keys the window takes with Alt, whether or not anything answers them: Enter (the screen mode) and
// a letter (a menu's access key).
bool WindowsWithAlt(uint8_t virtualKey) {
    return virtualKey == platform::VK_RETURN || (virtualKey >= 'A' && virtualKey <= 'Z');
}

// While such a key's last press is one made with Alt (and not Ctrl, which makes it another
// character on some keyboards), a poll reads it released.
void DropKeysPressedWithAlt(std::array<uint8_t, 256>& keys) {
    for (const platform::KeyTableRow& row : platform::kKeyTable) {
        if (!WindowsWithAlt(row.virtualKey)) continue;
        const uint8_t with = platform::PressModifiers(row.virtualKey);
        if ((with & platform::kPressAlt) && !(with & platform::kPressControl)) keys[row.scanCode] = 0;
    }
}

// The async state of each virtual key, read once per poll: the read takes the key's press since the
// previous one, which every row sharing the key must see.
class AsyncKeys {
public:
    // A key pressed since the previous poll reads as down even when it was let go before this one:
    // on a busy machine a frame can last longer than a tap.
    uint8_t DownByte(uint8_t virtualKey) {
        if (!read_[virtualKey]) {
            read_[virtualKey] = true;
            state_[virtualKey] = static_cast<uint16_t>(platform::GetAsyncKeyState(virtualKey));
        }
        return (state_[virtualKey] & 0x8001) ? kDownBit : 0;
    }

    // The modifiers the presses read so far came with (each key's last press since the previous poll).
    uint8_t PressedWith() const {
        uint8_t modifiers = 0;
        for (size_t vk = 0; vk < read_.size(); ++vk) {
            if (read_[vk] && (state_[vk] & 0x0001)) modifiers |= platform::PressModifiers(static_cast<int>(vk));
        }
        return modifiers;
    }

private:
    std::array<bool, 256> read_{};
    std::array<uint16_t, 256> state_{};
};

// Presses from before the keyboard was made are not its own.
void ForgetEarlierPresses() {
    for (const platform::KeyTableRow& row : platform::kKeyTable) platform::GetAsyncKeyState(row.virtualKey);
}

// The async state of the rows as one poll's keys. A key pressed since the previous poll reads with
// the modifiers it was pressed with, though they may have come up since: Shift+F1 tapped between
// two polls is Shift+F1, not F1.
template <typename Rows>
std::array<uint8_t, 256> ReadAsyncKeys(const Rows& rows) {
    std::array<uint8_t, 256> keys{};
    AsyncKeys async;
    for (const platform::KeyTableRow& row : rows) keys[row.scanCode] = async.DownByte(row.virtualKey);
    const uint8_t with = async.PressedWith();
    if (with == 0) return keys;
    for (const platform::KeyTableRow& row : rows) {
        for (const Modifier& m : kModifiers) {
            if ((with & m.bit) && row.virtualKey == m.virtualKey) keys[row.scanCode] = kDownBit;
        }
    }
    return keys;
}

// The rows of the short list.
std::vector<platform::KeyTableRow> ShortListRows() {
    std::vector<platform::KeyTableRow> rows;
    for (uint8_t r : platform::kShortList) rows.push_back(platform::kKeyTable[r]);
    return rows;
}

}  // namespace

KeyboardDevice::KeyboardDevice() { ReadLockKeys(); }

bool KeyboardDevice::IsDown(uint8_t key) const { return !Cleared() && (latest_[key] & kDownBit); }

bool KeyboardDevice::IsPressed(uint8_t key) const {
    return !Cleared() && !(previous_[key] & kDownBit) && (latest_[key] & kDownBit);
}

int KeyboardDevice::FirstDownKey() const {
    for (int k = 0; k < 256; ++k) {
        if (IsDown(static_cast<uint8_t>(k))) return k;
    }
    return -1;
}

int KeyboardDevice::FirstPressedKey() const {
    for (int k = 0; k < 256; ++k) {
        if (IsPressed(static_cast<uint8_t>(k))) return k;
    }
    return -1;
}

void KeyboardDevice::ClearState() {
    LockGuard guard(lock_);
    cleared_.store(true, std::memory_order_release);
}

void KeyboardDevice::HoldBackUntilReleased(uint8_t key) {
    LockGuard guard(lock_);
    heldBack_[key] = true;
}

void KeyboardDevice::HoldBackKeysDown() {
    LockGuard guard(lock_);
    Keys now{};
    if (!ReadKeysNow(&now)) {
        holdBackDown_ = true;
        return;
    }
    for (size_t k = 0; k < now.size(); ++k) {
        if (now[k] & kDownBit) heldBack_[k] = true;
    }
}

void KeyboardDevice::Commit(const Keys& keys) {
    if (cleared_.exchange(false, std::memory_order_acq_rel)) {
        previous_.fill(0);
    } else {
        previous_ = latest_;
    }
    latest_ = keys;
    if (std::exchange(holdBackDown_, false)) {
        for (size_t k = 0; k < latest_.size(); ++k) {
            if (latest_[k] & kDownBit) heldBack_[k] = true;
        }
    }
    for (size_t k = 0; k < latest_.size(); ++k) {
        if (!heldBack_[k]) continue;
        if (latest_[k] & kDownBit)
            latest_[k] = 0;
        else
            heldBack_[k] = false;
    }
}

void KeyboardDevice::SetRepeatCountsAsPress(bool on) {
    LockGuard guard(lock_);
    repeatCountsAsPress_ = on;
}

bool KeyboardDevice::RepeatCountsAsPress() const {
    LockGuard guard(lock_);
    return repeatCountsAsPress_;
}

void KeyboardDevice::UpdateLockKey(uint32_t virtualKey) {
    uint8_t bit = 0;
    switch (virtualKey) {
    case platform::VK_CAPITAL: bit = kCapsLockBit; break;
    case platform::VK_NUMLOCK: bit = kNumLockBit; break;
    case platform::VK_SCROLL: bit = kScrollLockBit; break;
    default: return;
    }
    if (platform::GetKeyState(static_cast<int>(virtualKey)) & 1) {
        lockKeys_.fetch_or(bit, std::memory_order_relaxed);
    } else {
        lockKeys_.fetch_and(static_cast<uint8_t>(~bit), std::memory_order_relaxed);
    }
}

void KeyboardDevice::ReadLockKeys() {
    UpdateLockKey(platform::VK_SCROLL);
    UpdateLockKey(platform::VK_CAPITAL);
    UpdateLockKey(platform::VK_NUMLOCK);
}

// --- DirectInput -----------------------------------------------------------

int DirectInputKeyboard::Create(platform::IDirectInputA* directInput, platform::HWND window) {
    using namespace platform;
    if (!directInput) return 1;
    Release();
    if (directInput->CreateDevice(GUID_SysKeyboard, &device_) != DI_OK || !device_) {
        device_.reset();
        return 2;
    }
    if (device_->SetDataFormat(c_dfDIKeyboard) != DI_OK) {
        Release();
        return 3;
    }
    if (device_->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND) != DI_OK) {
        Release();
        return 4;
    }
    DIDEVCAPS caps;
    if (device_->GetCapabilities(&caps) == DI_OK) keyCount_ = caps.dwButtons;
    device_->Acquire();
    return 0;
}

void DirectInputKeyboard::Release() {
    device_.reset();
    ClearState();
    keyCount_ = 0;
}

void DirectInputKeyboard::Acquire() {
    if (device_) device_->Acquire();
}

void DirectInputKeyboard::Unacquire() {
    if (device_) device_->Unacquire();
    ClearState();
}

int DirectInputKeyboard::Poll() {
    using namespace platform;
    if (!device_) return 1;
    // The lock keeps a clear from the window thread out of the middle of a poll.
    LockGuard guard(lock_);
    Keys keys;
    int32_t hr = device_->GetDeviceState(sizeof keys, keys.data());
    if (hr == DI_OK) {
        DropKeysPressedWithAlt(keys);
        Commit(keys);
        return 0;
    }
    if (hr == DIERR_INPUTLOST || hr == DIERR_NOTACQUIRED) device_->Acquire();
    ClearState();
    return 2;
}

// --- Polled ------------------------------------------------------------------

Win32Keyboard::Win32Keyboard() { ForgetEarlierPresses(); }

bool Win32Keyboard::ReadKeysNow(Keys* keys) const {
    *keys = ReadAsyncKeys(platform::kKeyTable);
    return true;
}

int Win32Keyboard::Poll() {
    LockGuard guard(lock_);
    Keys keys = ReadAsyncKeys(platform::kKeyTable);
    DropKeysPressedWithAlt(keys);
    Commit(keys);
    return 0;
}

PolledKeyboard::PolledKeyboard() { ForgetEarlierPresses(); }

bool PolledKeyboard::ReadKeysNow(Keys* keys) const {
    static const std::vector<platform::KeyTableRow> rows = ShortListRows();
    *keys = ReadAsyncKeys(rows);
    return true;
}

int PolledKeyboard::Poll() {
    static const std::vector<platform::KeyTableRow> rows = ShortListRows();
    LockGuard guard(lock_);
    Keys keys = ReadAsyncKeys(rows);
    DropKeysPressedWithAlt(keys);
    Commit(keys);
    return 0;
}

// --- Window messages -------------------------------------------------------

MessageKeyboard::MessageKeyboard() {
    // A later row wins a shared virtual key: Shift, Ctrl and Alt map to the left keys.
    for (const platform::KeyTableRow& row : platform::kKeyTable) vkMap_[row.virtualKey] = row.scanCode;
}

void MessageKeyboard::OnKeyDown(uint32_t virtualKey, intptr_t lParam) {
    uint8_t k = ScanCodeOf(virtualKey);
    bool repeat = (static_cast<uint32_t>(lParam) >> 30) & 1;
    LockGuard guard(lock_);
    if (!(held_[k] & kDownBit)) {
        // Alt+Enter and Alt with a letter belong to the window (the screen mode, a menu's access key),
        // whether or not anything takes them.
        const bool control = held_[ScanCodeOf(platform::VK_CONTROL)] & kDownBit;
        if (WindowsWithAlt(static_cast<uint8_t>(virtualKey)) && (lParam & platform::kKeyAltContext) && !control) {
            HoldBackUntilReleased(k);
        }
        // The modifiers held at the press go to the poll with it.
        for (const Modifier& m : kModifiers) {
            if (held_[ScanCodeOf(m.virtualKey)] & kDownBit) events_[k] |= m.eventBit;
        }
    }
    held_[k] = kDownBit;
    changed_.store(true, std::memory_order_release);
    if (repeat && !repeatCountsAsPress_) return;
    // Only the first press since the last poll is recorded: a repeat after it stays a plain press.
    if (events_[k] & kPressedFlag) return;
    events_[k] |= static_cast<uint8_t>(repeat ? kPressedFlag | kRepeatFlag : kPressedFlag);
}

void MessageKeyboard::OnKeyUp(uint32_t virtualKey, intptr_t) {
    LockGuard guard(lock_);
    held_[ScanCodeOf(virtualKey)] = 0;
    changed_.store(true, std::memory_order_release);
}

void MessageKeyboard::ClearState() {
    LockGuard guard(lock_);
    held_.fill(0);
    events_.fill(0);
    changed_.store(true, std::memory_order_release);
    cleared_.store(true, std::memory_order_release);
}

int MessageKeyboard::Poll() {
    if (!changed_.exchange(false, std::memory_order_acq_rel)) {
        // The held keys stand and no press waits.
        previous_ = latest_;
        polledEvents_.fill(0);
        return 0;
    }
    LockGuard guard(lock_);
    // A held-back key's presses since the last poll were the shortcut's.
    for (size_t k = 0; k < events_.size(); ++k) {
        if (HeldBack(static_cast<uint8_t>(k))) events_[k] = 0;
    }
    // A press since the last poll reads with the modifiers it was pressed with, though they may
    // have come up since (Shift+F1 tapped between two polls).
    Keys keys = held_;
    bool added = false;
    for (size_t k = 0; k < events_.size(); ++k) {
        if (!(events_[k] & kPressedFlag)) continue;
        for (const Modifier& m : kModifiers) {
            uint8_t& modifier = keys[ScanCodeOf(m.virtualKey)];
            if ((events_[k] & m.eventBit) && !(modifier & kDownBit)) {
                modifier = kDownBit;
                added = true;
            }
        }
    }
    Commit(keys);
    // Keys held back from this poll on (those down as a dialog closed) take no press with them.
    for (size_t k = 0; k < events_.size(); ++k) {
        if (HeldBack(static_cast<uint8_t>(k))) events_[k] = 0;
    }
    polledEvents_ = events_;
    events_.fill(0);
    // The modifiers lent to this poll are let go at the next.
    if (added) changed_.store(true, std::memory_order_release);
    return 0;
}

bool MessageKeyboard::IsPressed(uint8_t key) const { return !Cleared() && (polledEvents_[key] & kPressedFlag); }

bool MessageKeyboard::IsRepeat(uint8_t key) const { return !Cleared() && (polledEvents_[key] & kRepeatFlag); }

}  // namespace pmk
