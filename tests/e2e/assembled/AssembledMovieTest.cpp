// A movie played by the assembled game the way a main script plays one: the
// sprite movie natives on a movie FFmpeg encodes here, kept in the game's
// patch archive, with the real movie module beside the executable. The
// presented picture shows the frame due by the play clock, the movie's sound
// reaches the mixer, and the script's wait for the end ends with the movie.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "adv/app/GameApplication.h"
#include "adv/app/MessageBoxLayout.h"
#include "display/movie/DShowSpriteMovie.h"
#include "media/movie/DShowMovieObject.h"
#include "platform/backend/headless/HeadlessAudio.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/win/Message.h"
#include "platform/win/Window.h"
#include "platform/win/WindowGeometry.h"
#include "script/natives/MovieNatives.h"
#include "tests/e2e/assembled/MoviePlay.h"
#include "tests/support/HeadlessPlay.h"
#include "tests/support/MovieFixtures.h"
#include "tests/support/PlayClock.h"
#include "tests/support/WindowDialogScript.h"
#include "tests/support/other_game/MainScriptBuilder.h"

namespace pmk::e2e {
namespace {

using namespace testsupport;
using othergame::A;
using othergame::MainScriptBuilder;
using othergame::T;

constexpr uint32_t kResult = 0, kTemp = 1;
constexpr int32_t kRunning = 1;
constexpr const char* kMovieName = kPlayedMovieName;
// Two one-second movies end long before this much play clock; past it the play is stuck and closed.
constexpr uint32_t kGiveUpMs = 60000;
// The movie's place still shows the picture from before the movie: the frame before frame 0.
constexpr int kNotYetDrawn = -1;

// Opens the movie as a sprite movie, plays it and waits a frame at a time
// while the module says it runs, then closes it; then the same movie as a
// window movie, painted over the picture by the game; and ends.
std::vector<uint8_t> MovieMainModule() {
    MainScriptBuilder s(kTemp);
    s.Native(596, {A(0), A(0), A(0)}, kResult);
    for (const int32_t kind : {0, 1}) {
        const std::string wait = "wait" + std::to_string(kind);
        s.Native(632, {T(kMovieName), A(kind), A(0)}, kResult)
            .Native(635, {}, kResult)
            .Label(wait)
            .Yield()
            .Native(645, {}, kResult)
            .JumpIfEqual(kResult, kRunning, wait)
            .Native(633, {}, kResult);
    }
    s.Return();
    return s.Module();
}

struct MovieSeen {
    bool opened = false;
    uint32_t playedAt = 0;    // the play clock when the movie started
    uint32_t lastShownAt = 0;  // the play clock when the movie was last there
    // Frame index seen at clock - playedAt, or kNotYetDrawn.
    std::map<uint32_t, int> frames;
    int32_t loudest = 0;
    // The window movie: when it first and last showed (state byte 2), its frames at the window's top left,
    // and the loudest sample while it played.
    uint32_t windowPlayedAt = 0, windowLastShownAt = 0;
    std::map<uint32_t, int> windowFrames;
    int32_t windowLoudest = 0;
    // The play clock passed kGiveUpMs and the watcher closed the game.
    bool gaveUp = false;
    // Frames at which the movie's thread had not caught up with the clock within the wait.
    int unsettled = 0;
};

class MovieWatcher {
public:
    MovieWatcher(GameApplication& app, PlayClock& clock, platform::HeadlessAudio& audio, WindowDialogScript& dialogs,
                 MovieSeen& seen)
        : app_(app), clock_(clock), audio_(audio), dialogs_(dialogs), seen_(seen), start_(clock.NowMs()) {}

