// The pixel-operation library itself, loaded from beside the test executable
// as the engine loads it: its short-cuts draw what the engine's own kernels
// draw, and its other words do what their callers rely on.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "framework/core/CpuInfo.h"
#include "framework/core/PathHelpers.h"
#include "graphics/BlendTables.h"
#include "graphics/ImageSurface.h"
#include "graphics/PixelBuffer.h"
#include "graphics/TrigTables.h"
#include "graphics/TvpglLibrary.h"
#include "tests/support/SurfaceFixtures.h"

namespace pmk {
namespace {

using testsupport::MmxSwitch;

// Gives null only if the path cannot be built. If the module fails to load, the result is an
// object whose module() is null, so callers check both. The kernel set is fixed at loading, so a
// test that switches variants must switch before calling this.
std::unique_ptr<TvpglLibrary> LoadBuilt() {
    char path[kMaxPath];
    if (!TvpglModulePath(path, sizeof path)) return nullptr;
    return std::make_unique<TvpglLibrary>(path, &gCpuInfo);
}

// Installs a library (or none) for one scope.
class Installed {
public:
    // The library in use is saved before the new one replaces it, since members are initialised
    // before the body runs. Scopes can therefore nest, and null works as a way to draw without a
    // library.
    explicit Installed(TvpglLibrary* library) : saved_(gTvpglLibrary) { SetTvpglLibrary(library); }
    ~Installed() { SetTvpglLibrary(saved_); }

private:
    // Not owned; it must outlive this scope, because the destructor installs it again.
    TvpglLibrary* saved_;
};

// Runs body(mmx) once for each kernel variant, with a library loaded for it
// and installed; stops at the first variant that fails.
template <class Body>
void ForEachVariant(Body&& body) {
    for (uint8_t mmx : {0, 1}) {
        // The order of these locals matters. The switch comes first so that the library is loaded
        // for the variant, and on leaving they go in reverse: the former library is installed
        // again, then this one is unloaded, then the switch ends.
        MmxSwitch variant(mmx);
        auto library = LoadBuilt();
        ASSERT_NE(library, nullptr);
        ASSERT_NE(library->module(), nullptr);
        Installed on(library.get());
        body(mmx);
        // An ASSERT inside body leaves only body, so the failure has to be looked up here to stop
        // the loop.
        if (::testing::Test::HasFailure()) return;
    }
}

// Fills the pixel bytes of each row, alpha included, and leaves bytes between the row's end and
// the pitch alone. A 3-pixel row at 32 bits is 12 bytes.
void Randomise(ImageSurface& s, std::mt19937& rng) {
    for (int32_t y = 0; y < s.GetHeight(); ++y) {
        uint8_t* row = s.GetBits() + static_cast<ptrdiff_t>(y) * s.GetPitch();
        for (int32_t x = 0; x < s.GetWidth() * s.GetBitsPerPixel() / 8; ++x) row[x] = static_cast<uint8_t>(rng());
    }
}

// Takes whole rows up to the pitch, so two surfaces compare equal only if their pitches and any
// bytes past the pixels agree too.
std::vector<uint8_t> Pixels(const ImageSurface& s) {
    const uint8_t* p = s.GetBits();
    return std::vector<uint8_t>(p, p + static_cast<size_t>(s.GetPitch()) * s.GetHeight());
}

uint32_t PixelAt(const ImageSurface& s, int x, int y) { return s.GetPixel(x, y); }

// Random arguments of one call, clipped cases included: places off either
// edge, source rects partly outside the source, sizes below and above it.
struct Args {
    int32_t x, y;
    Rect rect;
    bool hasRect;
    Size size;
    int opacity;
    int r, g, b;
    // Null asks for the whole source. Otherwise the pointer leads into this object, so the Args
    // must live until the call returns.
    const Rect* Source() const { return hasRect ? &rect : nullptr; }
};

Args RandomArgs(std::mt19937& rng, int32_t w, int32_t h) {
    auto in = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    Args a{};
    // From -w the picture can lie wholly off the left edge, and from w on wholly off the right
    // one, so calls that draw nothing are covered too.
    a.x = in(-w, w + 2);
    a.y = in(-h, h + 2);
    a.hasRect = in(0, 3) != 0;
    a.rect.left = in(-3, w);
    a.rect.top = in(-3, h);
    // A width or height of 0 is possible, which makes the rect empty; otherwise it can run past
    // the right or bottom edge.
    a.rect.right = a.rect.left + in(0, w + 3);
    a.rect.bottom = a.rect.top + in(0, h + 3);
    a.size = Size{in(1, 2 * w), in(1, 2 * h)};
    // The ends are left out on purpose of range: 0 and 255 take special paths, and BltOpacity at
    // 255 differs by design. Operations that agree at 255 add 1 themselves.
    a.opacity = in(1, 254);
    a.r = in(0, 255);
    a.g = in(0, 255);
    a.b = in(0, 255);
    return a;
}

using Op = std::function<int(ImageSurface& dst, const ImageSurface& src, const Args& a)>;

struct Named {
    const char* name;
    Op op;
    // The depth of the destination; the source is always 32-bit.
    int dstBpp = 32;
};

class TvpglModuleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitBlendTables(); }

