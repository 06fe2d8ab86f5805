// The movie natives over the fake window module: results with nothing open,
// the movie state byte, time and fixed-point conversions, reopening, and
// the refusal of a sprite movie without a screen canvas.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "adv/app/GameApplication.h"
#include "display/device/Canvas.h"
#include "display/device/Display.h"
#include "display/movie/DShowSpriteMovie.h"
#include "display/scene/Layer.h"
#include "media/movie/MovieModuleLoader.h"
#include "platform/win/Window.h"
#include "script/natives/MovieNatives.h"
#include "script/natives/ScriptHandleTable.h"
#include "tests/movie/MovieTestSupport.h"
#include "tests/script/NativeCallFixture.h"
#include "tests/support/FakeMediaNativeServices.h"
#include "tests/support/ImageFolder.h"
#include "tests/support/PlainWindow.h"
#include "tests/support/RecordingTvpgl.h"

namespace pmk::testsupport {
namespace {

using Calls = std::vector<std::string>;

// Calls the movie natives by number, as a script would, and checks their results against the fake
// window module's call log and the movie state byte in media. A movie is opened with 632, played
// with 635, stopped with 636 and closed with 633. The open movie is not held by the fixture but
// reached through WindowMovie or SpriteMovie, so it outlives a test body that leaves it open.
// SetUp therefore swaps in the fixture's folder and window, and TearDown closes the movies before
// undoing this.
class MovieNatives : public NativeCall {
protected:
    void SetUp() override {
        NativeCall::SetUp();
        ASSERT_NE(module.state, nullptr);
        window = testsupport::OpenPlainWindow("Movie Natives", "", 0, 0, 0, 320, 240);
        ASSERT_NE(window, nullptr);
        folder.MountArchive("DATA.QVK", {{"clip.mp4", {1}}});
        savedFiles_ = gDShowMovieFileManager;
        gDShowMovieFileManager = &folder.files;
        media.window = window;
    }
    void TearDown() override {
        // Comes first, while the files, the window and the module a movie may still use are all
        // there; the module is unloaded later, with the fixture's members.
        CloseMovies();
        gDShowMovieFileManager = savedFiles_;
        testsupport::ClosePlainWindow(window, "Movie Natives");
        NativeCall::TearDown();
    }
    // The 1 in the second slot asks for a window movie; the sprite tests pass 0 and set
    // media.spriteMode.
    int32_t OpenWindowMovie() { return Call(632, {A(Str("CLIP.MP4")), 1, 0}); }
    bool Called(const std::string& call) {
        const Calls& c = module.state->calls;
        // Compares whole entries, so "ShowVideo 1" does not match the call that hides the video.
        return std::find(c.begin(), c.end(), call) != c.end();
    }

