/*
 * Passes SDL's joystick events on to the engine's joystick devices. The map ties SDL's instance id
 * to the open handle, the engine's device index and the last axis values. Added makes an entry
 * only once SDL has opened the stick and the engine has given it an index; events whose id has no
 * entry change nothing but still count as handled. Release detaches and closes the sticks before
 * it stops the subsystem.
 */
#include "platform/backend/sdl/SdlSticks.h"

#include <algorithm>

#include "platform/backend/HostEvents.h"
#include "platform/text/CodePage.h"

namespace platform::sdl {
namespace {

// An SDL hat position as hundredths of a degree clockwise from up.
uint32_t HatAngle(Uint8 hat) {
    switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return kPovCentred;
    }
}

}  // namespace

SdlSticks::SdlSticks() { ready_ = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0; }

void SdlSticks::Release() {
    for (auto& [id, stick] : sticks_) {
        DetachJoystick(stick.index);
        SDL_JoystickClose(stick.joystick);
    }
    sticks_.clear();
    if (ready_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    // A second Release finds no sticks and does not quit the subsystem again.
    ready_ = false;
}

bool SdlSticks::Handle(const SDL_Event& e) {
    switch (e.type) {
    // Here SDL's number is a device index, good only for opening; in the other joystick events it
    // is the instance id that keys the map.
    case SDL_JOYDEVICEADDED: Added(e.jdevice.which); break;
    case SDL_JOYDEVICEREMOVED: {
        // A stick pulled out while read leaves a neutral, detached device behind.
        auto it = sticks_.find(e.jdevice.which);
        if (it == sticks_.end()) break;
        DetachJoystick(it->second.index);
        SDL_JoystickClose(it->second.joystick);
        sticks_.erase(it);
        return true;
    }
    case SDL_JOYAXISMOTION: {
        auto it = sticks_.find(e.jaxis.which);
        if (it == sticks_.end() || e.jaxis.axis > 1) break;
        // SDL's -32768..32767 onto the device's 0..65535; the device scales to the engine's range.
        int32_t value = int32_t(e.jaxis.value) + 32768;
        (e.jaxis.axis == 0 ? it->second.x : it->second.y) = value;
        // Both axes are sent together, so the one that did not move comes from the stored value. A
        // centred 0 from SDL arrives as 32768.
        SetJoystickAxes(it->second.index, it->second.x, it->second.y);
        return true;
    }
    case SDL_JOYHATMOTION: {
        auto it = sticks_.find(e.jhat.which);
        if (it == sticks_.end() || e.jhat.hat != 0) break;
        SetJoystickPov(it->second.index, HatAngle(e.jhat.value));
        return true;
    }
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: {
        auto it = sticks_.find(e.jbutton.which);
        // The same limit as the button count in Added: 0 to 31 pass.
        if (it == sticks_.end() || e.jbutton.button >= 32) break;
        SetJoystickButton(it->second.index, e.jbutton.button, e.type == SDL_JOYBUTTONDOWN);
        return true;
    }
    default: return false;
    }
    return true;
}

void SdlSticks::Added(int deviceIndex) {
    SDL_Joystick* joystick = SDL_JoystickOpen(deviceIndex);
    if (!joystick) return;
    JoystickSpec spec;
    const char* name = SDL_JoystickName(joystick);
    if (!name || !Utf8ToCp932(name, &spec.name)) spec.name = "Joystick";
    // SDL's counts are negative on failure, which the clamp turns into 0; 40 buttons become 32.
    spec.buttons = uint32_t(std::clamp(SDL_JoystickNumButtons(joystick), 0, 32));
    spec.axes = uint32_t(std::clamp(SDL_JoystickNumAxes(joystick), 0, 2));
    spec.povs = uint32_t(std::clamp(SDL_JoystickNumHats(joystick), 0, 4));
    int index = AttachJoystick(spec);
    // The engine took no device: the handle is closed here, as no map entry would ever close it.
    if (index < 0) {
        SDL_JoystickClose(joystick);
        return;
    }
    sticks_[SDL_JoystickInstanceID(joystick)] = {joystick, index, 32768, 32768};
    // The device starts at the middle of 0..65535, matching the entry, until the first motion
    // event.
    SetJoystickAxes(index, 32768, 32768);
}

}  // namespace platform::sdl
