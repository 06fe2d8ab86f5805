/*
 * Reads joysticks through DirectInput or the multimedia interface and reduces both to the same
 * record of x, y and button bytes. Create or Open picks a free entry in gJoystickSlots, derives
 * the thresholds from the axis ranges and claims the slot. Each successful Poll hands its reading
 * to Commit, which shifts the latest record to the previous one; the key queries compare the two.
 * A clear only raises cleared_, and the next Commit drops it, so the records themselves are
 * written on the polling side alone.
 */
#include "framework/input/JoystickDevice.h"

#include <cstring>
#include <type_traits>

#include "platform/input/JoystickApi.h"

namespace pmk {

JoystickSlotTable gJoystickSlots;

namespace {

// DirectInput marks a pressed button with this bit; the multimedia poll writes the same one, so
// Holds serves both.
constexpr uint8_t kDownBit = 0x80;

// Thresholds at one and two thirds of [min, max], truncating, without overflow.
template <typename T>
void Thirds(T min, T max, int32_t* low, int32_t* high) {
    using Wide = std::conditional_t<std::is_signed_v<T>, int64_t, uint64_t>;
    *low = static_cast<int32_t>((2 * static_cast<Wide>(min) + static_cast<Wide>(max)) / 3);
    *high = static_cast<int32_t>((static_cast<Wide>(min) + 2 * static_cast<Wide>(max)) / 3);
}

}  // namespace

JoystickDevice::JoystickDevice() = default;

JoystickDevice::~JoystickDevice() = default;

// Holds compares strictly, so a stick exactly on a threshold points nowhere. For a range of 0 to
// 65535 the thresholds are 21845 and 43690: x = 21845 is neutral, 21844 is left.
JoystickDevice::Record JoystickDevice::Neutral() const {
    Record r;
    r.x = left_;
    r.y = up_;
    return r;
}

bool JoystickDevice::Holds(const Record& s, uint8_t key) const {
    switch (key) {
    case 0: return s.y < up_;
    case 1: return s.y > down_;
    case 2: return s.x < left_;
    case 3: return s.x > right_;
    default: {
        // Keys 0 to 3 are taken above, so the subtraction cannot wrap; key 5 is button 1. Codes
        // past the button count read released.
        uint32_t n = key - 4u;
        return n < buttons_ && (s.buttons[n] & kDownBit);
    }
    }
}

bool JoystickDevice::IsDown(uint8_t key) const { return Cleared() ? Holds(Neutral(), key) : Holds(latest_, key); }

bool JoystickDevice::IsPressed(uint8_t key) const {
    return !Cleared() && !Holds(previous_, key) && Holds(latest_, key);
}

int JoystickDevice::FirstDownKey() const {
    for (uint32_t k = 0; k < 4 + buttons_; ++k) {
        if (IsDown(static_cast<uint8_t>(k))) return static_cast<int>(k);
    }
    return -1;
}

int JoystickDevice::FirstPressedKey() const {
    for (uint32_t k = 0; k < 4 + buttons_; ++k) {
        if (IsPressed(static_cast<uint8_t>(k))) return static_cast<int>(k);
    }
    return -1;
}

// The records are left alone because queries read them without the lock. Poll calls this while
// holding the lock, which works because the lock is recursive.
void JoystickDevice::ClearState() {
    LockGuard guard(lock_);
    cleared_.store(true, std::memory_order_release);
}

void JoystickDevice::Commit(int32_t x, int32_t y, const uint8_t* buttons, uint32_t n) {
    // After a clear the comparison starts from neutral, so a button held down across it counts as
    // newly pressed at the next successful poll.
    previous_ = cleared_.exchange(false, std::memory_order_acq_rel) ? Neutral() : latest_;
    latest_ = Record{};
    latest_.x = x;
    latest_.y = y;
    for (uint32_t b = 0; b < n && b < kStateButtons; ++b) latest_.buttons[b] = buttons[b];
}

void JoystickDevice::SetButtonCount(uint32_t reported) {
    reportedButtons_ = reported;
    // The state record holds 32 buttons; a device reporting more must not
    // make the queries read past it.
    buttons_ = reported < kStateButtons ? reported : kStateButtons;
}

void JoystickDevice::SetName(const char* productName) {
    name_ = std::make_unique<std::string>(productName && productName[0] ? productName : "Unknown");
}

void JoystickDevice::GiveSlotBack() {
    if (slot_ >= 0 && slot_ < 16) gJoystickSlots.slots[slot_].inUse = false;
}

void JoystickDevice::Release() {
    // The slot goes back while slot_ still names it; once it is -1, a second Release frees
    // nothing.
    GiveSlotBack();
    slot_ = -1;
    left_ = right_ = up_ = down_ = 0;
    reportedButtons_ = buttons_ = 0;
    axes_ = 0;
    ClearState();  // the thresholds are 0 now: neutral is all zero
}

// --- DirectInput -----------------------------------------------------------

namespace {

// Fills slots in the order devices are reported; returning false ends the enumeration once all 16
// are used.
bool EnumCallback(const platform::DIDEVICEINSTANCEA* instance, void*) {
    if (gJoystickSlots.count >= 16) return false;
    JoystickSlot& slot = gJoystickSlots.slots[gJoystickSlots.count++];
    slot.instance = instance->guidInstance;
    slot.present = true;
    return gJoystickSlots.count < 16;
}

}  // namespace

int DirectInputJoystick::Create(platform::IDirectInputA* directInput, platform::HWND window, int32_t index,
                                bool rescan) {
    using namespace platform;
    if (!directInput || index >= 16) return 1;
    // Giving back this object's own slot first lets it be created again on the same index without
    // being refused as taken.
    Release();
    // A count of 0 also means that nothing was found, so the enumeration repeats on later calls
    // until a joystick turns up.
    if (gJoystickSlots.count == 0 || rescan) {
        gJoystickSlots.count = 0;
        directInput->EnumDevices(DIDEVTYPE_JOYSTICK, EnumCallback, nullptr, DIEDFL_ATTACHEDONLY);
    }
    if (index < 0) {
        for (int32_t i = 0; i < 16; ++i) {
            if (gJoystickSlots.slots[i].present && !gJoystickSlots.slots[i].inUse) {
                index = i;
                break;
            }
        }
        if (index < 0) return 2;
    } else if (!gJoystickSlots.slots[index].present || gJoystickSlots.slots[index].inUse) {
        return 2;
    }
    if (directInput->CreateDevice(gJoystickSlots.slots[index].instance, &device_) != DI_OK || !device_) {
        device_.reset();
        return 3;
    }
    if (device_->SetDataFormat(c_dfDIJoystick) != DI_OK ||
        device_->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND) != DI_OK) {
        Release();
        return 4;
    }
    DIDEVCAPS caps;
    if (device_->GetCapabilities(&caps) != DI_OK) {
        Release();
        return 5;
    }
    SetButtonCount(caps.dwButtons);
    axes_ = static_cast<uint16_t>(caps.dwAxes);
    DIPROPRANGE range;
    range.diph = {24, 16, 0, DIPH_BYOFFSET};
    if (device_->GetProperty(DIPROP_RANGE, &range.diph) != DI_OK) {
        Release();
        return 5;
    }
    Thirds(range.lMin, range.lMax, &left_, &right_);
    // The range is asked for by offset into the joystick state: 0 is lX, and 4 is lY right after
    // it.
    range.diph.dwObj = 4;
    if (device_->GetProperty(DIPROP_RANGE, &range.diph) != DI_OK) {
        Release();
        return 5;
    }
    Thirds(range.lMin, range.lMax, &up_, &down_);
    device_->Acquire();
    // The slot is claimed only after the last step that can fail. The failure paths above call
    // Release with slot_ at -1 and so cannot free a slot another device holds.
    gJoystickSlots.slots[index].inUse = true;
    slot_ = index;
    ClearState();
    DIDEVICEINSTANCEA info;
    SetName(device_->GetDeviceInfo(&info) == DI_OK ? info.tszProductName : nullptr);
    return 0;
}

