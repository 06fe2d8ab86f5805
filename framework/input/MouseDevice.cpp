#include "framework/input/MouseDevice.h"

#include "platform/core/Clock.h"
#include "platform/win/KeyState.h"
#include "platform/win/Message.h"

namespace pmk {
namespace {

constexpr uint8_t kDownBit = 0x80;

// Standard shapes by index; 13 and up give no cursor.
constexpr uint32_t kStandardCursors[13] = {
    platform::IDC_ARROW,  platform::IDC_CROSS,    platform::IDC_HELP,   platform::IDC_IBEAM,
    platform::IDC_NO,     platform::IDC_SIZEALL,  platform::IDC_SIZENESW, platform::IDC_SIZENS,
    platform::IDC_SIZENWSE, platform::IDC_SIZEWE, platform::IDC_UPARROW, platform::IDC_APPSTARTING,
    platform::IDC_WAIT,
};

constexpr uint8_t kItemImage = 0;
constexpr uint8_t kItemTexturedQuad = 4;

}  // namespace

MouseDevice::MouseDevice() = default;

bool MouseDevice::IsOutside() const {
    if (!positionSource_) return false;
    int32_t x = positionSource_->x;
    int32_t y = positionSource_->y;
    if (x == -2 || y == -2) return false;
    return x < 0 || y < 0;
}

bool MouseDevice::ButtonDownNow(int b) const {
    return LatestRecord().buttons[b].load(std::memory_order_relaxed) & kDownBit;
}

bool MouseDevice::ButtonPressedNow(int b) const {
    return !(PreviousRecord().buttons[b].load(std::memory_order_relaxed) & kDownBit) && ButtonDownNow(b);
}

bool MouseDevice::IsDown(uint8_t key) const {
    if (IsOutside()) return false;
    if (key < 3) return ButtonDownNow(key);
    if (key == 3) return LatestRecord().wheel > 0;
    if (key == 4) return LatestRecord().wheel < 0;
    return false;
}

bool MouseDevice::IsPressed(uint8_t key) const {
    if (IsOutside()) return false;
    if (key < 3) return ButtonPressedNow(key);
    if (key == 3) return PreviousRecord().wheel == 0 && LatestRecord().wheel > 0;
    if (key == 4) return PreviousRecord().wheel == 0 && LatestRecord().wheel < 0;
    return false;
}

int MouseDevice::FirstDownKey() const {
    if (IsOutside()) return -1;
    for (int b = 0; b < 3; ++b) {
        if (ButtonDownNow(b)) return b;
    }
    int32_t wheel = LatestRecord().wheel;
    if (wheel > 0) return 3;
    if (wheel < 0) return 4;
    return -1;
}

int MouseDevice::FirstPressedKey() const {
    if (IsOutside()) return -1;
    for (int b = 0; b < 3; ++b) {
        if (ButtonPressedNow(b)) return b;
    }
    if (PreviousRecord().wheel != 0) return -1;
    int32_t wheel = LatestRecord().wheel;
    if (wheel > 0) return 3;
    if (wheel < 0) return 4;
    return -1;
}

int32_t MouseDevice::GetWheelDelta() const { return IsOutside() ? 0 : LatestRecord().wheel.load(); }

void MouseDevice::ClearState() {
    for (Record& r : state_) {
        r.dx = r.dy = r.wheel = 0;
        for (auto& b : r.buttons) b.store(0, std::memory_order_relaxed);
    }
}

// --- Cursor shape and visibility ---------------------------------------------

int MouseDevice::SetCursorShape(uint8_t shapeIndex, platform::HINSTANCE module, uint32_t resourceId) {
    platform::HCURSOR cursor = nullptr;
    if (resourceId != 0) {
        cursor = platform::LoadCursorA(module, resourceId);
    } else if (shapeIndex < 13) {
        cursor = platform::LoadCursorA(nullptr, kStandardCursors[shapeIndex]);
    }
    cursor_.store(cursor, std::memory_order_release);
    if (!cursor) return 1;
    shapeIndex_ = shapeIndex;
    // Putting the cursor where it is makes the window ask for the shape again.
    int x = 0;
    int y = 0;
    platform::GetCursorPos(&x, &y);
    platform::SetCursorPos(x, y);
    return 0;
}

void MouseDevice::ShowSystemCursor(bool show) {
    if (show) {
        while (platform::ShowCursor(true) < 0) {
        }
    } else {
        while (platform::ShowCursor(false) >= 0) {
        }
    }
    systemCursorShown_.store(show, std::memory_order_relaxed);
}

void MouseDevice::SetSystemCursorVisible(bool show, platform::HWND window, uint32_t message) {
    if (message != 0) {
        platform::SendMessageA(window, message, show ? 1 : 0, 0);
    } else {
        ShowSystemCursor(show);
    }
    systemCursorWish_.store(show, std::memory_order_relaxed);
}

void MouseDevice::SetCursorVisible(bool show, platform::HWND window, uint32_t message) {
    if (item_) {
        SetAnimatedCursorVisible(show);
    } else {
        SetSystemCursorVisible(show, window, message);
    }
    cursorWish_ = show;
}

// --- Animated cursor -----------------------------------------------------------

int MouseDevice::SetAnimatedCursor(CursorRenderItem* item, int32_t frameCount, uint32_t frameTime, bool pingPong,
                                   int32_t hotX, int32_t hotY) {
    if (!item) {
        SetAnimatedCursorVisible(false);
        item_ = nullptr;
        return 0;
    }
    uint8_t kind = item->GetKind();
    if (kind == kItemImage) {
        if (!item->HasUsableSource()) return 1;
    } else if (kind == kItemTexturedQuad) {
        if (!item->HasUsableSource()) return 2;
    } else {
        SetAnimatedCursorVisible(false);
        item_ = nullptr;
        return 3;
    }
    // A negative count is no animation at all.
    if (frameCount < 0) frameCount = 0;
    if (frameCount != 0) {
        frameWidth_ = item->GetSourceWidth();
        item->GetSourceOffset(&firstFrameX_, &firstFrameY_);
    }
    item_ = item;
    frameCount_ = frameCount;
    frameTime_ = frameTime;
    uint64_t frames = pingPong && frameCount > 0 ? 2ull * static_cast<uint64_t>(frameCount) - 1 : frameCount;
    cycleLength_ = static_cast<uint32_t>(frames * frameTime);
    hotX_ = hotX;
    hotY_ = hotY;
    currentFrame_ = -1;
    cycleStart_ = platform::timeGetTime();
    SetAnimatedCursorVisible(cursorWish_);
    return 0;
}

void MouseDevice::SetAnimatedCursorVisible(bool show) {
    animatedCursorShown_ = show;
    if (item_) item_->SetVisible(show);
}

void MouseDevice::DrawAnimatedCursor() {
    if (!item_ || !animatedCursorShown_ || !positionSource_) return;
    int32_t x = positionSource_->x;
    int32_t y = positionSource_->y;
    if (x < 0 || y < 0) {
        item_->SetVisible(false);
        return;
    }
    item_->SetVisible(true);
    item_->SetPosition(x - hotX_, y - hotY_);
    if (frameCount_ == 0) return;
    int32_t frame = 0;
    // A frame time of 0 would divide by zero: the cursor then stays on frame 0.
    if (frameTime_ != 0 && cycleLength_ != 0) {
        uint32_t now = platform::timeGetTime();
        uint32_t t = now - cycleStart_;
        if (t >= cycleLength_) {
            cycleStart_ = now;
            t = 0;
        }
        frame = static_cast<int32_t>(t / frameTime_);
        if (frame >= frameCount_) frame = 2 * frameCount_ - frame - 2;  // the way back of a ping-pong cycle
    }
    if (frame != currentFrame_) {
        item_->SetSourceOffset(firstFrameX_ + frame * frameWidth_, firstFrameY_);
        currentFrame_ = frame;
    }
}

// --- DirectInput -----------------------------------------------------------

int DirectInputMouse::Create(platform::IDirectInputA* directInput, platform::HWND window, bool absolute) {
    using namespace platform;
    if (!directInput) return 1;
    Release();
    if (directInput->CreateDevice(GUID_SysMouse, &device_) != DI_OK || !device_) {
        device_.reset();
        return 2;
    }
    if (device_->SetDataFormat(c_dfDIMouse) != DI_OK) {
        Release();
        return 3;
    }
    if (device_->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND) != DI_OK) {
        Release();
        return 4;
    }
    DIPROPDWORD mode;
    mode.diph = {20, 16, 0, DIPH_DEVICE};
    mode.dwData = absolute ? DIPROPAXISMODE_ABS : DIPROPAXISMODE_REL;
    if (device_->SetProperty(DIPROP_AXISMODE, &mode.diph) != DI_OK) {
        Release();
        return 5;
    }
    absolute_ = absolute;
    DIDEVCAPS caps;
    if (device_->GetCapabilities(&caps) == DI_OK) {
        buttonCount_ = static_cast<uint16_t>(caps.dwButtons);
        axisCount_ = static_cast<uint16_t>(caps.dwAxes);
    }
    device_->Acquire();
    return 0;
}

