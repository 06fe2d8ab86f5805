/*
 * Drives ImageLoaderManager on files in a test folder, with real decoders or with small fakes that
 * fail at a chosen point. A load hands the manager a Target, whose static callbacks get it back
 * through the context pointer, allocate the pixels and count requests and failures, so a test can
 * tell how far the decoders got. The three fakes derive from BmpDecoder: one forces loads onto the
 * decode path, one fails once its target exists, and one returns blocks too small for their
 * header. Later tests cover cache sharing, reference counts, extra data and saving.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/MemoryStatus.h"
#include "platform/files/GlobalMemory.h"
#include "platform/text/ShiftJis.h"
#include "resources/BmpDecoder.h"
#include "resources/DibRowConvert.h"
#include "resources/OzgDecoder.h"
#include "tests/support/BmpFixtures.h"
#include "tests/support/ImageFolder.h"
#include "tests/support/OzgWriter.h"

namespace {

using namespace pmk;
using namespace pmk::testsupport;
using Bytes = std::vector<uint8_t>;

struct Target {
    int requests = 0;
    int failures = 0;
    int32_t width = 0, height = 0, pitch = 0;
    Bytes pixels;
    uint32_t palette[256] = {};
    // A 32-bit row needs no padding, while other depths round up to 4 bytes, so a width of 5 gives
    // a pitch of 8. The Target owns the buffer, and a second request replaces the first, so the
    // pixels a test checks come from the last decoder that asked.
    static uint8_t* Request(int32_t w, int32_t h, int32_t depth, bool, int32_t* pitchOut, uint32_t** paletteOut,
                            void* context) {
        auto* t = static_cast<Target*>(context);
        ++t->requests;
        t->width = w, t->height = h;
        t->pitch = depth == 32 ? w * 4 : (w + 3) & ~3;
        t->pixels.assign(static_cast<size_t>(t->pitch) * static_cast<size_t>(h), 0);
        *pitchOut = t->pitch;
        if (paletteOut) *paletteOut = t->palette;
        return t->pixels.data();
    }
    static void Failed(void* context) { ++static_cast<Target*>(context)->failures; }
    // Valid for 32-bit targets, as x steps by 4 bytes. memcpy reads the value without needing the
    // byte buffer to be aligned for uint32_t.
    uint32_t At(int x, int y) const {
        uint32_t v;
        std::memcpy(&v, &pixels[static_cast<size_t>(y * pitch + x * 4)], 4);
        return v;
    }
};

// A BMP decoder that only decodes, so every load goes through the manager's fallback.
class DecodeOnly : public BmpDecoder {
public:
    int decodes = 0;
    // Returning -2 without touching the target makes the manager turn to Decode, which counts its
    // calls.
    int Load(const void*, uint32_t, ImageTargetRequestFunc, void*, bool, ImageProgressFunc, void*) override {
        return -2;
    }
    int Decode(const void* data, uint32_t size, void** info, void** pixels, ImageProgressFunc p, void* c) override {
        ++decodes;
        return BmpDecoder::Decode(data, size, info, pixels, p, c);
    }
};

// Asks for its target and then fails, as a decoder that finds bad data late.
class FailsAfterTarget : public BmpDecoder {
public:
    // Refusing by content leaves the .img extension as the way to this decoder, so a later search
    // by content goes on to the BMP decoder.
    bool IsSupported(const void*, uint32_t, const char*) override { return false; }
    int Load(const void*, uint32_t, ImageTargetRequestFunc target, void* context, bool, ImageProgressFunc,
             void*) override {
        int32_t pitch = 0;
        // Asks for 3 x 3 although the file is 2 x 2, so a target left over from this attempt would
        // have the wrong shape.
        target(3, 3, 32, false, &pitch, nullptr, context);
        return 2;
    }
};

// Hands over blocks that hold less than their header claims.
class Overclaims : public BmpDecoder {
public:
    int Load(const void*, uint32_t, ImageTargetRequestFunc, void*, bool, ImageProgressFunc, void*) override {
        return -2;
    }
    int Decode(const void*, uint32_t, void** info, void** pixels, ImageProgressFunc, void*) override {
        *info = platform::GlobalAlloc(platform::GPTR, 40);
        // The header promises 100 x 100 pixels of 4 bytes, 40000 bytes at a pitch of 400, while
        // the pixel block holds 16. memorySize_ gives the real 40 + 16 = 56.
        BitmapInfoHeader h;
        h.width = 100;
        h.height = 100;
        h.bitCount = 32;
        WriteBitmapInfoHeader(*info, h);
        *pixels = platform::GlobalAlloc(platform::GPTR, 16);
        pitch_ = 400;
        memorySize_ = 56;
        return 0;
    }
};

// Colours run from the top left in reading order: 0x445566 is At(1, 0) and 0xAABBCC is At(1, 1).
Bytes SmallBmp() {
    BmpSpec s;
    s.bitCount = 24;
    s.width = 2;
    s.height = 2;
    return BuildBmp(s, {0x112233, 0x445566, 0x778899, 0xAABBCC});
}

int LoadFile(ImageLoaderManager& m, const std::string& name, Target* t, int32_t* ox = nullptr, int32_t* oy = nullptr,
             uint8_t** extra = nullptr, int32_t* extraSize = nullptr) {
    return m.LoadFile(name.c_str(), &Target::Request, &Target::Failed, t, false, nullptr, nullptr, ox, oy, extra,
                      extraSize);
}

TEST(ImageLoaderManager, LoadsByExtensionAndByContent) {
    ImageFolder folder;
    const std::string right = folder.Write("bg/right.bmp", SmallBmp());
    const std::string wrong = folder.Write("bg/wrong.ozg", SmallBmp());
    const std::string none = folder.Write("bg/none.dat", SmallBmp());
    // The same BMP bytes go under a matching extension, under the other format's extension and
    // under one that fits neither, so the last two must be recognised by content.
    for (const std::string& name : {right, wrong, none}) {
        Target t;
        ASSERT_EQ(LoadFile(folder.images, name, &t), 0) << name;
        EXPECT_EQ(t.At(0, 0), 0x112233u);
        EXPECT_EQ(t.At(1, 1), 0xAABBCCu);
        // The OZG decoder turns the misnamed file down before asking for a target.
        EXPECT_EQ(t.requests, 1);
        EXPECT_EQ(t.failures, 0);
    }
    // One Target serves both failures, so the final zero covers them together: a missing file
    // gives -3, a file that no decoder accepts gives 1, and neither asks for memory.
    Target t;
    EXPECT_EQ(LoadFile(folder.images, folder.dir.EnginePath("missing.bmp"), &t), -3);
    const Bytes junk = {1, 2, 3, 4, 5};
    EXPECT_EQ(LoadFile(folder.images, folder.Write("junk.bmp", junk), &t), 1);
    EXPECT_EQ(t.requests, 0);
}

TEST(ImageLoaderManager, FallbackDecodesConvertsAndCaches) {
    // The left operand has to be 64 bits wide, because shifting a 32-bit int by 32 is undefined.
    platform::ScopedMemoryStatus memory(uint64_t{1} << 32);
    ImageFolder folder(false);
    auto* decoder = new DecodeOnly;
    ASSERT_EQ(folder.images.RegisterBuiltIn(decoder, "BMP\0", "Bitmap format", 1, nullptr, nullptr, nullptr), 0);
    folder.images.SetCacheBudget(16);
    const std::string name = folder.Write("Pic.BMP", SmallBmp());
    // The second pass decodes the file afresh but must not add a second cache entry, which the
    // count of 1 after the loop shows.
    for (int pass = 1; pass <= 2; ++pass) {
        Target t;
        ASSERT_EQ(LoadFile(folder.images, name, &t), 0);
        EXPECT_EQ(t.At(1, 0), 0x445566u) << "converted with alpha 0";
        // Only GetImage and the surface loaders consult the cache.
        EXPECT_EQ(decoder->decodes, pass);
    }
    EXPECT_EQ(folder.images.Cache().Count(), 1u);
    // The entry is looked up by its lower-case path, although the file was written and loaded as
    // Pic.BMP. CharLowerA rewrites the string's own buffer.
    std::string key = name;
    platform::CharLowerA(key.data());
    CachedImage* cached = folder.images.FindCachedImage(key.c_str());
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->Width(), 2);
    cached->Release();
}

TEST(ImageLoaderManager, LateDecoderFailureNotifiesOnce) {
    ImageFolder folder(false);
    ASSERT_EQ(folder.images.RegisterBuiltIn(new FailsAfterTarget, "IMG\0", "late", 9, nullptr, nullptr, nullptr), 0);
    const std::string name = folder.Write("x.img", SmallBmp());
    Target t;
    // The decoder's own status was 2, but the caller sees 1. Its target was already handed out, so
    // the failure callback has to tell it that the pixels are not coming.
    EXPECT_EQ(LoadFile(folder.images, name, &t), 1);
    EXPECT_EQ(t.requests, 1);
    EXPECT_EQ(t.failures, 1);
    // With a content decoder behind it the target is asked for a second time.
    ASSERT_EQ(folder.images.RegisterBuiltIn(new BmpDecoder, "BMP\0", "Bitmap format", 1, nullptr, nullptr, nullptr), 0);
    Target again;
    EXPECT_EQ(LoadFile(folder.images, name, &again), 0);
    // Request 1 comes from the .img decoder and is followed by the one failure; request 2 comes
    // from the BMP decoder. The load still returns 0, so a caller must cope with a failure
    // callback in the middle of a load that succeeds.
    EXPECT_EQ(again.requests, 2);
    EXPECT_EQ(again.failures, 1);
    EXPECT_EQ(again.At(0, 0), 0x112233u);
}

TEST(ImageLoaderManager, DecodedBlocksAreCheckedAgainstTheirHeader) {
    ImageFolder folder(false);
    ASSERT_EQ(folder.images.RegisterBuiltIn(new Overclaims, "BMP\0", "liar", 1, nullptr, nullptr, nullptr), 0);
    const std::string name = folder.Write("x.bmp", SmallBmp());
    const Bytes bytes = SmallBmp();
    // Both ways into the decoder must refuse the blocks: decoding gives null, and loading gives 1
    // before a target is requested.
    EXPECT_EQ(folder.images.DecodeToCachedImage(bytes.data(), static_cast<uint32_t>(bytes.size()),
                                                folder.images.FindByType(1), nullptr),
              nullptr);
    Target t;
    EXPECT_EQ(LoadFile(folder.images, name, &t), 1);
    EXPECT_EQ(t.requests, 0);
}

TEST(ImageLoaderManager, ExtraDataNeedsBothOutputs) {
    ImageFolder folder;
    OzgLayout layout;
    layout.form = 2;
    layout.offsetX = 12;
    layout.offsetY = -34;
    layout.records = {{3, {9, 8, 7}}};
    const std::string name = folder.Write("a.ozg", BuildOzg(MakeOzgPicture(24, 4, 2, 5), layout));
    const Bytes block = OzgRecordBlock(layout.records);
    {
        Target t;
        int32_t ox = 0, oy = 0, size = 0;
        uint8_t* extra = nullptr;
        ASSERT_EQ(LoadFile(folder.images, name, &t, &ox, &oy, &extra, &size), 0);
        EXPECT_EQ(ox, 12);
        EXPECT_EQ(oy, -34);
        ASSERT_EQ(size, static_cast<int32_t>(block.size()));
        EXPECT_EQ(Bytes(extra, extra + size), block);
        // The block belongs to the caller, who frees it with delete[].
        delete[] extra;
    }
    {
        Target t;
        uint8_t* extra = nullptr;
        // Without the size output the caller could not know the length, so the load succeeds but
        // leaves extra null, with nothing to free.
        ASSERT_EQ(LoadFile(folder.images, name, &t, nullptr, nullptr, &extra, nullptr), 0);
        EXPECT_EQ(extra, nullptr);
    }
}

TEST(ImageLoaderManager, GetImageSharesOneEntryPerFile) {
    platform::ScopedMemoryStatus memory(uint64_t{1} << 32);
    ImageFolder folder;
    folder.images.SetCacheBudget(16);
    folder.Write("bg/Sky.ozg", BuildOzg(MakeOzgPicture(32, 3, 3, 1)));
    // Slash direction and letter case do not matter: both spellings reach the entry for
    // bg/Sky.ozg.
    CachedImage* a = folder.images.GetImage("bg\\Sky.ozg");
    CachedImage* b = folder.images.GetImage("BG/SKY.OZG");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(folder.images.Cache().Count(), 1u);
    // The count is one less than the number of holders: the cache, a and b are three holders and
    // give 2.
    EXPECT_EQ(a->RefCount(), 2) << "the cache and two callers";
    a->Release();
    b->Release();
    // A missing file reports 2 and leaves no empty entry behind, while preloading a cached file
    // reports 0.
    EXPECT_EQ(folder.images.PreloadImage("bg/missing.ozg"), 2);
    EXPECT_EQ(folder.images.Cache().Count(), 1u);
    EXPECT_EQ(folder.images.PreloadImage("bg/sky.ozg"), 0);
}

TEST(ImageLoaderManager, GetImageWithCacheOffIsTheCallers) {
    ImageFolder folder;
    folder.Write("a.bmp", SmallBmp());
    CachedImage* image = folder.images.GetImage("a.bmp");
    ASSERT_NE(image, nullptr);
    // No budget was set, so the caller is the single holder, which reads as 0. The Release that
    // follows is the last one, and the image must not be used after it.
    EXPECT_EQ(image->RefCount(), 0);
    image->Release();
    EXPECT_EQ(folder.images.GetImage("nothing.bmp"), nullptr);
}

TEST(ImageLoaderManager, SavesThroughAWritingDecoder) {
    ImageFolder folder;
    const uint32_t px[4] = {0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10};
    const std::string ozg = folder.dir.EnginePath("out.ozg");
    // A type id of 0 picks the decoder by file name. OZG cannot write, so the result is 1 and no
    // file appears.
    EXPECT_EQ(folder.images.SaveFile(ozg.c_str(), 0, px, 2, 2, 32, 8, nullptr, 0, nullptr, nullptr), 1);
    EXPECT_FALSE(folder.dir.HostExists("out.ozg"));
    const std::string bmp = folder.dir.EnginePath("out.bmp");
    // A pitch far below the row size: the save fails and leaves no file.
    EXPECT_EQ(folder.images.SaveFile(bmp.c_str(), 0, px, 100, 1, 24, 100, nullptr, 0, nullptr, nullptr), 3);
    EXPECT_FALSE(folder.dir.HostExists("out.bmp"));
    ASSERT_EQ(folder.images.SaveFile(bmp.c_str(), 1, px, 2, 2, 32, 8, nullptr, 0, nullptr, nullptr), 0);
    // By type id, whatever the name says.
    const std::string typed = folder.dir.EnginePath("typed.ozg");
    ASSERT_EQ(folder.images.SaveFile(typed.c_str(), 1, px, 2, 2, 32, 8, nullptr, 1, nullptr, nullptr), 0);
    EXPECT_EQ(folder.dir.ReadHostFile("typed.ozg"), folder.dir.ReadHostFile("out.bmp"));
    Target t;
    ASSERT_EQ(LoadFile(folder.images, bmp, &t), 0);
    // A 32-bit source keeps its top byte through the round trip, so px[3] comes back as
    // 0x0D0E0F10.
    EXPECT_EQ(t.At(1, 1), px[3]);
}

}  // namespace