void DirectInputJoystick::Release() {
    JoystickDevice::Release();
    device_.reset();
}

void DirectInputJoystick::Acquire() {
    if (device_) device_->Acquire();
}

void DirectInputJoystick::Unacquire() {
    if (device_) device_->Unacquire();
    ClearState();
}

int DirectInputJoystick::Poll() {
    using namespace platform;
    if (!device_) return 1;
    // The lock keeps a clear from the window thread out of the middle of a poll.
    LockGuard guard(lock_);
    device_->Poll();
    DIJOYSTATE s{};
    int32_t hr = device_->GetDeviceState(sizeof s, &s);
    if (hr == DI_OK) {
        Commit(s.lX, s.lY, s.rgbButtons, kStateButtons);
        return 0;
    }
    // Reacquiring does not rescue this poll: it still clears and returns 2, and the next one reads
    // the device again.
    if (hr == DIERR_INPUTLOST || hr == DIERR_NOTACQUIRED) device_->Acquire();
    ClearState();
    return 2;
}

// --- Multimedia joystick -----------------------------------------------------

int WinmmJoystick::Open(int32_t index, bool probe, bool claim) {
    using namespace platform;
    Release();
    JoystickSlotTable& t = gJoystickSlots;
    if (t.count == 0) {
        uint32_t n = joyGetNumDevs();
        t.count = static_cast<int32_t>(n < 16 ? n : 16);
    }
    JOYCAPSA caps;
    probed_ = probe;
    if (probe) {
        for (int32_t i = 0; i < t.count; ++i) {
            t.slots[i].present = joyGetDevCapsA(static_cast<uint32_t>(i), &caps, sizeof caps) == JOYERR_NOERROR;
        }
    }
    // Without a claim the index may lie past the table, since the slot entry is then not looked up
    // for it.
    if (claim && index >= t.count) return 1;
    bool haveCaps = false;
    if (index < 0) {
        for (int32_t i = 0; i < t.count && index < 0; ++i) {
            if (claim && t.slots[i].inUse) continue;
            if (probe) {
                // haveCaps stays false here: the probing loop reused caps for every device, so it
                // may describe a later one and has to be read again below.
                if (t.slots[i].present) index = i;
            } else if (joyGetDevCapsA(static_cast<uint32_t>(i), &caps, sizeof caps) == JOYERR_NOERROR) {
                index = i;
                haveCaps = true;
            }
        }
        if (index < 0) return 2;
    } else if (claim && t.slots[index].inUse) {
        return 2;
    }
    if (!haveCaps && joyGetDevCapsA(static_cast<uint32_t>(index), &caps, sizeof caps) != JOYERR_NOERROR) return 3;
    JOYINFO info;
    // Capabilities can be had for a joystick that is not plugged in; reading a position shows that
    // it answers.
    if (joyGetPos(static_cast<uint32_t>(index), &info) != JOYERR_NOERROR) return 4;
    open_ = true;
    Thirds(caps.wXmin, caps.wXmax, &left_, &right_);
    Thirds(caps.wYmin, caps.wYmax, &up_, &down_);
    slot_ = index;
    SetButtonCount(caps.wNumButtons);
    axes_ = static_cast<uint16_t>(caps.wNumAxes);
    if (claim) t.slots[index].inUse = true;
    claimed_ = claim;
    ClearState();
    SetName(caps.szPname);
    return 0;
}

