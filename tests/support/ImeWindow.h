#pragma once
// A plain 640x480 main window of a class of its own with an input context
// attached, for the tests of what the input method drives; the headless
// input-method state starts and ends reset.
#include <gtest/gtest.h>

#include "framework/input/ImeContext.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/win/Window.h"
#include "tests/support/PlainWindow.h"

namespace pmk::testsupport {

class ImeWindow {
public:
    // Fails the test on an error; call it under ASSERT_NO_FATAL_FAILURE.
    void Open(const char* className) {
        className_ = className;
        platform::ResetImeState();
        window = OpenPlainWindow(className, "main", 0, 0, 0, 640, 480);
        ASSERT_NE(window, nullptr);
        ime.Attach(window);
    }
    void Close() {
        ime.Release();
        ClosePlainWindow(window, className_);
        platform::DiscardThreadQueue();
        platform::ResetImeState();
    }

    platform::HWND window = nullptr;
    ImeContext ime;

private:
    const char* className_ = nullptr;
};

}  // namespace pmk::testsupport
