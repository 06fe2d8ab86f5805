#pragma once
// The mouse of the input manager, by input kind: DirectInput (0), the async
// button state (1) or window messages (2). It reports buttons and the wheel;
// the position is the application's logical mouse point, seen through a
// pointer. It also owns the cursor's look: the shape, the balancing of the
// system cursor's show count, and an optional animated cursor drawn as a
// render item of the display.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "framework/core/RecursiveLock.h"
#include "framework/input/InputDevice.h"
#include "platform/input/DirectInput.h"
#include "platform/win/Cursor.h"
#include "platform/win/Window.h"

namespace pmk {

// The logical mouse position: (-1, -1) outside or unavailable, -2 in one
// coordinate in a margin of a stretched full-screen picture.
struct MousePoint {
    int32_t x = -1;
    int32_t y = -1;
};

// The display's render item as the animated cursor drives it (an image item
// or a textured quad item; the display adapts its items to this).
class CursorRenderItem {
public:
    virtual ~CursorRenderItem() = default;
    // 0 image item, 4 textured quad item, anything else unusable.
    virtual uint8_t GetKind() const = 0;
    // The item holds an image (or texture) whose validity query answers non-zero.
    virtual bool HasUsableSource() const = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual void SetPosition(int32_t x, int32_t y) = 0;
    // Width of the source (texture) rectangle, right - left.
    virtual int32_t GetSourceWidth() const = 0;
    virtual void GetSourceOffset(int32_t* x, int32_t* y) const = 0;
    // The source (texture) offset, no rectangle: ImageItem::SetPlacement or
    // TexturedQuadItem::SetTextureRect.
    virtual bool SetSourceOffset(int32_t x, int32_t y) = 0;
};

class MouseDevice : public InputDevice {
public:
    MouseDevice();
    ~MouseDevice() override = default;

    bool IsDown(uint8_t key) const override;
    bool IsPressed(uint8_t key) const override;
    int FirstDownKey() const override;
    int FirstPressedKey() const override;
    // From any thread: queries read released until the next poll.
    void ClearState() override;
    // From any thread: the presses no poll has read yet are dropped, and every button down now
    // reads released until a poll sees it up, so a click on a dialog drawn over the game (its
    // release too, when it comes after the dialog) is the dialog's alone.
    void HoldBackButtonsDown();
    virtual int32_t GetWheelDelta() const;
    virtual EInputKind GetKind() const = 0;
    virtual void Acquire() {}
    virtual void Unacquire() { ClearState(); }
    virtual int Poll() = 0;
    // WM_MOUSEWHEEL; true when taken.
    virtual bool OnWheel(uintptr_t wParam) { return false; }
    // WM_xBUTTONDOWN / UP for buttons 0-2 (message mouse only).
    virtual void ButtonDown(int button) {}
    virtual void ButtonUp(int button) {}

    void SetPositionSource(const MousePoint* source) { positionSource_ = source; }
    // Outside: the source says negative, unless one coordinate is the margin marker -2.
    bool IsOutside() const;

    // 0, or 1 when neither the resource nor the shape index gives a cursor
    // (the cursor is then null, so the client area shows none).
    int SetCursorShape(uint8_t shapeIndex, platform::HINSTANCE module, uint32_t resourceId);
    platform::HCURSOR GetCursor() const { return cursor_.load(std::memory_order_acquire); }
    uint8_t GetShapeIndex() const { return shapeIndex_; }
    // Drives the display count across zero exactly, however unbalanced.
    void ShowSystemCursor(bool show);
    // With a message id the window thread applies it (the count belongs to its queue).
    void SetSystemCursorVisible(bool show, platform::HWND window, uint32_t message);
    void SetCursorVisible(bool show, platform::HWND window, uint32_t message);
    bool SystemCursorWish() const { return systemCursorWish_.load(std::memory_order_relaxed); }
    bool SystemCursorShown() const { return systemCursorShown_.load(std::memory_order_relaxed); }
    bool CursorWish() const { return cursorWish_; }