void DirectInputMouse::Release() {
    device_.reset();
    buttonCount_ = 0;
    axisCount_ = 0;
}

void DirectInputMouse::Acquire() {
    if (device_) device_->Acquire();
}

void DirectInputMouse::Unacquire() {
    if (device_) device_->Unacquire();
    ClearState();
}

int DirectInputMouse::Poll() {
    using namespace platform;
    if (!device_) return 1;
    DIMOUSESTATE m{};
    int32_t hr = device_->GetDeviceState(sizeof m, &m);
    if (hr == DI_OK) {
        Record& r = WriteRecord();
        r.dx = m.lX;
        r.dy = m.lY;
        r.wheel = m.lZ;
        for (int b = 0; b < 4; ++b) r.buttons[b].store(m.rgbButtons[b], std::memory_order_relaxed);
        Flip();
        return 0;
    }
    if (hr == DIERR_INPUTLOST || hr == DIERR_NOTACQUIRED) device_->Acquire();
    ClearState();
    return 2;
}

// --- Polled --------------------------------------------------------------------

int PolledMouse::Poll() {
    static constexpr int kVk[3] = {platform::VK_LBUTTON, platform::VK_RBUTTON, platform::VK_MBUTTON};
    Record& r = WriteRecord();
    for (int b = 0; b < 3; ++b) {
        auto high = static_cast<uint8_t>(static_cast<uint16_t>(platform::GetAsyncKeyState(kVk[b])) >> 8);
        r.buttons[b].store(high, std::memory_order_relaxed);
    }
    r.wheel = pendingWheel_.exchange(0, std::memory_order_acq_rel);
    Flip();
    return 0;
}

