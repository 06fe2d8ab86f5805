/*
 * Wraps the input method calls for one window's context, which Attach takes and Release hands
 * back. The queries pass the context straight on, while FetchComposition keeps the last text so
 * that it can report changes only.
 */
#include "framework/input/ImeContext.h"

#include <cstring>

namespace pmk {

void ImeContext::Release() {
    spare_.reset();
    composition_.reset();
    if (context_) {
        platform::ImmReleaseContext(window_, context_);
        context_ = nullptr;
        window_ = nullptr;
    }
}

bool ImeContext::Attach(platform::HWND window) {
    Release();
    window_ = window;
    context_ = window ? platform::ImmGetContext(window) : nullptr;
    return true;
}

int ImeContext::SetOpen(bool open) {
    if (!context_) return 1;
    return platform::ImmSetOpenStatus(context_, open) ? 0 : 2;
}

bool ImeContext::IsOpen() const { return platform::ImmGetOpenStatus(context_); }

bool ImeContext::GetConversionStatus(uint32_t* conversion, uint32_t* sentence) const {
    return platform::ImmGetConversionStatus(context_, conversion, sentence);
}

const char* ImeContext::FetchComposition() {
    char buffer[128];
    // Asking for 127 bytes leaves room for the terminator written at buffer[n].
    int32_t n = platform::ImmGetCompositionStringA(context_, platform::GCS_COMPSTR, buffer, sizeof buffer - 1);
    if (n <= 0) {
        composition_.reset();
        return nullptr;
    }
    buffer[n] = 0;
    // Unchanged text also gives null and keeps the stored string, so a pointer returned earlier
    // stays valid until the text changes or ends.
    if (composition_ && std::strcmp(composition_->c_str(), buffer) == 0) return nullptr;
    composition_ = std::make_unique<std::string>(buffer);
    return composition_->c_str();
}

int ImeContext::GetFirstClauseEnd() const {
    // Clause data is a list of offsets beginning with 0, so the second is where the first clause
    // ends: 0, 4 gives 4.
    uint32_t words[2] = {0, 0};
    int32_t n = platform::ImmGetCompositionStringA(context_, platform::GCS_COMPCLAUSE, words, sizeof words);
    return n > 0 ? static_cast<int>(words[1]) : 0;
}

int ImeContext::GetCursorPosition() const {
    return platform::ImmGetCompositionStringA(context_, platform::GCS_CURSORPOS, nullptr, 0);
}

int ImeContext::GetDeltaStart() const {
    return platform::ImmGetCompositionStringA(context_, platform::GCS_DELTASTART, nullptr, 0);
}

}  // namespace pmk
