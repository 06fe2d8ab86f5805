// The movie sprite over the fake sprite module: control forwarding, the
// drawable's geometry, drawing through the library's words 9 and 10, and
// the end-handled latch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "display/movie/DShowSpriteMovie.h"
#include "graphics/ImageSurface.h"
#include "tests/movie/MovieTestSupport.h"
#include "tests/support/ImageFolder.h"
#include "tests/support/RecordingTvpgl.h"

namespace pmk {
namespace {

using testsupport::RecordingTvpgl;

// Runs a sprite movie against a fake control module, which logs the calls it receives in
// module.state->calls, and a recorder, which logs the drawing calls in tvpgl.calls. SetUp opens
// the movie at (10, 20), where its 64x48 frame covers {10, 20, 74, 68}, and then empties the
// control log, so a test sees its own calls alone. Tests steer the fake by writing its state
// (currentBuffer, atEnd) and then draw. The movie is declared after the modules and the folder, so
// it is destroyed before the things it was opened from.
class DShowSpriteMovieTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tvpgl.Installed());
        ASSERT_NE(module.state, nullptr);
        // One byte is enough, because the fake does not decode: the 64x48 size comes from the
        // module. The entry is lower case while Open asks for CLIP.MPG, so the lookup has to
        // ignore case.
        folder.MountArchive("DATA.QVK", {{"clip.mpg", {1}}});
        ASSERT_EQ(movie.Open("CLIP.MPG", 10, 20, &folder.files), 0);
        // Larger than the movie's rectangle, so an unclipped draw at (10, 20) fits whole.
        ASSERT_EQ(target.Create(200, 150, 32, 0), 0);
        module.state->calls.clear();
    }
    int Count(const std::string& call) const {
        // Matches whole log entries, arguments included: "Play" is found, while "SetVolume" would
        // not match "SetVolume -79".
        return static_cast<int>(std::count(module.state->calls.begin(), module.state->calls.end(), call));
    }

    RecordingTvpgl tvpgl;
    testsupport::ImageFolder folder;
    testsupport::LoadedMovieModule<DShowSpriteDll> module{PMK_FAKE_MOVIE_DIR, "sprite.so"};
    DShowSpriteMovie movie;
    ImageSurface target;
};

// Uses no fixture, so no module is loaded and the movie has no control to ask. Controls answer -1,
// the time getters 0, and GetVolume its default of 256.
TEST(DShowSpriteMovieClosed, AnswersWithoutControl) {
    DShowSpriteMovie movie;
    int64_t time = 77;
    int32_t status = 3;
    EXPECT_EQ(movie.GetWidth(), 0);
    EXPECT_EQ(movie.GetHeight(), 0);
    EXPECT_EQ(movie.GetKind(), 2);
    EXPECT_EQ(movie.Play(), -1);
    EXPECT_EQ(movie.Stop(), -1);
    EXPECT_EQ(movie.GetPlayPosition(&time), 0);
    EXPECT_EQ(movie.QueryTimeValue(&time), 0);
    EXPECT_EQ(movie.QueryState(&status), -1);
    EXPECT_EQ(movie.SetVolume(100), -1);
    EXPECT_EQ(movie.GetVolume(), 256);
    EXPECT_FALSE(movie.SetStretchSize(10, 10));
    EXPECT_FALSE(movie.HitTest(0, 0, false));
    ImageSurface target;
    ASSERT_EQ(target.Create(8, 8, 32, 0), 0);
    // A closed movie returns 1 here, unlike an open but hidden one, which returns 0.
    EXPECT_EQ(movie.Draw(&target, nullptr), 1);
    EXPECT_EQ(movie.GetAlpha(), 255);
}

