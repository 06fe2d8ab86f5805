#include "platform/backend/sdl/SdlWindowThread.h"

#include "platform/text/CodePage.h"
#include "platform/core/Sync.h"

namespace platform::sdl {

SdlWindowThread::SdlWindowThread() : id_(std::this_thread::get_id()), threadId_(GetCurrentThreadId()) {
    wakeEvent_ = SDL_RegisterEvents(1);
    if (wakeEvent_ == Uint32(-1)) wakeEvent_ = SDL_USEREVENT;
}

void SdlWindowThread::Wake() const {
    SDL_Event e{};
    e.type = wakeEvent_;
    SDL_PushEvent(&e);
}

std::string ToUtf8(const std::string& cp932) {
    std::string utf8;
    return Cp932ToUtf8(cp932, &utf8) ? utf8 : std::string();
}

}  // namespace platform::sdl