    void OnFrame() {
        const platform::HWND window = app_.MainWindow();
        if (!window) return;
        if (!seen_.gaveUp && clock_.NowMs() - start_ > kGiveUpMs) {
            seen_.gaveUp = true;
            // The close box asks first; yes.
            dialogs_.Answer(kBoxYes);
            platform::PostMessageA(window, platform::WM_CLOSE, 0, 0);
        }
        if (!activated_) {
            activated_ = true;
            platform::PostMessageA(window, platform::WM_ACTIVATE, 1, 0);
        }
        DShowSpriteMovie* movie = SpriteMovie();
        const int32_t loudest = SettleMovie(clock_, audio_, &seen_.unsettled);
        if (WindowMovie() && app_.movieState == 2) {
            WatchWindowMovie(window, loudest);
            return;
        }
        seen_.loudest = std::max(seen_.loudest, loudest);
        if (movie && movie->GetControl()) seen_.opened = true;
        platform::HeadlessFrame& shown = shown_;
        const bool presented = platform::GetPresentedFrame(window, &shown) && !shown.pixels.empty();
        const uint32_t pixel =
            presented ? shown.pixels[static_cast<size_t>(kMovieHeight / 2) * shown.width + kMovieWidth / 2] & 0xFFFFFF
                      : 0;
        if (!movie || !movie->IsVisible()) {
            if (presented && seen_.frames.empty()) before_ = pixel;
            return;
        }
        const uint32_t now = clock_.NowMs();
        if (seen_.playedAt == 0) {
            // The movie started at its Play, up to a frame of the watcher before it first sees it.
            int64_t position = 0;
            movie->GetPlayPosition(&position);
            seen_.playedAt = now - static_cast<uint32_t>(position / 10000);
        }
        seen_.lastShownAt = now;
        if (!presented) return;
        // Until the game's next picture after Play, its place still shows what was there before.
        const bool drawn = !seen_.frames.empty() && seen_.frames.rbegin()->second != kNotYetDrawn;
        seen_.frames.emplace(now - seen_.playedAt,
                             !drawn && pixel == before_ ? kNotYetDrawn : MovieFrameIndexOf(pixel));
    }

private:
    void WatchWindowMovie(platform::HWND window, int32_t loudest) {
        const uint32_t now = clock_.NowMs();
        if (seen_.windowPlayedAt == 0) seen_.windowPlayedAt = now;
        seen_.windowLastShownAt = now;
        seen_.windowLoudest = std::max(seen_.windowLoudest, loudest);
        platform::HeadlessFrame& shown = shown_;
        if (!platform::GetPresentedFrame(window, &shown) || shown.pixels.empty()) return;
        const uint32_t pixel = shown.pixels[static_cast<size_t>(kMovieHeight / 2) * shown.width + kMovieWidth / 2];
        seen_.windowFrames.emplace(now - seen_.windowPlayedAt, MovieFrameIndexOf(pixel & 0xFFFFFF));
    }

    GameApplication& app_;
    PlayClock& clock_;
    platform::HeadlessAudio& audio_;
    WindowDialogScript& dialogs_;
    MovieSeen& seen_;
    platform::HeadlessFrame shown_;  // the last present, read at every tick
    const uint32_t start_;
    bool activated_ = false;
    // The movie's place before the movie showed: black until the game presents a picture.
    uint32_t before_ = 0;
};

class AssembledMovie : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        seen_ = new MovieSeen;
        // Nothing asks anything in the play (a dialog nobody answers fails and ends); the give-up answers
        // the exit question.
        HeadlessPlay play;
        ASSERT_TRUE(WriteMovieGame(play.game, MovieMainModule(), 2));  // the sprite movie in a layer
        {
            GameApplication app;
            MovieWatcher watcher(app, play.clock, play.audio, play.windowDialogs, *seen_);
            exitCode_ = play.Run(app, [&] { watcher.OnFrame(); });
            endedAt_ = play.clock.NowMs();
            HeadlessPlay::Forget(app);
        }
        EXPECT_EQ(seen_->unsettled, 0) << "the movie's thread did not catch up with the play clock";
        if (seen_->gaveUp)
            ADD_FAILURE() << "the play did not end within " << kGiveUpMs
                          << " ms of play clock (the script's wait for a movie never ended); the game was closed";
    }
    static void TearDownTestSuite() { delete seen_; }