// The movie keeps the level it was given and sends the control an attenuation: 192 becomes -79,
// 256 becomes 0 and 0 becomes -10000. Levels above 256 are clamped, so 1000 is read back as 256
// and sent as 0. Positions pass through unchanged.
TEST_F(DShowSpriteMovieTest, ForwardsControlsAndSendsTheVolumeCurve) {
    int64_t time = 0;
    EXPECT_EQ(movie.Play(), 0);
    EXPECT_EQ(movie.GetPlayPosition(&time), 0);
    EXPECT_EQ(time, 1230000);
    EXPECT_EQ(movie.SetPlayPosition(5000000), 0);
    EXPECT_EQ(movie.SetVolume(192), 0);
    EXPECT_EQ(movie.GetVolume(), 192);
    EXPECT_EQ(movie.SetVolume(1000), 0);
    EXPECT_EQ(movie.GetVolume(), 256);
    EXPECT_EQ(movie.SetVolume(0), 0);
    EXPECT_EQ(movie.GetVolume(), 0);
    EXPECT_EQ(module.state->calls, (std::vector<std::string>{"Play", "GetPlayPosition", "SetPlayPosition 5000000",
                                                             "SetVolume -79", "SetVolume 0", "SetVolume -10000"}));
    // The volume was left at 0 above, so reading 256 after Close shows that closing resets it as
    // well as releasing the control and the frame buffers.
    movie.Close();
    EXPECT_EQ(module.state->calls.back(), "Release");
    EXPECT_EQ(movie.GetVolume(), 256);
    EXPECT_EQ(movie.GetFrameBuffer(0).GetBits(), nullptr);
}

TEST_F(DShowSpriteMovieTest, StretchSizeRules) {
    // A width of -1 leaves the 64 pixels alone while the height becomes 50, so the bounds end at
    // 10 + 64 = 74 and 20 + 50 = 70.
    EXPECT_TRUE(movie.SetStretchSize(-1, 50));
    EXPECT_EQ(movie.GetStretchWidth(), 64);
    EXPECT_EQ(movie.GetStretchHeight(), 50);
    EXPECT_EQ(*movie.GetBoundsPtr(), (Rect{10, 20, 74, 70}));
    // The result tells whether anything changed: the size is already 64x50, so this is false.
    // SetPosition below follows the same rule.
    EXPECT_FALSE(movie.SetStretchSize(64, 50));
    // Zero for both sides returns to the frame's own 64x48, which moves the bottom edge from 70
    // back to 68.
    EXPECT_TRUE(movie.SetStretchSize(0, 0));
    EXPECT_EQ(*movie.GetBoundsPtr(), (Rect{10, 20, 74, 68}));
    EXPECT_FALSE(movie.SetPosition(10, 20));
    EXPECT_TRUE(movie.MoveBy(1, -1));
    EXPECT_EQ(*movie.GetBoundsPtr(), (Rect{11, 19, 75, 67}));
    EXPECT_TRUE(movie.HitTest(11, 19, true));
    // Right and bottom edges are exclusive: the bounds run from 11 to 75, so x = 75 already
    // misses.
    EXPECT_FALSE(movie.HitTest(75, 30, false));
}

TEST_F(DShowSpriteMovieTest, HiddenOrTransparentDrawsNothing) {
    struct Case {
        const char* label;
        uint8_t visible;
        uint8_t alpha;
    };
    // Each case switches off one condition and leaves the other at its drawing value, so neither
    // can hide a failure of the other.
    const Case cases[] = {{"hidden", 0, 255}, {"alpha 0", 1, 0}};
    for (const Case& c : cases) {
        movie.SetVisible(c.visible);
        movie.SetAlpha(c.alpha);
        // Filled with recognisable numbers, since a draw that does nothing must leave the caller's
        // rectangle as it was.
        Rect out{1, 2, 3, 4};
        EXPECT_EQ(movie.Draw(&target, &out), 0) << c.label;
        EXPECT_EQ(out, (Rect{1, 2, 3, 4})) << c.label;
        EXPECT_TRUE(tvpgl.calls.empty()) << c.label;
        movie.SetVisible(1);
        movie.SetAlpha(255);
    }
}

