/*
 * Checks the save file format and the slots that hold such files. The format tests work in memory
 * and cross two implementations: files from the code under test go to a separate reader in the
 * test support, and files from the support's writer go to ParseSaveFile, so an error made alike in
 * writing and reading still shows. The slot tests put small files into a temporary folder and set
 * counter bytes in a settings block. Which automatic slot is newest or next follows from both, so
 * they have to be arranged before slot -1 is asked for.
 */
#include "script/host/SaveSlotFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/core/Lzss.h"
#include "tests/support/SaveFileFixtures.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"

namespace pmk {
namespace {

using testsupport::SaveFileDamage;
using testsupport::SaveFileFields;
using testsupport::TempFolder;

// A state with repeats that packing shrinks.
std::vector<uint8_t> PackableState() {
    std::vector<uint8_t> s;
    // The bytes 0 to 6 over and over, 600 in all.
    for (int i = 0; i < 600; ++i) s.push_back(static_cast<uint8_t>(i % 7));
    return s;
}

// Bytes without repeats that LZSS cannot shrink.
std::vector<uint8_t> NoiseState() {
    std::vector<uint8_t> s;
    // A fixed seed makes the bytes the same on each run. The multiplication wraps in 32 bits, and
    // the bytes are taken from bit 16 upwards because the lowest bits of such a generator repeat
    // after a few steps.
    uint32_t x = 12345;
    for (int i = 0; i < 300; ++i) {
        x = x * 1103515245u + 12345u;
        s.push_back(static_cast<uint8_t>(x >> 16));
    }
    return s;
}

TEST(SaveSlotFile, EngineFileReadsBackThroughTheTableReader) {
    for (const auto& state : {PackableState(), NoiseState()}) {
        SaveSlotHeader header;
        header.title = "abc";
        header.excerpt = "text";
        // Marks the first and last byte of the thumbnail, so a field that is shifted or cut short
        // is noticed.
        header.thumbnail[0] = 0x11;
        header.thumbnail[SaveSlotHeader::kThumbBytes - 1] = 0x22;
        const auto file = BuildSaveFile(header, state);
        const auto read = testsupport::ReadSaveFileBytes(file);
        ASSERT_TRUE(read.complete);
        EXPECT_EQ(read.magic, 0x3045444Eu);
        EXPECT_EQ(read.format, 0u);
        EXPECT_EQ(read.title, "abc");
        EXPECT_EQ(read.excerpt, "text");
        EXPECT_EQ(read.thumbnail.front(), 0x11);
        EXPECT_EQ(read.thumbnail.back(), 0x22);
        EXPECT_EQ(read.storedSize, read.stored.size());
        // The part before the state has a fixed size of 16376 bytes, and the stored state follows
        // it up to the end of the file.
        EXPECT_EQ(file.size(), 16376 + read.storedSize);
        // The checksum is the low byte of the sum over the bytes as stored, so for a packed state
        // it covers the packed bytes and not the original ones.
        uint32_t sum = 0;
        for (uint8_t b : read.stored) sum += b;
        EXPECT_EQ(read.checksum, static_cast<uint8_t>(sum));
        // An unpacked size of 0 marks a state stored without packing. Otherwise the field holds
        // the real size, here 600, and the stored bytes must be fewer.
        if (state == NoiseState()) {
            // Packing does not pay: stored as it is.
            EXPECT_EQ(read.unpackedSize, 0u);
            EXPECT_EQ(read.stored, state);
        } else {
            EXPECT_EQ(read.unpackedSize, state.size());
            EXPECT_LT(read.storedSize, state.size());
        }
        std::vector<uint8_t> back;
        // A null header pointer is allowed when just the state is wanted.
        ASSERT_EQ(ParseSaveFile(file, nullptr, &back), 0);
        EXPECT_EQ(back, state);
    }
}

// The other direction: the support's writer makes the file, both packed and plain, and the code
// under test reads it.
TEST(SaveSlotFile, TableWrittenFileLoads) {
    for (bool pack : {true, false}) {
        SaveFileFields f;
        f.title = "title";
        f.excerpt = "excerpt";
        f.reserved = 7;
        f.state = PackableState();
        f.pack = pack;
        SaveSlotHeader header;
        std::vector<uint8_t> state;
        ASSERT_EQ(ParseSaveFile(testsupport::WriteSaveFileBytes(f), &header, &state), 0) << pack;
        EXPECT_EQ(state, f.state);
        EXPECT_EQ(header.title, "title");
        EXPECT_EQ(header.excerpt, "excerpt");
        EXPECT_EQ(header.reserved, 7);
    }
}

// An automatic save's place lies in the title field after its NUL, which readers never read: the
// table's reader sees the longest title whole, and what other writers leave there is no place.
TEST(SaveSlotFile, ASavesPlaceLiesAfterTheTitlesEnd) {
    SaveSlotHeader header;
    // The title field has 44 bytes. Forty letters and their NUL leave three bytes at the end, and
    // the place has to fit there without the title losing a letter.
    header.title = std::string(40, 't');
    header.sequence = 0x1234;
    const auto file = BuildSaveFile(header, PackableState());
    EXPECT_EQ(testsupport::ReadSaveFileBytes(file).title, std::string(40, 't'));
    SaveSlotHeader back;
    ASSERT_EQ(ParseSaveFile(file, &back, nullptr), 0);
    EXPECT_EQ(back.title, header.title);
    EXPECT_EQ(back.sequence, 0x1234);
    // Title fields that hold no place. The second has 3 + 38 + 3 = 44 bytes and ends in 0x34,
    // 0x12, 0x77, so the bytes of 0x1234 after the NUL are not enough to be taken for a place.
    struct Case {
        const char* label;
        std::string titleField;
    } cases[] = {
        {"nothing after the NUL", "abc"},
        {"other bytes after the NUL", std::string("abc") + std::string(38, '\0') + "\x34\x12\x77"},
        {"a title without a NUL", std::string(44, 'T')},
    };
    for (const Case& c : cases) {
        SaveFileFields f;
        f.title = c.titleField;
        f.state = {1};
        SaveSlotHeader read;
        ASSERT_EQ(ParseSaveFile(testsupport::WriteSaveFileBytes(f), &read, nullptr), 0) << c.label;
        EXPECT_EQ(read.sequence, 0) << c.label;
    }
}

TEST(SaveSlotFile, BrokenFilesAreRefusedAndGiveNothing) {
    SaveFileFields f;
    f.state = PackableState();
    const auto good = testsupport::WriteSaveFileBytes(f);
    struct Case {
        SaveFileDamage damage;
        // Code 3 stands for a damaged file, and code 5 for a format number that is not accepted.
        int code;
    };
    for (const Case& c : {Case{SaveFileDamage::Cut, 3}, Case{SaveFileDamage::FlipStoredByte, 3},
                          Case{SaveFileDamage::WrongMagic, 3}, Case{SaveFileDamage::WrongFormat, 5},
                          Case{SaveFileDamage::StoredPastEnd, 3}, Case{SaveFileDamage::UnpackedTooLarge, 3}}) {
        // The outputs are filled beforehand because a refused file must leave them untouched, even
        // if part of it could be read.
        std::vector<uint8_t> state{9};
        SaveSlotHeader header;
        header.title = "kept";
        EXPECT_EQ(ParseSaveFile(testsupport::DamageSaveFile(good, c.damage), &header, &state), c.code)
            << testsupport::DamageName(c.damage);
        EXPECT_EQ(state, std::vector<uint8_t>{9});
        EXPECT_EQ(header.title, "kept");
    }
    // Every cut inside the header or the state is refused.
    for (size_t cut = 0; cut < good.size(); cut += 997) {
        EXPECT_NE(ParseSaveFile(std::span(good.data(), cut), nullptr, nullptr), 0) << cut;
    }
}

TEST(SaveSlotFile, StoredSizeClaimingMoreThanUnpacksFails) {
    // A packed stream that runs dry before U bytes came out.
    SaveFileFields f;
    f.state = PackableState();
    // The header claims 2400 bytes, but the stream unpacks to 600. The reader has to notice the
    // shortage and must not return a partly filled state.
    f.unpackedSize = static_cast<uint32_t>(f.state.size() * 4);
    EXPECT_EQ(ParseSaveFile(testsupport::WriteSaveFileBytes(f), nullptr, nullptr), 3);
}

TEST(SaveSlotFile, TitleAndExcerptWithoutNulEndAtTheirField) {
    SaveFileFields f;
    // Both texts fill their fields to the last byte, 44 and 144. The reader must stop at the width
    // of the field, as there is no NUL to end the text before the next one begins.
    f.title = std::string(44, 'T');
    f.excerpt = std::string(144, 'E');
    f.state = {1, 2, 3};
    f.pack = false;
    SaveSlotHeader header;
    ASSERT_EQ(ParseSaveFile(testsupport::WriteSaveFileBytes(f), &header, nullptr), 0);
    EXPECT_EQ(header.title, std::string(44, 'T'));
    EXPECT_EQ(header.excerpt, std::string(144, 'E'));
}

TEST(SaveSlotFile, ExcerptKeepsWholeCharactersWithinTheBudget) {
    const std::string wide = "\x82\xa0";  // a two-byte character
    struct Case {
        std::string text;
        size_t kept;
    };
    std::string eighty;
    for (int i = 0; i < 80; ++i) eighty += wide;
    // The budget is 139 bytes, and a two-byte character is kept whole or dropped. Eighty of them
    // take 160 bytes: 69 fit in 138, and the 70th would need 140. After 137 single bytes one more
    // wide character just fits, and after 138 it does not.
    for (const Case& c : {Case{std::string(150, 'a'), 139}, Case{eighty, 138}, Case{std::string(138, 'a') + wide, 138},
                          Case{std::string(137, 'a') + wide, 139}, Case{"short", 5}, Case{"", 0}}) {
        EXPECT_EQ(CutSaveExcerpt(c.text.c_str()).size(), c.kept) << c.text.size();
    }
    // A null text counts as an empty one.
    EXPECT_EQ(CutSaveExcerpt(nullptr), "");
}

TEST(SaveSlotFile, WrapMakesFourLinesOfAtMost34Bytes) {
    const std::string wide = "\x82\xa0";
    std::string wides;
    for (int i = 0; i < 18; ++i) wides += wide;
    struct Case {
        std::string in, out;
    };
    // A line is broken before a character that would pass 34 bytes, so 33 letters and a wide
    // character break after the 33rd. Existing line breaks are kept and count towards the four
    // lines. Text beyond the fourth line is dropped: of 200 letters 136 remain.
    for (const Case& c : {
             Case{std::string(34, 'a'), std::string(34, 'a')},
             Case{std::string(35, 'a'), std::string(34, 'a') + "\n" + "a"},
             // The 18th two-byte character does not fit in 34 bytes: it starts the next line.
             Case{wides, wides.substr(0, 34) + "\n" + wide},
             Case{std::string(33, 'a') + wide, std::string(33, 'a') + "\n" + wide},
             Case{"a\nb", "a\nb"},
             Case{std::string(200, 'x'), std::string(34, 'x') + "\n" + std::string(34, 'x') + "\n" +
                                             std::string(34, 'x') + "\n" + std::string(34, 'x')},
             Case{"1\n2\n3\n4\n5", "1\n2\n3\n4"},
         }) {
        EXPECT_EQ(WrapSaveExcerpt(c.in), c.out) << c.in;
    }
}

// Each test gets its own empty folder and a zeroed settings block, which the slots object reads
// and writes.
class SaveSlotsTest : public ::testing::Test {
protected:
    // Writes the smallest useful file: a short title and one unpacked byte of state.
    void Put(int kind, int slot) {
        SaveFileFields f;
        f.title = "abc";
        f.state = {1};
        f.pack = false;
        const auto bytes = testsupport::WriteSaveFileBytes(f);
        char name[32];
        // Kind and slot take two digits each, so kind 3, slot 2 is DATA0302.SAV.
        std::snprintf(name, sizeof name, "DATA%02d%02d.SAV", kind, slot);
        folder.WriteHostFile(name, bytes);
    }