    // Runs op with and without the library from the same start, for both
    // kernel variants, and wants the same result, pixels and dirty rects.
    void ExpectSameWithAndWithout(const Named& named) {
        SCOPED_TRACE(named.name);
        // The fixed seed makes a failing trial repeat. The generator runs on from the first
        // variant into the second, so the two variants see different cases.
        std::mt19937 rng(17);
        for (uint8_t mmx : {0, 1}) {
            MmxSwitch variant(mmx);
            // Loaded after the switch, since the library is given its kernels when it is loaded.
            auto library = LoadBuilt();
            ASSERT_NE(library, nullptr);
            ASSERT_NE(library->module(), nullptr);
            for (int trial = 0; trial < 150; ++trial) {
                const int32_t w = 1 + static_cast<int32_t>(rng() % 23), h = 1 + static_cast<int32_t>(rng() % 17);
                ImageSurface direct, viaLibrary, src;
                ASSERT_EQ(direct.Create(w, h, named.dstBpp, ImageSurface::kDirtyList), 0);
                ASSERT_EQ(src.Create(1 + rng() % 19, 1 + rng() % 15, 32, 0), 0);
                Randomise(direct, rng);
                Randomise(src, rng);
                // Every third trial limits drawing to a clip rect. Its left edge can reach 3 while
                // its right edge is w - 1, so on a narrow surface no column may be left.
                if (trial % 3 == 0) {
                    const Rect clip{static_cast<int32_t>(rng() % 4), static_cast<int32_t>(rng() % 4), w - 1, h};
                    direct.SetClipRect(&clip);
                }
                // Both surfaces must start from the same random pixels, and the clip rect is then
                // set on the copy as well, so that any difference comes from the operation.
                ASSERT_EQ(viaLibrary.CreateCopy(&direct, 2), 0);
                viaLibrary.SetClipRect(direct.GetClipRectPtr());
                const Args a = RandomArgs(rng, w, h);
                // The fixture installs no library, so this call takes the engine's own path. The
                // library is in use only inside the block below, and both calls get the same
                // arguments.
                const int without = named.op(direct, src, a);
                int with;
                {
                    Installed on(library.get());
                    with = named.op(viaLibrary, src, a);
                }
                SCOPED_TRACE(::testing::Message() << "mmx " << int{mmx} << " trial " << trial);
                EXPECT_EQ(with, without);
                EXPECT_EQ(Pixels(viaLibrary), Pixels(direct));
                if (HasFailure()) {
                    // Lists each pixel that differs, with the rect and colour of the call, because
                    // two long byte vectors say little about where the drawing went wrong.
                    for (int32_t yy = 0; yy < h; ++yy)
                        for (int32_t xx = 0; xx < w; ++xx)
                            if (viaLibrary.GetPixel(xx, yy) != direct.GetPixel(xx, yy))
                                ADD_FAILURE() << xx << "," << yy << " " << std::hex << viaLibrary.GetPixel(xx, yy)
                                              << " vs " << direct.GetPixel(xx, yy) << std::dec << " rect " << a.hasRect
                                              << " " << a.rect.left << " " << a.rect.top << " " << a.rect.right << " "
                                              << a.rect.bottom << " rgb " << a.r << " " << a.g << " " << a.b;
                }
                EXPECT_EQ(viaLibrary.GetActiveDirtyList()->Rects(), direct.GetActiveDirtyList()->Rects());
                // One failing trial is enough; the rest would bury its report.
                if (HasFailure()) return;
            }
        }
    }
};

TEST_F(TvpglModuleTest, ShortCutsDrawAndMarkWhatTheEngineDraws) {
    const Named ops[] = {
        {"Fill", [](ImageSurface& d, const ImageSurface&, const Args& a) { return d.Fill(a.r, a.g, a.b, a.Source()); }},
        {"Fill 8-bit",
         [](ImageSurface& d, const ImageSurface&, const Args& a) { return d.Fill(a.r, 0, 0, a.Source()); }, 8},
        {"FillArgbRect",
         [](ImageSurface& d, const ImageSurface&, const Args& a) {
             // The alpha is fixed at 0x5A and the random byte goes into green, so a value of 0x12
             // gives 0x5A001200. The alpha must be stored as given.
             return d.FillArgbRect(0x5A000000u | static_cast<uint32_t>(a.r) << 8, a.Source());
         }},
        {"FillRgbRect",
         [](ImageSurface& d, const ImageSurface&, const Args& a) { return d.FillRgbRect(a.r, a.g, a.b, a.Source()); }},
        {"FillBlendRect", [](ImageSurface& d, const ImageSurface&,
                             const Args& a) { return d.FillBlendRect(a.r, a.g, a.b, a.opacity, a.Source()); }},
        {"BltStretch", [](ImageSurface& d, const ImageSurface& s,
                          const Args& a) { return d.BltStretch(&s, &a.size, a.x, a.y, a.Source(), 0); }},
        {"BltStretch whole", [](ImageSurface& d, const ImageSurface& s,
                                const Args& a) { return d.BltStretch(&s, nullptr, a.x, a.y, a.Source(), 0); }},
        {"BltOpacity", [](ImageSurface& d, const ImageSurface& s,
                          const Args& a) { return d.BltOpacity(&s, a.opacity, a.x, a.y, a.Source()); }},
        {"BltOpacityStretch",
         [](ImageSurface& d, const ImageSurface& s, const Args& a) {
             return d.BltOpacityStretch(&s, a.opacity, &a.size, a.x, a.y, a.Source());
         }},
        {"BltAddOpacity", [](ImageSurface& d, const ImageSurface& s,
                             const Args& a) { return d.BltAddOpacity(&s, a.opacity, a.x, a.y, a.Source()); }},
        {"BltAlphaOpacity",
         [](ImageSurface& d, const ImageSurface& s, const Args& a) {
             // The sum runs from 2 to 255, so full opacity is included; here both paths agree on
             // it, unlike BltOpacity.
             return d.BltAlphaOpacity(0, &s, a.opacity + 1, a.x, a.y, a.Source());
         }},
        {"BltAlphaOpacityStretch",
         [](ImageSurface& d, const ImageSurface& s, const Args& a) {
             return d.BltAlphaOpacityStretch(0, &s, a.opacity, &a.size, a.x, a.y, a.Source());
         }},
        {"BltAlphaOver", [](ImageSurface& d, const ImageSurface& s,
                            const Args& a) { return d.BltAlphaOver(&s, a.opacity + 1, a.x, a.y, a.Source()); }},
        {"BltAlphaOverStretch",
         [](ImageSurface& d, const ImageSurface& s, const Args& a) {
             return d.BltAlphaOverStretch(&s, a.opacity, &a.size, a.x, a.y, a.Source());
         }},
    };
    for (const Named& op : ops) ExpectSameWithAndWithout(op);
}