TEST_F(DShowSpriteMovieTest, DrawsTheBufferTheControlNames) {
    // Draw has to ask the control which buffer is current; a movie that kept to buffer 0 would
    // fail the address comparison below.
    module.state->currentBuffer = 1;
    movie.SetBlendMode(4);
    movie.SetAlpha(128);
    Rect out;
    ASSERT_EQ(movie.Draw(&target, &out), 0);
    ASSERT_EQ(tvpgl.calls.size(), 1u);
    const RecordingTvpgl::Call& c = tvpgl.calls[0];
    EXPECT_EQ(c.word, RecordingTvpgl::kBlend);
    EXPECT_EQ(c.src, &movie.GetFrameBuffer(1));
    EXPECT_EQ(c.x, 10);
    EXPECT_EQ(c.y, 20);
    EXPECT_EQ(c.srcRect, (Rect{0, 0, 64, 48}));
    EXPECT_EQ(c.type, 4);
    EXPECT_EQ(c.opacity, 128);
    // The caller gets the rectangle covered on the target, here the position plus the 64x48 frame.
    EXPECT_EQ(out, (Rect{10, 20, 74, 68}));

    // Stretched: type 0 at full opacity whatever the sprite's.
    ASSERT_TRUE(movie.SetStretchSize(128, 96));
    ASSERT_EQ(movie.Draw(&target, nullptr), 0);
    ASSERT_EQ(tvpgl.calls.size(), 2u);
    EXPECT_EQ(tvpgl.calls[1].word, RecordingTvpgl::kStretch);
    EXPECT_EQ(tvpgl.calls[1].size.width, 128);
    EXPECT_EQ(tvpgl.calls[1].size.height, 96);
    EXPECT_EQ(tvpgl.calls[1].type, 0);
    EXPECT_EQ(tvpgl.calls[1].opacity, 255);
    EXPECT_TRUE(module.state->calls.empty()) << "Draw does no end handling";
}

TEST_F(DShowSpriteMovieTest, ClippedDrawCutsTheSourceWithTheDestination) {
    // The clip meets the movie in {30, 20, 50, 40}. Taking away the position (10, 20) gives the
    // source {20, 0, 40, 20}, so the picture stays in place and is cut rather than shifted.
    movie.DrawClipped(&target, Rect{30, 0, 50, 40});
    ASSERT_EQ(tvpgl.calls.size(), 1u);
    EXPECT_EQ(tvpgl.calls[0].x, 30);
    EXPECT_EQ(tvpgl.calls[0].y, 20);
    EXPECT_EQ(tvpgl.calls[0].srcRect, (Rect{20, 0, 40, 20}));
    // This clip starts at x = 100, right of the movie's edge at 74, so the call count stays at 1.
    movie.DrawClipped(&target, Rect{100, 0, 120, 40});
    EXPECT_EQ(tvpgl.calls.size(), 1u) << "outside the clip";
}

