// Movies the assembled game places on the screen the way main scripts place them: a sprite movie
// stretched to a rectangle with the layer's bands on and off, a window movie on a full screen of
// another shape than the game's (the picture scaled between bars) and through a change of screen
// mode while it plays, and, with no screen canvas set up at start-up, the primitive movie and the
// frame's own canvas. Each play reads the presented picture where the movie must show.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "adv/app/AppMenu.h"
#include "adv/app/GameApplication.h"
#include "adv/app/MessageBoxLayout.h"
#include "display/device/Display.h"
#include "display/movie/DShowPrimMovie.h"
#include "display/movie/DShowSpriteMovie.h"
#include "display/scene/Layer.h"
#include "media/movie/DShowMovieObject.h"
#include "platform/backend/headless/HeadlessAudio.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/headless/HeadlessInput.h"
#include "platform/win/Message.h"
#include "platform/win/Window.h"
#include "script/natives/MovieNatives.h"
#include "tests/e2e/assembled/MoviePlay.h"
#include "tests/support/DesktopFixtures.h"
#include "tests/support/HeadlessPlay.h"
#include "tests/support/MovieFixtures.h"
#include "tests/support/other_game/MainScriptBuilder.h"
#include "tests/support/other_game/NativeNumbers.h"

namespace pmk::e2e::placed {
namespace {

using namespace testsupport;
using namespace testsupport::othergame::native;
using othergame::A;
using othergame::MainScriptBuilder;
using othergame::T;
using othergame::V;

constexpr uint32_t kResult = 0, kTemp = 1, kCanvas = 2;
constexpr int32_t kRunning = 1;
constexpr const char* kMovieName = kPlayedMovieName;
constexpr uint32_t kGiveUpMs = 60000;
constexpr int32_t kGameWidth = 1024, kGameHeight = 576;
// The frame's canvas shows this colour around the movie; a screen canvas made at start-up, this.
constexpr uint32_t kFrameColour = 0x3050A0;
constexpr uint32_t kPictureColour = 0x40A060;
// A movie counts as shown at a place when that many of its frames were seen there; one whose
// screen mode changes halfway is seen in each mode for a part of its frames.
constexpr size_t kFramesEnough = kMovieFrames / 2;
constexpr size_t kFramesEnoughInAMode = 3;
constexpr uint32_t kSwitchAtMs = 450;

// One movie of a play, in the order MAIN plays them.
struct Showing {
    const char* label;
    int32_t kind;    // 0 drawn by the engine (sprite or primitive, by the screen canvas mode), 1 the window movie
    int32_t bands;   // the layer's bands (native 432), -1 as they are
    Rect rect;       // the movie rect (native 639); empty: not placed, at (0, 0) at its own size
    bool inFrame;    // inside a message-window frame that makes its own screen canvas
    bool switchMode; // the screen mode changes while it plays
};

// Where a showing's movie lies in the game's picture.
Rect PlacedAt(const Showing& s) { return s.rect.IsEmpty() ? Rect{0, 0, kMovieWidth, kMovieHeight} : s.rect; }

std::vector<uint8_t> MainOf(const std::vector<Showing>& showings, bool canvasAtStart) {
    MainScriptBuilder s(kTemp);
    s.Native(kOpenSoundDevice, {A(0), A(0), A(0)}, kResult);
    if (canvasAtStart) {
        // The picture around the movies: a colour no frame of the movie has.
        s.Native(kGetScreenCanvas, {}, kCanvas)
            .Native(kSetLayerBackgroundColor, {V(kCanvas), A(static_cast<int32_t>(kPictureColour)), A(1)}, kResult)
            .Native(kInvalidateLayer, {V(kCanvas)}, kResult);
    }
    int n = 0;
    for (const Showing& show : showings) {
        const std::string wait = "wait" + std::to_string(n++);
        if (show.inFrame) {
            s.Native(kTgsInit, {A(0), A(0), A(0)}, kResult)
                .Native(kGetScreenCanvas, {}, kCanvas)
                .Native(kSetLayerBackgroundColor, {V(kCanvas), A(static_cast<int32_t>(kFrameColour)), A(1)}, kResult)
                .Native(kInvalidateLayer, {V(kCanvas)}, kResult);
        }
        if (show.bands >= 0) s.Native(432, {A(show.bands)}, kResult);
        s.Native(632, {T(kMovieName), A(show.kind), A(0)}, kResult);
        if (!show.rect.IsEmpty())
            s.Native(639, {A(show.rect.left), A(show.rect.top), A(show.rect.right), A(show.rect.bottom)}, kResult);
        s.Native(635, {}, kResult)
            .Label(wait)
            .Yield()
            .Native(645, {}, kResult)
            .JumpIfEqual(kResult, kRunning, wait)
            .Native(633, {}, kResult)
            .Yield()
            .Yield();
        if (show.inFrame) s.Native(kTgsRelease, {}, kResult).Yield();
    }
    s.Return();
    return s.Module();
}

// What the presented picture showed while one showing played.
struct Seen {
    bool played = false;
    uint32_t playedMs = 0;
    bool switched = false;
    // Per screen mode (true: full screen): the movie's frames seen at each probe, by probe.
    std::map<bool, std::vector<std::set<int>>> frames;
    // Colours seen beside the movie, in the window.
    std::set<uint32_t> beside;
    // Probes outside the movie's rect that showed a frame of it, either mode.
    int framesOutside = 0;
};

// A probe inside the movie's rect near each corner and at its centre, in the game's picture.
std::vector<platform::POINT> ProbesOf(const Rect& r) {
    const int32_t inX = std::min(4, r.Width() / 4), inY = std::min(4, r.Height() / 4);
    return {{r.left + inX, r.top + inY},
            {r.right - 1 - inX, r.top + inY},
            {(r.left + r.right) / 2, (r.top + r.bottom) / 2},
            {r.left + inX, r.bottom - 1 - inY},
            {r.right - 1 - inX, r.bottom - 1 - inY}};
}

// Points of the picture that lie outside most movies' rects, the old one of a movie that moved with
// the screen mode among them.
constexpr platform::POINT kOutside[] = {{kGameWidth / 2, kGameHeight - 8}, {1000, 560}, {100, 540}, {1000, 40}};

class PlacedMovieWatcher {
public:
    PlacedMovieWatcher(GameApplication& app, HeadlessPlay& play, const std::vector<Showing>& showings,
                       std::vector<Seen>& seen, const Rect* fit)
        : app_(app), play_(play), showings_(showings), seen_(seen), fit_(fit), start_(play.clock.NowMs()) {
        seen_.assign(showings.size(), Seen{});
    }