TEST_F(TvpglModuleTest, QuarterTurnRotationsDrawAndMarkWhatTheEngineDraws) {
    TrigTables trig;
    gTrigTables = &trig;
    std::vector<Named> ops;
    // Quarter turns of a 512-step circle.
    for (int angle : {0, 128, 256, 384}) {
        ops.push_back({"BltRotate", [angle](ImageSurface& d, const ImageSurface& s, const Args& a) {
                           // With 0x10000 as full size, opacities of 1 to 254 give scales from
                           // 0x8100 to 0x17E00, about half to one and a half times.
                           const int32_t scale = 0x8000 + (a.opacity << 8);
                           // The const_cast is needed because the method takes a source that is
                           // not const. The remainder picks one of five values, 0 to 4, for its
                           // second argument.
                           return d.BltRotate(const_cast<ImageSurface*>(&s), a.r % 5, a.x, a.y, angle, scale,
                                              a.Source(), nullptr);
                       }});
        ops.push_back({"BltRotateAlpha", [angle](ImageSurface& d, const ImageSurface& s, const Args& a) {
                           // The scale stays at full size here, as the opacity is already in use
                           // as an opacity.
                           return d.BltRotateAlpha(const_cast<ImageSurface*>(&s), a.g % 5, a.x, a.y, angle, 0x10000,
                                                   a.opacity, a.Source(), nullptr);
                       }});
    }
    for (const Named& op : ops) {
        // The names repeat for each angle, so the index tells them apart: 5 is the second entry of
        // the third pair, BltRotateAlpha at 256.
        SCOPED_TRACE(&op - ops.data());
        ExpectSameWithAndWithout(op);
    }
    // The table is a local of this test, so the global must not keep pointing at it.
    gTrigTables = nullptr;
}

