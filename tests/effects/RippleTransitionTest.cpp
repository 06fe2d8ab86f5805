// The ripple: argument rules, the shared table cache, plain cross-fades at
// both ends, the SSE2 row blenders against the plain ones, and the unchecked
// rows against reading every pixel through the reflecting path.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "display/device/Canvas.h"
#include "effects/transitions/RippleTransition.h"
#include "effects/transitions/TransitionCatalog.h"
#include "resources/TcpObjectManager.h"
#include "tests/support/TransitionDriver.h"

namespace pmk {
namespace {

using testsupport::PixelAt;
using testsupport::TransitionDriver;

// Ripples with equal geometry share displacement tables through the global cache
// gRippleTableCache. It is emptied before and after each test, because the reference counts and
// cache positions checked below hold only when starting from an empty cache.
class Ripple : public ::testing::Test {
protected:
    void SetUp() override { ReleaseRippleTables(); }
    void TearDown() override { ReleaseRippleTables(); }

    RippleTransition* Make(int32_t width, int32_t height, std::vector<ArgWord> words) {
        // The canvas is kept while the size fits, so two ripples of one size, as in the banded
        // test, are set up on the same canvas.
        if (!canvas || canvas->GetImage()->GetWidth() != width || canvas->GetImage()->GetHeight() != height) {
            canvas = std::make_unique<MemoryCanvas>();
            canvas->Create(width, height, 32, true);
        }
        // SetupV receives a bare pointer without a count. Short lists are therefore filled up to
        // eight words with zeros, and a zero stands for an argument left out.
        words.resize(8, 0);
        auto* t = static_cast<RippleTransition*>(MakeRippleTransition(0));
        if (t->SetupV(canvas.get(), words.data()) != 0) {
            t->Release();
            return nullptr;
        }
        return t;
    }

    std::unique_ptr<MemoryCanvas> canvas;
};

TEST_F(Ripple, ArgumentsAreBroughtIntoRange) {
    struct Case {
        std::vector<ArgWord> args;
        int32_t cx, cy, length, levels;
        float aspect;
        uint32_t duration;
    };
    // First case: a centre of -1 becomes the middle and an aspect of 0 becomes 1. Second: the
    // centre is held at the last pixel, 639 and 479, the wave length 20 becomes 16, and 200 levels
    // are cut to 127. Third: a duration of 0 becomes 2 and -3 levels become the usual 24, while a
    // centre inside the picture and an aspect of 0.5 are kept.
    const Case cases[] = {
        {{1000, -1, -1, 32, 0, 0, 40}, 320, 240, 32, 40, 1.0f, 1000},
        {{1000, 700, 900, 20, ToArgWord("0"), 0, 200}, 639, 479, 16, 127, 1.0f, 1000},
        {{0, 10, 20, 128, ToArgWord("0.5"), 0, -3}, 10, 20, 128, 24, 0.5f, 2},
    };
    for (const Case& c : cases) {
        RippleTransition* t = Make(640, 480, c.args);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->CentreX(), c.cx);
        EXPECT_EQ(t->CentreY(), c.cy);
        EXPECT_EQ(t->WaveLength(), c.length);
        EXPECT_EQ(t->Levels(), c.levels);
        EXPECT_EQ(t->Aspect(), c.aspect);
        EXPECT_EQ(t->Duration(), c.duration);
        t->Release();
    }
    RippleTransition* centred = Make(640, 480, {1000, -1, -1});
    // With the centre in the middle the table covers a quarter of the screen, the other three
    // being mirror images of it.
    EXPECT_EQ(centred->Table()->halfWidth, 320);
    EXPECT_EQ(centred->Table()->halfHeight, 240);
    centred->Release();
}

TEST_F(Ripple, EqualKeysShareATableAndAFifthKeyEvictsTheOldest) {
    RippleTransition* a = Make(64, 48, {1000, -1, -1, 16});
    // Only the duration differs, and it is not part of the key, so both ripples get the same
    // table.
    RippleTransition* b = Make(64, 48, {500, -1, -1, 16});
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Table(), b->Table());
    EXPECT_EQ(a->Table()->refs, 3);  // the cache and two ripples
    const RippleTable* first = a->Table();
    a->Release();
    b->Release();
    EXPECT_EQ(gRippleTableCache[0], first);  // the cache keeps it
    // Three new centres are three new keys. Each new table goes in at the front and pushes the
    // first one back a place, from slot 0 to slot 3, the last of the four.
    for (int32_t cx : {1, 2, 3}) Make(64, 48, {1000, cx, -1, 16})->Release();
    EXPECT_EQ(gRippleTableCache[3], first);
    RippleTransition* again = Make(64, 48, {1000, -1, -1, 16});  // a hit moves it to the front
    EXPECT_EQ(again->Table(), first);
    EXPECT_EQ(gRippleTableCache[0], first);
    again->Release();
    // After the hit the table is at the front again, so it takes four new keys to push it out:
    // three move it to slot 3 and the fourth evicts it.
    for (int32_t cx : {4, 5, 6, 7}) Make(64, 48, {1000, cx, -1, 16})->Release();
    // The old pointer is only compared here. Its table may be gone by now and must not be read.
    for (const RippleTable* t : gRippleTableCache) EXPECT_NE(t, first);
}

