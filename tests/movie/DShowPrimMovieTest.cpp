// The primitive movie over the fake primitive module: its frame surfaces,
// the blits onto the back surface and the end-handled latch.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "display/movie/DShowPrimMovie.h"
#include "tests/movie/MovieTestSupport.h"
#include "tests/support/FakeMovieResourceDisplay.h"
#include "tests/support/ImageFolder.h"

namespace pmk {
namespace {

using testsupport::FakeMovieResourceDisplay;

platform::DirectDrawSurface* MakeSurface(platform::DirectDraw* dd, uint32_t w, uint32_t h) {
    platform::DDSURFACEDESC2 desc;
    desc.dwFlags = platform::DDSD_CAPS | platform::DDSD_WIDTH | platform::DDSD_HEIGHT;
    desc.dwWidth = w;
    desc.dwHeight = h;
    desc.ddsCaps.dwCaps = platform::DDSCAPS_OFFSCREENPLAIN;
    platform::DirectDrawSurface* s = nullptr;
    EXPECT_EQ(dd->CreateSurface(&desc, &s, nullptr), platform::DD_OK);
    // The caller owns the reference and has to release it. If the creation fails, the expectation
    // is recorded and null comes back.
    return s;
}

void Fill(platform::DirectDrawSurface* s, uint32_t colour) {
    platform::DDBLTFX fx;
    fx.dwFillColor = colour;
    s->Blt(nullptr, nullptr, nullptr, platform::DDBLT_COLORFILL, &fx);
}

uint32_t PixelAt(platform::DirectDrawSurface* s, int x, int y) {
    platform::DDSURFACEDESC2 desc;
    EXPECT_EQ(s->Lock(nullptr, &desc, platform::DDLOCK_WAIT, nullptr), platform::DD_OK);
    uint32_t p = 0;
    // Rows are lPitch bytes apart, which may be more than the width times 4, so the pitch and not
    // the width gives the row. Each pixel is read as 4 bytes, and the mask below drops the highest
    // one, which holds no colour.
    std::memcpy(&p, static_cast<const uint8_t*>(desc.lpSurface) + y * desc.lPitch + x * 4, 4);
    s->Unlock(nullptr);
    return p & 0xFFFFFF;
}

class DShowPrimMovieTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(display.opened);
        ASSERT_NE(module.state, nullptr);
        folder.MountArchive("DATA.QVK", {{"clip.avi", {1}}, {"clip.xyz", {2}}});
        target = MakeSurface(display.display.GetDirectDraw(), 200, 150);
        // Black everywhere first, so a pixel that reads 0 later was not touched by a blit.
        Fill(target, 0);
    }
    void TearDown() override {
        movie.Close();
        // SetUp may have stopped at an assertion before the target was made.
        if (target) target->Release();
    }
    int Count(const std::string& call) const {
        // Compares whole strings, so a call recorded together with arguments counts only if they
        // are part of the text.
        return static_cast<int>(std::count(module.state->calls.begin(), module.state->calls.end(), call));
    }

    // Declared first and so destroyed last; the movie keeps its pointer to this display even after
    // Close.
    FakeMovieResourceDisplay display;
    testsupport::ImageFolder folder;
    testsupport::LoadedMovieModule<DShowPrimDll> module{PMK_FAKE_MOVIE_DIR, "prim.so"};
    DShowPrimMovie movie;
    platform::DirectDrawSurface* target = nullptr;
    const Rect screen{0, 0, 200, 150};
};

TEST_F(DShowPrimMovieTest, OpenMakesTwoSurfacesAndCloseDestroysThem) {
    EXPECT_EQ(movie.Open(nullptr, "CLIP.AVI", 0, 0, &folder.files), 2);
    EXPECT_EQ(movie.Open(&display, "CLIP.XYZ", 0, 0, &folder.files), 3);
    ASSERT_EQ(movie.Open(&display, "CLIP.AVI", 7, 9, &folder.files), 0);
    EXPECT_EQ(display.creates, 2);
    EXPECT_EQ(module.state->extension, 3);
    EXPECT_EQ(module.state->trailing[2], 1);
    EXPECT_EQ(movie.GetKind(), 3);
    EXPECT_EQ(movie.GetMovieWidth(), 64);
    EXPECT_EQ(movie.GetSourceRect(), (Rect{0, 0, 64, 48}));
    ASSERT_NE(movie.GetFrameSurface(1), nullptr);
    EXPECT_NE(movie.GetFrameSurface(1)->GetDirectDrawSurface(), nullptr) << "made through the holder";
    Rect bounds;
    ASSERT_TRUE(movie.GetBounds(&bounds));
    // The corner (7, 9) plus the 64 x 48 picture gives 71 and 57; the right and bottom edges lie
    // just outside the picture.
    EXPECT_EQ(bounds, (Rect{7, 9, 71, 57}));
    movie.Close();
    EXPECT_EQ(display.destroys, 2);
    EXPECT_TRUE(display.live.empty());
    EXPECT_EQ(movie.GetDisplay(), &display) << "kept after Close";
    EXPECT_FALSE(movie.GetBounds(&bounds));
}