// Where the library is meant to differ: BltAlpha keeps the destination alpha
// (as BltAlphaOpacity at 255 does) instead of clearing it, and BltOpacity at
// 255 is a whole-pixel copy, alpha included.
TEST_F(TvpglModuleTest, NamedDifferencesFromTheEnginePath) {
    std::mt19937 rng(3);
    auto library = LoadBuilt();
    ASSERT_NE(library->module(), nullptr);
    ImageSurface src, start;
    ASSERT_EQ(src.Create(9, 7, 32, 0), 0);
    ASSERT_EQ(start.Create(12, 10, 32, ImageSurface::kDirtyList), 0);
    Randomise(src, rng);
    Randomise(start, rng);
    struct Case {
        const char* name;
        std::function<int(ImageSurface&)> viaLibrary;
        // Run after the library is taken out again, so it shows what the engine alone makes of the
        // equivalent call.
        std::function<int(ImageSurface&)> reference;
    } cases[] = {
        {"BltAlpha", [&](ImageSurface& d) { return d.BltAlpha(&src, 2, -1, nullptr, 0); },
         [&](ImageSurface& d) { return d.BltAlphaOpacity(0, &src, 255, 2, -1, nullptr); }},
        {"BltOpacity 255", [&](ImageSurface& d) { return d.BltOpacity(&src, 255, 2, -1, nullptr); },
         [&](ImageSurface& d) { return d.Blt(&src, 2, -1, nullptr, 0); }},
        {"BltOpacityStretch 255",
         [&](ImageSurface& d) {
             // Wider and lower than the 9 by 7 source. Placed at x 2, its 15 columns run past the
             // 12 of the destination, and y -1 cuts off the first row.
             const Size size{15, 4};
             return d.BltOpacityStretch(&src, 255, &size, 2, -1, nullptr);
         },
         [&](ImageSurface& d) {
             const Size size{15, 4};
             return d.BltStretch(&src, &size, 2, -1, nullptr, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageSurface a, b;
        ASSERT_EQ(a.CreateCopy(&start, 2), 0);
        ASSERT_EQ(b.CreateCopy(&start, 2), 0);
        {
            Installed on(library.get());
            EXPECT_EQ(c.viaLibrary(a), 0);
        }
        EXPECT_EQ(c.reference(b), 0);
        EXPECT_EQ(Pixels(a), Pixels(b));
        EXPECT_EQ(a.GetActiveDirtyList()->Rects(), b.GetActiveDirtyList()->Rects());
    }
}

class TvpglWordsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitBlendTables(); }
    void SetUp() override {
        library_ = LoadBuilt();
        ASSERT_NE(library_->module(), nullptr);
        // The library stays installed for the whole test. Tests that loop over variants install
        // their own on top, and Installed brings this one back afterwards.
        SetTvpglLibrary(library_.get());
    }
    // Runs before the member library_ is destroyed, so the global is already null when the module
    // goes.
    void TearDown() override { SetTvpglLibrary(nullptr); }

    std::unique_ptr<TvpglLibrary> library_;
};

TEST_F(TvpglWordsTest, WordsWithoutAGivenResultFailAndChangeNothing) {
    ImageSurface s;
    ASSERT_EQ(s.Create(3, 3, 32, ImageSurface::kDirtyList), 0);
    std::mt19937 rng(1);
    Randomise(s, rng);
    const auto before = Pixels(s);
    const double corners[8] = {0, 0, 3, 0, 0, 3, 3, 3};
    const double matrix[6] = {1, 0, 0, 1, 0, 0};
    // The opacity is nonzero, so the method does call the library. The 3 means the word refused;
    // without a library the code would be 2.
    EXPECT_EQ(s.TvpglOp5(1, 128, 0, nullptr), 3);
    EXPECT_EQ(s.TvpglOp7(1, nullptr), 3);
    EXPECT_FALSE(s.TvpglOp21(0));
    EXPECT_FALSE(s.TvpglOp21(1));
    EXPECT_FALSE(s.TvpglOp23(1));
    EXPECT_FALSE(s.TvpglOp24(1));
    // The mapper copies at full opacity only, and needs its numbers.
    EXPECT_EQ(s.TvpglOp11(&s, corners, nullptr, 0, 0, 128, 0, 0, 0, nullptr), 3);
    EXPECT_EQ(s.TvpglOp12(&s, nullptr, nullptr, 0, 0, 255, 0, 0, 0, nullptr), 3);
    // Valid numbers but blend type 1, which the mapper refuses just as the blend word does below.
    EXPECT_EQ(s.TvpglOp12(&s, matrix, nullptr, 1, 0, 255, 0, 0, 0, nullptr), 3);
    EXPECT_EQ(s.TvpglBlend(&s, 1, 255, 0, 0, 0, nullptr), 3);
    EXPECT_EQ(s.TvpglBlend(&s, 6, 255, 0, 0, 0, nullptr), 3);
    // A refusal must come before the first write: the pixels, the dirty list and the modified flag
    // all have to be as they were.
    EXPECT_EQ(Pixels(s), before);
    EXPECT_TRUE(s.GetActiveDirtyList()->Rects().empty());
    EXPECT_FALSE(s.IsModified());
}

TEST_F(TvpglWordsTest, FlipsMirrorsAndBlurStayInsideTheRect) {
    ImageSurface s;
    ASSERT_EQ(s.Create(3, 2, 32, ImageSurface::kDirtyList), 0);
    const uint32_t start[2][3] = {{1, 2, 3}, {4, 5, 6}};
    // Writes the six pixels again and then empties the dirty list, so that the rects checked later
    // come from the operation and not from SetPixel.
    auto reset = [&] {
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) s.SetPixel(x, y, start[y][x]);
        s.GetActiveDirtyList()->Clear();
    };
    auto row = [&](int y) { return std::vector<uint32_t>{PixelAt(s, 0, y), PixelAt(s, 1, y), PixelAt(s, 2, y)}; };

    reset();
    // Op14 swaps rows, top with bottom, and keeps the order within a row.
    EXPECT_EQ(s.TvpglOp14(nullptr), 0);
    EXPECT_EQ(row(0), (std::vector<uint32_t>{4, 5, 6}));
    EXPECT_EQ(row(1), (std::vector<uint32_t>{1, 2, 3}));

    reset();
    const Rect two{1, 0, 3, 2};
    // Op16 mirrors columns inside the rect: columns 1 and 2 change places, while column 0 lies
    // outside and keeps 1 and 4.
    EXPECT_EQ(s.TvpglOp16(&two), 0);
    EXPECT_EQ(row(0), (std::vector<uint32_t>{1, 3, 2}));
    EXPECT_EQ(row(1), (std::vector<uint32_t>{4, 6, 5}));
    EXPECT_EQ(s.GetActiveDirtyList()->Rects(), std::vector<Rect>{two});

    // Blur of 0, 90, 0 with radius 1: the ends average two pixels, the middle three.
    ImageSurface line;
    ASSERT_EQ(line.Create(3, 1, 32, ImageSurface::kDirtyList), 0);
    line.SetPixel(1, 0, 0x5A5A5A5A);
    // A radius of 1 across and 0 down. Pixels outside the rect are not counted, so an end gives (0
    // + 90) / 2 = 45, or 0x2D, and the middle 90 / 3 = 30, or 0x1E. All four bytes are averaged,
    // alpha too.
    EXPECT_EQ(line.TvpglOp13(1, 0, nullptr, 0), 0);
    EXPECT_EQ(PixelAt(line, 0, 0), 0x2D2D2D2Du);
    EXPECT_EQ(PixelAt(line, 1, 0), 0x1E1E1E1Eu);
    EXPECT_EQ(PixelAt(line, 2, 0), 0x2D2D2D2Du);
    // A radius past the rect (even the largest) averages the whole rect.
    line.SetPixel(0, 0, 0);
    line.SetPixel(1, 0, 0x5A5A5A5A);
    line.SetPixel(2, 0, 0);
    // Adding this radius to a position would overflow an int, so it has to be limited to the rect
    // first. Each pixel then averages all three: 90 / 3 = 30.
    EXPECT_EQ(line.TvpglOp13(INT32_MAX, 0, nullptr, 0), 0);
    for (int x = 0; x < 3; ++x) EXPECT_EQ(PixelAt(line, x, 0), 0x1E1E1E1Eu) << x;

    ImageSurface eight;
    ASSERT_EQ(eight.Create(2, 1, 8, 0), 0);
    eight.SetPixel(0, 0, 7);
    // The mirror has to move whole pixels of the surface's own depth; here a pixel is one byte.
    EXPECT_EQ(eight.TvpglOp16(nullptr), 0);
    EXPECT_EQ(eight.GetPixel(1, 0), 7u);
}

