// Each of the title's rows taken, headless on the injected clock, each play in
// a process of its own: from the press until the list goes, every frame drawn
// shows the taken row as it stood lit before the press, whatever slides onto
// it. For "おわる" that includes the last frame, which stays on screen until the
// window goes.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "adv/app/GameApplication.h"
#include "adv/tgs/GameTgsFrame.h"
#include "display/scene/Sprite.h"
#include "framework/core/TaskBase.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/headless/HeadlessInput.h"
#include "platform/win/Message.h"
#include "platform/win/WindowGeometry.h"
#include "script/host/GameScriptHost.h"
#include "tests/e2e/sample/SamplePlay.h"
#include "tests/support/PngWriter.h"
#include "tests/support/sample_game/SampleGame.h"
#include "text_ui/controls/TextViewWidget.h"

namespace pmk::e2e {
namespace {

constexpr uint32_t kHoldMs = 50;
constexpr uint32_t kSettleMs = 300;  // the list's pointer glide is over by then
constexpr uint32_t kGiveUpMs = 60000;
// The slide lasts 400 ms: a frame each pass of the loop gives far more than this.
constexpr int kFewestFrames = 10;

// The game, with a look at its window as the game's routine ends and before the window goes.
class WatchedGame final : public GameApplication {
public:
    void MainRoutine() override {
        GameApplication::MainRoutine();
        if (routineEnded) routineEnded();
    }
    std::function<void()> routineEnded;
};

// Runs as each frame is drawn, before it is shown. It changes nothing on
// screen, so the game's loops may rest over it as they would without it.
class DrawHook final : public TaskBase {
public:
    explicit DrawHook(std::function<void()> drawn) : drawn_(std::move(drawn)) {}
    int Update(uint32_t) override {
        drawn_();
        return 0;
    }
    void Finish() override {}
    bool QuietUntil(uint32_t now, uint32_t* tick) const override {
        *tick = QuietForever(now);
        return true;
    }

private:
    std::function<void()> drawn_;
};

// The player: ends the title's wait, rests the pointer on the row until it lights, presses,
// and leaves once the game went on past the list (the close box, its question answered yes).
class Picker {
public:
    Picker(WatchedGame& app, SampleStage& stage, int row, PlayOutcome& out, std::string pngs)
        : app_(app), stage_(stage), row_(row), out_(out), pngs_(std::move(pngs)), startMs_(stage.clock.NowMs()) {}