    // 0 set (or cleared with a null item), 1 image item without a usable
    // image, 2 textured quad without a usable texture, 3 any other kind.
    int SetAnimatedCursor(CursorRenderItem* item, int32_t frameCount, uint32_t frameTime, bool pingPong, int32_t hotX,
                          int32_t hotY);
    void SetAnimatedCursorVisible(bool show);
    // Every frame: follows the position and steps the frames.
    void DrawAnimatedCursor();
    int32_t CurrentFrame() const { return currentFrame_; }
    uint16_t ButtonCount() const { return buttonCount_; }
    uint16_t AxisCount() const { return axisCount_; }

protected:
    // What one poll saw.
    struct State {
        int32_t dx = 0;
        int32_t dy = 0;
        int32_t wheel = 0;
        std::array<uint8_t, 4> buttons{};  // bit 7 down
        uint8_t pressed = 0;               // bit n: button n went down since the poll before (message mouse)
    };
    bool Cleared() const { return cleared_.load(std::memory_order_acquire); }
    // With lock_ held, on the game thread: a poll's state becomes the latest.
    void Commit(const State& state);
    // On the window thread: a later wheel message before the poll replaces an earlier one.
    void StoreWheel(uintptr_t wParam);
    virtual bool ButtonPressedNow(int b) const;
    // With lock_ held: the presses waiting for the next poll are forgotten; down: the buttons down now.
    virtual void DropPendingPresses(const std::array<bool, 3>& down) = 0;

    // The game thread's copy: only Poll writes it, queries read it without the lock.
    State latest_;
    State previous_;
    // Taken by Poll and by everything another thread hands to the next poll.
    RecursiveLock lock_;
    int16_t pendingWheel_ = 0;  // under lock_: the last wheel message since the poll
    // Atomic: set by ClearState on any thread and read by queries without the lock; Poll drops it.
    std::atomic<bool> cleared_{false};
    std::array<bool, 3> heldBack_{};  // under lock_: read released until a poll sees them up
    const MousePoint* positionSource_ = nullptr;
    // Atomic, one handle on its own: set on the game thread, handed to WM_SETCURSOR on the window thread.
    std::atomic<platform::HCURSOR> cursor_{nullptr};
    uint8_t shapeIndex_ = 0;
    // Atomic, two independent flags: each read and written on the window thread and on the game thread.
    std::atomic<bool> systemCursorWish_{true};
    std::atomic<bool> systemCursorShown_{true};
    bool animatedCursorShown_ = false;
    bool cursorWish_ = true;
    uint16_t buttonCount_ = 0;
    uint16_t axisCount_ = 0;
    CursorRenderItem* item_ = nullptr;
    int32_t frameCount_ = 0;
    int32_t frameWidth_ = 0;
    int32_t firstFrameX_ = 0;
    int32_t firstFrameY_ = 0;
    int32_t hotX_ = 0;
    int32_t hotY_ = 0;
    int32_t currentFrame_ = -1;
    uint32_t frameTime_ = 0;
    uint32_t cycleLength_ = 0;
    uint32_t cycleStart_ = 0;
};

class DirectInputMouse final : public MouseDevice {
public:
    ~DirectInputMouse() override { Release(); }
    // 0 success, 1 no interface, 2 device creation failed, 3 data format
    // refused, 4 cooperative level refused, 5 axis mode refused.
    int Create(platform::IDirectInputA* directInput, platform::HWND window, bool absolute);
    void Release();
    EInputKind GetKind() const override { return kInputDirectInput; }
    void Acquire() override;
    void Unacquire() override;
    int Poll() override;

protected:
    void DropPendingPresses(const std::array<bool, 3>& down) override;

private:
    std::unique_ptr<platform::IDirectInputDevice2A> device_;
    bool absolute_ = false;
};

class PolledMouse final : public MouseDevice {
public:
    PolledMouse();
    EInputKind GetKind() const override { return kInputPolled; }
    int Poll() override;
    bool OnWheel(uintptr_t wParam) override;

protected:
    void DropPendingPresses(const std::array<bool, 3>& down) override;
};

// Buttons and the wheel from window messages: as the message keyboard, the
// held buttons and the presses since the last poll wait under the lock, and
// each poll takes them whole.
class MessageMouse final : public MouseDevice {
public:
    EInputKind GetKind() const override { return kInputMessages; }
    int Poll() override;
    void ClearState() override;
    bool OnWheel(uintptr_t wParam) override;
    void ButtonDown(int button) override;
    void ButtonUp(int button) override;

protected:
    bool ButtonPressedNow(int b) const override;
    void DropPendingPresses(const std::array<bool, 3>& down) override;

private:
    State pending_;  // under lock_, written on the window thread
    // Atomic hint, set under lock_ with every change: a poll with nothing new
    // skips the lock, so a busy poller never starves the window thread.
    std::atomic<bool> changed_{false};
};

}  // namespace pmk
