// A name typed into the game (tests/support/typed_name_game), headless on the play clock, in both
// thread modes: capitals typed while the scripts attach the window reach their edit boxes rather
// than the menu bar's Shift accelerators; the name entered into the engine's text-input dialog
// reaches the scripts, which show it in an OK box (the native answered 0 for an entry).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "adv/app/GameApplication.h"
#include "adv/app/TextInputDialog.h"
#include "framework/input/TextInputReceiver.h"
#include "platform/backend/headless/HeadlessInput.h"
#include "platform/win/Message.h"
#include "tests/e2e/sample/SamplePlay.h"
#include "tests/support/PlayedGame.h"
#include "tests/support/typed_name_game/TypedNameGame.h"

namespace pmk::e2e {
// Named apart: the files of this folder build as one.
namespace typed_name {
namespace {

using namespace testsupport;

constexpr uint8_t kDikLeftShift = 0x2A;
constexpr uint32_t kHoldMs = 30;
// The scenario's wait, in which the player types; the hook gives up long after it.
constexpr int32_t kTypingWaitMs = 3000;
constexpr uint32_t kGiveUpMs = 600000;

// Keys typed into the edit boxes: every letter the menu bar takes with Shift, among others.
struct Typed {
    uint8_t dik;
    bool shift;
};
constexpr Typed kTyped[] = {{0x1E, true},  {0x18, false}, {0x17, false}, {0x22, true}, {0x26, true},
                            {0x16, true},  {0x2F, true},  {0x2C, true},  {0x39, false}};
constexpr char kTypedText[] = "AoiGLUVZ ";

// Collects what the edit boxes would be given.
class Collected : public TextInputReceiver {
public:
    bool OnKeyInput(uint8_t) override { return true; }
    bool OnTextInput(const char* text, int32_t count) override {
        text_.append(text, static_cast<size_t>(count));
        return true;
    }
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

PlayOutcome PlayTypedName(uint8_t runMode, const std::string& dialogTyped) {
    PlayOutcome out;
    // A stage of its own: the sample's answers an exit question first, which this play never asks.
    HeadlessPlay stage;
    if (!WriteTypedNameGame(stage.game, runMode, kTypingWaitMs)) {
        out.failures.push_back("writing the game");
        return out;
    }
    // The text-input dialog, then the scripts' box.
    stage.windowDialogs.Answer(kInputOk, dialogTyped);
    stage.windowDialogs.Answer(1);
    Collected collected;
    size_t next = 0;
    uint32_t upAt = 0, pressedAt = 0;
    bool down = false;
    testsupport::PlayedGame app(stage.clock, runMode != 0);
    const int code = stage.Run(app, [&] {
        const platform::HWND window = app.MainWindow();
        if (!window) return;
        const uint32_t now = stage.clock.NowMs();
        if (upAt == 0) upAt = now;
        if (now > upAt + kGiveUpMs) {
            platform::PostMessageA(window, platform::WM_CLOSE, 0, 0);
            return;
        }
        app.typedInput.DeliverTextInput(&collected);
        // Typed once the scripts attach the window, a key at a time.
        if (!app.typedInput.GetAttachedWindow() || next >= std::size(kTyped) || now < pressedAt + kHoldMs) return;
        const Typed k = kTyped[next];
        const bool press = !down;
        testsupport::FeedOnWindowThread(window, [&] {
            if (press) {
                if (k.shift) platform::HeadlessInput::KeyDown(window, kDikLeftShift);
                platform::HeadlessInput::KeyDown(window, k.dik);
            } else {
                platform::HeadlessInput::KeyUp(window, k.dik);
                if (k.shift) platform::HeadlessInput::KeyUp(window, kDikLeftShift);
            }
        });
        if (!press) ++next;
        down = press;
        pressedAt = now;
    });
    testsupport::HeadlessPlay::Forget(app);
    if (code != 0) out.failures.push_back("exit code " + std::to_string(code));
    if (next != std::size(kTyped)) out.failures.push_back("typed " + std::to_string(next) + " keys only");
    if (collected.Text() != kTypedText) out.failures.push_back("the edit boxes got \"" + collected.Text() + "\"");
    const auto& shown = stage.windowDialogs.Dialogs();
    // The menu bar's version dialog (Shift+V) would be one more.
    if (shown.size() != 2) {
        out.failures.push_back(std::to_string(shown.size()) + " dialogs were drawn");
        for (const auto& d : shown) out.failures.push_back("  drawn: " + d.caption);
        return out;
    }
    // The entry reached the scripts' buffer, and the answer said so.
    if (shown[1].caption != TypedNameGameFacts::kBoxCaption || shown[1].text != dialogTyped)
        out.failures.push_back("the scripts' box said \"" + shown[1].text + "\" under \"" + shown[1].caption + "\"");
    if (shown[1].buttons.size() != 1) out.failures.push_back("the native answered that nothing was entered");
    return out;
}

TEST(SampleTypedName, CapitalsReachTheEditBoxesAndTheDialogsEntryReachesTheScripts) {
    const std::pair<uint8_t, const char*> plays[] = {{0, "Aoi"}, {1, "KAI"}};
    for (const auto& play : plays) {
        const uint8_t runMode = play.first;
        const std::string name = play.second;
        SCOPED_TRACE(runMode ? "worker thread" : "single thread");
        const PlayOutcome o = PlayInChild([runMode, name] { return PlayTypedName(runMode, name); });
        for (const std::string& f : o.failures) ADD_FAILURE() << f;
    }
}

}  // namespace
}  // namespace typed_name
}  // namespace pmk::e2e
