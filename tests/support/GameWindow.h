#pragma once
// The game's main window as start-up makes it, 320x240 client pixels titled
// "Game": the game's handlers installed, then the window created on its host.
#include <gtest/gtest.h>

#include <cstdint>

#include "adv/app/GameApplication.h"

namespace pmk::testsupport {

// Fails the test on an error; call it under ASSERT_NO_FATAL_FAILURE.
inline void OpenGameWindow(GameApplication& app, const char* className, uint32_t style = 0, uint16_t menuId = 0) {
    ASSERT_EQ(app.OnCreateWindow(), 0);
    WindowDescription d;
    d.clientWidth = 320;
    d.clientHeight = 240;
    d.style = style;
    d.menuId = menuId;
    d.title = "Game";
    d.className = className;
    ASSERT_EQ(app.mainHost.Create(nullptr, d, nullptr, false, true), 0);
}

}  // namespace pmk::testsupport
