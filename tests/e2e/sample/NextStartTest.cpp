// The sample game quit and started again on the same folder, headless on the
// injected clock: the next start shows the window as the player left it.
// Both starts run in one process of their own (the engine keeps some state in
// globals), the second after the first's window class is forgotten.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "adv/app/AppMenu.h"
#include "adv/app/GameApplication.h"
#include "adv/app/MessageBoxLayout.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/headless/HeadlessInput.h"
#include "platform/core/SharedPixels.h"
#include "platform/ddraw/SurfaceState.h"
#include "platform/win/Message.h"
#include "platform/win/Window.h"
#include "platform/win/WindowGeometry.h"
#include "tests/e2e/sample/SamplePlay.h"
#include "tests/support/sample_game/SampleGame.h"

namespace pmk::e2e {
namespace {

constexpr uint32_t kUpForMs = 1000;
constexpr uint32_t kStartGiveUpMs = 30000;
// Where the player drags the window's client area to, away from the centre the game would choose.
constexpr int kMovedLeft = 100, kMovedTop = 80;

std::string DescribeRect(const platform::RECT& r) {
    return std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top) + " at " +
           std::to_string(r.left) + "," + std::to_string(r.top);
}

// One start of the game: ACT runs once its window has been up a while (and again on each later
// pass until it returns true); then the window's close box, whose question the stage answers yes.
void PlayOneStart(SampleStage& stage, PlayOutcome& out, const std::string& name,
              const std::function<bool(GameApplication&)>& act) {
    // The stage answers the first start's exit question; each later start asks again.
    if (name != "first start") stage.windowDialogs.Answer(kBoxYes);
    const int lentChanged = platform::LentPicturesChanged();
    GameApplication app;
    uint32_t upAt = 0;
    bool closed = false;
    const int code = stage.Run(app, [&] {
        const platform::HWND window = app.MainWindow();
        if (!window || closed) return;
        const uint32_t now = stage.clock.NowMs();
        if (upAt == 0) upAt = now;
        if (now < upAt + kUpForMs) return;
        const bool done = act(app);
        if (done || now > upAt + kStartGiveUpMs) {
            if (!done) out.failures.push_back(name + ": timed out");
            closed = true;
            platform::PostMessageA(window, platform::WM_CLOSE, 0, 0);
        }
    });
    if (code != 0) out.failures.push_back(name + ": exit code " + std::to_string(code));
    // Windowed or full screen, pictures go to the screen lent from the game's pixels: each is
    // taken back before the game draws over it.
    if (const int changed = platform::LentPicturesChanged() - lentChanged; changed != 0)
        out.failures.push_back(name + ": " + std::to_string(changed) + " lent pictures changed before taken back");
    testsupport::HeadlessPlay::Forget(app);
}

// The full-screen picture goes up from memory the display server reads in place, and a Lock of
// the primary reads what the screen shows.
void ExpectShownFromThePrimary(GameApplication& app, PlayOutcome& out) {
    platform::DirectDrawSurface* primary = app.display.GetPrimarySurface();
    platform::HeadlessFrame shown;
    if (primary == nullptr || !platform::GetPresentedFrame(app.MainWindow(), &shown)) {
        out.failures.push_back("no primary surface or no picture on the screen");
        return;
    }
    const platform::SurfaceState& state = primary->OwnState();
    platform::SharedBlock block;
    if (!platform::FindSharedPixels(state.Shown(), state.pixels.size(), &block))
        out.failures.push_back("the full-screen picture is not in memory the display server reads");
    platform::DDSURFACEDESC2 desc;
    if (primary->Lock(nullptr, &desc, 0, nullptr) != platform::DD_OK) {
        out.failures.push_back("the primary does not lock");
        return;
    }
    int differ = 0;
    for (int y = 0; y < shown.height && y < int(desc.dwHeight); ++y) {
        const auto* row =
            reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(desc.lpSurface) + size_t(y) * desc.lPitch);
        for (int x = 0; x < shown.width && x < int(desc.dwWidth); ++x)
            differ += (row[x] & 0xFFFFFF) != (shown.pixels[size_t(y) * size_t(shown.width) + size_t(x)] & 0xFFFFFF);
    }
    primary->Unlock(nullptr);
    if (differ != 0)
        out.failures.push_back("a Lock of the primary reads " + std::to_string(differ) +
                               " pixels the screen does not show");
}

// The sample written into the stage's folder; false, and recorded, when it cannot be.
bool GameWritten(SampleStage& stage, PlayOutcome& out) {
    if (testsupport::WriteSampleGame(stage.game)) return true;
    out.failures.push_back("writing the game");
    return false;
}

// The player drags the window away from the centre and closes it; started again, the window is
// where it was left.
PlayOutcome PlayMovedWindow() {
    PlayOutcome out;
    SampleStage stage;
    if (!GameWritten(stage, out)) return out;
    platform::RECT left{};
    PlayOneStart(stage, out, "first start", [&](GameApplication& app) {
        // As the desktop reports a move the player made: the client's new place.
        platform::NoteHostMove(app.MainWindow(), kMovedLeft, kMovedTop);
        platform::PostMessageA(app.MainWindow(), platform::WM_MOVE, 0, kMovedTop << 16 | kMovedLeft);
        platform::GetWindowRect(app.MainWindow(), &left);
        return true;
    });
    PlayOneStart(stage, out, "next start", [&](GameApplication& app) {
        platform::RECT now{};
        platform::GetWindowRect(app.MainWindow(), &now);
        if (now.left != left.left || now.top != left.top || app.screenState.Mode() != 2)
            out.failures.push_back("the window left at " + DescribeRect(left) + " came back at " + DescribeRect(now) +
                                   " in screen mode " + std::to_string(app.screenState.Mode()));
        return true;
    });
    return out;
}

