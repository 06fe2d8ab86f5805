// Image natives: which image a call reaches, what each answers without one,
// the rectangle escapes, script-memory bounds and the wipes on the task list.
#include "script/natives/ImageNatives.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "display/DisplayFont.h"
#include "display/device/Canvas.h"
#include "effects/wipes/WipeEffect.h"
#include "framework/core/TimerTaskList.h"
#include "graphics/BlendTables.h"
#include "graphics/ImageSurface.h"
#include "script/natives/ScriptHandleTable.h"
#include "script/natives/ScriptWritePaths.h"
#include "tests/script/NativeCallFixture.h"
#include "tests/support/BmpFixtures.h"
#include "tests/support/EffectFixtures.h"
#include "tests/support/ImageFolder.h"

namespace pmk {
namespace {

using testsupport::PixelAt;

// In the first rectangle slot this value means that no rectangle is given and the whole image is
// used. The slots after it are then ignored.
constexpr int32_t kNone = 0xFFFF;

// Shared base for the image tests. It makes images that live as long as the test and supplies
// handles that must not reach any image.
class ImageNatives : public testsupport::NativeCall {
protected:
    // Runs once for each suite, before its first test, and not before every test. The suites
    // derived from this class inherit it.
    static void SetUpTestSuite() { InitBlendTables(); }
    void SetUp() override {
        NativeCall::SetUp();
        InstallCanvasImageLookups();
    }
    // The fixture owns the image, so the returned pointer stays valid until the test ends. The
    // fill applies to 32-bit images only. An 8-bit image gets a grey palette instead, where entry
    // i is i in all three channels: entry 0x80 is 0x808080.
    ImageSurface* Image(int32_t w, int32_t h, int bpp = 32, uint32_t fill = 0xFF102030u) {
        images_.push_back(std::make_unique<ImageSurface>());
        ImageSurface* image = images_.back().get();
        EXPECT_EQ(image->Create(w, h, bpp, 0), 0);
        if (bpp == 32) image->FillArgb(0, 0, w, h, fill);
        if (bpp == 8) {
            uint32_t grey[256];
            for (uint32_t i = 0; i < 256; ++i) grey[i] = i * 0x010101u;
            EXPECT_EQ(image->SetPalette(grey, 256, 0), 0);
        }
        return image;
    }
    static int32_t H(ImageBase* image) { return ScriptHandles().HandleOf<ImageBase>(image); }
    // Handles that name no image: 0, a destroyed image, a font, a forged value.
    std::vector<int32_t> NoImages() {
        // The handle is taken while the image is alive, and the image is destroyed afterwards,
        // which leaves a handle that was once valid. The font handle is still alive but belongs to
        // another type, so both lifetime and type have to be checked.
        auto gone = std::make_unique<ImageSurface>();
        const int32_t stale = H(gone.get());
        gone.reset();
        return {0, stale, ScriptHandles().HandleOf<DisplayFont>(&font_), 0x4ABCDEF0};
    }