    void Act() {
        now_ = stage_.clock.NowMs() - startMs_;
        const platform::HWND window = app_.MainWindow();
        if (!window) return;
        if (!activated_) {
            // The desktop gives a shown window the focus, and with it the input devices.
            activated_ = true;
            platform::PostMessageA(window, platform::WM_ACTIVATE, 1, 0);
            app_.effectTaskList.Add(new DrawHook([this] { Drawn(); }), 0, 0, 0);
        }
        if (held_ && now_ >= releaseAt_) {
            platform::HeadlessInput::MouseButton(window, 0, false);
            held_ = false;
        }
        if (held_) return;
        const std::string scenario = Scenario();
        const int32_t opcode = Frame() ? Frame()->CurrentOpcode() : -1;
        const int32_t message = Frame() ? Frame()->messageNumber : -1;
        switch (phase_) {
        case Phase::kTitle:
            if (scenario == "TITLE" && opcode == 20) {
                Press(window, 200, 100);  // over the picture: ends the title's wait
                phase_ = Phase::kList;
            }
            break;
        case Phase::kList: {
            const bool up = scenario == "TITLE" && opcode == 17 && ListPending() && List()->RowCount() == 3;
            if (!up) {
                upSince_ = 0;
            } else if (upSince_ == 0) {
                upSince_ = now_ + 1;
            } else if (now_ >= upSince_ + kSettleMs) {
                List()->GetItem(row_)->GetBounds(&rect_);
                MoveTo(window, (rect_.left + rect_.right) / 2, (rect_.top + rect_.bottom) / 2);
                pointedAt_ = now_;
                phase_ = Phase::kPointed;
            }
            break;
        }
        case Phase::kPointed:
            // Lit a while: the look the press must keep. The hand moves on a step, as a hand
            // does, and the game draws what the first move lit.
            if (List()->HoverIndex() != row_) {
                pointedAt_ = now_;
            } else if (!nudged_) {
                MoveTo(window, (rect_.left + rect_.right) / 2 + 1, (rect_.top + rect_.bottom) / 2);
                nudged_ = true;
                pointedAt_ = now_;
            } else if (now_ >= pointedAt_ + kSettleMs && Shown()) {
                lit_ = Cut(shown_);
                Png("lit", shown_);
                Press(window, (rect_.left + rect_.right) / 2, (rect_.top + rect_.bottom) / 2);
                pressed_ = true;
                phase_ = Phase::kPressed;
            }
            break;
        case Phase::kPressed:
            // "はじめから" goes on to the scene; "つづきから", with nothing saved, to the title's page
            // saying so; "おわる" ends the game by itself.
            if (!ListPending() && (scenario == "SCENE01" || (scenario == "TITLE" && message == 1 && opcode == 16))) {
                phase_ = Phase::kLeaving;
                platform::PostMessageA(window, platform::WM_CLOSE, 0, 0);
            }
            break;
        case Phase::kLeaving: break;
        }
        if (now_ > kGiveUpMs && !gaveUp_) {
            gaveUp_ = true;
            out_.failures.push_back("timed out before the list went");
            platform::PostMessageA(window, platform::WM_CLOSE, 0, 0);
        }
    }

    // The frame shown now was drawn at the last drawing: checked when the taken list was up then.
    void Drawn() {
        if (drawnPicking_) Check();
        drawnPicking_ = pressed_ && ListPending();
    }

    // The game's routine is over and its window not yet gone: what it shows stays until it goes.
    void RoutineEnded() {
        if (drawnPicking_) Check();
        lastChecked_ = drawnPicking_;
        drawnPicking_ = false;
    }

    void Report() {
        if (!pressed_) return out_.failures.push_back("the row was never pressed");
        if (checked_ < kFewestFrames)
            out_.failures.push_back("only " + std::to_string(checked_) +
                                    " frames drawn between the press and the list's end");
        if (mixed_ > 0)
            out_.failures.push_back(std::to_string(mixed_) + " of " + std::to_string(checked_) +
                                    " frames between the press and the list's end show more than the taken row (" +
                                    pngs_ + ")");
        if (row_ == 2 && !lastChecked_) out_.failures.push_back("the game ended on a frame drawn after the list");
        if (row_ != 2 && phase_ != Phase::kLeaving) out_.failures.push_back("the game did not go on past the list");
        if (row_ == 2 && phase_ == Phase::kLeaving) out_.failures.push_back("the game did not end by itself");
    }

private:
    enum class Phase { kTitle, kList, kPointed, kPressed, kLeaving };

