#pragma once
// The desktop backend started on the X server with one window of our own: the
// fixture the window tests share. Each test names its window class, title,
// procedure, place and menu, and what tells that the window has shown.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/backend/Backend.h"
#include "platform/win/Message.h"
#include "platform/win/Window.h"
#include "platform/win/WindowGeometry.h"
#include "tests/sdl/PumpUntil.h"
#include "tests/sdl/XScreen.h"

namespace platform {

class SdlWindowTest : public ::testing::Test {
protected:
    struct WindowSpec {
        const char* className;
        const char* title;
        WNDPROC procedure;
        RECT place;  // left, top, right, bottom on the screen
        HMENU menu = nullptr;
    };

    // Starts the backend and shows the window; fails the test when it never shows.
    void OpenWindow(const WindowSpec& spec, const std::function<bool()>& shown) {
        std::string why;
        backend_ = xtest::StartSdl(&why);
        ASSERT_NE(backend_, nullptr) << why;
        SetBackend(backend_.get());
        spec_ = spec;
        WNDCLASSEXA wc{};
        wc.lpfnWndProc = spec.procedure;
        wc.lpszClassName = spec.className;
        RegisterClassExA(&wc);
        window_ = CreateWindowExA(0, spec.className, spec.title, WS_POPUP | WS_VISIBLE, spec.place.left, spec.place.top,
                                  spec.place.right - spec.place.left, spec.place.bottom - spec.place.top, nullptr,
                                  spec.menu, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        ASSERT_TRUE(PumpUntil(shown)) << "the window never showed";
    }

    void TearDown() override {
        if (IsWindow(window_)) DestroyWindow(window_);
        if (spec_.className) UnregisterClassA(spec_.className, nullptr);
        PumpUntil([] { return false; }, 20);
        SetBackend(nullptr);
        backend_.reset();
    }

    // The client area on the screen.
    RECT Client() const {
        RECT r{};
        GetClientRect(window_, &r);
        POINT origin{0, 0};
        ClientToScreen(window_, &origin);
        return {origin.x, origin.y, origin.x + r.right, origin.y + r.bottom};
    }

    // Puts the pointer at a client point and gives the window the keyboard.
    void FocusWindow(int x, int y) {
        const RECT c = Client();
        ASSERT_TRUE(xtest::Xdotool("mousemove " + std::to_string(c.left + x) + " " + std::to_string(c.top + y)));
        ASSERT_TRUE(xtest::Xdotool(std::string("search --sync --name '^") + spec_.title + "$' windowfocus --sync", 10));
    }

    std::unique_ptr<Backend> backend_;
    HWND window_ = nullptr;
    WindowSpec spec_{};
};

}  // namespace platform