    TempFolder folder;
    uint8_t settings[192] = {};
    // Built from the folder and the settings, so it must be declared after them.
    SaveSlots slots{folder.Engine(), settings};
};

TEST_F(SaveSlotsTest, AutomaticSlotsGoRoundAndNameTheNewest) {
    settings[SaveSlots::kNextAutoSlot10] = 0;
    std::vector<int> taken;
    for (int i = 0; i < 11; ++i) {
        // Taking slot -1 gives the next slot and moves the counter on. Kind 10 uses ten slots, so
        // the eleventh save lands in slot 0 again, and that one is then the newest.
        taken.push_back(slots.TakeSlot(10, -1));
        Put(10, taken.back());
    }
    EXPECT_EQ(taken, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0}));
    std::string path;
    ASSERT_EQ(slots.MakeSaveFileName(&path, 10, -1), 0);
    EXPECT_EQ(path, slots.Path(10, 0));

    taken.clear();
    settings[SaveSlots::kNextAutoSlot11] = 0;
    for (int i = 0; i < 12; ++i) taken.push_back(slots.TakeSlot(11, -1));
    // Kind 11 goes back to slot 5 after slot 9, not to 0. Slots 0 to 4 appear here because the
    // counter was started at 0.
    EXPECT_EQ(taken, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 5, 6}));
}