    void OnFrame() {
        const platform::HWND window = app_.MainWindow();
        if (!window) return;
        if (!gaveUp_ && play_.clock.NowMs() - start_ > kGiveUpMs) {
            gaveUp_ = true;
            play_.windowDialogs.Answer(kBoxYes);
            platform::PostMessageA(window, platform::WM_CLOSE, 0, 0);
        }
        if (!activated_) {
            activated_ = true;
            platform::PostMessageA(window, platform::WM_ACTIVATE, 1, 0);
        }
        SettleMovie(play_.clock, play_.audio, &unsettled_);
        const bool open = SpriteMovie() || PrimMovie() || WindowMovie();
        if (!open) {
            if (wasOpen_) ++current_;
            wasOpen_ = false;
            return;
        }
        wasOpen_ = true;
        if (current_ >= showings_.size()) return;
        const Showing& show = showings_[current_];
        if (!Showing_(show)) return;
        Seen& seen = seen_[current_];
        const uint32_t now = play_.clock.NowMs();
        if (!seen.played) {
            seen.played = true;
            seen.playedMs = now;
        }
        const bool full = app_.display.State().currentMode == Display::kFullScreen;
        if (show.switchMode && !seen.switched && now - seen.playedMs >= kSwitchAtMs) {
            seen.switched = true;
            platform::PostMessageA(window, platform::WM_COMMAND, 1u << 16 | kCmdScreenMode, 0);
        }
        if (!platform::GetPresentedFrame(window, &shown_) || shown_.pixels.empty()) return;
        std::vector<std::set<int>>& frames = seen.frames[full];
        const std::vector<platform::POINT> probes = ProbesOf(PlacedAt(show));
        frames.resize(probes.size());
        for (size_t i = 0; i < probes.size(); ++i) {
            const platform::POINT p = full && fit_ ? ToScreen(probes[i]) : probes[i];
            if (p.x < 0 || p.y < 0 || p.x >= shown_.width || p.y >= shown_.height) continue;
            const int index = MovieFrameIndexOf(Pixel(p));
            if (index >= 0) frames[i].insert(index);
        }
        const Rect placed = PlacedAt(show);
        for (const platform::POINT& outside : kOutside) {
            if (outside.x >= placed.left && outside.x < placed.right && outside.y >= placed.top &&
                outside.y < placed.bottom)
                continue;
            const platform::POINT p = full && fit_ ? ToScreen(outside) : outside;
            if (p.x >= shown_.width || p.y >= shown_.height) continue;
            if (!full) seen.beside.insert(Pixel(p));
            // Black is a picture nothing was drawn on yet (the movie's darkest frame is near it).
            if (Pixel(p) != 0 && MovieFrameIndexOf(Pixel(p)) >= 0) ++seen.framesOutside;
        }
    }

