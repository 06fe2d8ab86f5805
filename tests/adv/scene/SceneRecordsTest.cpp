/*
 * Pins the byte layout of the saved scene records. The layout tests fill a record, write it into a
 * buffer of the exact record size and compare the whole buffer with bytes placed by hand, so a
 * moved, resized or byte-swapped field fails. For backgrounds, sprites and screen quakes the
 * hand-placed bytes, not the writer's output, are then read back, so a mistake shared by writer
 * and reader cannot hide. The last tests cover input that is too short, texts that fill their
 * field and the field copy itself.
 */
#include "adv/scene/SceneRecords.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace pmk {
namespace {

// Expected bytes are placed by offset, as the saved layouts lay them out.
struct Golden {
    // Starts as all zeros, so a byte that a test does not set is expected to be zero in the output
    // too. That covers the gaps between fields as well as the tails of texts.
    std::vector<uint8_t> bytes;
    explicit Golden(size_t n) : bytes(n, 0) {}
    // Stores the low byte first whatever the host's own order: 0x00112233 at 68 becomes 33 22 11
    // 00. The caller keeps at + 4 within the size, as the indexing is unchecked.
    void U32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    // Copies no terminator; the zero fill supplies it.
    void Text(size_t at, const char* t) { std::memcpy(bytes.data() + at, t, std::strlen(t)); }
};

TEST(SceneRecords, BackgroundRecordLaysOutItsSavedBytes) {
    BgSlotSaved r;
    CopyField(r.name, "BG01A");
    CopyField(r.animeName, "SEA");
    r.variant = 2;
    r.colour = 0x00112233;
    r.frozen = 1;
    r.tone = 3;
    r.mirror1 = 1;
    r.mirror2 = 1;
    r.letterbox = 1;
    r.filterLevel = 4;
    r.offsetX = -5;
    r.offsetY = 7;
    r.view[0] = 10;
    r.view[1] = 20;
    r.view[2] = 30;
    r.view[3] = 40;
    r.zoom = 1.5F;
    r.angle = 128;
    r.animeMode = 1;
    r.animeSection = -1;
    r.animeRecord = 9;

    Golden g(124);
    g.Text(0, "BG01A");
    g.Text(32, "SEA");
    g.U32(64, 2);
    g.U32(68, 0x00112233);
    g.bytes[72] = 1;
    g.bytes[73] = 3;
    // Offsets 74 and 75 are left at zero: the next fields start at 76.
    g.bytes[76] = 1;
    g.bytes[77] = 1;
    g.bytes[78] = 1;
    g.bytes[79] = 4;
    // Negative values are stored as two's complement, so -5 is expected as FB FF FF FF.
    g.U32(80, static_cast<uint32_t>(-5));
    g.U32(84, 7);
    g.U32(88, 10);
    g.U32(92, 20);
    g.U32(96, 30);
    g.U32(100, 40);
    g.U32(104, 0x3FC00000);  // 1.5f
    g.U32(108, 128);
    g.U32(112, 1);
    g.U32(116, 0xFFFFFFFF);
    g.U32(120, 9);

    std::array<uint8_t, 124> out{};
    WriteBgSlot(r, out);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), g.bytes);

    BgSlotSaved back;
    ASSERT_TRUE(ReadBgSlot(g.bytes, &back));
    EXPECT_STREQ(back.name, "BG01A");
    EXPECT_STREQ(back.animeName, "SEA");
    EXPECT_EQ(back.offsetX, -5);
    EXPECT_EQ(back.view[3], 40);
    EXPECT_FLOAT_EQ(back.zoom, 1.5F);
    EXPECT_EQ(back.animeSection, -1);
    EXPECT_EQ(back.filterLevel, 4);
}

