/*
 * Plays a whole game through GameApplication::Run, with the test's player called from the play
 * clock.
 */
#include "tests/support/HeadlessPlay.h"

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/headless/HeadlessInput.h"
#include "platform/win/Message.h"
#include "platform/win/Window.h"
#include "platform/win/WindowGeometry.h"

namespace pmk::testsupport {

HeadlessPlay::HeadlessPlay(const std::string& gameFolder) : game(folder.Host() + "/" + gameFolder) {
    platform::HeadlessInput::Reset();
    // The window thread's queue, before the game's window.
    platform::PeekMessageA(nullptr, nullptr, 0, 0, platform::PM_NOREMOVE);
}

int HeadlessPlay::Run(GameApplication& app, std::function<void()> player) {
    clock.hook = std::move(player);
    // The folder follows /L directly, with no space between.
    const std::string commandLine = "/L" + game;
    const int code = app.Run(nullptr, nullptr, commandLine.c_str(), platform::SW_SHOWNORMAL);
    // The player may capture the test's locals, so the clock, which outlives this call, must not
    // keep it.
    clock.hook = nullptr;
    return code;
}

void HeadlessPlay::Forget(GameApplication& app) {
    platform::UnregisterClassA(app.appInfo.appName.c_str(), nullptr);
    platform::DiscardThreadQueue();
}

}  // namespace pmk::testsupport
