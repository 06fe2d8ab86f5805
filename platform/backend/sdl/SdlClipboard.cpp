/*
 * Passes cp932 text to and from the desktop's UTF-8 clipboard: SetText stores it under the lock,
 * and the window thread's ApplyPending later gives it to SDL.
 */
#include "platform/backend/sdl/SdlClipboard.h"

#include <SDL2/SDL.h>

#include <utility>

#include "platform/text/CodePage.h"

namespace platform::sdl {

std::string SdlClipboard::Text() {
    if (!thread_.OnIt()) {
        std::lock_guard<std::mutex> lock(mutex_);
        return clipboard_;
    }
    std::string cp932;
    if (char* text = SDL_GetClipboardText()) {
        if (!Utf8ToCp932(text, &cp932)) cp932.clear();
        SDL_free(text);
    }
    return cp932;
}

bool SdlClipboard::SetText(const std::string& cp932) {
    std::string utf8;
    if (!Cp932ToUtf8(cp932, &utf8)) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    clipboard_ = cp932;
    pending_ = utf8;
    hasPending_ = true;
    return true;
}

void SdlClipboard::ApplyPending() {
    std::string text;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The flag falls and the text is copied under one lock, so SDL runs without it; of two
        // sets before a pump, only the later arrives.
        if (!std::exchange(hasPending_, false)) return;
        text = pending_;
    }
    SDL_SetClipboardText(text.c_str());
}

}  // namespace platform::sdl