void WinmmJoystick::GiveSlotBack() {
    // A device opened without a claim must not mark the slot free, because another device may hold
    // it.
    if (claimed_) JoystickDevice::GiveSlotBack();
}

void WinmmJoystick::Release() {
    // The base class calls GiveSlotBack, which tests claimed_, so the flag is cleared only
    // afterwards.
    JoystickDevice::Release();
    open_ = false;
    claimed_ = false;
}

void WinmmJoystick::Unacquire() {
    if (open_) ClearState();
}

int WinmmJoystick::Poll() {
    using namespace platform;
    if (!open_) return 1;
    LockGuard guard(lock_);
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t mask = 0;
    uint32_t r;
    // JOYINFO reports four buttons at most; a device with more needs the extended call.
    if (reportedButtons_ <= 4) {
        JOYINFO info;
        r = joyGetPos(static_cast<uint32_t>(slot_), &info);
        x = info.wXpos;
        y = info.wYpos;
        mask = info.wButtons;
    } else {
        JOYINFOEX info;
        info.dwFlags = JOY_RETURNALL;
        r = joyGetPosEx(static_cast<uint32_t>(slot_), &info);
        x = info.dwXpos;
        y = info.dwYpos;
        mask = info.dwButtons;
    }
    if (r != JOYERR_NOERROR) {
        ClearState();
        return 2;
    }
    mask &= 0xFFFF;  // this interface carries buttons 0-15 only
    uint8_t buttons[kStateButtons];
    // Bit n of the mask becomes byte n: a mask of 5 sets buttons 0 and 2. Bytes from buttons_ on
    // stay unset, and Commit is told not to read them.
    for (uint32_t n = 0; n < buttons_; ++n) buttons[n] = ((mask >> n) & 1) ? kDownBit : 0;
    Commit(static_cast<int32_t>(x & 0xFFFF), static_cast<int32_t>(y & 0xFFFF), buttons, buttons_);
    return 0;
}

}  // namespace pmk