    static MovieSeen* seen_;
    static int exitCode_;
    static uint32_t endedAt_;
};

MovieSeen* AssembledMovie::seen_ = nullptr;
int AssembledMovie::exitCode_ = -1;
uint32_t AssembledMovie::endedAt_ = 0;

TEST_F(AssembledMovie, SpriteMovieFramesReachThePictureOnThePlayClock) {
    ASSERT_TRUE(seen_->opened) << "the sprite movie never opened";
    ASSERT_FALSE(seen_->frames.empty()) << "the movie never reached the presented picture";
    // Ten frames at 10 fps: frame i is due from i * 100 ms on. The watcher reads the picture the
    // game presented last, so it may still show the frame before the one due, never one after it.
    std::vector<bool> shown(kMovieFrames, false);
    int last = -1;
    for (const auto& [at, index] : seen_->frames) {
        const int due = std::min(static_cast<int>(at / 100), kMovieFrames - 1);
        ASSERT_TRUE(index >= 0 || (index == kNotYetDrawn && due == 0))
            << "at " << at << " ms the movie's place shows no frame of it";
        EXPECT_TRUE(index == due || index == due - 1) << "at " << at << " ms frame " << index << ", due " << due;
        EXPECT_GE(index, last) << "at " << at << " ms the movie went back";
        last = index;
        if (index >= 0) shown[static_cast<size_t>(index)] = true;
    }
    for (int i = 0; i < kMovieFrames; ++i) EXPECT_TRUE(shown[static_cast<size_t>(i)]) << "frame " << i << " never shown";
}

TEST_F(AssembledMovie, SpriteMovieSoundReachesTheMixer) {
    ASSERT_TRUE(seen_->opened) << "the sprite movie never opened";
    EXPECT_GT(seen_->loudest, 1000);
}

TEST_F(AssembledMovie, ScriptWaitEndsWhenTheMovieEnds) {
    ASSERT_FALSE(seen_->gaveUp) << "the play was closed after " << kGiveUpMs << " ms of play clock: a wait never ended";
    EXPECT_EQ(exitCode_, 0);
    ASSERT_NE(seen_->playedAt, 0u);
    // The movie lasts a second: the wait neither ends early nor hangs on.
    EXPECT_GE(seen_->lastShownAt - seen_->playedAt, 900u);
    EXPECT_LT(endedAt_ - seen_->playedAt, 3000u);
}

// The window movie's end event stops it, so the script's wait ends with it; its sound is heard.
TEST_F(AssembledMovie, WindowMovieEndsTheScriptsWaitAndIsHeard) {
    ASSERT_FALSE(seen_->gaveUp) << "the play was closed after " << kGiveUpMs << " ms of play clock: a wait never ended";
    ASSERT_NE(seen_->windowPlayedAt, 0u) << "the window movie never showed";
    EXPECT_GE(seen_->windowLastShownAt - seen_->windowPlayedAt, 900u);
    EXPECT_LT(endedAt_ - seen_->windowPlayedAt, 3000u);
    EXPECT_GT(seen_->windowLoudest, 1000);
}

// The game paints a window movie only when its window is painted: each new frame must ask for that.
TEST_F(AssembledMovie, WindowMovieFramesArePaintedOverThePicture) {
    std::set<int> frames;
    int last = -1;
    for (const auto& [at, index] : seen_->windowFrames) {
        if (index < 0) continue;
        EXPECT_GE(index, last) << "at " << at << " ms the movie went back";
        last = index;
        frames.insert(index);
    }
    EXPECT_GE(frames.size(), static_cast<size_t>(kMovieFrames / 2)) << "the painted picture did not move on";
}

}  // namespace
}  // namespace pmk::e2e