    GameTgsFrame* Frame() const {
        return app_.ScriptHost() ? dynamic_cast<GameTgsFrame*>(app_.ScriptHost()->Frame()) : nullptr;
    }
    TextViewWidget* List() const { return Frame() ? Frame()->ChoiceList() : nullptr; }
    // The list is up from its showing until the pick's wait closes it.
    bool ListPending() const { return List() && List()->RowCount() > 0 && Frame()->MessageWindows().choicePending; }
    std::string Scenario() const {
        const TgsScript* s = Frame() ? Frame()->CurrentScript() : nullptr;
        return s ? s->name : std::string();
    }
    bool Shown() { return platform::GetPresentedFrame(app_.MainWindow(), &shown_) && !shown_.pixels.empty(); }
    // The row's place in a frame, its colours only.
    std::vector<uint32_t> Cut(const platform::HeadlessFrame& f) const {
        std::vector<uint32_t> out;
        for (int y = rect_.top; y < rect_.bottom; ++y)
            for (int x = rect_.left; x < rect_.right; ++x)
                out.push_back(f.pixels[size_t(y) * size_t(f.width) + size_t(x)] & 0xFFFFFFu);
        return out;
    }
    void Check() {
        if (!Shown()) return;
        ++checked_;
        if (Cut(shown_) == lit_) return;
        if (mixed_++ < 3) Png("mixed-" + std::to_string(checked_), shown_);
    }
    // The pointer's move reaches the window as a message too, which ends a wait that rests.
    static void MoveTo(platform::HWND window, int x, int y) {
        platform::POINT p{x, y};
        platform::ClientToScreen(window, &p);
        platform::HeadlessInput::MoveMouse(p.x, p.y);
        platform::PostMessageA(window, platform::WM_MOUSEMOVE, 0, static_cast<platform::LPARAM>(y) << 16 | x);
    }
    // The game polls its devices once a frame: the button stays down a while.
    void Press(platform::HWND window, int x, int y) {
        MoveTo(window, x, y);
        platform::HeadlessInput::MouseButton(window, 0, true);
        held_ = true;
        releaseAt_ = now_ + kHoldMs;
    }
    void Png(const std::string& name, const platform::HeadlessFrame& f) const {
        testsupport::WritePng(pngs_ + "/row" + std::to_string(row_) + "-" + name + ".png",
                              reinterpret_cast<const uint8_t*>(f.pixels.data()), f.width, f.height, f.width * 4);
    }

    WatchedGame& app_;
    SampleStage& stage_;
    const int row_;
    PlayOutcome& out_;
    const std::string pngs_;
    const uint32_t startMs_;
    uint32_t now_ = 0;
    Phase phase_ = Phase::kTitle;
    bool activated_ = false, held_ = false, nudged_ = false, pressed_ = false, gaveUp_ = false;
    uint32_t releaseAt_ = 0, upSince_ = 0, pointedAt_ = 0;
    Rect rect_{};
    platform::HeadlessFrame shown_;
    std::vector<uint32_t> lit_;
    bool drawnPicking_ = false, lastChecked_ = false;
    int checked_ = 0, mixed_ = 0;
};

PlayOutcome PlayTitlePick(const std::string& pngs, int row) {
    PlayOutcome out;
    SampleStage stage;
    if (!testsupport::WriteSampleGame(stage.game)) {
        out.failures.push_back("writing the game");
        return out;
    }
    WatchedGame app;
    Picker picker(app, stage, row, out, pngs);
    app.routineEnded = [&] { picker.RoutineEnded(); };
    out.exitCode = stage.Run(app, [&] { picker.Act(); });
    picker.Report();
    return out;
}

struct PickedRow {
    const char* text;
    int row;
};

void PrintTo(const PickedRow& r, std::ostream* os) { *os << r.text; }

class SampleTitlePick : public ::testing::TestWithParam<PickedRow> {};

// Each row a play of its own, so that the plays run side by side.
TEST_P(SampleTitlePick, TheTakenRowAloneShowsInItsPlaceUntilTheListGoes) {
    const std::string pngs = std::filesystem::absolute("sample-title-pick").string();
    std::error_code ec;
    std::filesystem::create_directories(pngs, ec);
    // The rows' plays share the folder: each clears only its own pictures.
    const std::string own = "row" + std::to_string(GetParam().row) + "-";
    for (const auto& e : std::filesystem::directory_iterator(pngs, ec))
        if (e.path().filename().string().rfind(own, 0) == 0) std::filesystem::remove(e.path(), ec);
    SCOPED_TRACE(GetParam().text);
    const PlayOutcome o = PlayInChild([&] { return PlayTitlePick(pngs, GetParam().row); });
    for (const std::string& f : o.failures) ADD_FAILURE() << f;
    EXPECT_EQ(o.exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, SampleTitlePick,
                         ::testing::Values(PickedRow{"はじめから", 0}, PickedRow{"つづきから", 1},
                                           PickedRow{"おわる", 2}));

}  // namespace
}  // namespace pmk::e2e
