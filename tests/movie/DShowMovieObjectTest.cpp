// The window movie over the fake window module: opening, what it hands the
// module for each display, forwarding, and the event loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/movie/DShowMovieObject.h"
#include "media/movie/MovieDisplay.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/win/Window.h"
#include "platform/win/WindowGeometry.h"
#include "tests/movie/MovieTestSupport.h"
#include "tests/support/ImageFolder.h"
#include "tests/support/PlainWindow.h"

namespace pmk {
namespace {

using Calls = std::vector<std::string>;

class FakeMovieDisplay : public MovieDisplay {
public:
    bool IsExclusiveFullscreen() const override { return fullscreen; }
    // The tests set the fields below directly, and these overrides hand them on unchanged.
    // PictureToWindow returns its argument, so rectangles reach the module with the numbers the
    // test used.
    const platform::GUID* AdapterGuid() const override { return adapter; }
    platform::GUID PrimaryAdapterGuid() const override { return primaryGuid; }
    platform::DirectDraw* GetDirectDraw() const override { return directDraw; }
    platform::DirectDrawSurface* GetPrimarySurface() const override { return primary; }
    Rect PictureToWindow(const Rect& r) const override { return r; }

    bool fullscreen = false;
    const platform::GUID* adapter = nullptr;
    platform::GUID primaryGuid{};
    platform::DirectDraw* directDraw = nullptr;
    platform::DirectDrawSurface* primary = nullptr;
};

class DShowMovieObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the tests can use
        // module.state without checking it again.
        ASSERT_NE(module.state, nullptr);
        window = testsupport::OpenPlainWindow("Movie Test", "", 0, 0, 0, 320, 240);
        ASSERT_NE(window, nullptr);
        // The archived clip reaches the module as a stream, while LOOSE.BIN lies in the folder and
        // is handed over by its path. OpenCodes checks both ways.
        folder.MountArchive("DATA.QVK", {{"clip.mp4", {1}}, {"clip.xyz", {2}}});
        folder.Write("LOOSE.BIN", std::vector<uint8_t>{3});
    }
    void TearDown() override {
        // The movie was given this window, so it is closed before the window goes away.
        movie.Close();
        testsupport::ClosePlainWindow(window, "Movie Test");
    }
    void OpenLoose() {
        ASSERT_EQ(movie.Open(window, "LOOSE.BIN", &folder.files, &display), 0);
        // Opening makes calls of its own, such as SetWindow; they are dropped so that a test lists
        // only what it causes afterwards.
        module.state->calls.clear();
    }

    testsupport::ImageFolder folder;
    testsupport::LoadedMovieModule<DShowMovieDll> module{PMK_FAKE_MOVIE_DIR, "window.so"};
    FakeMovieDisplay display;
    // Declared after folder, module and display, so it is destroyed before any of them.
    DShowMovieObject movie;
    platform::HWND window = nullptr;
};

TEST_F(DShowMovieObjectTest, OpenCodes) {
    // The archive does hold clip.xyz, so 3 stands for an extension that is not accepted, while 4
    // is a name that cannot be found. The capitals in CLIP.MP4 below do not keep it from matching
    // the archive's lower-case entry.
    EXPECT_EQ(movie.Open(window, "CLIP.XYZ", &folder.files, nullptr), 3);
    EXPECT_EQ(movie.Open(window, "NONE.MP4", &folder.files, nullptr), 4);
    ASSERT_EQ(movie.Open(window, "CLIP.MP4", &folder.files, nullptr), 0);
    EXPECT_TRUE(module.state->gotStream);
    EXPECT_EQ(module.state->extension, 4);
    EXPECT_EQ(module.state->window, window);
    EXPECT_EQ(module.state->calls, (Calls{"SetWindow", "SetNotifyWindow", "SetDisplayRect 0,0,64,48"}));
    EXPECT_EQ(movie.GetMovieWidth(), 64);
    EXPECT_EQ(movie.GetDisplayRect(), (Rect{0, 0, 64, 48}));
    // Missing arguments leave the open movie open.
    EXPECT_EQ(movie.Open(nullptr, "CLIP.MP4", &folder.files, nullptr), 2);
    EXPECT_EQ(movie.Open(window, nullptr, &folder.files, nullptr), 2);
    EXPECT_TRUE(module.state->alive);
    ASSERT_EQ(movie.Open(window, "loose.bin", &folder.files, nullptr), 0);
    EXPECT_FALSE(module.state->gotStream);
    EXPECT_EQ(module.state->extension, 0);
    EXPECT_EQ(module.state->path, folder.dir.EnginePath("loose.bin"));
    module.state->factoryResult = 5;
    EXPECT_EQ(movie.Open(window, "CLIP.MP4", &folder.files, nullptr), 6);
    // Unlike a missing argument, a refusal by the factory comes after the earlier movie has been
    // closed, so no movie object is left.
    EXPECT_EQ(movie.GetMovieObject(), nullptr);
    // Cleared so that the exception alone decides the next code: 6 is a factory that returns an
    // error, 7 one that throws.
    module.state->factoryResult = 0;
    module.state->throwOnCreate = true;
    EXPECT_EQ(movie.Open(window, "CLIP.MP4", &folder.files, nullptr), 7);
}