TEST_F(TvpglWordsTest, MixAndRuleAreACopyThenTheEnginesBlend) {
    std::mt19937 rng(9);
    ImageSurface from, to, rule, start;
    ASSERT_EQ(from.Create(10, 8, 32, 0), 0);
    ASSERT_EQ(to.Create(9, 9, 32, 0), 0);
    ASSERT_EQ(rule.Create(12, 12, 8, 0), 0);
    ASSERT_EQ(start.Create(8, 8, 32, ImageSurface::kDirtyList), 0);
    for (ImageSurface* s : {&from, &to, &rule, &start}) Randomise(*s, rng);
    // The area starts off the destination's left edge and runs past the sources.
    const int32_t x = -2, y = 1, w = 9, h = 9, fx = 1, fy = 0, tx = 2, ty = 1;

    ImageSurface mixed, reference;
    ASSERT_EQ(mixed.CreateCopy(&start, 2), 0);
    ASSERT_EQ(reference.CreateCopy(&start, 2), 0);
    // The arguments are the two pictures, the opacity, a 0, the area's place and size, then where
    // the area starts in the from and in the to picture.
    EXPECT_EQ(mixed.TvpglOp25(&from, &to, 100, 0, x, y, w, h, fx, fy, tx, ty), 0);
    {
        Installed off(nullptr);
        // What every image reaches: columns 0..4 (the to image ends there) and rows 1..7.
        const Rect fromRect{fx + 2, fy, fx + 7, fy + 7}, toRect{tx + 2, ty, tx + 7, ty + 7};
        // The two columns cut off at the left move both source rects by 2 as well: from is read at
        // columns 3 to 7 and to at columns 4 to 8, seven rows each.
        reference.Blt(&from, 0, 1, &fromRect, 0);
        reference.BltOpacity(&to, 100, 0, 1, &toRect);
    }
    EXPECT_EQ(Pixels(mixed), Pixels(reference));
    // The right edge is 5 because the to picture has 9 columns and reading starts at 4. The bottom
    // is 8, the destination's height.
    const std::vector<Rect> reached{{0, 1, 5, 8}};
    EXPECT_EQ(mixed.GetActiveDirtyList()->Rects(), reached);

    // One row of it, through word 93.
    std::vector<uint32_t> rowOut(5), rowFrom(5), rowTo(5);
    for (size_t i = 0; i < 5; ++i) {
        rowFrom[i] = static_cast<uint32_t>(rng());
        rowTo[i] = static_cast<uint32_t>(rng());
    }
    // The count is in pixels, not bytes. The output row is separate from both inputs.
    gTvpglHooks.mixRow(reinterpret_cast<uint8_t*>(rowOut.data()), reinterpret_cast<const uint8_t*>(rowFrom.data()),
                       reinterpret_cast<const uint8_t*>(rowTo.data()), 5, 100);
    // The surface methods work on surfaces, so the same row is rebuilt as two one-row images:
    // rowRef starts as the from row and gets the to row blended over it.
    ImageSurface rowRef, rowTo32;
    ASSERT_EQ(rowRef.Create(5, 1, 32, 0), 0);
    ASSERT_EQ(rowTo32.Create(5, 1, 32, 0), 0);
    for (int i = 0; i < 5; ++i) {
        rowRef.SetPixel(i, 0, rowFrom[i]);
        rowTo32.SetPixel(i, 0, rowTo[i]);
    }
    {
        Installed off(nullptr);
        rowRef.BltOpacity(&rowTo32, 100, 0, 0, nullptr);
    }
    for (int i = 0; i < 5; ++i) EXPECT_EQ(rowOut[i], PixelAt(rowRef, i, 0)) << i;

    // The rule lies over the to image here, so the engine's rule blend is the reference.
    for (int threshold : {0, 1, 100, 255}) {
        SCOPED_TRACE(threshold);
        ImageSurface ruled, expected;
        ASSERT_EQ(ruled.CreateCopy(&start, 2), 0);
        ASSERT_EQ(expected.CreateCopy(&start, 2), 0);
        // The last two pairs are the same, which places the rule exactly over the to picture. That
        // is how BltRuleAlpha reads a rule, so no rearranging is needed.
        EXPECT_EQ(ruled.TvpglOp26(&from, &to, &rule, threshold, 24, 0, x, y, w, h, fx, fy, tx, ty, tx, ty), 0);
        {
            Installed off(nullptr);
            const Rect fromRect{fx + 2, fy, fx + 7, fy + 7}, toRect{tx + 2, ty, tx + 7, ty + 7};
            expected.Blt(&from, 0, 1, &fromRect, 0);
            // At threshold 0 nothing of the to picture shows, so the reference is the plain copy
            // of from.
            if (threshold != 0) expected.BltRuleAlpha(&to, &rule, 255, threshold, 24, 0, 1, &toRect);
        }
        EXPECT_EQ(Pixels(ruled), Pixels(expected));
    }
}

// Two records of the module alive at once: the one left keeps working when the
// other goes (the words reach their table and work image through the module).
TEST_F(TvpglWordsTest, ARecordOutlivesAnotherOne) {
    auto second = LoadBuilt();
    ASSERT_NE(second->module(), nullptr);
    // This record was never installed. Destroying it must not take down what the remaining record
    // of the same module still uses.
    second.reset();
    std::mt19937 rng(5);
    ImageSurface from, to, mixed, reference, stretched;
    ASSERT_EQ(from.Create(6, 5, 32, 0), 0);
    ASSERT_EQ(to.Create(6, 5, 32, 0), 0);
    for (ImageSurface* s : {&from, &to}) Randomise(*s, rng);
    ASSERT_EQ(mixed.Create(6, 5, 32, 0), 0);
    // Starts as the from picture, so the copying step is already done and only the blend remains.
    ASSERT_EQ(reference.CreateCopy(&from, 0), 0);
    SetTvpglLibrary(library_.get());
    EXPECT_EQ(mixed.TvpglOp25(&from, &to, 77, 0, 0, 0, 6, 5, 0, 0, 0, 0), 0);
    {
        Installed off(nullptr);
        reference.BltOpacity(&to, 77, 0, 0, nullptr);
    }
    EXPECT_EQ(Pixels(mixed), Pixels(reference));
    // A half-opaque bilinear stretch goes through the module's work image.
    const Size size{9, 7};
    ASSERT_EQ(stretched.Create(9, 7, 32, 0), 0);
    // Only the return value is checked: the word must still find its work image and succeed.
    EXPECT_EQ(stretched.TvpglOp10(&from, 0, 1, 128, 0, &size, 0, 0, nullptr), 0);
}