// The player switches to full screen as Alt+Enter does and quits there; started again, the game is
// in full screen as the switch left it: the window over the monitor, the picture fitted alike.
PlayOutcome PlayQuitInFullScreen() {
    PlayOutcome out;
    SampleStage stage;
    if (!GameWritten(stage, out)) return out;
    // The pointer rests over the picture, where the full-screen menu does not open.
    const platform::DesktopConfig desktop = platform::GetDesktopConfig();
    platform::HeadlessInput::MoveMouse(desktop.width / 2, desktop.height / 2);
    platform::RECT switched{};
    DisplayState left;
    bool asked = false;
    PlayOneStart(stage, out, "first start", [&](GameApplication& app) {
        if (!asked) {
            asked = true;
            platform::PostMessageA(app.MainWindow(), platform::WM_COMMAND, 1u << 16 | kCmdScreenMode, 0);
            return false;
        }
        if (app.display.State().currentMode != Display::kFullScreen) return false;
        platform::GetWindowRect(app.MainWindow(), &switched);
        left = app.display.State();
        return true;
    });
    PlayOneStart(stage, out, "next start", [&](GameApplication& app) {
        platform::RECT now{};
        platform::GetWindowRect(app.MainWindow(), &now);
        const DisplayState state = app.display.State();
        if (state.currentMode != Display::kFullScreen || app.screenState.Mode() != 1)
            out.failures.push_back("not in full screen: screen mode " + std::to_string(app.screenState.Mode()));
        if (now.left != switched.left || now.top != switched.top || now.right != switched.right ||
            now.bottom != switched.bottom)
            out.failures.push_back("the window is " + DescribeRect(now) + ", the switch made it " + DescribeRect(switched));
        if (state.scaledInUse != left.scaledInUse || state.letterbox != left.letterbox ||
            state.pictureWidth != left.pictureWidth || state.pictureHeight != left.pictureHeight ||
            state.pictureOriginX != left.pictureOriginX || state.pictureOriginY != left.pictureOriginY)
            out.failures.push_back("the picture is " + std::to_string(state.pictureWidth) + "x" +
                                   std::to_string(state.pictureHeight) + " at " + std::to_string(state.pictureOriginX) +
                                   "," + std::to_string(state.pictureOriginY) + ", the switch made it " +
                                   std::to_string(left.pictureWidth) + "x" + std::to_string(left.pictureHeight) +
                                   " at " + std::to_string(left.pictureOriginX) + "," +
                                   std::to_string(left.pictureOriginY));
        if (app.menuHost.IsAlive() && platform::IsWindowVisible(app.menuHost.GetHwnd()))
            out.failures.push_back("the full-screen menu window is up over the picture");
        ExpectShownFromThePrimary(app, out);
        // The depth kept for the start after is one a device offers, not the window's mark.
        const uint8_t depth = app.screenState.FullScreenDepth();
        if (depth != 16 && depth != 24 && depth != 32)
            out.failures.push_back("the kept full-screen depth is " + std::to_string(depth));
        return true;
    });
    return out;
}

// The player drags the window, switches to full screen and quits there; started again (in full
// screen) and switched back, the window is where it was dragged to, not at the monitor's corner.
PlayOutcome PlayMovedThenQuitInFullScreen() {
    PlayOutcome out;
    SampleStage stage;
    if (!GameWritten(stage, out)) return out;
    const platform::DesktopConfig desktop = platform::GetDesktopConfig();
    platform::HeadlessInput::MoveMouse(desktop.width / 2, desktop.height / 2);
    platform::RECT left{};
    bool switching = false;
    PlayOneStart(stage, out, "first start", [&](GameApplication& app) {
        if (!switching) {
            switching = true;
            platform::NoteHostMove(app.MainWindow(), kMovedLeft, kMovedTop);
            platform::PostMessageA(app.MainWindow(), platform::WM_MOVE, 0, kMovedTop << 16 | kMovedLeft);
            platform::GetWindowRect(app.MainWindow(), &left);
            platform::PostMessageA(app.MainWindow(), platform::WM_COMMAND, 1u << 16 | kCmdScreenMode, 0);
            return false;
        }
        return app.display.State().currentMode == Display::kFullScreen;
    });
    switching = false;
    PlayOneStart(stage, out, "next start", [&](GameApplication& app) {
        if (!switching) {
            switching = true;
            if (app.display.State().currentMode != Display::kFullScreen)
                out.failures.push_back("the next start is not in full screen");
            platform::PostMessageA(app.MainWindow(), platform::WM_COMMAND, 1u << 16 | kCmdScreenMode, 0);
            return false;
        }
        if (app.display.State().currentMode == Display::kFullScreen || app.screenState.Mode() != 2) return false;
        platform::RECT now{};
        platform::GetWindowRect(app.MainWindow(), &now);
        if (now.left != left.left || now.top != left.top)
            out.failures.push_back("the window left at " + DescribeRect(left) + " came back at " + DescribeRect(now));
        return true;
    });
    return out;
}

TEST(SampleNextStart, TheWindowComesBackAsThePlayerLeftIt) {
    const struct {
        const char* name;
        PlayOutcome (*play)();
    } plays[] = {{"moved window", &PlayMovedWindow},
                 {"quit in full screen", &PlayQuitInFullScreen},
                 {"moved, then quit in full screen", &PlayMovedThenQuitInFullScreen}};
    for (const auto& p : plays) {
        SCOPED_TRACE(p.name);
        const PlayOutcome o = PlayInChild(p.play);
        for (const std::string& f : o.failures) ADD_FAILURE() << f;
    }
}

}  // namespace
}  // namespace pmk::e2e