TEST(DShowMovieObjectUnloaded, MissingModuleAndClosedAnswers) {
    DShowMovieObject movie;
    DShowMovieDll* saved = gDShowMovieDll;
    // Takes the global module away for one call, so that Open answers 1, and puts it back before
    // the other checks. The window is just a non-null number, not a real handle.
    gDShowMovieDll = nullptr;
    EXPECT_EQ(movie.Open(reinterpret_cast<platform::HWND>(1), "A.MPG", nullptr, nullptr), 1);
    gDShowMovieDll = saved;
    int64_t time = 5;
    // With nothing open, actions answer -1, queries 0, and the volume reads 256. ProcessEvents
    // returns nothing, so the test only shows that it can be called in this state.
    EXPECT_EQ(movie.Play(), -1);
    EXPECT_EQ(movie.GetPlayPosition(&time), 0);
    EXPECT_EQ(movie.QueryTimeValue(&time), 0);
    EXPECT_EQ(movie.SetDisplayRect(Rect{0, 0, 1, 1}), -1);
    EXPECT_EQ(movie.GetVolume(), 256);
    movie.ProcessEvents();
}

TEST_F(DShowMovieObjectTest, HandOverFollowsTheDisplay) {
    platform::DirectDraw* dd = nullptr;
    ASSERT_EQ(platform::DirectDrawCreateEx(nullptr, &dd, nullptr), platform::DD_OK);
    const platform::GUID secondary{0x1234, 0, 0, {1}};
    const platform::GUID zero{};
    struct Case {
        const char* label;
        bool fullscreen;
        const platform::GUID* adapter;
        platform::GUID primaryGuid;
        bool handsOver;
    };
    // DirectDraw is handed over only in full screen and only on the primary adapter. The adapter
    // counts as primary when its GUID pointer is null, when the GUID is all zeros, or when it
    // equals PrimaryAdapterGuid. In the last case it is 0x1234 against a primary of zeros, so
    // nothing is handed over.
    const Case cases[] = {
        {"windowed", false, nullptr, {}, false},
        {"full screen, default adapter", true, nullptr, {}, true},
        {"full screen, zero GUID", true, &zero, secondary, true},
        {"full screen, the primary's GUID", true, &secondary, secondary, true},
        {"full screen, secondary adapter", true, &secondary, {}, false},
    };
    gMovieFactoryFlag = 0;
    for (const Case& c : cases) {
        display.fullscreen = c.fullscreen;
        display.adapter = c.adapter;
        display.primaryGuid = c.primaryGuid;
        // Set in the windowed case too, so a null pointer at the module shows that the movie held
        // it back and not that the display had none.
        display.directDraw = dd;
        ASSERT_EQ(movie.Open(window, "CLIP.MP4", &folder.files, &display), 0) << c.label;
        EXPECT_EQ(module.state->directDraw, c.handsOver ? dd : nullptr) << c.label;
        EXPECT_EQ(module.state->primary != nullptr, c.handsOver) << c.label;
        // Holds in both directions: the module gets exactly the surface the movie made for it, or
        // both are null when nothing is handed over.
        EXPECT_EQ(module.state->primary, movie.GetOwnPrimarySurface()) << c.label;
        EXPECT_EQ(module.state->flag, 0) << c.label;
        // The surface made for the module goes with the next Close.
        movie.Close();
        EXPECT_EQ(movie.GetOwnPrimarySurface(), nullptr);
    }
    // The first round used 0, so reading 1 here shows that the flag is passed on at each opening,
    // even when no DirectDraw goes with it.
    gMovieFactoryFlag = 1;
    display.fullscreen = false;
    ASSERT_EQ(movie.Open(window, "CLIP.MP4", &folder.files, &display), 0);
    EXPECT_EQ(module.state->flag, 1);
    movie.Close();
    // Drops the reference from DirectDrawCreateEx, after the last Close has let go of what the
    // movie made.
    dd->Release();
}

