/*
 * Checks how QadAnimationData reads QAD animation data: its sections, labels, image names, header,
 * and the code returned when a load stops partway. Apart from the last test, which loads by path,
 * the tests let BuildQad turn a QadSpec into bytes, pass those to LoadBytes and then query the
 * getters. TwoSections supplies the shared sample, which several tests alter before building, so a
 * change to its records or entries shifts expected numbers throughout. ExpectEmpty defines the
 * state an object must be in after a failed load.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/core/MemoryStream.h"
#include "platform/files/GlobalMemory.h"
#include "resources/QadAnimationData.h"
#include "tests/support/ImageFolder.h"
#include "tests/support/QadWriter.h"

namespace {

using namespace pmk;
using namespace pmk::testsupport;
using Bytes = std::vector<uint8_t>;

// Loads bytes through a memory stream, as the fuzz target does.
int LoadBytes(QadAnimationData& data, const Bytes& bytes) {
    // The stream is released before the caller queries the data, so the getters must work without
    // the stream.
    auto* stream = new MemoryStream;
    // An empty input still gets a one-byte block, while Attach is told the true size of 0.
    void* block = platform::GlobalAlloc(0, bytes.size() ? bytes.size() : 1);
    // data() of an empty vector may be null, which memcpy must not be given even for zero bytes.
    if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
    stream->Attach(block, static_cast<uint32_t>(bytes.size()));
    const int r = data.Load(*stream);
    stream->Release();
    return r;
}

QadRecordSpec Image(int32_t index, uint32_t label = 0) { return QadRecordSpec{index, 100, 3, -4, label}; }

// Sections of 3 and 5 records, their ends included; (-1, 5) inside the second is no end.
QadSpec TwoSections() {
    QadSpec s;
    s.frameWidth = 640;
    s.frameHeight = 480;
    s.sectionCount = 2;
    s.word4 = 0xBEEF;
    s.word8 = 0x12345678;
    // The explicit length keeps the embedded zero bytes and drops the literal's own: "walk" starts
    // at 0, "run" at 5 and "tail" at 9, and the pool ends at 13 with no zero after "tail".
    s.pool = std::string("walk\0run\0tail", 13);
    // Labels are offsets into the pool, so 100 lies outside its 13 bytes. Records 0 to 2 form the
    // first section, records 3 to 7 the second.
    s.records = {Image(0, 0), Image(1, 5), QadEnd(), Image(0, 9), QadRecordSpec{-1, 5, 0, 0, 100},
                 Image(2),    Image(3),    QadEnd()};
    s.entries = {{"A.OZG", 1, 2}, {"B.OZG", 3, 4}, {"A.OZG", 5, 6}, {"C.OZG", 7, 8}};
    return s;
}

// On an empty object, lookups answer -1 while counts and sizes answer 0.
void ExpectEmpty(const QadAnimationData& d) {
    EXPECT_EQ(d.GetRecordCount(), 0);
    EXPECT_EQ(d.GetImageCount(), 0);
    EXPECT_EQ(d.GetSectionCount(), 0);
    EXPECT_EQ(d.GetSectionStart(0), -1);
    EXPECT_EQ(d.GetSectionEnd(0), -1);
    EXPECT_EQ(d.FindSection(0, nullptr), -1);
    EXPECT_EQ(d.GetLongestSection(), 0u);
    EXPECT_EQ(d.GetImagesPerSection(), 0u);
}

TEST(QadAnimationData, SectionsOfThreeAndFive) {
    QadAnimationData d;
    ASSERT_EQ(LoadBytes(d, BuildQad(TwoSections()).bytes), 0);
    // Eight records are stored and the loader appends one, so the count is 9 and the last valid
    // index is 8.
    EXPECT_EQ(d.GetRecordCount(), 9);
    EXPECT_EQ(d.GetSectionStart(0), 0);
    EXPECT_EQ(d.GetSectionStart(1), 3);
    EXPECT_EQ(d.GetSectionEnd(0), 2);
    // The last section's end is the appended terminator at 8, not the stored end at 7, yet the
    // longest length stays 5.
    EXPECT_EQ(d.GetSectionEnd(1), 8);
    EXPECT_EQ(d.GetLongestSection(), 5u);
    int32_t offset = -7;
    // Section 1 starts at 3, so record 4 has offset 4 - 3 = 1.
    EXPECT_EQ(d.FindSection(4, &offset), 1);
    EXPECT_EQ(offset, 1);
    EXPECT_EQ(d.FindSection(2, &offset), 0);
    EXPECT_EQ(offset, 2);
    EXPECT_EQ(d.FindSection(8, nullptr), 1);
    // Outside the table.
    EXPECT_EQ(d.GetSectionStart(2), -1);
    EXPECT_EQ(d.GetSectionEnd(-1), -1);
    EXPECT_EQ(d.FindSection(9, nullptr), -1);
    EXPECT_EQ(d.FindSection(-1, nullptr), -1);
    // The appended terminator.
    const QadRecord& last = d.GetRecords()[8];
    EXPECT_EQ(last.image, -1);
    EXPECT_EQ(last.duration, -1);
}

TEST(QadAnimationData, HeaderIsKeptWhole) {
    QadAnimationData d;
    ASSERT_EQ(LoadBytes(d, BuildQad(TwoSections()).bytes), 0);
    EXPECT_EQ(d.GetFrameWidth(), 640);
    EXPECT_EQ(d.GetFrameHeight(), 480);
    EXPECT_EQ(d.GetSectionCount(), 2);
    // The bytes are little-endian: 640 is 0x0280, stored as 80 02, and 480 is 0x01E0, stored as E0
    // 01. Then come word4, the section count and word8.
    const uint8_t expected[12] = {0x80, 0x02, 0xE0, 0x01, 0xEF, 0xBE, 0x02, 0x00, 0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(std::memcmp(d.GetHeader(), expected, 12), 0);
    const QadRecord& r = d.GetRecords()[1];
    EXPECT_EQ(r.image, 1);
    EXPECT_EQ(r.duration, 100);
    EXPECT_EQ(r.x, 3);
    EXPECT_EQ(r.y, -4);
}

TEST(QadAnimationData, LabelsResolveInsideThePoolOnly) {
    QadAnimationData d;
    ASSERT_EQ(LoadBytes(d, BuildQad(TwoSections()).bytes), 0);
    EXPECT_STREQ(d.GetLabel(0), "walk");
    EXPECT_STREQ(d.GetLabel(1), "run");
    EXPECT_EQ(d.GetLabel(3), nullptr);  // "tail" runs to the pool's end unterminated
    EXPECT_EQ(d.GetLabel(4), nullptr);  // offset past the pool
    EXPECT_EQ(d.GetLabel(8), nullptr);  // the terminator
    EXPECT_EQ(d.GetLabel(9), nullptr);

    // The same object is loaded again, so a label left over from the earlier pool would show up
    // here.
    QadSpec noPool = TwoSections();
    noPool.pool.clear();
    ASSERT_EQ(LoadBytes(d, BuildQad(noPool).bytes), 0);
    EXPECT_EQ(d.GetLabel(0), nullptr);
}

TEST(QadAnimationData, EqualNamesShareOneTerminatedCopy) {
    QadAnimationData d;
    QadSpec s = TwoSections();
    s.entries.push_back({std::string("B.OZG\0junk", 10), 9, 9});  // reads as "B.OZG"
    ASSERT_EQ(LoadBytes(d, BuildQad(s).bytes), 0);
    ASSERT_EQ(d.GetImageCount(), 5);
    const QadImageEntry* e = d.GetImages();
    EXPECT_STREQ(e[0].name, "A.OZG");
    EXPECT_STREQ(e[1].name, "B.OZG");
    EXPECT_STREQ(e[3].name, "C.OZG");
    // These lines compare the pointers, not the text: equal names must share one address and
    // different names must not.
    EXPECT_EQ(e[0].name, e[2].name);
    EXPECT_EQ(e[1].name, e[4].name);
    EXPECT_NE(e[0].name, e[1].name);
    EXPECT_NE(e[0].name, e[3].name);
    EXPECT_EQ(e[2].value1, 5);
    EXPECT_EQ(e[2].value2, 6);
}

TEST(QadAnimationData, ImagesPerSectionCountsDistinctNames) {
    QadAnimationData d;
    // Section 0 uses A, B; section 1 uses entries 0, 2, 3: names A, A, C. Two either way.
    ASSERT_EQ(LoadBytes(d, BuildQad(TwoSections()).bytes), 0);
    EXPECT_EQ(d.GetImagesPerSection(), 2u);

    QadSpec s = TwoSections();
    // Both assignments use positions from before the insert, which then pushes record 4 and later
    // ones back by one. Section 1 becomes records 3 to 8: B, C, the (-1, 5) record, A, index 42
    // and the end. That gives three names in six records.
    s.records[3] = Image(1);   // section 1: B, A, C
    s.records[6] = Image(42);  // an index past the table names nothing
    s.records.insert(s.records.begin() + 4, Image(3));
    ASSERT_EQ(LoadBytes(d, BuildQad(s).bytes), 0);
    EXPECT_EQ(d.GetImagesPerSection(), 3u);
    EXPECT_EQ(d.GetLongestSection(), 6u);
}

TEST(QadAnimationData, BrokenFilesGiveTheirCodeAndLeaveNothing) {
    const FieldFile good = BuildQad(TwoSections());
    // Each call starts from a fresh sample, so one case's change cannot leak into the next.
    const auto with = [](auto change) {
        QadSpec s = TwoSections();
        change(s);
        return BuildQad(s).bytes;
    };
    // The code tells how far the load got: 2 for signature or header, 3 for the section count, 4
    // for the pool, 5 for records, 6 to 9 for the image entries and 10 for too few section ends.
    struct Case {
        const char* name;
        Bytes bytes;
        int code;
    } cases[] = {
        {"bad signature", with([](QadSpec& s) { s.signature = std::string("QAG", 4); }), 2},
        {"cut in signature", good.CutInside("signature"), 2},
        {"cut in header", good.CutInside("header"), 2},
        {"section count 0", with([](QadSpec& s) { s.sectionCount = 0; }), 3},
        {"cut in pool size", good.CutInside("pool size"), 4},
        {"cut in pool", good.CutInside("pool"), 4},
        {"pool larger than the file", with([](QadSpec& s) { s.poolSize = 0xFFFFFFF0u; }), 4},
        {"cut in record count", good.CutInside("record count"), 5},
        {"cut in records", good.CutInside("records"), 5},
        {"record count larger than the file", with([](QadSpec& s) { s.recordCount = 0x10000000u; }), 5},
        {"cut in entry count", good.CutInside("entry count"), 6},
        {"cut in an entry's length", good.CutInside("entry 2 length"), 6},
        {"cut in an entry's name", good.CutInside("entry 2 name"), 7},
        {"cut in an entry's value 1", good.CutInside("entry 2 value 1"), 8},
        {"cut in an entry's value 2", good.CutInside("entry 2 value 2"), 9},
        {"entry count larger than the file", with([](QadSpec& s) { s.entryCount = 0xFFFFFFFFu; }), 6},
        {"empty name", with([](QadSpec& s) { s.entries[1].name.clear(); }), 7},
        {"fewer section ends than sections", with([](QadSpec& s) { s.sectionCount = 4; }), 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QadAnimationData d;
        ASSERT_EQ(LoadBytes(d, good.bytes), 0);  // a failed load also drops what was loaded before
        EXPECT_EQ(LoadBytes(d, c.bytes), c.code);
        ExpectEmpty(d);
    }
}

TEST(QadAnimationData, LoadsByNameThroughTheFileLayer) {
    ImageFolder folder;
    const std::string path = folder.Write("ANIME/OP.QAD", BuildQad(TwoSections()).bytes);
    QadAnimationData d;
    ASSERT_EQ(d.Load(path.c_str()), 0);
    EXPECT_EQ(d.GetSectionEnd(1), 8);
    // A file that cannot be opened gives code 1, as a null path does, and also clears the earlier
    // successful load.
    EXPECT_EQ(d.Load(folder.dir.EnginePath("ANIME\\NONE.QAD").c_str()), 1);
    ExpectEmpty(d);
    EXPECT_EQ(d.Load(nullptr), 1);
}

}  // namespace
