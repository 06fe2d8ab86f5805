#pragma once
// What typed text is delivered to: the focused on-screen element. Kept here so
// the input layer needs nothing of the UI above it.
#include <cstdint>

namespace pmk {

class TextInputReceiver {
public:
    virtual ~TextInputReceiver() = default;
    // One pending key (a virtual-key byte); true when handled.
    virtual bool OnKeyInput(uint8_t key) { return false; }
    // Typed Shift-JIS text, always whole characters; true when handled.
    virtual bool OnTextInput(const char* text, int32_t length) { return false; }
};

}  // namespace pmk