TEST_F(DShowMovieObjectTest, PlayShowsRunsAndPaints) {
    OpenLoose();
    EXPECT_EQ(movie.Play(), 0);
    EXPECT_EQ(module.state->calls, (Calls{"ShowVideo 1", "Run", "Paint"}));
    module.state->calls.clear();
    // When the module refuses to resume, its result comes back unchanged and the video is not
    // shown. On success ShowVideo 1 follows Resume, and Stop hides the video before it stops the
    // module.
    module.state->resumeResult = 8;
    EXPECT_EQ(movie.Resume(), 8);
    EXPECT_EQ(module.state->calls, (Calls{"Resume"}));
    module.state->resumeResult = 0;
    module.state->calls.clear();
    EXPECT_EQ(movie.Resume(), 0);
    EXPECT_EQ(movie.Stop(), 0);
    EXPECT_EQ(module.state->calls, (Calls{"Resume", "ShowVideo 1", "ShowVideo 0", "Stop"}));
    module.state->calls.clear();
    EXPECT_EQ(movie.SetVolume(128), 0);
    // The module gets the volume on a scale of its own, so 128 arrives as -636 and not as the
    // number passed in.
    EXPECT_EQ(module.state->calls, (Calls{"SetVolume -636"}));
}

TEST_F(DShowMovieObjectTest, PlayWithoutEnginePaintingRepaintsTheTopChild) {
    OpenLoose();
    // The module now says that painting is not the engine's job, so Play makes no Paint call and
    // invalidates the top child window instead. Without a child it still succeeds.
    module.state->paintsByEngine = 0;
    EXPECT_EQ(movie.Play(), 0) << "no child window: nothing to repaint";
    platform::HWND child =
        platform::CreateWindowExA(0, "Movie Test", "", platform::WS_CHILD, 0, 0, 10, 10, window, nullptr, nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    // Creating the window may already have invalidated it, so only the increase counts.
    const int before = platform::InvalidateCount(child);
    EXPECT_EQ(movie.Play(), 0);
    EXPECT_EQ(platform::InvalidateCount(child), before + 1);
    EXPECT_EQ(module.state->calls, (Calls{"ShowVideo 1", "Run", "ShowVideo 1", "Run"}));
    platform::DestroyWindow(child);
}

TEST_F(DShowMovieObjectTest, RefusedDisplayRectKeepsThePreviousOne) {
    OpenLoose();
    ASSERT_EQ(movie.SetDisplayRect(Rect{1, 2, 30, 40}), 0);
    module.state->displayRectResult = 0x80070057;
    // The value does not fit a positive int, so the cast gives the negative number that the movie
    // is expected to return as it is.
    EXPECT_EQ(movie.SetDisplayRect(Rect{5, 5, 6, 6}), static_cast<int>(0x80070057));
    EXPECT_EQ(movie.GetDisplayRect(), (Rect{1, 2, 30, 40}));
}

TEST_F(DShowMovieObjectTest, EventLoop) {
    struct Case {
        const char* label;
        bool loop;
        int32_t status;
        int seekResult;
        std::vector<int32_t> events;
        Calls calls;
    };
    // Event 1 acts only if the status is 1: a looping movie seeks to 0 and runs again, any other
    // stops. If that seek fails, a Stop comes before the Run. Event 2 stops at once without asking
    // for the status. Codes such as 3 and 7 cause no call but must not block what follows, so 3,
    // 7, 2 ends in a single Stop.
    const Case cases[] = {
        {"end, looping", true, 1, 0, {1}, {"GetStatus", "SetPlayPosition 0", "Run"}},
        {"end, looping, seek fails", true, 1, 4, {1}, {"GetStatus", "SetPlayPosition 0", "Stop", "Run"}},
        {"end, not looping", false, 1, 0, {1}, {"GetStatus", "Stop"}},
        {"end in another status", true, 2, 0, {1}, {"GetStatus"}},
        {"stop event", false, 1, 0, {2}, {"Stop"}},
        {"other codes drained", false, 1, 0, {3, 7, 2}, {"Stop"}},
    };
    OpenLoose();
    for (const Case& c : cases) {
        module.state->calls.clear();
        movie.SetLoop(c.loop);
        module.state->status = c.status;
        module.state->seekResult = c.seekResult;
        module.state->events = c.events;
        movie.ProcessEvents();
        EXPECT_EQ(module.state->calls, c.calls) << c.label;
        // One call of ProcessEvents has to empty the queue, including the events it does nothing
        // about.
        EXPECT_TRUE(module.state->events.empty()) << c.label;
    }
}

}  // namespace
}  // namespace pmk