TEST_F(Ripple, FirstAndLastFramesArePlainCrossFades) {
    TransitionDriver d(64, 48);
    RippleTransition* t = Make(64, 48, {1000, -1, -1, 16, 0, 0, 20});
    ASSERT_NE(t, nullptr);
    // At both ends the wave has no amplitude, so every pixel mixes the two pictures at its own
    // place. The opacity is 0 at the start and 255 at the end, and the border stays at 2 even
    // without displacement.
    for (uint32_t now : {0u, 1000u}) {
        d.Frame(*t, now);
        EXPECT_EQ(t->AmplitudeIndex(), 0);
        EXPECT_EQ(t->Border(), 2);
        const uint32_t o = now == 0 ? 0 : 255;
        for (int32_t y = 0; y < 48; y += 7)
            for (int32_t x = 0; x < 64; x += 5)
                EXPECT_EQ(d.At(x, y), RippleMix(PixelAt(d.from.get(), x, y), PixelAt(d.to.get(), x, y), o))
                    << x << "," << y << " at " << now;
    }
    EXPECT_EQ(t->IsDone(), -1);
    t->Release();
}

// Drawing in bands must give the same pixels as one draw of the whole picture, with either pair of
// row blenders. Two ripples with the same arguments run side by side, and both get a frame at 0
// first so that their runs start at the same time.
TEST_F(Ripple, MidRunMovesPixelsAndBandsEqualOneWholeDraw) {
    const std::pair<RippleRowBlender, RippleRowBlender> blenders[] = {
        {&RippleBlendRowRightPlain, &RippleBlendRowLeftPlain},
        {&RippleBlendRowRightSse2, &RippleBlendRowLeftSse2}};
    for (const auto& [right, left] : blenders) {
        gRippleBlendRowRight = right;
        gRippleBlendRowLeft = left;
        TransitionDriver banded(640, 480), whole(640, 480);
        RippleTransition* a = Make(640, 480, {1000, 200, 300, 32, 0, 0, 30});
        RippleTransition* b = Make(640, 480, {1000, 200, 300, 32, 0, 0, 30});
        banded.Frame(*a, 0);
        whole.Frame(*b, 0, false);
        // Sixty draws for 480 rows come to eight rows a draw.
        EXPECT_EQ(banded.Frame(*a, 500).draws, 60);
        whole.Frame(*b, 500, false);
        EXPECT_GT(a->AmplitudeIndex(), 100);
        int moved = 0;
        for (int32_t y = 0; y < 480; ++y)
            for (int32_t x = 0; x < 640; ++x) {
                ASSERT_EQ(banded.At(x, y), whole.At(x, y)) << x << "," << y;
                // Halfway through the run the opacity is 255 / 2, rounded down to 127. A pixel
                // that differs from the plain mix at its own place was displaced; counting them
                // guards against two drivers that agree only because nothing moves.
                if (banded.At(x, y) != RippleMix(PixelAt(banded.from.get(), x, y), PixelAt(banded.to.get(), x, y), 127))
                    ++moved;
            }
        EXPECT_GT(moved, 1000);
        a->Release();
        b->Release();
    }
    // The blender pointers are global and outlive the test, so the plain pair is put back for
    // whatever runs next.
    gRippleBlendRowRight = &RippleBlendRowRightPlain;
    gRippleBlendRowLeft = &RippleBlendRowLeftPlain;
}