bool PolledMouse::OnWheel(uintptr_t wParam) {
    // A later message of the same frame replaces an earlier one.
    pendingWheel_.store(static_cast<int16_t>(static_cast<uint16_t>(wParam >> 16)), std::memory_order_release);
    return true;
}

// --- Window messages -------------------------------------------------------

bool MessageMouse::OnWheel(uintptr_t wParam) {
    pendingWheel_.store(static_cast<int16_t>(static_cast<uint16_t>(wParam >> 16)), std::memory_order_release);
    return true;
}

void MessageMouse::ButtonDown(int button) {
    if (button < 0 || button > 2) return;
    state_[1].buttons[button].store(kDownBit, std::memory_order_relaxed);
    state_[0].buttons[button].fetch_or(0x10, std::memory_order_acq_rel);
}

void MessageMouse::ButtonUp(int button) {
    if (button < 0 || button > 2) return;
    state_[1].buttons[button].store(0, std::memory_order_relaxed);
}

int MessageMouse::Poll() {
    // As the message keyboard: collected presses move into view atomically.
    for (int b = 0; b < 3; ++b) {
        std::atomic<uint8_t>& cell = state_[0].buttons[b];
        uint8_t old = cell.load(std::memory_order_relaxed);
        while (!cell.compare_exchange_weak(old, static_cast<uint8_t>(old >> 4), std::memory_order_acq_rel,
                                           std::memory_order_relaxed)) {
        }
    }
    WriteRecord().wheel = pendingWheel_.exchange(0, std::memory_order_acq_rel);
    Flip();
    return 0;
}

bool MessageMouse::ButtonDownNow(int b) const {
    return state_[1].buttons[b].load(std::memory_order_relaxed) & kDownBit;
}

bool MessageMouse::ButtonPressedNow(int b) const {
    return state_[0].buttons[b].load(std::memory_order_acquire) & 0x01;
}

}  // namespace pmk
