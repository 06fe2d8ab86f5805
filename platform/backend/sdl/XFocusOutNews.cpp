#include "platform/backend/sdl/XFocusOutNews.h"

#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

namespace platform::sdl {
namespace {

// The server's other events would only fill the queue.
int KeepFocusOut(void*, SDL_Event* e) { return e->type != SDL_SYSWMEVENT || XFocusOutNews::Is(*e); }

}  // namespace

void XFocusOutNews::Listen() {
    SDL_SetEventFilter(&KeepFocusOut, nullptr);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool XFocusOutNews::Is(const SDL_Event& e) {
    if (e.type != SDL_SYSWMEVENT || !e.syswm.msg || e.syswm.msg->subsystem != SDL_SYSWM_X11) return false;
    const XEvent& x = e.syswm.msg->msg.x11.event;
    // The keyboard going on to a window inside ours, or the pointer's own focus events, leave it with us.
    return x.type == FocusOut && x.xfocus.detail != NotifyInferior && x.xfocus.detail != NotifyPointer;
}

}  // namespace platform::sdl
