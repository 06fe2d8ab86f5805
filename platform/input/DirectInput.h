#pragma once
// DirectInput-like devices over the machine's input (InputSource): a keyboard
// read as 256 scan-code bytes, a mouse read as movement, wheel and buttons,
// and joysticks read as 80-byte joystick states. Results keep DirectInput's
// numeric codes; objects are owned through unique_ptr instead of reference counts.
#include <array>
#include <cstdint>
#include <memory>

#include "platform/win/Window.h"

namespace platform {

inline constexpr int32_t DI_OK = 0;
inline constexpr int32_t DI_NOEFFECT = 1;
inline constexpr int32_t DIERR_NOTACQUIRED = static_cast<int32_t>(0x8007000C);
inline constexpr int32_t DIERR_INPUTLOST = static_cast<int32_t>(0x8007001E);
inline constexpr int32_t DIERR_OTHERAPPHASPRIO = static_cast<int32_t>(0x80070005);
inline constexpr int32_t DIERR_INVALIDPARAM = static_cast<int32_t>(0x80070057);
inline constexpr int32_t DIERR_NOTINITIALIZED = static_cast<int32_t>(0x80070015);
inline constexpr int32_t DIERR_DEVICENOTREG = static_cast<int32_t>(0x80040154);
inline constexpr int32_t DIERR_UNSUPPORTED = static_cast<int32_t>(0x80004001);
inline constexpr int32_t DIERR_GENERIC = static_cast<int32_t>(0x80004005);

inline constexpr uint32_t DISCL_EXCLUSIVE = 0x1;
inline constexpr uint32_t DISCL_NONEXCLUSIVE = 0x2;
inline constexpr uint32_t DISCL_FOREGROUND = 0x4;
inline constexpr uint32_t DISCL_BACKGROUND = 0x8;

inline constexpr uint32_t DIDEVTYPE_JOYSTICK = 4;
inline constexpr uint32_t DIEDFL_ATTACHEDONLY = 1;

inline constexpr uint32_t DIPH_DEVICE = 0;
inline constexpr uint32_t DIPH_BYOFFSET = 1;
inline constexpr uint32_t DIPROPAXISMODE_ABS = 0;
inline constexpr uint32_t DIPROPAXISMODE_REL = 1;

struct DiGuid {
    std::array<uint8_t, 16> bytes{};
    bool operator==(const DiGuid&) const = default;
};

extern const DiGuid GUID_SysKeyboard;
extern const DiGuid GUID_SysMouse;

enum class DiDataFormat { Keyboard, Mouse, Joystick };
inline constexpr DiDataFormat c_dfDIKeyboard = DiDataFormat::Keyboard;
inline constexpr DiDataFormat c_dfDIMouse = DiDataFormat::Mouse;
inline constexpr DiDataFormat c_dfDIJoystick = DiDataFormat::Joystick;

enum class DiProperty { AxisMode, Range };
inline constexpr DiProperty DIPROP_AXISMODE = DiProperty::AxisMode;
inline constexpr DiProperty DIPROP_RANGE = DiProperty::Range;

struct DIDEVCAPS {  // 44 bytes
    uint32_t dwSize = 44;
    uint32_t dwFlags = 0;
    uint32_t dwDevType = 0;
    uint32_t dwAxes = 0;
    uint32_t dwButtons = 0;
    uint32_t dwPOVs = 0;
    uint32_t dwFFSamplePeriod = 0;
    uint32_t dwFFMinTimeResolution = 0;
    uint32_t dwFirmwareRevision = 0;
    uint32_t dwHardwareRevision = 0;
    uint32_t dwFFDriverVersion = 0;
};

struct DIPROPHEADER {
    uint32_t dwSize;
    uint32_t dwHeaderSize;
    uint32_t dwObj;  // a data offset with DIPH_BYOFFSET: 0 = X, 4 = Y
    uint32_t dwHow;
};
struct DIPROPDWORD {  // 20 bytes
    DIPROPHEADER diph{20, 16, 0, DIPH_DEVICE};
    uint32_t dwData = 0;
};
struct DIPROPRANGE {  // 24 bytes
    DIPROPHEADER diph{24, 16, 0, DIPH_BYOFFSET};
    int32_t lMin = 0;
    int32_t lMax = 0;
};

struct DIMOUSESTATE {  // 16 bytes
    int32_t lX;
    int32_t lY;
    int32_t lZ;
    uint8_t rgbButtons[4];
};
static_assert(sizeof(DIMOUSESTATE) == 16);

struct DIJOYSTATE {  // 80 bytes
    int32_t lX, lY, lZ;
    int32_t lRx, lRy, lRz;
    int32_t rglSlider[2];
    uint32_t rgdwPOV[4];
    uint8_t rgbButtons[32];
};
static_assert(sizeof(DIJOYSTATE) == 80);

struct DIDEVICEINSTANCEA {
    uint32_t dwSize = 580;
    DiGuid guidInstance;
    DiGuid guidProduct;
    uint32_t dwDevType = 0;
    char tszInstanceName[260] = {};
    char tszProductName[260] = {};  // CP932
};

class IDirectInputDevice2A {
public:
    virtual ~IDirectInputDevice2A() = default;
    // Must match the device: keyboard, mouse or joystick; else DIERR_INVALIDPARAM.
    virtual int32_t SetDataFormat(DiDataFormat format) = 0;
    // Stores the window and flags; DISCL_FOREGROUND ties acquisition to the input focus.
    virtual int32_t SetCooperativeLevel(HWND window, uint32_t flags) = 0;
    virtual int32_t GetCapabilities(DIDEVCAPS* caps) = 0;
    // DIERR_OTHERAPPHASPRIO while a foreground device's window lacks the focus;
    // DIERR_INPUTLOST for an unplugged joystick; DI_NOEFFECT when already acquired.
    virtual int32_t Acquire() = 0;
    virtual int32_t Unacquire() = 0;
    // The state in the data format's layout; size must be 256, 16 or 80.
    // DIERR_NOTACQUIRED when not acquired, DIERR_INPUTLOST when the focus went
    // or the joystick was unplugged since (the device is then unacquired).
    virtual int32_t GetDeviceState(uint32_t size, void* data) = 0;
    // Joysticks: DI_OK, or DIERR_INPUTLOST / DIERR_NOTACQUIRED as above.
    virtual int32_t Poll() = 0;
    // DIPROP_AXISMODE (DIPROPDWORD, mouse only).
    virtual int32_t SetProperty(DiProperty property, const DIPROPHEADER* header) = 0;
    // DIPROP_RANGE (DIPROPRANGE, joystick X at offset 0 and Y at offset 4).
    virtual int32_t GetProperty(DiProperty property, DIPROPHEADER* header) = 0;
    virtual int32_t GetDeviceInfo(DIDEVICEINSTANCEA* info) = 0;
};

using DiEnumDevicesCallback = bool (*)(const DIDEVICEINSTANCEA* instance, void* context);  // true = go on

class IDirectInputA {
public:
    virtual ~IDirectInputA() = default;
    // Accepts versions up to the one the backend supports; else DIERR_GENERIC.
    virtual int32_t Initialize(HINSTANCE instance, uint32_t version) = 0;
    // GUID_SysKeyboard, GUID_SysMouse or an attached joystick's instance GUID.
    virtual int32_t CreateDevice(const DiGuid& guid, std::unique_ptr<IDirectInputDevice2A>* out) = 0;
    // Joysticks only (DIDEVTYPE_JOYSTICK), attached ones in index order.
    virtual int32_t EnumDevices(uint32_t devType, DiEnumDevicesCallback callback, void* context, uint32_t flags) = 0;
};

// Stands in for CoCreateInstance (CLSID_DirectInput): DIERR_DEVICENOTREG when
// the backend offers no DirectInput (Backend::InputSupport).
int32_t CoCreateDirectInput(std::unique_ptr<IDirectInputA>* out);
// Stands in for loading "dinput.dll" and finding "DirectInputCreateA".
bool LoadDirectInputModule();
// The module's entry point: an interface initialised for the version.
int32_t DirectInputCreateA(HINSTANCE instance, uint32_t version, std::unique_ptr<IDirectInputA>* out);

}  // namespace platform
