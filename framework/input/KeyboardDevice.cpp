#include "framework/input/KeyboardDevice.h"

#include "platform/win/KeyState.h"
#include "platform/win/ScanCodeMap.h"

namespace pmk {
namespace {

constexpr uint8_t kDownBit = 0x80;
constexpr uint8_t kPressedFlag = 0x01;
constexpr uint8_t kRepeatFlag = 0x02;
constexpr uint8_t kCollectingMask = 0xF0;

uint8_t AsyncDownByte(uint8_t virtualKey) {
    // Bits 8-15 of the async state: bit 7 of the byte is the key-down bit.
    return static_cast<uint8_t>(static_cast<uint16_t>(platform::GetAsyncKeyState(virtualKey)) >> 8);
}

}  // namespace

KeyboardDevice::KeyboardDevice() {
    ClearState();
    ReadLockKeys();
}

bool KeyboardDevice::IsDown(uint8_t key) const { return Latest()[key].load(std::memory_order_relaxed) & kDownBit; }

bool KeyboardDevice::IsPressed(uint8_t key) const {
    return !(Previous()[key].load(std::memory_order_relaxed) & kDownBit) &&
           (Latest()[key].load(std::memory_order_relaxed) & kDownBit);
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
    for (Buffer& b : state_) {
        for (auto& byte : b) byte.store(0, std::memory_order_relaxed);
    }
}

void KeyboardDevice::UpdateLockKey(uint32_t virtualKey) {
    uint8_t bit = static_cast<uint8_t>(platform::GetKeyState(static_cast<int>(virtualKey)) & 1);
    switch (virtualKey) {
        case platform::VK_CAPITAL: capsLock_.store(bit, std::memory_order_relaxed); break;
        case platform::VK_NUMLOCK: numLock_.store(bit, std::memory_order_relaxed); break;
        case platform::VK_SCROLL: scrollLock_.store(bit, std::memory_order_relaxed); break;
        default: break;
    }
}

void KeyboardDevice::ReadLockKeys() {
    UpdateLockKey(platform::VK_SCROLL);
    UpdateLockKey(platform::VK_CAPITAL);
    UpdateLockKey(platform::VK_NUMLOCK);
}

void KeyboardDevice::StoreAndFlip(const uint8_t* bytes) {
    Buffer& w = WriteBuffer();
    for (size_t k = 0; k < 256; ++k) w[k].store(bytes[k], std::memory_order_relaxed);
    Flip();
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
    uint8_t bytes[256];
    int32_t hr = device_->GetDeviceState(sizeof bytes, bytes);
    if (hr == DI_OK) {
        StoreAndFlip(bytes);
        return 0;
    }
    if (hr == DIERR_INPUTLOST || hr == DIERR_NOTACQUIRED) device_->Acquire();
    ClearState();
    return 2;
}

// --- Polled ------------------------------------------------------------------

int Win32Keyboard::Poll() {
    uint8_t bytes[256] = {};
    for (const platform::KeyTableRow& row : platform::kKeyTable) bytes[row.scanCode] = AsyncDownByte(row.virtualKey);
    StoreAndFlip(bytes);
    return 0;
}

int PolledKeyboard::Poll() {
    uint8_t bytes[256] = {};
    for (uint8_t r : platform::kShortList) {
        const platform::KeyTableRow& row = platform::kKeyTable[r];
        bytes[row.scanCode] = AsyncDownByte(row.virtualKey);
    }
    StoreAndFlip(bytes);
    return 0;
}

// --- Window messages -------------------------------------------------------

MessageKeyboard::MessageKeyboard() {
    // A later row wins a shared virtual key: Shift, Ctrl and Alt map to the left keys.
    for (const platform::KeyTableRow& row : platform::kKeyTable) vkMap_[row.virtualKey] = row.scanCode;
}

void MessageKeyboard::OnKeyDown(uint32_t virtualKey, intptr_t lParam) {
    uint8_t k = ScanCodeOf(virtualKey);
    state_[1][k].store(kDownBit, std::memory_order_relaxed);
    bool repeat = (static_cast<uint32_t>(lParam) >> 30) & 1;
    if (repeat && !RepeatCountsAsPress()) return;
    uint8_t flags = kPressedFlag;
    if (repeat) flags |= kRepeatFlag;
    // Only the first press since the last poll is recorded.
    std::atomic<uint8_t>& cell = state_[0][k];
    uint8_t old = cell.load(std::memory_order_relaxed);
    do {
        if (old & kCollectingMask) return;
    } while (!cell.compare_exchange_weak(old, static_cast<uint8_t>(old | (flags << 4)), std::memory_order_acq_rel,
                                         std::memory_order_relaxed));
}

void MessageKeyboard::OnKeyUp(uint32_t virtualKey, intptr_t) {
    state_[1][ScanCodeOf(virtualKey)].store(0, std::memory_order_relaxed);
}

int MessageKeyboard::Poll() {
    // One atomic step per key moves the collected events into view, so an
    // event lands either in this poll or in the next, never in between.
    for (auto& cell : state_[0]) {
        uint8_t old = cell.load(std::memory_order_relaxed);
        while (!cell.compare_exchange_weak(old, static_cast<uint8_t>(old >> 4), std::memory_order_acq_rel,
                                           std::memory_order_relaxed)) {
        }
    }
    return 0;
}

bool MessageKeyboard::IsDown(uint8_t key) const { return state_[1][key].load(std::memory_order_relaxed) & kDownBit; }

bool MessageKeyboard::IsPressed(uint8_t key) const {
    return state_[0][key].load(std::memory_order_acquire) & kPressedFlag;
}

bool MessageKeyboard::IsRepeat(uint8_t key) const {
    return state_[0][key].load(std::memory_order_acquire) & kRepeatFlag;
}

}  // namespace pmk