TEST_F(SaveSlotsTest, FileNameCodes) {
    std::string path = "unchanged";
    // The code tells what was missing: 1 for no automatic save of kind 10, 2 for none of kind 11,
    // and 3 for a named slot without a file. The path is left alone in these cases.
    EXPECT_EQ(slots.MakeSaveFileName(&path, 10, -1), 1);
    EXPECT_EQ(slots.MakeSaveFileName(&path, 11, -1), 2);
    EXPECT_EQ(slots.MakeSaveFileName(&path, 3, 2), 3);
    // A negative slot of another kind names no file.
    EXPECT_EQ(slots.MakeSaveFileName(&path, 3, -1), 3);
    EXPECT_EQ(slots.TakeSlot(3, -1), -1);
    EXPECT_EQ(slots.Path(3, -1), "");
    EXPECT_EQ(path, "unchanged");
    Put(3, 2);
    ASSERT_EQ(slots.MakeSaveFileName(&path, 3, 2), 0);
    EXPECT_EQ(path, folder.Engine() + "DATA0302.SAV");
    // Kind 11's search stays in slots 5 to 9.
    Put(11, 3);
    settings[SaveSlots::kNextAutoSlot11] = 5;
    EXPECT_EQ(slots.MakeSaveFileName(&path, 11, -1), 2);
    Put(11, 7);
    ASSERT_EQ(slots.MakeSaveFileName(&path, 11, -1), 0);
    EXPECT_EQ(path, slots.Path(11, 7));
}

