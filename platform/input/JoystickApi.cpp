/*
 * Answers multimedia-style joystick queries from the shared input state. Each query checks its
 * arguments, takes a fresh snapshot through Read and converts it to the caller's structure, so
 * nothing is kept between calls. On an error code the caller's structure is left untouched.
 */
#include "platform/input/JoystickApi.h"

#include <cstring>

#include "platform/input/InputSource.h"
#include "platform/text/ShiftJis.h"

namespace platform {

namespace {

constexpr uint32_t kJoyCapsHasPov = 0x10;
constexpr uint32_t kJoyCapsPov4Dir = 0x20;

// Copies at most capacity - 1 bytes without splitting a two-byte character.
void CopyCp932(char* dst, size_t capacity, const std::string& src) {
    size_t n = 0;
    while (n < src.size() && src[n] != 0) {
        size_t step = IsDBCSLeadByte(src[n]) ? 2 : 1;
        // With capacity 32 at most 31 bytes fit: after 30, a two-byte character would make 32, so
        // copying stops there. A lead byte at the very end of src, lacking its second byte, is
        // dropped too. capacity must be at least 1, as the subtraction is unsigned.
        if (n + step > capacity - 1 || n + step > src.size()) break;
        n += step;
    }
    std::memcpy(dst, src.data(), n);
    dst[n] = 0;
}

uint32_t Read(uint32_t id, JoystickSnapshot* j) {
    // Checked while still unsigned, so an id of -1 passed by a caller is a huge number and is
    // refused before the cast.
    if (id >= static_cast<uint32_t>(kMaxJoysticks)) return JOYERR_PARMS;
    if (!GetJoystick(static_cast<int>(id), j)) return JOYERR_UNPLUGGED;
    return JOYERR_NOERROR;
}

}  // namespace

uint32_t joyGetNumDevs() { return kMaxJoysticks; }

uint32_t joyGetDevCapsA(uint32_t id, JOYCAPSA* caps, uint32_t size) {
    if (!caps || size < sizeof(JOYCAPSA)) return JOYERR_PARMS;
    JoystickSnapshot j;
    uint32_t r = Read(id, &j);
    if (r != JOYERR_NOERROR) return r;
    *caps = JOYCAPSA{};
    CopyCp932(caps->szPname, sizeof caps->szPname, j.spec.name);
    // Limits are signed in the spec; a negative one wraps, so -1 is reported as 4294967295.
    caps->wXmin = static_cast<uint32_t>(j.spec.xMin);
    caps->wXmax = static_cast<uint32_t>(j.spec.xMax);
    caps->wYmin = static_cast<uint32_t>(j.spec.yMin);
    caps->wYmax = static_cast<uint32_t>(j.spec.yMax);
    // Reported as the spec gives it, so it can exceed the 32 in wMaxButtons.
    caps->wNumButtons = j.spec.buttons;
    caps->wMaxButtons = 32;
    caps->wNumAxes = j.spec.axes;
    caps->wMaxAxes = 6;
    if (j.spec.povs > 0) caps->wCaps |= kJoyCapsHasPov | kJoyCapsPov4Dir;
    return JOYERR_NOERROR;
}

uint32_t joyGetPos(uint32_t id, JOYINFO* info) {
    if (!info) return JOYERR_PARMS;
    JoystickSnapshot j;
    uint32_t r = Read(id, &j);
    if (r != JOYERR_NOERROR) return r;
    info->wXpos = static_cast<uint32_t>(j.x);
    info->wYpos = static_cast<uint32_t>(j.y);
    info->wZpos = 0;
    info->wButtons = static_cast<uint32_t>(j.buttons.to_ullong() & 0xF);
    return JOYERR_NOERROR;
}

// The caller must set dwSize beforehand. dwFlags is not consulted: each field from dwXpos to dwPOV
// is filled whatever it asks for.
uint32_t joyGetPosEx(uint32_t id, JOYINFOEX* info) {
    if (!info || info->dwSize != sizeof(JOYINFOEX)) return JOYERR_PARMS;
    JoystickSnapshot j;
    uint32_t r = Read(id, &j);
    if (r != JOYERR_NOERROR) return r;
    info->dwXpos = static_cast<uint32_t>(j.x);
    info->dwYpos = static_cast<uint32_t>(j.y);
    info->dwZpos = info->dwRpos = info->dwUpos = info->dwVpos = 0;
    uint32_t mask = 0;
    for (size_t b = 0; b < 32; ++b) {
        if (j.buttons.test(b)) mask |= 1u << b;
    }
    info->dwButtons = mask;
    // Counts held buttons among all 128, while the mask covers the first 32: holding buttons 1, 3
    // and 40 gives mask 0x5 and number 3.
    info->dwButtonNumber = static_cast<uint32_t>(j.buttons.count());
    // The multimedia API says centred as 0xFFFF.
    info->dwPOV = j.spec.povs > 0 && j.pov != kPovCentred ? j.pov : 0xFFFF;
    return JOYERR_NOERROR;
}

}  // namespace platform
