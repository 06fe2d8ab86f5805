/*
 * Gives DirectInput-style keyboard, mouse and joystick devices on top of the backend's shared
 * input state. The creation functions ask the backend what it supports and hand out a DirectInput
 * object, which turns GUIDs into devices once it is initialized. A device needs its data format
 * set and must be acquired before it can be read; each read then fetches the current state instead
 * of a stored one. Losing the focus, for a foreground device, or the stick ends the acquisition at
 * the next read or poll, and the caller has to acquire again.
 */
#include "platform/input/DirectInput.h"

#include <algorithm>
#include <cstring>

#include "platform/backend/Backend.h"
#include "platform/input/InputSource.h"

namespace platform {

const DiGuid GUID_SysKeyboard{
    {0x6F, 0x1D, 0x2B, 0x61, 0xD5, 0xA0, 0x11, 0xCF, 0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const DiGuid GUID_SysMouse{
    {0x6F, 0x1D, 0x2B, 0x60, 0xD5, 0xA0, 0x11, 0xCF, 0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

namespace {

DirectInputSupport Support() { return GetBackend().InputSupport(); }

// Joystick instance GUIDs carry the index and the attach serial, so a stick
// plugged in again is a different device.
DiGuid JoystickGuid(int index, uint32_t serial) {
    DiGuid g;
    g.bytes[0] = 'J';
    g.bytes[1] = static_cast<uint8_t>(index);
    // The serial goes into bytes 4 to 7 in the machine's own byte order; ParseJoystickGuid reads
    // it back the same way, so the two must change together.
    std::memcpy(&g.bytes[4], &serial, sizeof serial);
    return g;
}

// Checks only the mark and the index range. Whether that stick is still attached is for the caller
// to find out by comparing the serial.
bool ParseJoystickGuid(const DiGuid& g, int* index, uint32_t* serial) {
    if (g.bytes[0] != 'J' || g.bytes[1] >= kMaxJoysticks) return false;
    *index = g.bytes[1];
    std::memcpy(serial, &g.bytes[4], sizeof *serial);
    return true;
}

// Cuts a long name to fit and always ends it with a zero: "Mouse" into 4 bytes becomes "Mou". The
// capacity must be at least 1, since capacity - 1 would wrap around at 0.
void CopyName(char* dst, size_t capacity, const std::string& name) {
    size_t n = name.size() < capacity - 1 ? name.size() : capacity - 1;
    std::memcpy(dst, name.data(), n);
    dst[n] = 0;
}

enum class Kind { Keyboard, Mouse, Joystick };

// A device is tied to its kind and, for a stick, to one index and serial for life. Without a call
// to SetCooperativeLevel it behaves as a background device, which the focus does not affect.
class Device final : public IDirectInputDevice2A {
public:
    Device(Kind kind, int joyIndex, uint32_t serial) : kind_(kind), joyIndex_(joyIndex), serial_(serial) {}

    int32_t SetDataFormat(DiDataFormat format) override {
        bool match = (kind_ == Kind::Keyboard && format == DiDataFormat::Keyboard) ||
                     (kind_ == Kind::Mouse && format == DiDataFormat::Mouse) ||
                     (kind_ == Kind::Joystick && format == DiDataFormat::Joystick);
        // A refused format leaves an earlier accepted one in force.
        if (!match) return DIERR_INVALIDPARAM;
        formatSet_ = true;
        return DI_OK;
    }

    int32_t SetCooperativeLevel(HWND window, uint32_t flags) override {
        // Exactly one flag of each pair must be given: with both or neither, the two sides are
        // equal and the call fails.
        bool exclusivity = ((flags & DISCL_EXCLUSIVE) != 0) != ((flags & DISCL_NONEXCLUSIVE) != 0);
        bool ground = ((flags & DISCL_FOREGROUND) != 0) != ((flags & DISCL_BACKGROUND) != 0);
        if (!exclusivity || !ground) return DIERR_INVALIDPARAM;
        if ((flags & DISCL_FOREGROUND) && !window) return DIERR_INVALIDPARAM;
        // Only the foreground choice is kept. The window is required for it but not stored; later
        // checks ask HasInputFocus instead.
        foreground_ = (flags & DISCL_FOREGROUND) != 0;
        return DI_OK;
    }

    int32_t GetCapabilities(DIDEVCAPS* caps) override {
        // The caller fills in dwSize beforehand, and any other size is refused. The device need
        // not be acquired for this call.
        if (!caps || caps->dwSize != 44) return DIERR_INVALIDPARAM;
        switch (kind_) {
        case Kind::Keyboard:
            caps->dwButtons = 104;
            caps->dwAxes = 0;
            break;
        case Kind::Mouse:
            caps->dwButtons = 3;
            caps->dwAxes = 3;
            break;
        case Kind::Joystick: {
            JoystickSnapshot j;
            if (!Plugged(&j)) return DIERR_INPUTLOST;
            caps->dwButtons = j.spec.buttons;
            caps->dwAxes = j.spec.axes;
            caps->dwPOVs = std::min<uint32_t>(j.spec.povs, 4);
            break;
        }
        }
        return DI_OK;
    }

    int32_t Acquire() override {
        if (!formatSet_) return DIERR_INVALIDPARAM;
        // Focus and plug are checked even when the device is already acquired, so a repeated call
        // can fail instead of returning DI_NOEFFECT.
        if (foreground_ && !HasInputFocus()) return DIERR_OTHERAPPHASPRIO;
        if (kind_ == Kind::Joystick && !Plugged(nullptr)) return DIERR_INPUTLOST;
        // The old loss count is kept here, so a foreground device that lost the focus since its
        // last acquire still reports that at the next read.
        if (acquired_) return DI_NOEFFECT;
        acquired_ = true;
        // CheckAcquired compares against this count to notice a loss that was over before the next
        // read.
        focusLosses_ = GetFocusLossCount();
        if (kind_ == Kind::Mouse) {
            // Movement starts from here. A press since the focus came back is the game's, though the
            // device learns of the loss only now: a tap right after a switch of screen mode counts.
            // Presses made while the caller had it unacquired, with the focus held, are not its own.
            const uint64_t gained = FocusGainSerial();
            // If the focus came back at serial 40 and the caller unacquired at 55, counting starts
            // from now. If it unacquired at 30, or not at all, counting starts at 40, so a press
            // at 43 is still seen. A first acquire starts from now.
            const bool unacquiredSinceGain = released_ && releasedAt_ >= gained;
            RestartMouseSample(!everAcquired_ || unacquiredSinceGain ? InputSerial() : gained);
        }
        everAcquired_ = true;
        released_ = false;
        return DI_OK;
    }

    int32_t Unacquire() override {
        // Noted before the acquired check, so a call on a device that had already lost its
        // acquisition counts as well, and a repeated call moves the serial forward.
        released_ = true;
        releasedAt_ = InputSerial();
        if (!acquired_) return DI_NOEFFECT;
        acquired_ = false;
        return DI_OK;
    }

    int32_t GetDeviceState(uint32_t size, void* data) override {
        // The size must match the device's format exactly, because the data is written through a
        // cast to that type.
        if (!data || size != ExpectedSize()) return DIERR_INVALIDPARAM;
        int32_t lost = CheckAcquired();
        if (lost != DI_OK) return lost;
        switch (kind_) {
        case Kind::Keyboard: GetScanCodeState(static_cast<uint8_t*>(data)); break;
        case Kind::Mouse: ReadMouse(static_cast<DIMOUSESTATE*>(data)); break;
        case Kind::Joystick: {
            JoystickSnapshot j;
            if (!Plugged(&j)) {
                // Later reads return DIERR_NOTACQUIRED. A stick plugged in again has a new serial,
                // so this device cannot be acquired again and a new one must be created.
                acquired_ = false;
                return DIERR_INPUTLOST;
            }
            ReadJoystick(j, static_cast<DIJOYSTATE*>(data));
            break;
        }
        }
        return DI_OK;
    }

    // Fetches nothing, as GetDeviceState reads live state; it only reports a lost focus, a missing
    // stick or a device not acquired.
    int32_t Poll() override {
        int32_t lost = CheckAcquired();
        if (lost != DI_OK) return lost;
        if (kind_ == Kind::Joystick && !Plugged(nullptr)) {
            acquired_ = false;
            return DIERR_INPUTLOST;
        }
        return DI_OK;
    }

    int32_t SetProperty(DiProperty property, const DIPROPHEADER* header) override {
        if (!header || property != DiProperty::AxisMode || kind_ != Kind::Mouse) return DIERR_UNSUPPORTED;
        // 20 bytes are the 16-byte header and one 32-bit value; the cast to DIPROPDWORD below
        // relies on this check.
        if (header->dwSize != 20 || header->dwHeaderSize != 16 || header->dwHow != DIPH_DEVICE) {
            return DIERR_INVALIDPARAM;
        }
        if (acquired_) return DIERR_GENERIC;  // only settable while unacquired
        uint32_t mode = reinterpret_cast<const DIPROPDWORD*>(header)->dwData;
        if (mode != DIPROPAXISMODE_ABS && mode != DIPROPAXISMODE_REL) return DIERR_INVALIDPARAM;
        absolute_ = mode == DIPROPAXISMODE_ABS;
        return DI_OK;
    }

    int32_t GetProperty(DiProperty property, DIPROPHEADER* header) override {
        if (!header || property != DiProperty::Range || kind_ != Kind::Joystick) return DIERR_UNSUPPORTED;
        // 24 bytes are the 16-byte header followed by the minimum and maximum, which are written
        // through the cast below.
        if (header->dwSize != 24 || header->dwHeaderSize != 16 || header->dwHow != DIPH_BYOFFSET) {
            return DIERR_INVALIDPARAM;
        }
        JoystickSnapshot j;
        if (!Plugged(&j)) return DIERR_INPUTLOST;
        auto* range = reinterpret_cast<DIPROPRANGE*>(header);
        // With DIPH_BYOFFSET, dwObj is a byte offset into DIJOYSTATE: 0 is lX and 4 is lY. Other
        // axes are not supported.
        if (header->dwObj == 0) {
            range->lMin = j.spec.xMin;
            range->lMax = j.spec.xMax;
        } else if (header->dwObj == 4) {
            range->lMin = j.spec.yMin;
            range->lMax = j.spec.yMax;
        } else {
            return DIERR_UNSUPPORTED;
        }
        return DI_OK;
    }

    int32_t GetDeviceInfo(DIDEVICEINSTANCEA* info) override {
        if (!info || info->dwSize != 580) return DIERR_INVALIDPARAM;
        if (kind_ != Kind::Joystick) {
            // For keyboard and mouse only the product name is written; the other fields stay as
            // the caller passed them.
            CopyName(info->tszProductName, sizeof info->tszProductName, kind_ == Kind::Keyboard ? "Keyboard" : "Mouse");
            return DI_OK;
        }
        JoystickSnapshot j;
        if (!Plugged(&j)) return DIERR_INPUTLOST;
        // The same GUID that EnumDevices gives for this stick, so it can be passed to
        // CreateDevice.
        info->guidInstance = JoystickGuid(joyIndex_, serial_);
        info->dwDevType = DIDEVTYPE_JOYSTICK;
        CopyName(info->tszInstanceName, sizeof info->tszInstanceName, j.spec.name);
        CopyName(info->tszProductName, sizeof info->tszProductName, j.spec.name);
        return DI_OK;
    }

private:
    uint32_t ExpectedSize() const {
        switch (kind_) {
        case Kind::Keyboard: return 256;
        case Kind::Mouse: return sizeof(DIMOUSESTATE);
        case Kind::Joystick: return sizeof(DIJOYSTATE);
        }
        return 0;
    }

    // Run before each read and poll. A foreground device is lost when the focus is away, or when
    // it went and came back: a count of 3 at the acquire and 4 now means lost, even with the focus
    // held. The loss is reported once; after that the answer is DIERR_NOTACQUIRED until the next
    // acquire.
    int32_t CheckAcquired() {
        if (!acquired_) return DIERR_NOTACQUIRED;
        if (foreground_ && (!HasInputFocus() || GetFocusLossCount() != focusLosses_)) {
            acquired_ = false;
            return DIERR_INPUTLOST;
        }
        return DI_OK;
    }

    // The index alone is not enough, since another stick may have taken the slot; the serial tells
    // them apart. Pass null for out to test only.
    bool Plugged(JoystickSnapshot* out) const {
        JoystickSnapshot j;
        if (!GetJoystick(joyIndex_, &j) || j.serial != serial_) return false;
        if (out) *out = j;
        return true;
    }

    void ReadMouse(DIMOUSESTATE* m) const {
        MouseSample s = TakeMouseSample();
        // The axis mode chooses between position and movement for x and y; the wheel value is the
        // same in both. A pressed button is marked by the high bit, 0x80.
        m->lX = absolute_ ? s.x : s.dx;
        m->lY = absolute_ ? s.y : s.dy;
        m->lZ = s.wheel;
        for (int b = 0; b < 4; ++b) m->rgbButtons[b] = s.buttons[b] ? 0x80 : 0;
    }

    static void ReadJoystick(const JoystickSnapshot& j, DIJOYSTATE* out) {
        std::memset(out, 0, sizeof *out);
        out->lX = j.x;
        out->lY = j.y;
        // Zero would mean a hat pushed up, so after the clearing every hat is set to centred. Only
        // the first can then take a real direction, and axes other than x and y stay 0.
        for (uint32_t& pov : out->rgdwPOV) pov = kPovCentred;
        if (j.spec.povs > 0) out->rgdwPOV[0] = j.pov;
        for (size_t b = 0; b < 32; ++b) out->rgbButtons[b] = j.buttons.test(b) ? 0x80 : 0;
    }

    Kind kind_;
    int joyIndex_;
    uint32_t serial_;
    bool formatSet_ = false;
    bool foreground_ = false;
    bool acquired_ = false;
    bool absolute_ = false;
    uint32_t focusLosses_ = 0;
    bool everAcquired_ = false;
    bool released_ = false;     // unacquired by the caller since the last acquire
    uint64_t releasedAt_ = 0;   // the input serial then
};

class DirectInput final : public IDirectInputA {
public:
    int32_t Initialize(HINSTANCE instance, uint32_t version) override {
        if (!instance) return DIERR_INVALIDPARAM;
        // Older versions than the backend's highest are accepted, newer ones refused. CreateDevice
        // and EnumDevices fail until one call here has succeeded.
        if (version > Support().maxVersion) return DIERR_GENERIC;
        initialized_ = true;
        return DI_OK;
    }

    int32_t CreateDevice(const DiGuid& guid, std::unique_ptr<IDirectInputDevice2A>* out) override {
        if (!out) return DIERR_INVALIDPARAM;
        // Cleared before the other checks, so the caller holds no old device after a failure.
        out->reset();
        if (!initialized_) return DIERR_NOTINITIALIZED;
        if (guid == GUID_SysKeyboard) {
            *out = std::make_unique<Device>(Kind::Keyboard, -1, 0);
        } else if (guid == GUID_SysMouse) {
            *out = std::make_unique<Device>(Kind::Mouse, -1, 0);
        } else {
            int index = 0;
            uint32_t serial = 0;
            JoystickSnapshot j;
            // A GUID kept from before the stick was unplugged fails on the serial, even if the
            // same index is in use again.
            if (!ParseJoystickGuid(guid, &index, &serial) || !GetJoystick(index, &j) || j.serial != serial) {
                return DIERR_DEVICENOTREG;
            }
            *out = std::make_unique<Device>(Kind::Joystick, index, serial);
        }
        return DI_OK;
    }

    int32_t EnumDevices(uint32_t devType, DiEnumDevicesCallback callback, void* context, uint32_t flags) override {
        if (!callback) return DIERR_INVALIDPARAM;
        if (!initialized_) return DIERR_NOTINITIALIZED;
        // Other device types are no error; the callback is simply not called.
        if (devType != DIDEVTYPE_JOYSTICK) return DI_OK;
        for (int i = 0; i < kMaxJoysticks; ++i) {
            JoystickSnapshot j;
            if (!GetJoystick(i, &j)) continue;
            // Lives only for one pass of the loop, so the callback must copy what it wants to
            // keep. A false return from it ends the listing, still with DI_OK.
            DIDEVICEINSTANCEA info;
            info.guidInstance = JoystickGuid(i, j.serial);
            info.dwDevType = DIDEVTYPE_JOYSTICK;
            CopyName(info.tszInstanceName, sizeof info.tszInstanceName, j.spec.name);
            CopyName(info.tszProductName, sizeof info.tszProductName, j.spec.name);
            if (!callback(&info, context)) break;
        }
        return DI_OK;
    }

private:
    bool initialized_ = false;
};

}  // namespace

// The object comes back uninitialized: the caller must call Initialize before it can create or
// list devices. DirectInputCreateA does that step itself.
int32_t CoCreateDirectInput(std::unique_ptr<IDirectInputA>* out) {
    if (!out) return DIERR_INVALIDPARAM;
    out->reset();
    if (!Support().com) return DIERR_DEVICENOTREG;
    *out = std::make_unique<DirectInput>();
    return DI_OK;
}

bool LoadDirectInputModule() { return Support().module; }

int32_t DirectInputCreateA(HINSTANCE instance, uint32_t version, std::unique_ptr<IDirectInputA>* out) {
    if (!out) return DIERR_INVALIDPARAM;
    out->reset();
    // Depends on the module flag, while CoCreateDirectInput goes by the com flag, so a backend can
    // offer either way without the other.
    if (!Support().module) return DIERR_DEVICENOTREG;
    auto di = std::make_unique<DirectInput>();
    int32_t hr = di->Initialize(instance, version);
    // The new object is handed over only after Initialize succeeds; on failure it is destroyed
    // here and out stays empty.
    if (hr != DI_OK) return hr;
    *out = std::move(di);
    return DI_OK;
}

}  // namespace platform
