/*
 * Brings three ways of reading the mouse to one pair of states, latest_ and previous_, which the
 * queries compare without a lock. A successful poll builds a State and hands it to Commit, which
 * applies a waiting clear and masks held-back buttons; the message mouse skips Commit when nothing
 * has changed. The wheel and button messages wait under lock_ for the next poll, while a clear
 * silences the queries at once. The cursor code shares only the position source with this, and
 * DrawAnimatedCursor has to run each frame to move the item.
 */
#include "framework/input/MouseDevice.h"

#include "platform/core/Clock.h"
#include "platform/input/InputSource.h"
#include "platform/win/KeyState.h"
#include "platform/win/Message.h"

namespace pmk {
namespace {

constexpr uint8_t kDownBit = 0x80;

// Standard shapes by index; 13 and up give no cursor.
constexpr uint32_t kStandardCursors[13] = {
    platform::IDC_ARROW,    platform::IDC_CROSS,   platform::IDC_HELP,     platform::IDC_IBEAM,
    platform::IDC_NO,       platform::IDC_SIZEALL, platform::IDC_SIZENESW, platform::IDC_SIZENS,
    platform::IDC_SIZENWSE, platform::IDC_SIZEWE,  platform::IDC_UPARROW,  platform::IDC_APPSTARTING,
    platform::IDC_WAIT,
};

constexpr int kButtonVk[3] = {platform::VK_LBUTTON, platform::VK_RBUTTON, platform::VK_MBUTTON};

constexpr uint8_t kItemImage = 0;
constexpr uint8_t kItemTexturedQuad = 4;

}  // namespace

MouseDevice::MouseDevice() = default;

// A negative coordinate counts as outside, but -2 in either one wins: (-1, -1) is outside, (-2,
// 10) is not. Without a position source nothing is outside, so the queries still answer.
bool MouseDevice::IsOutside() const {
    if (!positionSource_) return false;
    int32_t x = positionSource_->x;
    int32_t y = positionSource_->y;
    if (x == -2 || y == -2) return false;
    return x < 0 || y < 0;
}

// A press is an edge between two polls. Commit empties previous_ after a clear, so a button the
// next poll finds down counts as a new press.
bool MouseDevice::ButtonPressedNow(int b) const {
    return !(previous_.buttons[b] & kDownBit) && (latest_.buttons[b] & kDownBit);
}

bool MouseDevice::IsDown(uint8_t key) const {
    if (IsOutside() || Cleared()) return false;
    if (key < 3) return latest_.buttons[key] & kDownBit;
    if (key == 3) return latest_.wheel > 0;
    if (key == 4) return latest_.wheel < 0;
    return false;
}

// Keys 3 and 4 are the wheel up and down. A turn is a press only when the poll before saw no
// wheel: after a still wheel, polls of 120, 120, 0, 120 press on the first and the fourth.
bool MouseDevice::IsPressed(uint8_t key) const {
    if (IsOutside() || Cleared()) return false;
    if (key < 3) return ButtonPressedNow(key);
    if (key == 3) return previous_.wheel == 0 && latest_.wheel > 0;
    if (key == 4) return previous_.wheel == 0 && latest_.wheel < 0;
    return false;
}

int MouseDevice::FirstDownKey() const {
    if (IsOutside() || Cleared()) return -1;
    for (int b = 0; b < 3; ++b) {
        if (latest_.buttons[b] & kDownBit) return b;
    }
    if (latest_.wheel > 0) return 3;
    if (latest_.wheel < 0) return 4;
    return -1;
}

int MouseDevice::FirstPressedKey() const {
    if (IsOutside() || Cleared()) return -1;
    for (int b = 0; b < 3; ++b) {
        if (ButtonPressedNow(b)) return b;
    }
    if (previous_.wheel != 0) return -1;
    if (latest_.wheel > 0) return 3;
    if (latest_.wheel < 0) return 4;
    return -1;
}

int32_t MouseDevice::GetWheelDelta() const { return IsOutside() || Cleared() ? 0 : latest_.wheel; }

// Only the flag changes here; the old states stay until Commit takes the flag. The lock has to be
// recursive, since DirectInputMouse::Poll calls this while holding it.
void MouseDevice::ClearState() {
    LockGuard guard(lock_);
    cleared_.store(true, std::memory_order_release);
}

void MouseDevice::HoldBackButtonsDown() {
    LockGuard guard(lock_);
    // The host's button state, which every kind's source follows: a dialog keeps the button
    // messages from the window, not from the state.
    std::array<bool, 3> down{};
    for (int b = 0; b < 3; ++b) {
        down[b] = (static_cast<uint16_t>(platform::GetKeyState(kButtonVk[b])) & 0x8000) != 0;
        if (down[b]) heldBack_[b] = true;
    }
    DropPendingPresses(down);
}

void MouseDevice::Commit(const State& state) {
    // Taking the flag lets the queries answer again, and the empty previous_ keeps anything from
    // before the clear out of the comparison.
    if (cleared_.exchange(false, std::memory_order_acq_rel)) {
        previous_ = State{};
    } else {
        previous_ = latest_;
    }
    latest_ = state;
    // A held-back button is masked until it has been up once: polls of down, down, up, down read
    // released, released, released, pressed. previous_ later copies the masked state, so the
    // masking itself makes no edge.
    for (int b = 0; b < 3; ++b) {
        if (!heldBack_[b]) continue;
        if (latest_.buttons[b] & kDownBit) {
            latest_.buttons[b] = 0;
            // The message mouse takes presses from this bit, not from the buttons.
            latest_.pressed = static_cast<uint8_t>(latest_.pressed & ~(1u << b));
        } else {
            heldBack_[b] = false;
        }
    }
}

void MouseDevice::StoreWheel(uintptr_t wParam) {
    LockGuard guard(lock_);
    // The turn is the signed high word: 0xFF880000 gives 0xFF88, which is -120.
    pendingWheel_ = static_cast<int16_t>(static_cast<uint16_t>(wParam >> 16));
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
        // ShowCursor returns the new count, and the cursor shows from 0 up. From -3 this takes
        // three calls, giving -2, -1, 0; hiding from 1 takes two, giving 0 and -1.
        while (platform::ShowCursor(true) < 0) {}
    } else {
        while (platform::ShowCursor(false) >= 0) {}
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
    // A refusal with 1 or 2 leaves the earlier item in use; an unusable kind takes it away.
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
        // The source rectangle must stand on the first frame at this point; the other frames are
        // taken to lie to its right, one width apart.
        frameWidth_ = item->GetSourceWidth();
        item->GetSourceOffset(&firstFrameX_, &firstFrameY_);
    }
    item_ = item;
    frameCount_ = frameCount;
    frameTime_ = frameTime;
    // A ping-pong cycle goes up and back to frame 0: 4 frames give 2 * 4 - 1 = 7 steps, 0 1 2 3 2
    // 1 0, and at 100 ms each a cycle of 700.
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
    // Here any negative coordinate hides the item, the margin marker -2 too, unlike in IsOutside.
    // animatedCursorShown_ stays set, so the item returns with the position.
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
        // Unsigned subtraction holds across the timer's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
        uint32_t t = now - cycleStart_;
        // Keeps t below the cycle length. A late draw starts a new cycle at now instead of
        // catching up.
        if (t >= cycleLength_) {
            cycleStart_ = now;
            t = 0;
        }
        // With 4 ping-pong frames of 100 ms, t = 450 is step 4, which folds back to 2 * 4 - 4 - 2
        // = frame 2. A plain cycle never reaches frameCount_ here.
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
    // DirectInput wants the format, the cooperative level and the axis mode set while the device
    // is not acquired, so Acquire comes last.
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

void DirectInputMouse::DropPendingPresses(const std::array<bool, 3>&) {
    platform::RestartMouseSample(platform::InputSerial());
}

void DirectInputMouse::Unacquire() {
    if (device_) device_->Unacquire();
    // The queries read the stored states, so without the clear a held button would stay down while
    // nothing is polled.
    ClearState();
}

int DirectInputMouse::Poll() {
    using namespace platform;
    if (!device_) return 1;
    // The lock keeps a clear from the window thread out of the middle of a poll.
    LockGuard guard(lock_);
    DIMOUSESTATE m{};
    int32_t hr = device_->GetDeviceState(sizeof m, &m);
    if (hr == DI_OK) {
        State s;
        s.dx = m.lX;
        s.dy = m.lY;
        s.wheel = m.lZ;
        for (int b = 0; b < 4; ++b) s.buttons[b] = m.rgbButtons[b];
        Commit(s);
        return 0;
    }
    // This poll still fails with 2; a device regained here is read by the next one.
    if (hr == DIERR_INPUTLOST || hr == DIERR_NOTACQUIRED) device_->Acquire();
    ClearState();
    return 2;
}

// --- Polled --------------------------------------------------------------------

// Clicks from before the mouse was made are not its own.
PolledMouse::PolledMouse() { DropPendingPresses({}); }

// In GetAsyncKeyState bit 15 is down now and bit 0 is pressed since the last call, which the call
// resets. A click between two polls therefore reads down in one poll and up in the next.
int PolledMouse::Poll() {
    LockGuard guard(lock_);
    State s;
    for (int b = 0; b < 3; ++b) {
        // A button pressed since the previous poll reads as down even when let go before this one:
        // a slow frame must not eat a click.
        s.buttons[b] = (static_cast<uint16_t>(platform::GetAsyncKeyState(kButtonVk[b])) & 0x8001) ? 0x80 : 0;
    }
    s.wheel = pendingWheel_;
    pendingWheel_ = 0;
    Commit(s);
    return 0;
}

void PolledMouse::DropPendingPresses(const std::array<bool, 3>&) {
    // Called for its side effect: reading a button resets its pressed-since bit, so the next poll
    // does not see the old click.
    for (int vk : kButtonVk) platform::GetAsyncKeyState(vk);
}

bool PolledMouse::OnWheel(uintptr_t wParam) {
    StoreWheel(wParam);
    return true;
}

// --- Window messages -------------------------------------------------------

bool MessageMouse::OnWheel(uintptr_t wParam) {
    LockGuard guard(lock_);
    StoreWheel(wParam);
    changed_.store(true, std::memory_order_release);
    return true;
}

void MessageMouse::ButtonDown(int button) {
    if (button < 0 || button > 2) return;
    LockGuard guard(lock_);
    pending_.buttons[button] = kDownBit;
    // The bit outlives ButtonUp until the next poll, so a quick click still gives IsPressed while
    // IsDown stays false.
    pending_.pressed = static_cast<uint8_t>(pending_.pressed | (1u << button));
    changed_.store(true, std::memory_order_release);
}

void MessageMouse::ButtonUp(int button) {
    if (button < 0 || button > 2) return;
    LockGuard guard(lock_);
    pending_.buttons[button] = 0;
    changed_.store(true, std::memory_order_release);
}

void MessageMouse::ClearState() {
    // The wheel waiting for the poll stays, as on the other mice.
    LockGuard guard(lock_);
    pending_ = State{};
    // Sends the next poll through Commit, which takes cleared_; on the short path the flag would
    // stay set and the queries silent.
    changed_.store(true, std::memory_order_release);
    cleared_.store(true, std::memory_order_release);
}

int MessageMouse::Poll() {
    // The hint is taken before the lock: a change that comes in between sets it again, which costs
    // at most one more pass through Commit but loses nothing.
    if (!changed_.exchange(false, std::memory_order_acq_rel)) {
        // The held buttons stand; no press and no wheel wait.
        previous_ = latest_;
        // Zeroed after the copy, so previous_ still holds the last turn and IsPressed can tell a
        // going wheel from a new turn.
        latest_.pressed = 0;
        latest_.wheel = 0;
        return 0;
    }
    LockGuard guard(lock_);
    State s = pending_;
    s.wheel = pendingWheel_;
    pendingWheel_ = 0;
    Commit(s);
    pending_.pressed = 0;
    return 0;
}

void MessageMouse::DropPendingPresses(const std::array<bool, 3>& down) {
    // The messages went to the dialog: a button let go on it would otherwise stay held here.
    for (int b = 0; b < 3; ++b) pending_.buttons[b] = down[b] ? kDownBit : 0;
    pending_.pressed = 0;
    changed_.store(true, std::memory_order_release);
}

// Uses the press bits instead of comparing states, so a button let go and pressed again between
// two polls is a new press.
bool MessageMouse::ButtonPressedNow(int b) const { return latest_.pressed & (1u << b); }

}  // namespace pmk