TEST(SceneRecords, SpriteRecordLaysOutItsSavedBytes) {
    SpriteSlotSaved r;
    CopyField(r.name, "CHR01M");
    r.character = 3;
    r.x = 512;
    r.y = 576;
    r.originX = 100;
    r.originY = -50;
    r.priority = 20100;
    r.tone = 6;
    r.mirror1 = 1;
    r.mirror2 = 0;
    r.filterLevel = 2;
    r.alpha = 128;
    r.zoom = 2.0F;
    r.angle = 256;
    r.pivotX = 11;
    r.pivotY = 12;
    r.pendingKind = 1;
    r.pendingArgument = 500;
    CopyField(r.pendingText, "(0,0)(10,0)");

    Golden g(140);
    g.Text(0, "CHR01M");
    g.U32(32, 3);
    g.U32(36, 512);
    g.U32(40, 576);
    g.U32(44, 100);
    g.U32(48, static_cast<uint32_t>(-50));
    g.U32(52, 20100);
    g.bytes[56] = 6;
    g.bytes[60] = 1;
    g.bytes[62] = 2;
    g.bytes[64] = 128;
    g.U32(68, 0x40000000);  // 2.0f
    g.U32(72, 256);
    g.U32(76, 11);
    g.U32(80, 12);
    g.U32(84, 1);
    g.U32(88, 500);
    // The text runs from 92 to the end at 140, which makes it a 48-byte field.
    g.Text(92, "(0,0)(10,0)");

    std::array<uint8_t, 140> out{};
    WriteSpriteSlot(r, out);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), g.bytes);

    SpriteSlotSaved back;
    ASSERT_TRUE(ReadSpriteSlot(g.bytes, &back));
    EXPECT_STREQ(back.name, "CHR01M");
    EXPECT_EQ(back.originY, -50);
    EXPECT_EQ(back.alpha, 128);
    EXPECT_STREQ(back.pendingText, "(0,0)(10,0)");
}

TEST(SceneRecords, ScreenEffectAndQuakeRecordsLayOutTheirBytes) {
    ScreenEffectRecord e;
    e.kind = 12;
    for (int i = 0; i < 6; ++i) e.args[i] = i + 1;
    CopyField(e.text, "SNOW");
    Golden ge(76);
    ge.U32(0, 12);
    // The arguments follow the kind directly: args[0] is at 4 and args[5] at 24, so the text
    // begins at 28.
    for (int i = 0; i < 6; ++i) ge.U32(4 + 4 * static_cast<size_t>(i), static_cast<uint32_t>(i + 1));
    ge.Text(28, "SNOW");
    std::array<uint8_t, 76> out{};
    WriteScreenEffect(e, out);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), ge.bytes);

    ScreenQuakeRecord q{1, 2, 3, 4, 5, 1};
    Golden gq(24);
    const uint32_t words[] = {1, 2, 3, 4, 5, 1};
    for (size_t i = 0; i < 6; ++i) gq.U32(4 * i, words[i]);
    std::array<uint8_t, 24> qout{};
    WriteScreenQuake(q, qout);
    EXPECT_EQ(std::vector<uint8_t>(qout.begin(), qout.end()), gq.bytes);

    ScreenQuakeRecord qback;
    ASSERT_TRUE(ReadScreenQuake(gq.bytes, &qback));
    EXPECT_EQ(qback.q5, 5);
}

TEST(SceneRecords, ShortInputIsRefusedAndUnterminatedTextsAreCut) {
    BgSlotSaved bg;
    CopyField(bg.name, "KEEP");
    // One byte short of the 124 a background record takes. The filler is not zero, so even a
    // partial read would spoil the name "KEEP" checked below.
    const std::vector<uint8_t> shortBytes(123, 0x41);
    EXPECT_FALSE(ReadBgSlot(shortBytes, &bg));
    EXPECT_STREQ(bg.name, "KEEP");

    SpriteSlotSaved sp;
    EXPECT_FALSE(ReadSpriteSlot(std::vector<uint8_t>(139, 0), &sp));
    ScreenEffectRecord se;
    EXPECT_FALSE(ReadScreenEffect(std::vector<uint8_t>(75, 0), &se));

    // Names filled to the brim come back terminated within their field.
    ASSERT_TRUE(ReadSpriteSlot(std::vector<uint8_t>(140, 0x41), &sp));
    // The name field has 32 bytes and the pending text 48; the last byte of each gives way to the
    // terminator.
    EXPECT_EQ(std::strlen(sp.name), 31u);
    EXPECT_EQ(std::strlen(sp.pendingText), 47u);
}

TEST(SceneRecords, FieldCopyKeepsAtMostOneByteLessThanTheField) {
    char field[8];
    // Ten letters into eight bytes leave seven and the terminator. A null source empties the field
    // instead of leaving the old text.
    CopyField(field, "ABCDEFGHIJ");
    EXPECT_STREQ(field, "ABCDEFG");
    CopyField(field, nullptr);
    EXPECT_STREQ(field, "");
}

}  // namespace
}  // namespace pmk
