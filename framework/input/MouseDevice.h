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
    void ClearState() override;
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
    int SetAnimatedCursor(CursorRenderItem* item, int32_t frameCount, uint32_t frameTime, bool pingPong,
                          int32_t hotX, int32_t hotY);
    void SetAnimatedCursorVisible(bool show);
    // Every frame: follows the position and steps the frames.
    void DrawAnimatedCursor();
    int32_t CurrentFrame() const { return currentFrame_; }
    uint16_t ButtonCount() const { return buttonCount_; }
    uint16_t AxisCount() const { return axisCount_; }

protected:
    struct Record {
        int32_t dx = 0;
        int32_t dy = 0;
        // Atomic: Unacquire clears it on the window thread while the game thread asks.
        std::atomic<int32_t> wheel{0};
        // Atomic: the message mouse writes them on the window thread.
        std::array<std::atomic<uint8_t>, 4> buttons{};
    };
    Record& WriteRecord() { return state_[writeIndex_.load(std::memory_order_relaxed)]; }
    const Record& LatestRecord() const { return state_[1 - writeIndex_.load(std::memory_order_acquire)]; }
    const Record& PreviousRecord() const { return state_[writeIndex_.load(std::memory_order_acquire)]; }
    void Flip() { writeIndex_.store(static_cast<uint8_t>(1 - writeIndex_.load()), std::memory_order_release); }
    virtual bool ButtonDownNow(int b) const;
    virtual bool ButtonPressedNow(int b) const;

    std::atomic<uint8_t> writeIndex_{0};
    std::array<Record, 2> state_;
    const MousePoint* positionSource_ = nullptr;
    // Set on the game thread, handed to WM_SETCURSOR on the window thread.
    std::atomic<platform::HCURSOR> cursor_{nullptr};
    uint8_t shapeIndex_ = 0;
    // Both read and written on the window thread and on the game thread.
    std::atomic<bool> systemCursorWish_{true};
    bool animatedCursorShown_ = false;
    bool cursorWish_ = true;
    std::atomic<bool> systemCursorShown_{true};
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

private:
    std::unique_ptr<platform::IDirectInputDevice2A> device_;
    bool absolute_ = false;
};

class PolledMouse final : public MouseDevice {
public:
    EInputKind GetKind() const override { return kInputPolled; }
    int Poll() override;
    bool OnWheel(uintptr_t wParam) override;

private:
    std::atomic<int16_t> pendingWheel_{0};
};

// Buttons from window messages with the two-nibble event flags of the message
// keyboard; the wheel from WM_MOUSEWHEEL.
class MessageMouse final : public MouseDevice {
public:
    EInputKind GetKind() const override { return kInputMessages; }
    int Poll() override;
    bool OnWheel(uintptr_t wParam) override;
    void ButtonDown(int button) override;
    void ButtonUp(int button) override;

protected:
    bool ButtonDownNow(int b) const override;
    bool ButtonPressedNow(int b) const override;

private:
    std::atomic<int16_t> pendingWheel_{0};
};

}  // namespace pmk