// The unchecked rows against every pixel read through the reflecting path,
// with the centre in the middle, near each edge and in a corner, on screens
// large and small, at times through the run (plain and SSE2 blenders).
TEST_F(Ripple, UncheckedRowsEqualTheReflectingReadsEverywhere) {
    struct Case {
        int32_t width, height, centreX, centreY, waveLength, levels;
    } cases[] = {
        {1024, 576, -1, -1, 32, 24}, {640, 480, 3, 240, 16, 60}, {640, 480, 636, 5, 64, 127},
        {640, 480, 0, 479, 128, 90}, {37, 23, -1, -1, 16, 127},  {64, 48, 10, 40, 32, 24},
    };
    const std::pair<RippleRowBlender, RippleRowBlender> blenders[] = {
        {&RippleBlendRowRightPlain, &RippleBlendRowLeftPlain}, {&RippleBlendRowRightSse2, &RippleBlendRowLeftSse2}};
    for (const auto& [right, left] : blenders) {
        gRippleBlendRowRight = right;
        gRippleBlendRowLeft = left;
        for (const Case& c : cases) {
            TransitionDriver fast(c.width, c.height), reference(c.width, c.height);
            RippleTransition* t = Make(c.width, c.height, {1000, c.centreX, c.centreY, c.waveLength, 0, 0, c.levels});
            ASSERT_NE(t, nullptr);
            // The quarter-plane table reaches the farthest column and row on
            // either side, odd sizes included.
            const RippleTable* table = t->Table();
            // The table must reach the farther side. With the centre at x = 3 on a width of 640
            // that side is 637 columns away, so a half width of 320 would let the rows read past
            // the table.
            EXPECT_GE(table->halfWidth, std::max(t->CentreX(), c.width - t->CentreX()));
            EXPECT_GE(table->halfHeight, std::max(t->CentreY(), c.height - t->CentreY()));
            // The times take in the flat start, the first millisecond, the strongest part in the
            // middle and the last millisecond before the end.
            for (uint32_t now : {0u, 1u, 130u, 333u, 500u, 777u, 999u}) {
                gRippleUncheckedRows = true;
                fast.Frame(*t, now);
                // The same ripple draws the same moment twice, so the path taken is the only
                // difference. The switch is global and is turned on again before the comparison,
                // because a failed ASSERT_EQ returns from the test at once.
                gRippleUncheckedRows = false;
                reference.Frame(*t, now);
                gRippleUncheckedRows = true;
                for (int32_t y = 0; y < c.height; ++y)
                    for (int32_t x = 0; x < c.width; ++x)
                        ASSERT_EQ(fast.At(x, y), reference.At(x, y))
                            << c.width << "x" << c.height << " centre " << c.centreX << "," << c.centreY << " at "
                            << now << ": " << x << "," << y;
            }
            t->Release();
        }
    }
    gRippleBlendRowRight = &RippleBlendRowRightPlain;
    gRippleBlendRowLeft = &RippleBlendRowLeftPlain;
}

// Displacements larger than the picture read reflected points held inside it.
TEST_F(Ripple, DeepWavesOnASmallScreenStayInsideThePictures) {
    TransitionDriver d(16, 12);
    RippleTransition* t = Make(16, 12, {1000, -1, -1, 16, 0, 0, 127});
    ASSERT_NE(t, nullptr);
    d.Frame(*t, 0);
    d.Frame(*t, 500);
    // A border wider than the 16 pixel picture means that a displacement can leap over the whole
    // picture, so reflecting once at an edge does not always bring the point back inside.
    EXPECT_GT(t->Border(), 16);
    // Every pixel is the mix of the two pictures at some point inside them.
    std::vector<uint32_t> mixes;
    // The list holds the mixes for all 192 places at opacity 127, with both pictures read at the
    // same point. A read outside the pictures, or at two different points, would generally give a
    // colour that is not in it.
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 16; ++x)
            mixes.push_back(RippleMix(PixelAt(d.from.get(), x, y), PixelAt(d.to.get(), x, y), 127));
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 16; ++x)
            EXPECT_NE(std::find(mixes.begin(), mixes.end(), d.At(x, y)), mixes.end()) << x << "," << y;
    t->Release();
}

// A record whose picture offsets would move the reads past a picture's edge draws nothing.
TEST_F(Ripple, OffsetsReadingPastAPictureAreRefused) {
    TransitionDriver d(64, 48);
    RippleTransition* t = Make(64, 48, {1000, -1, -1, 16, 0, 0, 24});
    ASSERT_NE(t, nullptr);
    d.Frame(*t, 0);
    // The refusal is tested in the middle of the run, where the wave has amplitude and the rows do
    // read displaced pixels.
    t->Update(500);
    struct Case {
        int32_t currentX, currentY, nextX, nextY;
    };
    // The pictures are exactly as large as the area drawn, so any offset leaves them. A currentY
    // of 8 would need rows up to 8 + 48 = 56 of only 48, and a nextY of -1 would start above the
    // first row. Each case moves one picture along one axis.
    for (const Case& c : {Case{0, 8, 0, 0}, Case{0, 0, 0, -1}, Case{1, 0, 0, 0}, Case{0, 0, -8, 0}}) {
        // The target is filled anew for each case, so the corner checks show that the refused draw
        // wrote nothing there, neither in the first row nor in the last.
        d.target->FillArgbRect(0x12345678u, nullptr);
        TransitionDrawArgs a;
        a.width = 64;
        a.height = 48;
        a.destination = d.target.get();
        a.current = d.from.get();
        a.currentX = c.currentX;
        a.currentY = c.currentY;
        a.next = d.to.get();
        a.nextX = c.nextX;
        a.nextY = c.nextY;
        EXPECT_EQ(t->Draw(a), 1) << c.currentX << "," << c.currentY << " " << c.nextX << "," << c.nextY;
        EXPECT_EQ(d.At(0, 0), 0x12345678u);
        EXPECT_EQ(d.At(63, 47), 0x12345678u);
    }
    t->Release();
}

