/*
 * Switches SDL's text input to match the engine's requests and brings typed text back in code page
 * 932. The setters only record state under the lock; ApplyPending copies it and calls SDL with the
 * lock released. Typed commits finished text, while Editing reports text still being composed.
 */
#include "platform/backend/sdl/SdlTextInput.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/backend/HostEvents.h"
#include "platform/text/CodePage.h"

namespace platform::sdl {

void SdlTextInput::SetOpen(HWND hwnd, bool open) {
    std::lock_guard<std::mutex> lock(mutex_);
    open_[hwnd] = open;
    changed_ = true;
}

void SdlTextInput::SetCompositionRect(const RECT& rect) {
    std::lock_guard<std::mutex> lock(mutex_);
    rect_ = rect;
    changed_ = true;
}

void SdlTextInput::ApplyPending() {
    std::map<HWND, bool> open;
    RECT rect{};
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!changed_) return;
        // Cleared under the lock that guards the copy, so a request made afterwards raises it
        // again and is not lost.
        changed_ = false;
        open = open_;
        rect = rect_;
    }
    // One open window is enough to keep text input on.
    bool any = std::any_of(open.begin(), open.end(), [](const auto& p) { return p.second; });
    if (any) {
        SDL_Rect r{rect.left, rect.top, Width(rect), Height(rect)};
        SDL_SetTextInputRect(&r);
        SDL_StartTextInput();
    } else {
        SDL_StopTextInput();
    }
}

void SdlTextInput::Typed(const SDL_TextInputEvent& text) {
    std::string cp932;
    if (Utf8ToCp932(text.text, &cp932)) {
        CommitImeText(windows_.HwndOf(text.windowID), cp932);
    } else {
        std::fprintf(stderr, "pellmark: typed text has no Shift-JIS form; dropped\n");
    }
}

void SdlTextInput::Editing(const SDL_TextEditingEvent& edit) {
    HWND hwnd = windows_.HwndOf(edit.windowID);
    if (!hwnd) return;
    ImeComposition c;
    if (!Utf8ToCp932(edit.text, &c.text)) return;
    // The caret comes in characters; the composition counts bytes.
    int32_t chars = 0;
    size_t at = 0;
    // With start 2, a two-byte character followed by a one-byte one puts the caret at byte 3. A
    // failed decode still steps one byte, so the loop ends.
    while (at < c.text.size() && chars < edit.start) {
        at += Cp932DecodeChar(c.text.data() + at, c.text.size() - at, nullptr) > 1 ? 2 : 1;
        ++chars;
    }
    // A two-byte step may pass the end of the text.
    c.cursor = int32_t(std::min(at, c.text.size()));
    c.firstClauseEnd = uint32_t(c.text.size());
    SetImeComposition(hwnd, c);
}

}  // namespace platform::sdl