// Mix and rule in one pass wherever that equals the two steps: the library's
// answer against the copy then the engine's blend, for both kernel variants,
// with the areas placed and clipped at random and the destination also being
// the from or the to picture.
TEST_F(TvpglWordsTest, MixAndRuleInOnePassEqualTheTwoSteps) {
    std::mt19937 rng(21);
    auto in = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    ForEachVariant([&](uint8_t mmx) {
        for (int trial = 0; trial < 300; ++trial) {
            SCOPED_TRACE(::testing::Message() << "mmx " << int{mmx} << " trial " << trial);
            ImageSurface start, from, to, rule;
            ASSERT_EQ(start.Create(in(1, 40), in(1, 12), 32, ImageSurface::kDirtyList), 0);
            ASSERT_EQ(from.Create(in(1, 40), in(1, 12), 32, 0), 0);
            ASSERT_EQ(to.Create(in(1, 40), in(1, 12), 32, 0), 0);
            ASSERT_EQ(rule.Create(in(1, 40), in(1, 12), 8, 0), 0);
            for (ImageSurface* s : {&start, &from, &to, &rule}) Randomise(*s, rng);
            // A width or height of 0 is possible, and so are starts before or past the edges; the
            // library must cut the area to what all the pictures can supply.
            const int32_t x = in(-5, 30), y = in(-3, 8), w = in(0, 45), h = in(0, 14);
            const int32_t fx = in(-3, 10), fy = in(-2, 4), tx = in(-3, 10), ty = in(-2, 4), rx = in(-3, 10),
                          ry = in(-2, 4);
            // The trial number cycles through the values where a kernel may branch. 256 is there
            // because its low byte is 0; the sixth entry is random.
            const int opacity = std::vector<int>{0, 1, 128, 255, 256, in(2, 254)}[trial % 6];
            const int soft = in(1, 64);
            // 0: separate pictures; 1: drawn onto the from picture; 2: onto the to picture.
            const int alias = trial % 5 < 3 ? 0 : trial % 5 - 2;
            for (int word : {25, 26}) {
                SCOPED_TRACE(word);
                // Both words start from fresh copies, and each side has its own from and to
                // pictures, because an aliased call overwrites one of them.
                ImageSurface ours, theirs, ourFrom, ourTo, theirFrom, theirTo;
                using Pair = std::pair<ImageSurface*, const ImageSurface*>;
                for (const Pair& c : {Pair{&ours, &start}, Pair{&theirs, &start}, Pair{&ourFrom, &from},
                                      Pair{&ourTo, &to}, Pair{&theirFrom, &from}, Pair{&theirTo, &to}})
                    ASSERT_EQ(c.first->CreateCopy(c.second, 2), 0);
                ImageSurface* ourDst = alias == 1 ? &ourFrom : alias == 2 ? &ourTo : &ours;
                ImageSurface* theirDst = alias == 1 ? &theirFrom : alias == 2 ? &theirTo : &theirs;
                // When the destination is also a source, the area sits at that picture's own
                // start, so each of its pixels is read and written at the same position.
                const int32_t dx = alias == 1 ? fx : alias == 2 ? tx : x, dy = alias == 1 ? fy : alias == 2 ? ty : y;
                int result = 0;
                if (word == 25) {
                    result = ourDst->TvpglOp25(&ourFrom, &ourTo, opacity, 0, dx, dy, w, h, fx, fy, tx, ty);
                } else {
                    result = ourDst->TvpglOp26(&ourFrom, &ourTo, &rule, opacity, soft, 0, dx, dy, w, h, fx, fy, tx,
                                               ty, rx, ry);
                }
                EXPECT_EQ(result, 0);
                // Copied at once: the rect belongs to the library's last call and is reached
                // through the hooks, which are replaced when the library is switched off below.
                const Rect ourRect = *gTvpglHooks.lastRect;
                // The two steps on the area the library reached.
                if (!ourRect.IsEmpty()) {
                    Installed off(nullptr);
                    // How far into the asked area the reached rect begins. With dx = -2 and a left
                    // edge of 0 this is 2, and the sources and the rule must be read 2 columns
                    // further on too.
                    const int32_t ox = ourRect.left - dx, oy = ourRect.top - dy;
                    const int32_t rw = ourRect.Width(), rh = ourRect.Height();
                    const Rect fromRect{fx + ox, fy + oy, fx + ox + rw, fy + oy + rh};
                    const Rect toRect{tx + ox, ty + oy, tx + ox + rw, ty + oy + rh};
                    // When the destination is the to picture, this copy overwrites the pixels that
                    // the next step reads, so that step blends from with itself. The one-pass
                    // result has to match that.
                    ASSERT_EQ(theirDst->Blt(&theirFrom, ourRect.left, ourRect.top, &fromRect, 0), 0);
                    // Opacity counts by its low byte, so 256 acts as 0 and leaves just the copy.
                    if (word == 25 && static_cast<uint8_t>(opacity) != 0) {
                        ASSERT_EQ(theirDst->BltOpacity(&theirTo, opacity, ourRect.left, ourRect.top, &toRect), 0);
                    } else if (word == 26 && static_cast<uint8_t>(opacity) != 0) {
                        // The engine's rule blend reads the rule under the source: give it one placed so.
                        ImageSurface placed;
                        ASSERT_EQ(placed.Create(theirTo.GetWidth(), theirTo.GetHeight(), 8, 0), 0);
                        // Moves the rule's rows to where the to pixels lie. One byte is one pixel,
                        // so rw is also the length in bytes; the rest of the image lies outside
                        // the rect that is read.
                        for (int32_t yy = 0; yy < rh; ++yy)
                            std::memcpy(placed.GetRowPointer(toRect.top + yy) + toRect.left,
                                        rule.GetRowPointer(ry + oy + yy) + rx + ox, static_cast<size_t>(rw));
                        ASSERT_EQ(theirDst->BltRuleAlpha(&theirTo, &placed, 255, opacity, soft, ourRect.left,
                                                         ourRect.top, &toRect),
                                  0);
                    }
                }
                EXPECT_EQ(Pixels(*ourDst), Pixels(*theirDst));
                // The from and to pictures were made without a dirty list, so the rects are
                // compared only when the destination is a picture of its own.
                if (alias == 0) {
                    const std::vector<Rect> reached =
                        ourRect.IsEmpty() ? std::vector<Rect>{} : std::vector<Rect>{ourRect};
                    EXPECT_EQ(ours.GetActiveDirtyList()->Rects(), reached);
                }
                // Leaves the lambda for this variant; ForEachVariant then sees the failure and
                // stops as well.
                if (HasFailure()) return;
            }
        }
    });
}