TEST_F(Ripple, Sse2BlendersEqualThePlainOnesOnRandomPictures) {
    std::mt19937 random(3);
    const int32_t W = 96, H = 9;
    std::vector<uint32_t> from(W * H), to(W * H);
    for (auto& p : from) p = random();
    for (auto& p : to) p = random();
    std::vector<int16_t> distance(W), rowBase(32 * 32);
    // The distances are indexes into rowBase, so they are kept below its 32 * 32 entries.
    for (auto& d : distance) d = static_cast<int16_t>(random() % (32 * 32));
    // Signed displacements: x in -6..6, y in -3..3.
    for (auto& e : rowBase) {
        // Each entry packs two signed bytes, x in the high one and y in the low one. The
        // displacement (-6, -3) becomes FA and FD, stored together as FAFD, and the blenders have
        // to restore the signs.
        const auto x = static_cast<uint32_t>(static_cast<int32_t>(random() % 13) - 6) & 0xFF;
        const auto y = static_cast<uint32_t>(static_cast<int32_t>(random() % 7) - 3) & 0xFF;
        e = static_cast<int16_t>(static_cast<uint16_t>(x << 8 | y));
    }
    // The start at row 4, column 40 leaves room for every displacement: rows 1 to 7 of 9, and for
    // the rightward run columns 34 to 85 of 96.
    const auto* f = reinterpret_cast<const uint8_t*>(from.data() + 4 * W + 40);
    const auto* t = reinterpret_cast<const uint8_t*>(to.data() + 4 * W + 40);
    for (uint32_t opacity = 0; opacity <= 256; ++opacity) {
        // An SSE2 register holds four pixels. The counts cover less than one group, exactly one,
        // three groups with one pixel over, and ten groups, so both the wide loop and the leftover
        // pixels are compared.
        for (int32_t count : {1, 3, 4, 13, 40}) {
            std::vector<uint32_t> plain(count), fast(count);
            RippleBlendRowRightPlain(plain.data(), f, t, distance.data(), rowBase.data(), count, W * 4, opacity);
            RippleBlendRowRightSse2(fast.data(), f, t, distance.data(), rowBase.data(), count, W * 4, opacity);
            EXPECT_EQ(plain, fast) << "right " << opacity << " " << count;
            // The leftward rows take a distance pointer 40 entries in, so forty steps either way
            // stay inside the table, and a negative pitch that turns the vertical displacements
            // over.
            RippleBlendRowLeftPlain(plain.data(), f, t, distance.data() + 40, rowBase.data(), count, -W * 4, opacity);
            RippleBlendRowLeftSse2(fast.data(), f, t, distance.data() + 40, rowBase.data(), count, -W * 4, opacity);
            EXPECT_EQ(plain, fast) << "left " << opacity << " " << count;
        }
    }
}

// The callback is a lambda without captures, so it can only count in a variable outside the test.
int gFirstUses = 0;

TEST_F(Ripple, TheFirstUseCallbackRunsOnceAtTheFirstLookup) {
    TcpObjectManager registry;
    // Reset here so that a repeated run in the same process counts from zero again.
    gFirstUses = 0;
    ASSERT_EQ(registry.RegisterBuiltIn(&MakeRippleTransition, "ripple", 0, 0, [] { ++gFirstUses; }, nullptr), 0);
    // Registering must not run the callback: the work it stands for is put off until the keyword
    // is first looked up, and the second and third lookups must not repeat it.
    EXPECT_EQ(gFirstUses, 0);
    int32_t index = 0;
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(registry.FindObjectFactory("ripple", &index), nullptr);
        EXPECT_EQ(gFirstUses, 1);
    }
}

}  // namespace
}  // namespace pmk
