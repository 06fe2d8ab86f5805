/*
 * Remembers the constructing thread as the window thread and wakes its waits by both an SDL event
 * and an eventfd.
 */
#include "platform/backend/sdl/SdlWindowThread.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include "platform/backend/sdl/XErrorTolerance.h"
#include "platform/text/CodePage.h"
#include "platform/core/Sync.h"

namespace platform::sdl {

SdlWindowThread::SdlWindowThread() : id_(std::this_thread::get_id()), threadId_(GetCurrentThreadId()) {
    wakeEvent_ = SDL_RegisterEvents(1);
    // SDL returns this value when no event numbers are left.
    if (wakeEvent_ == Uint32(-1)) wakeEvent_ = SDL_USEREVENT;
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

SdlWindowThread::~SdlWindowThread() {
    if (wakeFd_ >= 0) close(wakeFd_);
}

void SdlWindowThread::Wake() const {
    SDL_Event e{};
    e.type = wakeEvent_;
    if (!TheServerHungUp()) SDL_PushEvent(&e);
    if (wakeFd_ >= 0) {
        const uint64_t one = 1;
        // Wakes add up in the counter; a write refused because it is full loses nothing, as the
        // descriptor is already readable.
        [[maybe_unused]] const ssize_t r = write(wakeFd_, &one, sizeof one);
    }
}

std::string ToUtf8(const std::string& cp932) {
    std::string utf8;
    return Cp932ToUtf8(cp932, &utf8) ? utf8 : std::string();
}

}  // namespace platform::sdl