// A layer with bands on hands the movie one band at a time, none of which holds a stretched
// movie whole: each band draws its own rows of the stretch, and the bands together are the
// stretch drawn in one go.
TEST_F(DShowSpriteMovieTest, StretchedMovieDrawnBandByBandIsTheWholeStretch) {
    struct Case {
        const char* label;
        int32_t x, y, w, h;
    };
    // The third case asks for 64x48, the frame's own size, and must still go through the stretch
    // call, as the count below demands. The last one hangs over the left, right and bottom edges.
    const Case cases[] = {
        {"enlarged", 10, 20, 150, 110},
        {"shrunk", 40, 30, 37, 29},
        {"natural size, stretched", 5, 5, 64, 48},
        {"past the target's edges", -30, 100, 260, 90},
    };
    PixelBuffer& frame = movie.GetFrameBuffer(0);
    ASSERT_EQ(frame.GetBitsPerPixel(), 32);
    for (int32_t y = 0; y < frame.GetHeight(); ++y)
        for (int32_t x = 0; x < frame.GetWidth(); ++x) {
            // Red grows with x (up to 252) and green with y (up to 235), so no two source pixels
            // are alike and a shifted row or column shows. Blue stays 0x40 throughout, which marks
            // a movie pixel after stretching.
            const uint32_t pixel = 0xFF000000u | static_cast<uint32_t>(x * 4) << 16 | static_cast<uint32_t>(y * 5) << 8 | 0x40;
            std::memcpy(frame.GetRowPointer(y) + x * 4, &pixel, 4);
        }
    for (const Case& c : cases) {
        ASSERT_TRUE(movie.SetStretchSizeAndPosition(c.w, c.h, c.x, c.y)) << c.label;
        ImageSurface whole;
        ASSERT_EQ(whole.Create(200, 150, 32, 0), 0);
        ASSERT_EQ(movie.Draw(&whole, nullptr), 0) << c.label;
        ImageSurface banded;
        ASSERT_EQ(banded.Create(200, 150, 32, 0), 0);
        tvpgl.calls.clear();
        // Nineteen bands of 8 rows; the last is cut to rows 144 to 150 by the min.
        for (int32_t top = 0; top < 150; top += 8) movie.DrawClipped(&banded, Rect{0, top, 200, std::min(top + 8, 150)});
        // Even the shortest case, rows 30 to 59, touches five bands, so more than one stretch must
        // be recorded.
        EXPECT_GT(tvpgl.Count(RecordingTvpgl::kStretch), 1) << c.label;
        EXPECT_EQ(*banded.GetClipRectPtr(), (Rect{0, 0, 200, 150})) << c.label << ": the target's clip is put back";
        int shown = 0, differ = 0;
        for (int32_t y = 0; y < 150; ++y)
            for (int32_t x = 0; x < 200; ++x) {
                uint32_t a, b;
                std::memcpy(&a, whole.GetRowPointer(y) + x * 4, 4);
                std::memcpy(&b, banded.GetRowPointer(y) + x * 4, 4);
                if (a != b) ++differ;
                if ((b & 0xFF) == 0x40) ++shown;
            }
        EXPECT_EQ(differ, 0) << c.label;
        const int32_t visibleW = std::min(c.x + c.w, 200) - std::max(c.x, 0);
        const int32_t visibleH = std::min(c.y + c.h, 150) - std::max(c.y, 0);
        // Equality alone would pass if both surfaces stayed blank, so the marked pixels are
        // counted too. For the last case that is 200 columns by 150 - 100 = 50 rows, or 10000.
        EXPECT_EQ(shown, visibleW * visibleH) << c.label;
    }
    // A band the movie does not reach draws nothing.
    tvpgl.calls.clear();
    // The movie still stands at y = 100 from the last case, far below this band.
    movie.DrawClipped(&target, Rect{0, 0, 200, 8});
    EXPECT_EQ(tvpgl.Count(RecordingTvpgl::kStretch), 0);
}

// DrawClipped notices the end and either restarts or stops the movie. A latch keeps later draws at
// the same end from acting again, and a draw that finds the movie away from its end clears it.
TEST_F(DShowSpriteMovieTest, EachArrivalAtTheEndActsOnce) {
    struct Case {
        bool loop;
        const char* action;
    };
    const Case cases[] = {{true, "Play"}, {false, "Stop"}};
    for (const Case& c : cases) {
        module.state->calls.clear();
        movie.SetLoop(c.loop);
        // Set by hand and left set, because the fake does not leave the end by itself when Play
        // arrives; the second draw therefore meets the same end again.
        module.state->atEnd = 1;
        movie.DrawClipped(&target, Rect{0, 0, 200, 150});
        movie.DrawClipped(&target, Rect{0, 0, 200, 150});
        EXPECT_EQ(Count(c.action), 1) << c.action;
        EXPECT_TRUE(movie.IsEndHandled());
        module.state->atEnd = 0;
        movie.DrawClipped(&target, Rect{0, 0, 200, 150});
        EXPECT_FALSE(movie.IsEndHandled());
        module.state->atEnd = 1;
        movie.DrawClipped(&target, Rect{0, 0, 200, 150});
        EXPECT_EQ(Count(c.action), 2) << "the next arrival acts again";
        // Clears the latch for the next case, whose first draw would otherwise be taken for a
        // repeat.
        module.state->atEnd = 0;
        movie.DrawClipped(&target, Rect{0, 0, 200, 150});
    }
}

TEST_F(DShowSpriteMovieTest, InvalidateImageRectNeedsAList) {
    Rect r{0, 0, 10, 10};
    // The movie is open but was never put in a draw list, so there is nothing to pass the
    // rectangle on to.
    EXPECT_FALSE(movie.InvalidateImageRect(&r));
}

}  // namespace
}  // namespace pmk