TEST_F(DShowPrimMovieTest, FailedSurfaceOrFactoryLeavesNothing) {
    struct Case {
        const char* label;
        int failCreate;
        int factoryResult;
        bool throws;
        int code;
    };
    const Case cases[] = {{"first surface", 1, 0, false, 5},
                          {"second surface", 2, 0, false, 5},
                          {"factory refuses", 0, 3, false, 6},
                          {"factory throws", 0, 0, true, 7}};
    for (const Case& c : cases) {
        // failCreate names the creation that fails, counted by creates, so the count starts again
        // for each case. With 2, the first surface already exists and the failed Open has to
        // destroy it.
        display.creates = 0;
        display.failCreate = c.failCreate;
        module.state->factoryResult = c.factoryResult;
        module.state->throwOnCreate = c.throws;
        EXPECT_EQ(movie.Open(&display, "CLIP.AVI", 0, 0, &folder.files), c.code) << c.label;
        EXPECT_TRUE(display.live.empty()) << c.label;
        EXPECT_EQ(movie.GetControl(), nullptr) << c.label;
    }
}

TEST_F(DShowPrimMovieTest, BlitsTheSurfaceTheControlNames) {
    ASSERT_EQ(movie.Open(&display, "CLIP.AVI", 10, 20, &folder.files), 0);
    // A different colour in each frame surface lets one pixel tell which of them was drawn.
    Fill(movie.GetFrameSurface(0)->GetDirectDrawSurface(), 0x112233);
    Fill(movie.GetFrameSurface(1)->GetDirectDrawSurface(), 0x445566);
    module.state->currentBuffer = 1;
    EXPECT_EQ(movie.Render(target, &screen, nullptr), 0);
    EXPECT_EQ(PixelAt(target, 10, 20), 0x445566u);
    // Placed at (10, 20), the picture covers columns 10 to 73 and rows 20 to 67. This is its last
    // pixel, and column 74 next to it must stay black.
    EXPECT_EQ(PixelAt(target, 73, 67), 0x445566u);
    EXPECT_EQ(PixelAt(target, 74, 20), 0u);
    module.state->currentBuffer = 0;
    // A height of 0 stands for the source height, so only the width changes and the last column
    // moves to 10 + 128 - 1 = 137.
    movie.SetStretchSize(128, 0);
    EXPECT_EQ(movie.Render(target, &screen, nullptr), 0);
    EXPECT_EQ(PixelAt(target, 137, 67), 0x112233u) << "stretched to 128 x the source height";
    EXPECT_EQ(PixelAt(target, 138, 20), 0u);
    // From the corner (180, 140) the 48 rows would run on to 187. Only the part within the 200 x
    // 150 clip is drawn, and (199, 149) is the last pixel inside it.
    movie.SetStretchSizeAndPosition(0, 0, 180, 140);
    EXPECT_EQ(movie.Render(target, &screen, nullptr), 0) << "cut at the clip";
    EXPECT_EQ(PixelAt(target, 199, 149), 0x112233u);
    movie.SetVisible(false);
    // A hidden movie succeeds before its arguments are looked at, so even a null target gives 0.
    // Once it is visible again, a missing clip gives 1.
    EXPECT_EQ(movie.Render(nullptr, nullptr, nullptr), 0);
    movie.SetVisible(true);
    EXPECT_EQ(movie.Render(target, nullptr, nullptr), 1);
}

TEST_F(DShowPrimMovieTest, EachArrivalAtTheEndActsOnce) {
    ASSERT_EQ(movie.Open(&display, "CLIP.AVI", 0, 0, &folder.files), 0);
    movie.SetLoop(true);
    // Drops the calls made while opening, so the counts cover only what Render causes.
    module.state->calls.clear();
    module.state->atEnd = 1;
    movie.Render(target, &screen, nullptr);
    movie.Render(target, &screen, nullptr);
    EXPECT_EQ(Count("Play"), 1);
    // Leaving the end is what clears the latch. Without this Render the next arrival would still
    // count as handled, and the Stop below would not come.
    module.state->atEnd = 0;
    movie.Render(target, &screen, nullptr);
    EXPECT_FALSE(movie.IsEndHandled());
    movie.SetLoop(false);
    module.state->atEnd = 1;
    // 500 pixels to the right lies beyond the 200 wide clip, so there is nothing to draw.
    movie.MoveBy(500, 0);  // off the screen: the end is still handled
    movie.Render(target, &screen, nullptr);
    EXPECT_EQ(Count("Stop"), 1);
}

}  // namespace
}  // namespace pmk
