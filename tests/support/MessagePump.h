#pragma once
// Runs what waits on the thread's message queue, as a message loop would.
#include "platform/win/Message.h"

namespace pmk::testsupport {

// Dispatches every waiting message, translating keys into characters first
// when asked, as the game's own loop does.
inline void PumpMessages(bool translate = false) {
    platform::MSG m;
    while (platform::PeekMessageA(&m, nullptr, 0, 0, platform::PM_REMOVE)) {
        if (translate) platform::TranslateMessage(&m);
        platform::DispatchMessageA(&m);
    }
}

}  // namespace pmk::testsupport