TEST_F(SaveSlotsTest, CheckResolvesTheNewestAutomaticSlotAndTellsDamagedFromMissing) {
    std::string path, comment;
    EXPECT_EQ(slots.CheckSaveFile(11, -1, 1, &path, &comment), -1) << "no automatic slot yet";
    // Quick saves went to 5 and 6; the next would be 7, so -1 names 6.
    Put(11, 5);
    Put(11, 6);
    settings[SaveSlots::kNextAutoSlot11] = 7;
    ASSERT_EQ(slots.CheckSaveFile(11, -1, 1, &path, &comment), 0);
    EXPECT_EQ(path, slots.Path(11, 6));
    std::string expected;
    // The comment from the check must be the one the resolved slot 6 gives when it is named
    // directly.
    ASSERT_EQ(slots.ReadSlotComment(&expected, 11, 6, 1), 0);
    EXPECT_EQ(comment, expected);
    // The title stands between two brackets of two bytes each, so 2 + 3 + 2 = 7 bytes are
    // compared.
    EXPECT_EQ(comment.substr(0, 7), "\x81\x77" "abc" "\x81\x78");

    SaveFileFields f;
    f.title = "abc";
    f.state = PackableState();
    const auto good = testsupport::WriteSaveFileBytes(f);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"cut inside the header", std::vector<uint8_t>(good.begin(), good.begin() + 100)},
        {"cut inside the state", std::vector<uint8_t>(good.begin(), good.end() - 5)},
        {"a flipped state byte", testsupport::DamageSaveFile(good, SaveFileDamage::FlipStoredByte)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.WriteHostFile("DATA1102.SAV", c.bytes);
        path = comment = "unchanged";
        // A file that is there but cannot be read answers 3, while a missing one answers -1 as
        // slot 3 does below. The caller's path must not change.
        EXPECT_EQ(slots.CheckSaveFile(11, 2, 1, &path, &comment), 3);
        EXPECT_EQ(path, "unchanged");
        EXPECT_EQ(folder.ReadHostFile("DATA1102.SAV"), c.bytes) << "the file is kept as it was";
    }
    folder.WriteHostFile("DATA1102.SAV", good);
    EXPECT_EQ(slots.CheckSaveFile(11, 2, 1, &path, nullptr), 0);
    EXPECT_EQ(slots.CheckSaveFile(11, 3, 1, &path, nullptr), -1);
}

