#pragma once
// The screen a DirectDraw object holds in exclusive mode with a display mode of its own, and what
// the desktop does with it when the program loses and regains the keyboard: gone to another
// program, the desktop gets its mode back and the holder's window is minimised; back, the window
// is restored and the mode is the program's again. The surfaces in the screen's memory are lost
// with it.
#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/win/Window.h"

namespace platform {

class ExclusiveScreen {
public:
    // From the DirectDraw object: its window and level (and the count its surfaces read their
    // losses from, raised at each give-back), its mode set or given back, its end.
    static void CooperativeLevel(const void* holder, HWND hwnd, bool exclusive,
                                 std::shared_ptr<std::atomic<uint32_t>> givenBack);
    static void ModeSet(const void* holder, bool set);
    static void Released(const void* holder);

    // The program became active (the keyboard came to one of its windows) or inactive.
    static void Activation(bool active);
};

}  // namespace platform