    ImageFolder folder;
    LoadedMovieModule<DShowMovieDll> module{PMK_FAKE_MOVIE_DIR, "window.so"};
    FakeMediaNativeServices media;
    platform::HWND window = nullptr;

private:
    FileManager* savedFiles_ = nullptr;
};

// With nothing open, the natives that act on a movie mostly fail with -1, the ones that read a
// value give 0, and 647 and 648 give 2. Closing, 633, is no error and returns 0.
TEST_F(MovieNatives, NothingOpenAnswersEachNativesNoMovieResult) {
    struct Case {
        uint32_t native;
        std::vector<int32_t> slots;
        int32_t result;
    } cases[] = {
        {634, {1}, 0},        {635, {}, -1},        {636, {}, -1},
        {637, {}, -1},        {638, {}, -1},        {639, {0, 0, 8, 8}, -1},
        {640, {}, 0},         {641, {}, 0},         {642, {}, 0},
        {643, {1500}, -1},    {644, {}, 0},         {645, {}, 0},
        {646, {128}, -1},     {647, {}, 2},         {648, {3}, 2},
        {649, {0x18000}, -1}, {650, {0x10000}, -1}, {651, {}, 0},
        {633, {}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Call(c.native, c.slots), c.result) << c.native;
}

TEST_F(MovieNatives, TheProgramsEndDestroysThePlayerBeforeItsModuleGoes) {
    ASSERT_EQ(OpenWindowMovie(), 0);
    ASSERT_NE(WindowMovie(), nullptr);
    {
        GameApplication app;
        // The player's code lives in the module, so it has to be released at this point, while the
        // fixture still keeps the module loaded.
        app.OnTerminate(0);
    }
    EXPECT_EQ(WindowMovie(), nullptr);
    EXPECT_TRUE(Called("Release"));
}

// The game's full-screen window losing the focus: the window movie goes and nothing is presented
// over the picture any more.
TEST_F(MovieNatives, AFullScreenGameThatLosesTheFocusDestroysItsWindowMovie) {
    module.state->paintsByEngine = 1;
    ASSERT_EQ(OpenWindowMovie(), 0);
    ASSERT_EQ(Call(635, {}), 0);
    ASSERT_EQ(media.movieState, 2);
    GameApplication app;
    // The application has a movie state of its own beside the one in media; both must be back at 0
    // after the focus is lost.
    app.movieState = 2;
    // As the framework's activation handler calls it.
    static_cast<Application&>(app).OnFullScreenDeactivated();
    EXPECT_EQ(WindowMovie(), nullptr);
    EXPECT_TRUE(Called("Release"));
    EXPECT_FALSE(module.state->alive);
    EXPECT_EQ(app.movieState, 0);
    EXPECT_EQ(media.movieState, 0);
    EXPECT_EQ(Call(635, {}), -1);  // nothing left to play
}

TEST_F(MovieNatives, WindowMovieKeepsTheStateByteAndConvertsUnits) {
    for (int painted : {0, 1}) {
        module.state->paintsByEngine = painted;
        // Drops the previous round's log, whose play would otherwise make the hidden check below
        // fail.
        module.state->calls.clear();
        ASSERT_EQ(OpenWindowMovie(), 0);
        EXPECT_FALSE(Called("ShowVideo 1"));  // hidden until played
        EXPECT_EQ(media.movieState, 0);
        EXPECT_EQ(Call(635, {}), 0);
        // The state byte tells who paints: 2 when the engine does, 1 when the player does. It
        // stays the same through 637 and 638 and falls to 0 with 636.
        EXPECT_EQ(media.movieState, painted ? 2 : 1);
        EXPECT_EQ(Call(637, {}), 0);
        EXPECT_EQ(Call(638, {}), 0);
        EXPECT_EQ(media.movieState, painted ? 2 : 1);
        EXPECT_EQ(Call(636, {}), 0);
        EXPECT_EQ(media.movieState, 0);
    }
    module.state->calls.clear();
    // Scripts give milliseconds and the player takes 100 ns units: 1500 becomes 15000000. Negative
    // times are passed on as they are, -3 as -30000.
    EXPECT_EQ(Call(643, {1500}), 0);
    EXPECT_EQ(Call(643, {-3}), 0);
    // 16.16 fixed point: 0x18000 / 65536 is 1.5, and -0x8000 below is -0.5.
    EXPECT_EQ(Call(649, {0x18000}), 0);
    EXPECT_EQ(Call(650, {-0x8000}), 0);
    EXPECT_EQ(Call(647, {}), 0);
    EXPECT_EQ(Call(648, {7}), 0);
    EXPECT_EQ(Call(641, {}), 64);
    EXPECT_EQ(Call(642, {}), 48);
    EXPECT_EQ(Call(651, {}), 0);  // not a sprite movie
    // An exact list, so it also shows that reading the width, the height and the sprite handle
    // sends the player none of the logged calls.
    EXPECT_EQ(module.state->calls,
              (Calls{"SetPlayPosition 15000000", "SetPlayPosition -30000", "SetRealValue1 1.500000",
                     "SetRealValue2 -0.500000", "Operation18", "Operation19 7"}));
    // Plays again so that the state byte is not 0 already when 633 has to clear it.
    EXPECT_EQ(Call(635, {}), 0);
    EXPECT_EQ(Call(633, {}), 0);
    EXPECT_EQ(media.movieState, 0);
    EXPECT_FALSE(module.state->alive);
    EXPECT_EQ(Call(635, {}), -1);
}

TEST_F(MovieNatives, OpeningAgainDestroysThePlayingMovieAndHidesTheNewOne) {
    ASSERT_EQ(OpenWindowMovie(), 0);
    ASSERT_EQ(Call(635, {}), 0);
    module.state->calls.clear();
    ASSERT_EQ(OpenWindowMovie(), 0);
    // The old player goes before anything else reaches the log, so two players do not exist side
    // by side.
    EXPECT_EQ(module.state->calls.front(), "Release");
    EXPECT_FALSE(Called("ShowVideo 1"));
    EXPECT_EQ(media.movieState, 0);
    EXPECT_EQ(module.state->factoryCalls, 2);
}

TEST_F(MovieNatives, SpriteMovieWithoutAScreenCanvasIsRefusedBeforeAPlayerIsMade) {
    media.spriteMode = true;
    Display* saved = gDisplay;
    // Without a display there is no screen canvas to put the sprite on, so 632 answers 8 and
    // leaves no movie behind.
    gDisplay = nullptr;
    EXPECT_EQ(Call(632, {A(Str("CLIP.MP4")), 0, 5}), 8);
    gDisplay = saved;
    EXPECT_EQ(SpriteMovie(), nullptr);
    EXPECT_EQ(Call(635, {}), -1);
    EXPECT_EQ(Call(651, {}), 0);
}

TEST_F(MovieNatives, SpriteMovieStandsInTheScreenLayerAndItsHandleGoesWithIt) {
    RecordingTvpgl tvpgl;
    ASSERT_TRUE(tvpgl.Installed());
    LoadedMovieModule<DShowSpriteDll> sprite{PMK_FAKE_MOVIE_DIR, "sprite.so"};
    ASSERT_NE(sprite.state, nullptr);
    FileManager* savedFiles = gDShowSpriteFileManager;
    // Sprite movies open their files through a global of their own, apart from the one SetUp
    // replaces.
    gDShowSpriteFileManager = &folder.files;
    Display display;
    Canvas* canvas = nullptr;
    ASSERT_EQ(display.CreateCanvas(&canvas, 64, 48, 32, 1), 0);
    ASSERT_NE(canvas->GetLayer(), nullptr);
    display.SetScreenCanvas(canvas);
    Display* saved = gDisplay;
    gDisplay = &display;
    media.spriteMode = true;

    ASSERT_EQ(Call(632, {A(Str("CLIP.MP4")), 0, 5}), 0);
    DShowSpriteMovie* movie = SpriteMovie();
    ASSERT_NE(movie, nullptr);
    // Opening puts the movie in the draw list of the screen canvas's layer, hidden until 635 shows
    // it.
    EXPECT_EQ(movie->GetOwnerList(), canvas->GetLayer()->GetDrawList());
    EXPECT_FALSE(movie->IsVisible());
    const int32_t handle = Call(651, {});
    // The handle is looked up as a Drawable, hence the cast of the movie to that base before
    // comparing.
    EXPECT_EQ(ScriptHandles().Resolve<Drawable>(handle), static_cast<Drawable*>(movie));
    EXPECT_EQ(Call(647, {}), 2);  // window movies only
    EXPECT_EQ(Call(648, {1}), 2);
    EXPECT_EQ(Call(635, {}), 0);
    EXPECT_TRUE(movie->IsVisible());
    EXPECT_EQ(media.movieState, 0);  // only window movies set it
    EXPECT_EQ(Call(636, {}), 0);
    EXPECT_FALSE(movie->IsVisible());
    EXPECT_EQ(Call(633, {}), 0);
    EXPECT_EQ(SpriteMovie(), nullptr);
    // Closing must also drop the handle, so a script that still holds the number gets null and not
    // a destroyed movie.
    EXPECT_EQ(ScriptHandles().Resolve<Drawable>(handle), nullptr);
    EXPECT_TRUE(canvas->GetLayer()->GetDrawList()->IsEmpty());

    // The global has to stop pointing at the local display before that goes out of scope.
    gDisplay = saved;
    display.DestroyAllObjects();
    gDShowSpriteFileManager = savedFiles;
}

}  // namespace
}  // namespace pmk::testsupport