// A run that ended after a quick save's file but before its counter reached the disk: the slot
// the counter names is newer than the one before it, so it is the newest and the next save
// goes after it. A ring whose counter agrees with its files is read by the counter alone.
TEST_F(SaveSlotsTest, TheCounterFollowsASaveWrittenAfterIt) {
    struct Case {
        const char* name;
        uint8_t counter;
        std::vector<std::pair<int, int>> ages;  // slot, seconds before the last
        // The slot that -1 must resolve to when loading, and the slot the next save must take.
        int newest, next;
    } cases[] = {
        {"counter behind its last file", 7, {{5, 30}, {6, 20}, {7, 10}}, 7, 8},
        {"counter behind at the ring's end", 9, {{7, 30}, {8, 20}, {9, 10}}, 9, 5},
        {"counter behind at the ring's start", 5, {{5, 10}, {6, 50}, {7, 40}, {8, 30}, {9, 20}}, 5, 6},
        {"counter in step, the ring full", 7, {{7, 50}, {8, 40}, {9, 30}, {5, 20}, {6, 10}}, 6, 7},
        {"counter in step, files of one moment", 7, {{5, 10}, {6, 10}, {7, 10}}, 6, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The files of the case before are removed, as a leftover would count in the ring.
        // Removing a file that does not exist is no error.
        for (int s = 5; s < 10; ++s) std::filesystem::remove(folder.Host() + "/DATA110" + std::to_string(s) + ".SAV");
        for (const auto& [slot, age] : c.ages) {
            Put(11, slot);
            // The times are set by hand because files written one after another could carry the
            // same moment. With the counter at 9 and slot 9 ten seconds newer than slot 8, slot 9
            // is the newest and the next save wraps to 5. With equal times the named slot is not
            // newer, so the counter is trusted.
            folder.SetHostTime("DATA110" + std::to_string(slot) + ".SAV", 1700000000 - age);
        }
        settings[SaveSlots::kNextAutoSlot11] = c.counter;
        std::string path;
        ASSERT_EQ(slots.MakeSaveFileName(&path, 11, -1), 0);
        EXPECT_EQ(path, slots.Path(11, c.newest));
        EXPECT_EQ(slots.SlotFor(11, -1), c.next);
    }
}

TEST_F(SaveSlotsTest, WrittenSavesAreNoted) {
    slots.NoteWritten(10, 4);
    // Slot 3 is outside kind 11's ring of 5 to 9, so it is not noted as the last automatic slot.
    slots.NoteWritten(11, 3);
    EXPECT_EQ(settings[SaveSlots::kLastAutoSlot10], 4);
    EXPECT_EQ(settings[SaveSlots::kLastAutoSlot11], 0);
    slots.NoteWritten(11, 6);
    EXPECT_EQ(settings[SaveSlots::kLastAutoSlot11], 6);
    EXPECT_EQ(settings[SaveSlots::kSaveWritten], 1);
}

TEST_F(SaveSlotsTest, CommentCarriesTitleAndLocalWriteTime) {
    std::string comment;
    int r = -1;
    {
        // The time is shown in local time, so the zone is fixed to UTC for the read. The inner
        // block ends the override, and tzset has to be called again after it to bring the old zone
        // back. The result is asserted after that, so a failure cannot return early with the wrong
        // zone in force.
        testsupport::ScopedEnv tz("TZ", "UTC");
        tzset();
        Put(1, 1);
        folder.SetHostTime("DATA0101.SAV", 1073207100);  // Sunday 2004-01-04 09:05 UTC
        r = slots.ReadSlotComment(&comment, 1, 1, 1);
    }
    tzset();
    ASSERT_EQ(r, 0);
    EXPECT_EQ(comment, "\x81\x77" "abc" "\x81\x78\n\x81\x79\x8b\x4c\x98\x5e\x93\xfa\x8e\x9e 2004/01/04(\x93\xfa) 09:05\x81\x7a");
    // Three different failures: nowhere to put the comment, no such file, and a file too short to
    // be a save.
    EXPECT_EQ(slots.ReadSlotComment(nullptr, 1, 1, 1), 1);
    EXPECT_EQ(slots.ReadSlotComment(&comment, 1, 2, 1), -1);
    folder.WriteHostFile("DATA0102.SAV", std::string("XXXX"));
    EXPECT_EQ(slots.ReadSlotComment(&comment, 1, 2, 1), 3);
}

TEST_F(SaveSlotsTest, SeparatorKinds) {
    // The second argument chooses what stands between title and date: 0 a space, 1 a newline, 2 a
    // carriage return and newline.
    for (auto [kind, separator] : {std::pair{0, " "}, std::pair{1, "\n"}, std::pair{2, "\r\n"}}) {
        const std::string c = SaveSlotComment("t", kind, "d");
        EXPECT_EQ(c, std::string("\x81\x77t\x81\x78") + separator + "\x81\x79\x8b\x4c\x98\x5e\x93\xfa\x8e\x9e d\x81\x7a");
    }
}

TEST_F(SaveSlotsTest, ExcerptUpdateRewritesOnlyTheExcerpt) {
    Put(2, 0);
    const auto before = folder.ReadHostFile("DATA0200.SAV");
    // The new text goes through the same cut as a fresh excerpt, so 150 letters become 139.
    ASSERT_EQ(slots.UpdateSlotExcerpt(2, 0, std::string(150, 'q').c_str()), 0);
    const auto after = folder.ReadHostFile("DATA0200.SAV");
    ASSERT_EQ(after.size(), before.size());
    const auto read = testsupport::ReadSaveFileBytes(after);
    EXPECT_EQ(read.excerpt, std::string(139, 'q'));
    for (size_t i = 0; i < after.size(); ++i) {
        // Outside the excerpt's field, which ends where the reserved field begins, the file must
        // be the same byte for byte.
        if (i < SaveSlotHeader::kExcerptOffset || i >= SaveSlotHeader::kReservedOffset) {
            ASSERT_EQ(after[i], before[i]) << i;
        }
    }
    EXPECT_EQ(slots.UpdateSlotExcerpt(2, 1, "x"), -1);
    folder.WriteHostFile("DATA0201.SAV", std::string("XXXX"));
    // A damaged file answers 2 here, not the 3 that reading its comment gives.
    EXPECT_EQ(slots.UpdateSlotExcerpt(2, 1, "x"), 2);
}

TEST_F(SaveSlotsTest, CopyAndDeleteCodes) {
    EXPECT_EQ(slots.CopySaveFile(4, 0, 4, 1), 1);
    EXPECT_EQ(slots.DeleteSaveFile(4, 0), 1);
    Put(4, 0);
    // Copying may cross from one kind to another, and the bytes are taken over unchanged. A
    // negative target slot names no file and answers 3, while a missing source answers 1.
    ASSERT_EQ(slots.CopySaveFile(4, 0, 5, 3), 0);
    EXPECT_EQ(folder.ReadHostFile("DATA0503.SAV"), folder.ReadHostFile("DATA0400.SAV"));
    EXPECT_EQ(slots.CopySaveFile(4, 0, 5, -1), 3);
    ASSERT_EQ(slots.DeleteSaveFile(4, 0), 0);
    EXPECT_FALSE(folder.HostExists("DATA0400.SAV"));
    EXPECT_TRUE(folder.HostExists("DATA0503.SAV"));
}

}  // namespace
}  // namespace pmk