    bool GaveUp() const { return gaveUp_; }
    int Unsettled() const { return unsettled_; }

private:
    // The movie is up: the engine-drawn ones once shown, the window movie once it paints.
    bool Showing_(const Showing& show) const {
        if (show.kind == 1) return app_.movieState == 2;
        if (DShowSpriteMovie* sprite = SpriteMovie()) return sprite->IsVisible() && sprite->GetControl();
        if (DShowPrimMovie* prim = PrimMovie()) return prim->IsVisible();
        return false;
    }
    uint32_t Pixel(const platform::POINT& p) const {
        return shown_.pixels[static_cast<size_t>(p.y) * shown_.width + p.x] & 0xFFFFFF;
    }
    // A point of the game's picture where the full screen shows it: scaled into the fit.
    platform::POINT ToScreen(const platform::POINT& p) const {
        return {fit_->left + p.x * fit_->Width() / kGameWidth, fit_->top + p.y * fit_->Height() / kGameHeight};
    }

    GameApplication& app_;
    HeadlessPlay& play_;
    const std::vector<Showing>& showings_;
    std::vector<Seen>& seen_;
    const Rect* fit_;
    const uint32_t start_;
    platform::HeadlessFrame shown_;
    size_t current_ = 0;
    bool wasOpen_ = false;
    bool activated_ = false;
    bool gaveUp_ = false;
    int unsettled_ = 0;
};

// Plays the showings once; fit: where the full screen shows the picture, null when no showing
// goes full screen.
void Play(const std::vector<Showing>& showings, uint8_t screenCanvasMode, const Rect* fit, std::vector<Seen>* seen) {
    HeadlessPlay play;
    ASSERT_TRUE(WriteMovieGame(play.game, MainOf(showings, screenCanvasMode != 0), screenCanvasMode));
    GameApplication app;
    PlacedMovieWatcher watcher(app, play, showings, *seen, fit);
    const int code = play.Run(app, [&] { watcher.OnFrame(); });
    HeadlessPlay::Forget(app);
    EXPECT_EQ(watcher.Unsettled(), 0) << "the movie's thread did not catch up with the play clock";
    EXPECT_FALSE(watcher.GaveUp()) << "a wait for a movie never ended; the game was closed";
    EXPECT_EQ(code, 0);
}

// Each probe of the showing saw enough of the movie in the mode.
void ExpectShownAtEveryProbe(const Showing& show, const Seen& seen, bool fullScreen, const std::string& where) {
    ASSERT_TRUE(seen.played) << show.label << ": the movie never showed";
    const auto it = seen.frames.find(fullScreen);
    ASSERT_NE(it, seen.frames.end()) << show.label << ": no picture " << where;
    const std::vector<platform::POINT> probes = ProbesOf(PlacedAt(show));
    if (!fullScreen) EXPECT_EQ(seen.framesOutside, 0) << show.label << ": the movie's frames showed outside its rect";
    for (size_t i = 0; i < probes.size(); ++i)
        EXPECT_GE(i < it->second.size() ? it->second[i].size() : 0u,
                  show.switchMode ? kFramesEnoughInAMode : kFramesEnough)
            << show.label << " " << where << ": at (" << probes[i].x << ", " << probes[i].y
            << ") of the picture the movie's frames did not show";
}

void ExpectEachShownInTheWindow(const std::vector<Showing>& showings, const std::vector<Seen>& seen) {
    ASSERT_EQ(seen.size(), showings.size());
    for (size_t i = 0; i < seen.size(); ++i) ExpectShownAtEveryProbe(showings[i], seen[i], false, "in the window");
}

// A suite whose tests read what one play (Suite::Run) saw.
template <class Suite>
class PlayedOnce : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        seen_ = new std::vector<Seen>;
        Suite::Run(seen_);
    }
    static void TearDownTestSuite() {
        delete seen_;
        seen_ = nullptr;
    }
    static inline std::vector<Seen>* seen_ = nullptr;
};

// ---- A sprite movie placed and stretched, with the layer's bands on and off ----