    // Holding the images by pointer keeps their addresses fixed when the vector grows, so handles
    // and pointers given out earlier stay good.
    std::vector<std::unique_ptr<ImageSurface>> images_;
    DisplayFont font_;
};

// Scripts see a different answer from each native when the object is no image, so there is no
// common failure value. None of these cases may raise a fault.
TEST_F(ImageNatives, EachNativeAnswersItsOwnNoImageResult) {
    struct Row {
        uint32_t number;
        std::vector<int32_t> rest;  // slots after the object
        int32_t none;
    };
    // Each row lists the slots after the object and the answer expected without an image. Native
    // 326 answers 1 here, which is distinct from the 0 it gives for a 32-bit image and the 2 for
    // an 8-bit one. 320, 321 and 383 answer -2.
    const Row rows[] = {
        {317, {32}, -1},
        {318, {0}, -1},
        {319, {}, 0},
        {320, {0, 0, 0, 0}, -2},
        {321, {0, 0, 0, 0, 0}, -2},
        {322, {0, 0, 4, 4, 1, 2, 3}, 0},
        {323, {-1, kNone}, 0},
        {324, {1, 2, 3, kNone}, 0},
        {325, {1, kNone}, -1},
        {326, {128}, 1},
        {327, {0, 0, 5}, 0},
        {328, {0, 0}, -1},
        {329, {0, 0, 0}, -1},
        {330, {0}, 0},
        {331, {3, 1, 2, 3, 0}, 0},
        {332, {1, 2, 3, 0}, 0},
        {351, {255, kNone}, 0},
        {352, {1, 2, 3, 128, kNone}, -1},
        {353, {1, 2, 3, kNone}, -1},
        {354, {1, 2, 3, kNone}, -1},
        {355, {1, 128, 0, kNone}, -1},
        {378, {kNone}, -1},
        {379, {128, 128, 128, 0, 0, 0, kNone}, -1},
        {380, {0, kNone}, -1},
        {381, {0, kNone}, -1},
        {382, {4, 0, kNone}, -1},
        {383, {0, 0, 0, 0, 255, 255, 255, kNone}, -2},
        {384, {255, kNone}, 0},
        {385, {128, 0, kNone}, 0},
    };
    // This live image is never passed to a call. Its last column is read at the end to show that
    // no native drew on it in place of the missing one.
    ImageSurface* image = Image(4, 4);
    for (const Row& row : rows) {
        for (int32_t object : NoImages()) {
            std::vector<int32_t> slots{object};
            slots.insert(slots.end(), row.rest.begin(), row.rest.end());
            EXPECT_EQ(Call(row.number, slots), row.none) << row.number << " object " << object;
            EXPECT_FALSE(faulted) << row.number;
        }
    }
    for (int y = 0; y < 4; ++y) EXPECT_EQ(PixelAt(image, 3, y), 0xFF102030u);
}

// Filling and reading pixels work through a canvas handle, but 319 and 317 treat the canvas as no
// image.
TEST_F(ImageNatives, CanvasesAreDrawnThroughTheirImageButAreNoPlainImage) {
    MemoryCanvas canvas;
    ASSERT_EQ(canvas.Create(4, 4, 32, false), 0);
    const int32_t h = ScriptHandles().HandleOf<ImageBase>(static_cast<ImageBase*>(&canvas));
    EXPECT_EQ(Call(323, {h, int32_t(0xFF00FF00u), 1, 1, 2, 2}), 1);
    EXPECT_EQ(PixelAt(canvas.GetImage(), 1, 1), 0xFF00FF00u);
    EXPECT_EQ(Call(328, {h, 1, 1}), int32_t(0xFF00FF00u));
    // The canvas image really has alpha now, so the 0 from 319 comes from the object being a
    // canvas and not from its pixels.
    canvas.GetImage()->SetHasAlpha(true);
    EXPECT_EQ(Call(319, {h}), 0);
    EXPECT_EQ(Call(317, {h, 8}), -1);

    ImageSurface* plain = Image(2, 2);
    EXPECT_EQ(Call(319, {H(plain)}), 0);
    plain->SetHasAlpha(true);
    EXPECT_EQ(Call(319, {H(plain)}), 1);
    // On a plain surface 317 converts in place: the same object reports 8 bits per pixel
    // afterwards.
    EXPECT_EQ(Call(317, {H(plain), 8}), 0);
    EXPECT_EQ(plain->GetBitsPerPixel(), 8);
}

TEST_F(ImageNatives, FillRectDrawsOnlyInsideTheImage) {
    ImageSurface* image = Image(4, 4, 32, 0xFF000000u);
    // Right and bottom edges are exclusive. Left 4 on an image 4 wide starts just past the last
    // column, and the next call ends at 0, so it covers only -3 to -1. Both miss the image and
    // answer 0.
    EXPECT_EQ(Call(322, {H(image), 4, 0, 8, 4, 255, 0, 0}), 0);
    EXPECT_EQ(Call(322, {H(image), -3, -3, 0, 0, 255, 0, 0}), 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(PixelAt(image, x, y), 0xFF000000u);
    // The low bytes of the colour slots are 0xFF, 0x02 and 0x03. The rectangle covers columns 1
    // and 2 of row 1 only, so the pixel just below must stay black.
    EXPECT_EQ(Call(322, {H(image), 1, 1, 3, 2, 0x1FF, 0x102, 0x203}), 1);  // bytes taken low
    EXPECT_EQ(PixelAt(image, 1, 1) & 0xFFFFFF, 0xFF0203u);
    EXPECT_EQ(PixelAt(image, 1, 2), 0xFF000000u);
}

// The answer of 326 tells the depths apart: 2 for 8-bit, where there is no alpha to set, and 0 for
// 32-bit.
TEST_F(ImageNatives, PixelsPaletteAndAlphaByDepth) {
    ImageSurface* eight = Image(4, 4, 8);
    ImageSurface* full = Image(4, 4, 32, 0x11223344u);
    EXPECT_EQ(Call(326, {H(eight), 0x80}), 2);
    // 0x180 is cut to its low byte 0x80, which replaces the alpha 0x11 and leaves the colour
    // 0x223344 as it was.
    EXPECT_EQ(Call(326, {H(full), 0x180}), 0);
    EXPECT_EQ(PixelAt(full, 2, 3), 0x80223344u);

    EXPECT_EQ(Call(327, {H(full), 1, 1, int32_t(0xAABBCCDDu)}), 1);
    EXPECT_EQ(Call(328, {H(full), 1, 1}), int32_t(0xAABBCCDDu));
    // Coordinates outside the image are refused, with 0 when writing and -1 when reading.
    EXPECT_EQ(Call(327, {H(full), 4, 0, 1}), 0);
    EXPECT_EQ(Call(328, {H(full), 0, -1}), -1);

    // 329 looks for an exact colour. The other palette entries are greys with equal channels, so
    // 0x123456 can only be found at entry 7, and a blue value one higher finds nothing.
    EXPECT_EQ(Call(331, {H(eight), 7, 0x12, 0x34, 0x56, 0}), 1);
    EXPECT_EQ(Call(329, {H(eight), 0x12, 0x34, 0x56}), 7);
    EXPECT_EQ(Call(329, {H(eight), 0x12, 0x34, 0x57}), -1);
    ImageSurface* other = Image(2, 2, 8);
    // The copy goes from the second object to the first, so entry 7 of the 8-bit source must turn
    // up in the other image.
    EXPECT_EQ(Call(330, {H(other), H(eight)}), 1);
    EXPECT_EQ(other->GetPalette()[7], 0x123456u);
    EXPECT_EQ(Call(332, {H(other), 1, 2, 3, 0}), 1);
    EXPECT_EQ(other->GetPalette()[200], 0x010203u);
}

TEST_F(ImageNatives, NeutralFiltersLeaveThePixels) {
    ImageSurface* image = Image(4, 4);
    // One pixel differs from the rest and has three different channels, so a filter that moves
    // pixels or mixes channels would be noticed.
    image->SetPixel(2, 1, 0xFF80C0F0u);
    const std::vector<uint32_t> before = [&] {
        std::vector<uint32_t> v;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) v.push_back(PixelAt(image, x, y));
        return v;
    }();
    struct Row {
        const char* name;
        uint32_t number;
        std::vector<int32_t> rest;
        int32_t result;
    };
    // Success is not the same value everywhere: 379 answers 0, while 351 and 385 answer 1.
    const Row rows[] = {
        {"colour 128 and 0", 379, {128, 128, 128, 0, 0, 0, kNone}, 0},
        {"colour over a rect", 379, {128, 128, 128, 0, 0, 0, 0, 0, 4, 4}, 0},
        {"brightness 255", 351, {255, kNone}, 1},
        {"alpha levels 128", 385, {128, 0, kNone}, 1},
    };
    for (const Row& row : rows) {
        std::vector<int32_t> slots{H(image)};
        slots.insert(slots.end(), row.rest.begin(), row.rest.end());
        EXPECT_EQ(Call(row.number, slots), row.result) << row.name;
        for (int i = 0; i < 16; ++i) EXPECT_EQ(PixelAt(image, i % 4, i / 4), before[i]) << row.name << " " << i;
    }
    // 16-bit offsets: 0x1FFFF arrives as -1, so the colour drops by one.
    EXPECT_EQ(Call(379, {H(image), 128, 128, 128, 0x1FFFF, 0, 0, 2, 1, 3, 2}), 0);
    // The rectangle from (2, 1) to (3, 2) holds just this pixel. Red goes from 0x80 to 0x7F, while
    // green and blue have an offset of 0 and stay.
    EXPECT_EQ(PixelAt(image, 2, 1), 0xFF7FC0F0u);
}

// Each editing native against its operation called with the slots' meaning:
// a slot read from the wrong place, or a byte or 16-bit value not cut, shows
// as other pixels.
TEST_F(ImageNatives, EachEditPassesItsSlotsInOrder) {
    using Op = std::function<int(ImageSurface&)>;
    // The direct call gets the values the slots should arrive as. Its result is brought to the
    // form the native answers with, so a bool becomes 1 or 0 and the two can be compared.
    struct Row {
        uint32_t number;
        std::vector<int32_t> rest;  // after the object
        Op direct;
    };
    // The four edges all differ, so any two swapped slots give another rectangle.
    const Rect r{1, 2, 6, 5};
    // Most slots carry extra high bits that must be dropped. 0x111 has to arrive as the byte 0x11,
    // 0x10000 + 400 as 400, and 0x10000 - 20 as the signed value -20. The row for 354 puts 9s
    // after the escape value, which must be ignored because its direct call has no rectangle.
    const Row rows[] = {
        {323,
         {int32_t(0x80112233u), 1, 2, 6, 5},
         [&](ImageSurface& i) { return i.FillArgbRect(0x80112233u, &r) ? 1 : 0; }},
        {324,
         {0x111, 0x122, 0x133, 1, 2, 6, 5},
         [&](ImageSurface& i) { return i.FillRgbRect(0x11, 0x22, 0x33, &r) ? 1 : 0; }},
        {351, {0x10000 + 400, 1, 2, 6, 5}, [&](ImageSurface& i) { return i.AdjustBrightness(400, &r) ? 1 : 0; }},
        {352,
         {0x110, 0x120, 0x130, 0x1C0, 1, 2, 6, 5},
         [&](ImageSurface& i) { return i.FillBlendRect(0x10, 0x20, 0x30, 0xC0, &r); }},
        {353, {0x110, 0x120, 0x130, 1, 2, 6, 5}, [&](ImageSurface& i) { return i.FillAddRect(0x10, 0x20, 0x30, &r); }},
        {354,
         {0x110, 0x120, 0x130, kNone, 9, 9, 9},
         [&](ImageSurface& i) { return i.FillSubRect(0x10, 0x20, 0x30, nullptr); }},
        {378, {1, 2, 6, 5}, [&](ImageSurface& i) { return i.Grayscale(&r); }},
        {379,
         {0x10000 + 200, 100, 128, 0x10000 - 20, 30, 0, 1, 2, 6, 5},
         [&](ImageSurface& i) { return i.AdjustColor(200, 100, 128, -20, 30, 0, &r); }},
        {380, {0x100, 1, 2, 6, 5}, [&](ImageSurface& i) { return i.Invert(0, &r); }},
        {380, {2, kNone}, [&](ImageSurface& i) { return i.Invert(2, nullptr); }},
        {381,
         {0x101, 1, 1, 7, 7},
         [&](ImageSurface& i) {
             // This row has a wider rectangle of its own, still inside the 8 x 8 image.
             const Rect big{1, 1, 7, 7};
             return i.Blur(1, &big);
         }},
        {382, {3, 0x102, kNone}, [&](ImageSurface& i) { return i.Mosaic(3, 2, nullptr); }},
        {383,
         {0x101, 0x110, 0x120, 0x130, 0x1F0, 0x1E0, 0x1D0, 1, 2, 6, 5},
         [&](ImageSurface& i) { return i.FillGradient(1, 0x102030, 0xF0E0D0, &r); }},
        {384, {0x10000 + 300, 1, 2, 6, 5}, [&](ImageSurface& i) { return i.AdjustAlpha(300, &r) ? 1 : 0; }},
        {385,
         {0x10000 + 64, 0x10000 - 10, 1, 2, 6, 5},
         [&](ImageSurface& i) { return i.AdjustAlphaLevels(64, -10, &r) ? 1 : 0; }},
    };
    // Builds the same pattern on every call, so two images start out equal. The colour changes
    // with x and y, which makes a shifted rectangle visible. The largest sum, at (7, 7), is
    // 0xEEA8B6, so it never carries into the alpha byte 0x80.
    auto make = [&] {
        auto image = std::make_unique<ImageSurface>();
        EXPECT_EQ(image->Create(8, 8, 32, 0), 0);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) image->SetPixel(x, y, 0x80000000u | uint32_t(x * 0x1F0D03 + y * 0x030B17));
        return image;
    };
    for (const Row& row : rows) {
        auto byNative = make();
        auto byHand = make();
        std::vector<int32_t> slots{H(byNative.get())};
        slots.insert(slots.end(), row.rest.begin(), row.rest.end());
        const int32_t result = Call(row.number, slots);
        EXPECT_FALSE(faulted) << row.number;
        EXPECT_EQ(result, row.direct(*byHand)) << row.number;
        // Equal images alone would also pass if both calls did nothing. The second flag therefore
        // compares with a fresh pattern and asks for at least one changed pixel.
        bool same = true, changed = false;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                same = same && PixelAt(byNative.get(), x, y) == PixelAt(byHand.get(), x, y);
                changed = changed || PixelAt(byNative.get(), x, y) != PixelAt(make().get(), x, y);
            }
        EXPECT_TRUE(same) << row.number;
        EXPECT_TRUE(changed) << row.number << " drew nothing";
    }
}

