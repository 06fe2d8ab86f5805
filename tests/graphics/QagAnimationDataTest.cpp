/*
 * Feeds built animation files to QagAnimationData and checks what each load leaves behind. A spec
 * is changed in memory, turned into bytes, wrapped in a stream and loaded, after which the
 * records, sequence starts and decoded pictures are compared with the spec. Pictures are checked
 * against the same image bytes decoded directly by ImageSurface, so these tests cover the
 * container and its key handling rather than the decoders. Failing loads must return their own
 * code and leave the object empty, even when it held a good file before.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/core/MemoryStream.h"
#include "graphics/QagAnimationData.h"
#include "platform/files/GlobalMemory.h"
#include "tests/support/BmpFixtures.h"
#include "tests/support/ImageFolder.h"
#include "tests/support/OzgWriter.h"
#include "tests/support/QagWriter.h"
#include "tests/support/TestBytes.h"

namespace {

using namespace pmk;
using namespace pmk::testsupport;
using Bytes = std::vector<uint8_t>;

// Returns the code of Load unchanged. The bytes are copied into a block from GlobalAlloc and
// attached to a heap stream, which is given up through Release and not deleted. Nothing here frees
// the block after Attach. An empty input still gets a one-byte block, while the stream is told its
// true length of 0.
int LoadBytes(QagAnimationData& data, const Bytes& bytes, bool want8 = false) {
    auto* stream = new MemoryStream;
    void* block = platform::GlobalAlloc(0, bytes.size() ? bytes.size() : 1);
    if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
    stream->Attach(block, static_cast<uint32_t>(bytes.size()));
    const int r = data.Load(*stream, want8);
    stream->Release();
    return r;
}

// The arguments are fixed, so each call gives the same bytes. The pixel comparison depends on
// that, because it decodes a second copy.
Bytes Ozg() { return BuildOzg(MakeOzgPicture(24, 5, 4, 7)); }
// The six colours fill a 3 x 2 picture row by row from the top. The last one, 0x010203, is
// therefore pixel (2, 1), which the key test picks as its colour key.
Bytes Bmp() {
    BmpSpec spec;
    spec.bitCount = 24;
    spec.width = 3;
    spec.height = 2;
    return BuildBmp(spec, {0x102030, 0x405060, 0x708090, 0xA0B0C0, 0xD0E0F0, 0x010203});
}

// Two sequences (one explicit separator), an OZG and a BMP picture, with skipped bytes.
QagSpec TwoSequences() {
    // The baseline that other tests alter. The last sequence has no separator of its own, so four
    // entries here load as five records.
    QagSpec s;
    s.valueA = -3;
    s.valueB = 250;
    s.sequenceCount = 2;
    s.skipped = Noise(9, 4);
    s.frames = {{0, 100, 5, -6, 0xAABBCCDD}, {1, 50, 0, 0, 0}, QagSeparator(), {1, 70, 1, 2, 0}};
    s.pictures = {{Ozg(), -1, 0}, {Bmp(), -1, 0}};
    return s;
}

// Decodes the file the same way as the loader was asked to, 8-bit or not, and compares size, depth
// and then each pixel. The ASSERT checks leave only this helper, so a calling test carries on
// after a mismatch.
void ExpectSamePixels(const ImageSurface& a, const Bytes& file, bool want8) {
    ImageSurface b;
    ASSERT_EQ(want8 ? b.LoadImage8(nullptr, file.data(), static_cast<uint32_t>(file.size()), 0)
                    : b.LoadImage(nullptr, file.data(), static_cast<uint32_t>(file.size()), 0),
              0);
    ASSERT_EQ(a.GetWidth(), b.GetWidth());
    ASSERT_EQ(a.GetHeight(), b.GetHeight());
    ASSERT_EQ(a.GetBitsPerPixel(), b.GetBitsPerPixel());
    for (int y = 0; y < a.GetHeight(); ++y) {
        for (int x = 0; x < a.GetWidth(); ++x) EXPECT_EQ(a.GetPixel(x, y), b.GetPixel(x, y)) << x << "," << y;
    }
}

// The state expected after a failed load: the counts are zero and the picture pointer is null, so
// no half-read data can be reached.
void ExpectEmpty(const QagAnimationData& d) {
    EXPECT_EQ(d.GetRecordCount(), 0);
    EXPECT_EQ(d.GetPictureCount(), 0);
    EXPECT_EQ(d.GetPictures(), nullptr);
    EXPECT_EQ(d.GetSequenceCount(), 0);
}

TEST(QagAnimationData, LoadsRecordsSequencesAndPictures) {
    ImageFolder images;
    for (bool want8 : {false, true}) {
        SCOPED_TRACE(want8);
        QagAnimationData d;
        ASSERT_EQ(LoadBytes(d, BuildQag(TwoSequences()).bytes, want8), 0);
        EXPECT_EQ(d.GetValueA(), -3);
        EXPECT_EQ(d.GetValueB(), 250);
        EXPECT_EQ(d.GetSequenceCount(), 2);
        // The appended separator ends the second sequence.
        ASSERT_EQ(d.GetRecordCount(), 5);
        EXPECT_EQ(d.GetRecords()[4].image, -1);
        EXPECT_EQ(d.GetSequenceStarts()[0], 0);
        // Records 0 and 1 are frames and record 2 is the explicit separator, so the second
        // sequence starts at 3.
        EXPECT_EQ(d.GetSequenceStarts()[1], 3);
        const QagFrameRecord& r = d.GetRecords()[0];
        EXPECT_EQ(r.duration, 100);
        EXPECT_EQ(r.x, 5);
        EXPECT_EQ(r.y, -6);
        // The spec's 0xAABBCCDD is stored low byte first, which puts 0xDD in rest[0] and 0xAA in
        // rest[3].
        EXPECT_EQ(r.rest[0], 0xDD);
        EXPECT_EQ(r.rest[3], 0xAA);
        ASSERT_EQ(d.GetPictureCount(), 2);
        ExpectSamePixels(d.GetPictures()[0], Ozg(), want8);
        ExpectSamePixels(d.GetPictures()[1], Bmp(), want8);
        // A key x of -1 asks for neither a colour key nor alpha.
        EXPECT_EQ(d.GetPictures()[0].GetColorKey(), kNoColorKey);
        EXPECT_FALSE(d.GetPictures()[0].HasAlpha());
    }
}

TEST(QagAnimationData, TooFewSeparatorsIsSix) {
    ImageFolder images;
    QagSpec s = TwoSequences();
    // The file yields two separators, the explicit one and the appended one, so a header that
    // claims three sequences cannot be met.
    s.sequenceCount = 3;
    QagAnimationData d;
    EXPECT_EQ(LoadBytes(d, BuildQag(s).bytes), 6);
    ExpectEmpty(d);
}

TEST(QagAnimationData, KeyRules) {
    ImageFolder images;
    QagSpec s = TwoSequences();
    // Key x picks the mode: -2 turns alpha on, 0 or more names the pixel whose colour becomes the
    // key, and -3 behaves like no key. Key y matters in the second mode, as with (2, 1) in the
    // BMP.
    s.pictures = {{Ozg(), -2, 0}, {Ozg(), 0, 0}, {Bmp(), 2, 1}, {Ozg(), -3, 0}};
    QagAnimationData d;
    ASSERT_EQ(LoadBytes(d, BuildQag(s).bytes), 0);
    const ImageSurface* p = d.GetPictures();
    EXPECT_TRUE(p[0].HasAlpha());
    EXPECT_EQ(p[0].GetColorKey(), kNoColorKey);
    EXPECT_EQ(p[1].GetColorKey(), p[1].GetPixel(0, 0));
    EXPECT_EQ(p[2].GetColorKey(), 0x010203u);
    EXPECT_FALSE(p[3].HasAlpha());
    EXPECT_EQ(p[3].GetColorKey(), kNoColorKey);
}

TEST(QagAnimationData, BrokenFilesGiveTheirCodeAndLeaveNothing) {
    ImageFolder images;
    const FieldFile good = BuildQag(TwoSequences());
    const uint32_t size = static_cast<uint32_t>(good.bytes.size());
    // Starts from a fresh spec on each call, so one case's change cannot reach the next.
    const auto with = [](auto change) {
        QagSpec s = TwoSequences();
        change(s);
        return BuildQag(s).bytes;
    };
    // Code 2 stands for a bad or cut signature or header, 3 for data that is cut short or reaches
    // past the end, and 5 for a picture that is all there but cannot be decoded.
    struct Case {
        const char* name;
        Bytes bytes;
        int code;
    } cases[] = {
        {"bad signature", with([](QagSpec& s) { s.signature = std::string("QAD", 4); }), 2},
        {"cut in signature", good.CutInside("signature"), 2},
        {"cut in header", good.CutInside("header"), 2},
        {"sequence count 0", with([](QagSpec& s) { s.sequenceCount = 0; }), 2},
        {"cut in skip", good.CutInside("skip"), 3},
        {"skip past the end", with([](QagSpec& s) { s.skip = 0x7FFFFFFFu; }), 3},
        {"skip beyond 2 GB", with([](QagSpec& s) { s.skip = 0xFFFFFFF0u; }), 3},
        {"cut in record count", good.CutInside("record count"), 3},
        {"cut in records", good.CutInside("records"), 3},
        {"record count larger than the file", with([](QagSpec& s) { s.recordCount = 0x10000000u; }), 3},
        {"record count wrapping 32 bits", with([](QagSpec& s) { s.recordCount = 0x0FFFFFFFu; }), 3},
        {"cut in picture count", good.CutInside("picture count"), 3},
        {"picture count larger than the file", with([](QagSpec& s) { s.pictureCount = 0x20000000u; }), 3},
        {"cut in picture size", good.CutInside("picture 1 size"), 3},
        {"cut in picture offset", good.CutInside("picture 1 offset"), 3},
        {"cut in key x", good.CutInside("picture 1 key x"), 3},
        {"cut in key y", good.CutInside("picture 1 key y"), 3},
        {"cut in picture bytes", good.CutInside("picture 1 bytes"), 3},
        {"picture size past the end", with([&](QagSpec& s) { s.pictures[1].size = 4096; }), 3},
        {"picture offset past the end", with([&](QagSpec& s) { s.pictures[0].offset = size + 1; }), 3},
        {"offset and size wrapping", with([](QagSpec& s) {
             // In 32 bits 0x40 + 0xFFFFFFF0 wraps to 0x30, a small end position that a plain
             // comparison with the file size could accept. The load must still give 3.
             s.pictures[0].offset = 0x40;
             s.pictures[0].size = 0xFFFFFFF0u;
         }),
         3},
        {"undecodable picture", with([](QagSpec& s) { s.pictures[1].bytes = Noise(40, 2); }), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QagAnimationData d;
        ASSERT_EQ(LoadBytes(d, good.bytes), 0);  // a failed load also drops what was loaded before
        EXPECT_EQ(LoadBytes(d, c.bytes), c.code);
        ExpectEmpty(d);
    }
}

TEST(QagAnimationData, LoadsByNameThroughTheFileLayer) {
    ImageFolder folder;
    const std::string path = folder.Write("ANIME/A.QAG", BuildQag(TwoSequences()).bytes);
    QagAnimationData d;
    ASSERT_EQ(d.Load(path.c_str(), false), 0);
    EXPECT_EQ(d.GetPictureCount(), 2);
    // A missing file gives 1, and the pictures from the successful load just above must be gone
    // too.
    EXPECT_EQ(d.Load(folder.dir.EnginePath("ANIME\\NONE.QAG").c_str(), false), 1);
    ExpectEmpty(d);
}

}  // namespace