const std::vector<Showing>& SpriteShowings() {
    static const std::vector<Showing> showings = {
        {"the whole screen, bands on", 0, 1, Rect{0, 0, kGameWidth, kGameHeight}, false, false},
        {"a placed rect, bands on", 0, 1, Rect{112, 63, 912, 513}, false, false},
        {"its own size placed, bands on", 0, 1, Rect{300, 200, 300 + kMovieWidth, 200 + kMovieHeight}, false, false},
        {"a placed rect, bands off", 0, 0, Rect{112, 63, 912, 513}, false, false},
        {"not placed, bands on", 0, 1, Rect{}, false, false},
    };
    return showings;
}

struct SpritePlay {
    static void Run(std::vector<Seen>* seen) { Play(SpriteShowings(), 2, nullptr, seen); }
};
using AssembledPlacedMovie = PlayedOnce<SpritePlay>;

TEST_F(AssembledPlacedMovie, SpriteMovieShowsWhereverItIsPlacedWithBandsOnOrOff) {
    ExpectEachShownInTheWindow(SpriteShowings(), *seen_);
}

// ---- A window movie on a full screen of another shape ----

// 1280 x 800: the 16:9 picture is scaled to 1280 x 720 between bars of 40 rows.
constexpr int32_t kDesktopWidth = 1280, kDesktopHeight = 800;
constexpr Rect kFit{0, 40, 1280, 760};
constexpr Rect kEnding{192, 108, 832, 468};

const std::vector<Showing>& WindowShowings() {
    static const std::vector<Showing> showings = {
        {"placed, windowed, then full screen", 1, -1, kEnding, false, true},
        {"placed, full screen, then windowed", 1, -1, kEnding, false, true},
        {"not placed, windowed, then full screen", 1, -1, Rect{}, false, true},
    };
    return showings;
}

struct FullScreenPlay {
    static void Run(std::vector<Seen>* seen) {
        DesktopScope desktop;
        desktop.SetMonitors({Monitor(0, kDesktopWidth, kDesktopHeight, "", {{kDesktopWidth, kDesktopHeight, 32, 60}})});
        // The pointer rests over the picture, where the full-screen menu does not open.
        platform::HeadlessInput::MoveMouse(kDesktopWidth / 2, kDesktopHeight / 2);
        Play(WindowShowings(), 2, &kFit, seen);
    }
};
using AssembledFullScreenMovie = PlayedOnce<FullScreenPlay>;

// The window movie covers the part of the picture its rect names, in a window and in the full
// screen's scaled picture, whichever mode it started in.
TEST_F(AssembledFullScreenMovie, WindowMovieCoversItsPartOfThePictureInEitherMode) {
    ASSERT_EQ(seen_->size(), WindowShowings().size());
    for (size_t i = 0; i < seen_->size(); ++i) {
        const Showing& show = WindowShowings()[i];
        const Seen& seen = (*seen_)[i];
        EXPECT_TRUE(seen.switched) << show.label << ": the mode did not change while it played";
        ExpectShownAtEveryProbe(show, seen, false, "in the window");
        ExpectShownAtEveryProbe(show, seen, true, "in the full screen");
    }
}

// ---- No screen canvas at start-up ----

const std::vector<Showing>& NoCanvasShowings() {
    static const std::vector<Showing> showings = {
        {"the primitive movie before any frame", 0, -1, Rect{}, false, false},
        {"the primitive movie placed, in a frame", 0, -1, Rect{112, 63, 912, 513}, true, false},
        {"the primitive movie not placed, in a frame", 0, -1, Rect{}, true, false},
    };
    return showings;
}

struct NoCanvasPlay {
    static void Run(std::vector<Seen>* seen) { Play(NoCanvasShowings(), 0, nullptr, seen); }
};
using AssembledNoScreenCanvas = PlayedOnce<NoCanvasPlay>;

TEST_F(AssembledNoScreenCanvas, PrimitiveMovieShowsInAndOutOfAFrame) {
    ExpectEachShownInTheWindow(NoCanvasShowings(), *seen_);
}

// The frame makes its own canvas the screen: what it draws is what the window shows.
TEST_F(AssembledNoScreenCanvas, FramesOwnCanvasIsShown) {
    for (size_t i = 0; i < seen_->size(); ++i) {
        if (!NoCanvasShowings()[i].inFrame) continue;
        EXPECT_TRUE((*seen_)[i].beside.count(kFrameColour))
            << NoCanvasShowings()[i].label << ": the frame's canvas never showed beside the movie";
    }
}

}  // namespace
}  // namespace pmk::e2e::placed
