#pragma once
// Joysticks: the stick reduced to four directions by thresholds at one and two
// thirds of each axis range, and up to 32 buttons. DirectInputJoystick when the
// input manager has DirectInput, WinmmJoystick otherwise. A process-wide table
// of 16 slots keeps two devices from opening the same joystick.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "framework/core/RecursiveLock.h"
#include "framework/input/InputDevice.h"
#include "platform/input/DirectInput.h"

namespace pmk {

struct JoystickSlot {
    platform::DiGuid instance;  // DirectInput only
    bool present = false;
    bool inUse = false;
};

struct JoystickSlotTable {
    std::array<JoystickSlot, 16> slots;
    int32_t count = 0;  // 0 = not yet enumerated
};

// Enumerated once per process unless a device asks for a rescan. Used on the
// thread that creates devices.
extern JoystickSlotTable gJoystickSlots;

class JoystickDevice : public InputDevice {
public:
    static constexpr uint32_t kStateButtons = 32;

    JoystickDevice();
    ~JoystickDevice() override;

    bool IsDown(uint8_t key) const override;
    bool IsPressed(uint8_t key) const override;
    int FirstDownKey() const override;
    int FirstPressedKey() const override;
    // From any thread: queries read neutral (no direction, no button) until
    // the next poll, which then compares against neutral.
    void ClearState() override;
    virtual void Acquire() {}
    virtual void Unacquire() { ClearState(); }
    virtual int Poll() = 0;
    // Gives the slot back, zeroes state, thresholds and counts.
    virtual void Release();

    int32_t GetSlot() const { return slot_; }
    uint32_t ReportedButtonCount() const { return reportedButtons_; }
    uint32_t ButtonCount() const { return buttons_; }
    uint16_t AxisCount() const { return axes_; }
    const std::string* GetName() const { return name_.get(); }
    int32_t LeftThreshold() const { return left_; }
    int32_t RightThreshold() const { return right_; }
    int32_t UpThreshold() const { return up_; }
    int32_t DownThreshold() const { return down_; }

protected:
    // What one poll saw.
    struct Record {
        int32_t x = 0;
        int32_t y = 0;
        std::array<uint8_t, kStateButtons> buttons{};  // bit 7 down
    };
    bool Cleared() const { return cleared_.load(std::memory_order_acquire); }
    // The stick centred by the thresholds, no button.
    Record Neutral() const;
    // With lock_ held: a poll's position and first n buttons become the latest.
    void Commit(int32_t x, int32_t y, const uint8_t* buttons, uint32_t n);
    bool Holds(const Record& s, uint8_t key) const;
    void SetButtonCount(uint32_t reported);
    void SetName(const char* productName);
    virtual void GiveSlotBack();

    int32_t slot_ = -1;
    // The game thread's copy: only Poll writes it, queries read it without the lock.
    Record latest_;
    Record previous_;
    // Taken by Poll and by a clear from another thread, so neither lands inside the other.
    RecursiveLock lock_;
    // Atomic: set by ClearState on any thread and read by queries without the lock; Poll drops it.
    std::atomic<bool> cleared_{false};
    int32_t left_ = 0;
    int32_t right_ = 0;
    int32_t up_ = 0;
    int32_t down_ = 0;
    uint32_t reportedButtons_ = 0;
    uint32_t buttons_ = 0;  // at most the 32 of the state record
    uint16_t axes_ = 0;
    std::unique_ptr<std::string> name_;
};

class DirectInputJoystick final : public JoystickDevice {
public:
    ~DirectInputJoystick() override { Release(); }
    // 0 success, 1 no interface or index >= 16, 2 no such joystick or already
    // taken, 3 device creation failed, 4 data format or cooperative level
    // refused, 5 capabilities or axis ranges unavailable. Index -1 takes the
    // first free joystick.
    int Create(platform::IDirectInputA* directInput, platform::HWND window, int32_t index, bool rescan);
    void Release() override;
    void Acquire() override;
    void Unacquire() override;
    int Poll() override;

private:
    std::unique_ptr<platform::IDirectInputDevice2A> device_;
};

class WinmmJoystick final : public JoystickDevice {
public:
    ~WinmmJoystick() override { Release(); }
    // 0 success, 1 index out of range (with claim), 2 no free joystick or
    // already taken, 3 capabilities unavailable, 4 position unavailable.
    // Without claim the slot is only read, not taken.
    int Open(int32_t index, bool probe, bool claim);
    void Release() override;
    void Unacquire() override;
    int Poll() override;
    bool IsOpen() const { return open_; }

protected:
    void GiveSlotBack() override;

private:
    bool open_ = false;
    bool probed_ = false;
    bool claimed_ = false;
};

}  // namespace pmk
