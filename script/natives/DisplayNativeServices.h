#pragma once
// What the font, display-setting and display-object natives reach of the
// game application, which lives in a higher layer and installs itself here
// at start-up. The display, the image loader and the effect and transition
// registries are program-wide already; without services the task natives
// find no list and the settings read as their defaults.
#include <cstdint>

namespace pmk {

class TimerTaskList;

class DisplayNativeServices {
public:
    virtual ~DisplayNativeServices() = default;

    // The list effects and script tasks run on.
    virtual TimerTaskList* Tasks() = 0;
    // The frame loop's clear-each-frame byte.
    virtual uint8_t* ClearEachFrameFlag() = 0;
    // The user settings' image-cache byte.
    virtual uint8_t ImageCacheSetting() = 0;
    // The user settings' no-priority-changes byte: effects keep the game thread's priority.
    virtual bool NoPriorityChanges() = 0;
};

extern DisplayNativeServices* gDisplayNativeServices;

}  // namespace pmk