class ImageFiles : public ImageNatives {
protected:
    // The save folder is created on disk before the host is told about it. The game folder and the
    // save folder inside it are the places the write tests rely on.
    void SetUp() override {
        ImageNatives::SetUp();
        folder_.dir.MakeHostFolder("save");
        SetScriptGameFolder(folder_.dir.EnginePath(""));
        host->SetSaveFolder(folder_.dir.EnginePath("save\\"));
    }
    // The game folder is kept outside the fixture, so it is reset here and does not carry over to
    // the next test.
    void TearDown() override {
        SetScriptGameFolder("");
        ImageNatives::TearDown();
    }
    // Takes a host path with forward slashes. A script that saves to save\shot.bmp is checked as
    // save/shot.bmp.
    bool Exists(const std::string& relative) const {
        return std::filesystem::exists(folder_.dir.Host() + "/" + relative);
    }

    testsupport::ImageFolder folder_;
};

TEST_F(ImageFiles, DrawImageMemoryReadsOnlyInsideTheNamedBlock) {
    ImageSurface* image = Image(4, 4);
    const std::vector<uint8_t> bmp =
        testsupport::BuildBmp({32, 2, -2}, {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu});
    const uint32_t data = Buf(static_cast<uint32_t>(bmp.size()), 0);
    std::memcpy(Arena().Ptr(data), bmp.data(), bmp.size());
    const auto size = static_cast<int32_t>(bmp.size());
    EXPECT_EQ(Call(321, {H(image), A(data), size, 1, 1, 0}), 0);
    EXPECT_FALSE(faulted);
    EXPECT_EQ(PixelAt(image, 2, 1) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(PixelAt(image, 0, 0), 0xFF102030u);

    struct Row {
        const char* name;
        uint32_t address;
        int32_t size;
    };
    // The room runs from an address to the end of its block. Starting 8 bytes in, room - 8 bytes
    // are left, so a size of room - 7 is one too many.
    const auto room = static_cast<int32_t>(Arena().BlockRoom(data));
    for (const Row& row : {Row{"one byte past the block", data, room + 1},
                           Row{"from inside, past its end", data + 8, room - 7}, Row{"below script memory", 0x20, 4}}) {
        // The answer -2 is the same as for a missing image, but a bad memory range also raises a
        // fault.
        EXPECT_EQ(Call(321, {H(image), A(row.address), row.size, 0, 0, 0}), -2) << row.name;
        EXPECT_TRUE(faulted) << row.name;
    }
    EXPECT_EQ(PixelAt(image, 0, 0), 0xFF102030u);
}

TEST_F(ImageFiles, SaveImageWritesOnlyWhereScriptsMayWrite) {
    ImageSurface* image = Image(2, 2);
    EXPECT_EQ(Call(318, {H(image), A(Str("save\\shot.bmp")), 0, 0}), 0);
    EXPECT_TRUE(Exists("save/shot.bmp"));
    // Outside the game and save folders: the save's own "not created" code, no file.
    for (const char* name : {"..\\outside.bmp", "/tmp/pmk-outside.bmp"}) {
        EXPECT_EQ(Call(318, {H(image), A(Str(name)), 0, 0}), -3) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(folder_.dir.Host() + "/../outside.bmp"));
    EXPECT_FALSE(std::filesystem::exists("/tmp/pmk-outside.bmp"));
    // A name reference of 0 gets the same -3 as a refused path, and it is no fault.
    EXPECT_EQ(Call(318, {H(image), 0, 0, 0}), -3);
    EXPECT_FALSE(faulted);
}

class ImageWipes : public ImageNatives {
protected:
    // Points the global factory at the fixture's own, whose wipes go on the fixture's task list.
    // Tests can then count the tasks and run them by hand.
    void SetUp() override {
        ImageNatives::SetUp();
        factory_.SetTaskList(&list_);
        saved_ = gWipeFactory;
        gWipeFactory = &factory_;
    }
    // The global factory is restored before the fixture's factory is destroyed, and remaining
    // tasks are dropped while the images they may use still exist.
    void TearDown() override {
        gWipeFactory = saved_;
        list_.Clear();
        ImageNatives::TearDown();
    }
    // Counts pixels by colour alone; the alpha byte is masked off.
    static int Count(const ImageSurface* image, uint32_t rgb) {
        int n = 0;
        for (int y = 0; y < image->GetHeight(); ++y)
            for (int x = 0; x < image->GetWidth(); ++x) n += (PixelAt(image, x, y) & 0xFFFFFF) == rgb;
        return n;
    }

    // Declared before the factory that is given its address, so it is destroyed after the factory.
    TimerTaskList list_;
    WipeFactory factory_;
    WipeFactory* saved_ = nullptr;
};

TEST_F(ImageWipes, EscapesFillTheWipeRectangles) {
    struct Row {
        const char* name;
        int32_t kind;                // 0 fades the target to black, 2 reveals the white source
        std::vector<int32_t> place;  // x, y and the six values
        uint32_t rgb;
        int count;
    };
    // The six values mean different things to the two kinds: the fade reads a size from the first
    // two, the reveal a source rectangle from the middle four. The whole 8 x 8 source placed at
    // (1, 2) is cut at the target's edges to 7 x 6, which gives 42 pixels.
    const Row rows[] = {
        {"fade, x 0xFFFF: the whole target, whatever follows", 0, {kNone, 1, 1, 1, 1, 1, 1, 1}, 0, 64},
        {"fade, a 2 x 3 rectangle at (1, 2)", 0, {1, 2, 2, 3, 0, 0, 0, 0}, 0, 6},
        {"reveal, x 0xFFFF: the whole source at (0, 0)", 2, {kNone, 3, 3, 3, 3, 3, 3, 3}, 0xFFFFFF, 64},
        {"reveal, slot 7 0xFFFF: the whole source at (1, 2)", 2, {1, 2, 0, kNone, 1, 1, 1, 1}, 0xFFFFFF, 42},
        {"reveal, a 2 x 3 source rectangle at (1, 2)", 2, {1, 2, 0, 0, 0, 2, 3, 0}, 0xFFFFFF, 6},
    };
    for (const Row& row : rows) {
        // The target colour is neither black nor white, so only pixels the wipe has drawn are
        // counted.
        ImageSurface* target = Image(8, 8, 32, 0xFFC08040u);
        ImageSurface* source = Image(8, 8, 32, 0xFFFFFFFFu);
        std::vector<int32_t> slots{row.kind, 100, H(target), row.kind == 0 ? 0 : H(source)};
        slots.insert(slots.end(), row.place.begin(), row.place.end());
        const int32_t wipe = Call(386, slots);
        ASSERT_NE(wipe, 0) << row.name;
        EXPECT_EQ(Call(389, {wipe}), 1) << row.name;
        // 387 finishes the wipe at once, so the target shows the final picture without any time
        // passing.
        EXPECT_EQ(Call(387, {wipe}), 0) << row.name;
        EXPECT_EQ(Count(target, row.rgb), row.count) << row.name;
        list_.RunDue(0);  // the list lets the finished wipe go at its next dispatch
        EXPECT_EQ(Call(389, {wipe}), 0) << row.name;
    }
}

TEST_F(ImageWipes, StartNeedsImagesAndStaleWipesAreLeftAlone) {
    ImageSurface* target = Image(8, 8);
    ImageSurface* source = Image(8, 8, 32, 0xFFFFFFFFu);
    for (int32_t none : NoImages()) EXPECT_EQ(Call(386, {2, 100, none, H(source), kNone}), 0);
    // Handle 0 is left out here because it means that no source was given, which has its own check
    // after the loop.
    for (int32_t none : NoImages()) {
        if (none != 0) {
            EXPECT_EQ(Call(386, {2, 100, H(target), none, kNone}), 0);
        }
    }
    EXPECT_EQ(Call(386, {2, 100, H(target), 0, kNone}), 0);  // a source kind without its source
    EXPECT_EQ(Call(386, {22, 100, H(target), 0, kNone}), 0);
    // None of the refused starts may leave a task behind.
    EXPECT_EQ(list_.Count(), 0u);

    const int32_t wipe = Call(386, {2, 100, H(target), H(source), kNone});
    ASSERT_NE(wipe, 0);
    EXPECT_EQ(Call(388, {wipe}), 0);
    list_.RunDue(100000);  // the list lets the cancelled wipe go
    EXPECT_EQ(Call(389, {wipe}), 0);
    EXPECT_EQ(Call(387, {wipe}), 0);
    EXPECT_EQ(Call(388, {0x4ABCDEF0}), 0);

    // Without a factory 387 and 388 answer 1, while for a stale or forged wipe they answer 0.
    // Native 389 gives 0 in both cases.
    gWipeFactory = nullptr;
    EXPECT_EQ(Call(386, {0, 100, H(target), 0, kNone}), 0);
    EXPECT_EQ(Call(387, {wipe}), 1);
    EXPECT_EQ(Call(388, {wipe}), 1);
    EXPECT_EQ(Call(389, {wipe}), 0);
}

}  // namespace
}  // namespace pmk