// Bilinear stretches reuse one work image between calls and draw a copy
// that fits the clip straight onto the destination: the pixels and changed
// rects must stay those of a fresh work image drawn by the blend word.
TEST_F(TvpglWordsTest, BilinearStretchesDrawAsThroughAFreshImage) {
    std::mt19937 rng(33);
    auto in = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    ForEachVariant([&](uint8_t mmx) {
        for (int trial = 0; trial < 300; ++trial) {
            SCOPED_TRACE(::testing::Message() << "mmx " << int{mmx} << " trial " << trial);
            ImageSurface start, src;
            ASSERT_EQ(start.Create(in(1, 30), in(1, 20), 32, ImageSurface::kDirtyList), 0);
            ASSERT_EQ(src.Create(in(1, 20), in(1, 16), 32, 0), 0);
            Randomise(start, rng);
            Randomise(src, rng);
            // The remainders give a quarter of the trials a clipped destination and another
            // quarter a clipped source, never both at once.
            if (trial % 4 == 1) {
                const Rect clip{in(0, 3), in(0, 3), start.GetWidth(), start.GetHeight()};
                start.SetClipRect(&clip);
            }
            if (trial % 4 == 2) {
                const Rect clip{in(0, 2), in(0, 2), src.GetWidth() - in(0, 1), src.GetHeight()};
                src.SetClipRect(&clip);
            }
            // Mostly copies that fit, else every type, opacities at the ends, places off the edges.
            const bool fits = trial % 3 != 0;
            const int type = fits ? 0 : std::vector<int>{0, 2, 3, 4, 5}[in(0, 4)];
            const int opacity = fits ? 255 : std::vector<int>{0, 1, 128, 255}[in(0, 3)];
            // A fitting stretch is no larger than the destination, and its place is chosen so that
            // it ends inside: 12 columns on a width of 30 may start at 0 to 18. A clip rect can
            // still cut it.
            const Size size{fits ? in(1, start.GetWidth()) : in(1, 40), fits ? in(1, start.GetHeight()) : in(1, 30)};
            const int32_t x = fits ? in(0, start.GetWidth() - size.width) : in(-10, 30);
            const int32_t y = fits ? in(0, start.GetHeight() - size.height) : in(-10, 20);
            const bool hasRect = trial % 5 != 0;
            // Every seventh trial asks for a source rect that begins 2 columns before the picture
            // and ends one past it; the others start inside and run to the far corner.
            const Rect rect = trial % 7 == 3 ? Rect{-2, 0, src.GetWidth() + 1, src.GetHeight()}
                                             : Rect{in(0, src.GetWidth() - 1), in(0, src.GetHeight() - 1),
                                                    src.GetWidth(), src.GetHeight()};
            // Sometimes the destination is its own source, where drawing straight onto it could
            // read pixels that have already been changed.
            const bool self = trial % 11 == 5;
            ImageSurface ours, theirs;
            ASSERT_EQ(ours.CreateCopy(&start, 2), 0);
            ASSERT_EQ(theirs.CreateCopy(&start, 2), 0);
            ours.SetClipRect(start.GetClipRectPtr());
            theirs.SetClipRect(start.GetClipRectPtr());
            const ImageSurface* ourSrc = self ? &ours : &src;
            const ImageSurface* theirSrc = self ? &theirs : &src;
            const Rect* part = hasRect ? &rect : nullptr;
            // A stretch of the same size just before leaves its pixels in the work image.
            ImageSurface before;
            ASSERT_EQ(before.Create(size.width, size.height, 32, 0), 0);
            // Type 2 keeps this call off the direct copy. If the next stretch leaves part of the
            // work image undrawn, these older pixels would show there and the comparison would
            // fail.
            EXPECT_EQ(before.TvpglOp10(&start, 2, 1, 255, 0, &size, 0, 0, nullptr), 0);
            EXPECT_EQ(ours.TvpglOp10(ourSrc, type, 1, opacity, 0, &size, x, y, part), 0);
            ImageSurface work;
            ASSERT_EQ(work.Create(size.width, size.height, 32, 0), 0);
            // The reference finishes stretching into an image of its own before it touches the
            // destination, so it stays right even when the source is the destination.
            work.BltStretchSmooth(theirSrc, &size, 0, 0, part);
            EXPECT_EQ(theirs.TvpglBlend(&work, type, opacity, 0, x, y, nullptr), 0);
            EXPECT_EQ(Pixels(ours), Pixels(theirs));
            EXPECT_EQ(ours.GetActiveDirtyList()->Rects(), theirs.GetActiveDirtyList()->Rects());
            if (HasFailure()) return;
        }
        // The word itself marks nothing, drawn in place or not: callers mark the rect it reports.
        ImageSurface src, quiet;
        ASSERT_EQ(src.Create(5, 4, 32, 0), 0);
        ASSERT_EQ(quiet.Create(9, 7, 32, ImageSurface::kDirtyList), 0);
        Randomise(src, rng);
        const Size size{8, 6};
        // Type 0 at opacity 255 is the copy that is drawn in place, and type 2 goes through the
        // work image.
        for (int type : {0, 2}) {
            EXPECT_EQ(gTvpglHooks.stretch(&quiet, &src, &size, 1, 1, nullptr, type, 1, 255, 0), 0);
            // 8 by 6 pixels placed at (1, 1) end at (9, 7), exactly the far corner of the surface,
            // so the stretch still counts as fitting.
            EXPECT_EQ(*gTvpglHooks.lastRect, (Rect{1, 1, 9, 7}));
            EXPECT_TRUE(quiet.GetActiveDirtyList()->Rects().empty());
            EXPECT_FALSE(quiet.IsModified());
        }
    });
}

TEST_F(TvpglWordsTest, MappingOntoAParallelogramOrByAMatrix) {
    std::mt19937 rng(4);
    ImageSurface src, start;
    ASSERT_EQ(src.Create(5, 4, 32, 0), 0);
    ASSERT_EQ(start.Create(12, 10, 32, ImageSurface::kDirtyList), 0);
    Randomise(src, rng);
    Randomise(start, rng);
    const Rect part{1, 0, 4, 3};
    // Both draw what the engine's quad blit draws onto the rounded corners.
    ImageSurface blitted;
    ASSERT_EQ(blitted.CreateCopy(&start, 2), 0);
    {
        Installed off(nullptr);
        const Point quad[4] = {{6, 2}, {9, 2}, {6, 5}, {9, 5}};
        // The quad is 3 by 3, the same size as part, so the pixels are moved without scaling.
        ASSERT_EQ(blitted.BltToQuad(&src, quad, &part, nullptr), 0);
    }
    // Three corners are enough: top left, top right and bottom left. The fourth follows from them,
    // here (9, 5).
    const double corners[6] = {6.2, 2.0, 8.6, 2.4, 6.0, 4.7};  // (6, 2), (9, 2), (6, 5) once rounded
    // The last two numbers are the shift. The far corner of part, (4, 3), lands on (9, 5), so both
    // words cover the same rect.
    const double matrix[6] = {1, 0, 0, 1, 5, 2};               // source (1, 0) lands on (6, 2)
    for (int word : {11, 12}) {
        SCOPED_TRACE(word);
        ImageSurface mapped;
        ASSERT_EQ(mapped.CreateCopy(&start, 2), 0);
        const int result = word == 11 ? mapped.TvpglOp11(&src, corners, &part, 0, 0, 255, 0, 0, 0, nullptr)
                                      : mapped.TvpglOp12(&src, matrix, &part, 0, 0, 255, 0, 0, 0, nullptr);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(Pixels(mapped), Pixels(blitted));
        const std::vector<Rect> placed{{6, 2, 9, 5}};
        EXPECT_EQ(mapped.GetActiveDirtyList()->Rects(), placed);
    }

    // Asked to clear, the clear rect is filled first and counts as changed.
    ImageSurface cleared;
    ASSERT_EQ(cleared.CreateCopy(&start, 2), 0);
    const Rect clearRect{0, 0, 4, 3};
    // The 1 asks for clearing, followed by the fill colour; the clear rect comes last.
    EXPECT_EQ(cleared.TvpglOp11(&src, corners, &part, 0, 0, 255, 1, 0x11223344, 0, &clearRect), 0);
    EXPECT_EQ(PixelAt(cleared, 0, 0), 0x11223344u);
    // The last pixel inside the clear rect, whose right and bottom edges, 4 and 3, are not part of
    // it.
    EXPECT_EQ(PixelAt(cleared, 3, 2), 0x11223344u);
    EXPECT_EQ(PixelAt(cleared, 6, 2), PixelAt(blitted, 6, 2));
    // One rect around both changes: the cleared (0, 0, 4, 3) and the drawn (6, 2, 9, 5), with the
    // untouched pixels between them included.
    const Rect both{0, 0, 9, 5};
    EXPECT_EQ(*gTvpglHooks.lastRect, both);
}

TEST_F(TvpglWordsTest, SixteenBitFramesAndBilinearStretches) {
    ImageSurface dst;
    ASSERT_EQ(dst.Create(4, 2, 32, ImageSurface::kDirtyList), 0);
    PixelBuffer frame;
    ASSERT_EQ(frame.Create(2, 1, 16), 0);
    // Red takes the top five bits, green the middle six and blue the low five. A full field must
    // widen to 0xFF, not 0xF8, and the missing alpha becomes opaque.
    const uint16_t words[2] = {0xF800, 0x07E0};  // pure red, pure green
    std::memcpy(frame.GetBits(), words, sizeof words);
    // The word takes the place and rect before the type and opacity, while the TvpglBlend method
    // takes them after.
    EXPECT_EQ(gTvpglHooks.blend(&dst, &frame, 1, 1, nullptr, 0, 255, 0), 0);
    EXPECT_EQ(PixelAt(dst, 1, 1), 0xFFFF0000u);
    EXPECT_EQ(PixelAt(dst, 2, 1), 0xFF00FF00u);
    const Rect drawn{1, 1, 3, 2};
    EXPECT_EQ(*gTvpglHooks.lastRect, drawn);

    std::mt19937 rng(2);
    ImageSurface src, smooth, reference;
    ASSERT_EQ(src.Create(5, 4, 32, 0), 0);
    Randomise(src, rng);
    ASSERT_EQ(smooth.Create(12, 9, 32, 0), 0);
    ASSERT_EQ(reference.Create(12, 9, 32, 0), 0);
    const Size size{12, 9};
    // At type 0 and full opacity the stretch covers the whole surface, so its pixels can be
    // compared directly with those of BltStretchSmooth.
    EXPECT_EQ(smooth.TvpglOp10(&src, 0, 1, 255, 0, &size, 0, 0, nullptr), 0);
    reference.BltStretchSmooth(&src, &size, 0, 0, nullptr);
    EXPECT_EQ(Pixels(smooth), Pixels(reference));
}

}  // namespace
}  // namespace pmk
