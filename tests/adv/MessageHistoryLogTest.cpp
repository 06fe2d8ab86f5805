/*
 * Checks the ring of past message pages, choice lists and scene snapshots, and the byte stream it
 * is saved to. Entries are added under running sequence numbers, read back by index from the
 * oldest, and saved by sequence range. Restore replaces the contents from a ByteReader and must
 * leave it just behind the stream, because other data may follow. Expected bytes come from
 * HistoryStreamWriter, so Save and Restore are not only checked against each other.
 */
#include "adv/text/MessageHistoryLog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/HistoryStreamWriter.h"

namespace pmk {
namespace {

using testsupport::HistoryStreamWriter;

// Copies the characters without a terminating NUL, so the stored length equals the text length.
std::vector<uint8_t> Blob(const std::string& s) { return {s.begin(), s.end()}; }

// The height is fixed at 20, which the stream tests expect again in the saved bytes.
int AddPage(MessageHistoryLog& log, const std::string& text, const char* name = nullptr, const char* voice = nullptr,
            uint8_t group = 0) {
    const auto b = Blob(text);
    return log.AddText(b.data(), b.size(), 20, name, voice, group);
}

std::vector<uint32_t> Sequences(const MessageHistoryLog& log) {
    std::vector<uint32_t> out;
    for (int32_t i = 0; i < log.Count(); ++i) out.push_back(log.GetEntry(i)->sequence);
    return out;
}

// An entry that is not a text shows up as "?", so a wrong kind fails the comparison instead of
// dereferencing null.
std::vector<std::string> Texts(const MessageHistoryLog& log) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < log.Count(); ++i) {
        const HistoryTextRecord* t = log.GetEntry(i)->Text();
        out.push_back(t ? std::string(t->blob.begin(), t->blob.end()) : std::string("?"));
    }
    return out;
}

// A new log has capacity 0. The three ways to add an entry return 2, while Save returns 1 and the
// size is 0, less than the four bytes of an empty stream.
TEST(MessageHistoryLog, WithoutCapacityEveryAddIsRefused) {
    MessageHistoryLog log;
    SpriteSlotSaved sprite;
    const SpriteSlotSaved* none[1] = {&sprite};
    BgSlotSaved bg;
    EXPECT_EQ(AddPage(log, "a"), 2);
    EXPECT_EQ(log.BeginChoices(2), 2);
    EXPECT_EQ(log.AddSnapshot(&bg, none, none, none), 2);
    EXPECT_EQ(log.GetEntry(0), nullptr);
    EXPECT_EQ(log.Count(), 0);
    EXPECT_EQ(log.GetSaveSize(0, 100), 0u);
    std::vector<uint8_t> out;
    EXPECT_EQ(log.Save(&out, 0, 100), 1);
}

TEST(MessageHistoryLog, FullRingReplacesTheOldest) {
    MessageHistoryLog log;
    ASSERT_EQ(log.SetCapacity(3), 0);
    for (const char* t : {"p0", "p1", "p2", "p3", "p4"}) ASSERT_EQ(AddPage(log, t), 0);
    // Five pages into three slots: sequences 0 and 1 are overwritten, and index 0 now means
    // sequence 2. Indices on either side of the range give null.
    EXPECT_EQ(Sequences(log), (std::vector<uint32_t>{2, 3, 4}));
    EXPECT_EQ(log.GetEntry(0)->sequence, 2u);
    EXPECT_EQ(log.GetEntry(3), nullptr);
    EXPECT_EQ(log.GetEntry(-1), nullptr);
}

// Before the resize the ring has already wrapped and holds p2 to p4. Shrinking to 2 drops p2,
// growing to 5 keeps all three, and 0 is accepted and empties the log.
TEST(MessageHistoryLog, ResizingKeepsTheNewestInOrder) {
    struct Case {
        int32_t capacity;
        std::vector<std::string> kept;
    };
    for (const Case& c : std::initializer_list<Case>{
             {2, {"p3", "p4"}},
             {3, {"p2", "p3", "p4"}},
             {5, {"p2", "p3", "p4"}},
             {0, {}},
         }) {
        MessageHistoryLog log;
        log.SetCapacity(3);
        for (const char* t : {"p0", "p1", "p2", "p3", "p4"}) AddPage(log, t);
        ASSERT_EQ(log.SetCapacity(c.capacity), 0);
        EXPECT_EQ(Texts(log), c.kept) << c.capacity;
        if (c.capacity > 0) {
            // The ring starts at slot 0 again: the next add appends or replaces the oldest kept.
            AddPage(log, "new");
            std::vector<std::string> expected = c.kept;
            // Only a full ring loses its front: capacity 2 goes from p3, p4 to p4, new, whereas
            // capacity 5 simply appends a fourth page.
            if (static_cast<int32_t>(expected.size()) == c.capacity) expected.erase(expected.begin());
            expected.push_back("new");
            EXPECT_EQ(Texts(log), expected) << c.capacity;
        }
    }
}

TEST(MessageHistoryLog, ClearKeepsCountingSequences) {
    MessageHistoryLog log;
    log.SetCapacity(4);
    AddPage(log, "a");
    AddPage(log, "b");
    log.Clear();
    EXPECT_EQ(log.Count(), 0);
    EXPECT_EQ(log.Capacity(), 4);
    AddPage(log, "c");
    // The numbers 0 and 1 went to the cleared pages and are not given out again, so a sequence
    // number stays unique across Clear.
    EXPECT_EQ(Sequences(log), (std::vector<uint32_t>{2}));
}

TEST(MessageHistoryLog, TextEntriesStoreNoneForEmptyNames) {
    MessageHistoryLog log;
    log.SetCapacity(2);
    // A null text is refused with 1 and takes no slot: the page "x" added next is found at index
    // 0.
    EXPECT_EQ(log.AddText(nullptr, 0, 0, "a", "b", 0), 1);
    ASSERT_EQ(AddPage(log, "x", "", nullptr, 3), 0);
    ASSERT_EQ(AddPage(log, "y", "Kei", "v001", 0), 0);
    const HistoryTextRecord* first = log.GetEntry(0)->Text();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->speaker.empty());
    EXPECT_TRUE(first->voice.empty());
    EXPECT_EQ(first->group, 3);
    EXPECT_EQ(log.GetEntry(1)->Text()->speaker, "Kei");
    EXPECT_EQ(log.GetEntry(1)->Text()->voice, "v001");
}

// Walks one fill through its states. BeginChoices gives 1 for a count of zero and 3 while a fill
// is open. AddChoice gives 1 for a null text, 2 without an open fill and 3 once the announced
// count is reached. EndChoices gives 1 when there is no fill or nothing was added.
TEST(MessageHistoryLog, ChoiceFillCodes) {
    MessageHistoryLog log;
    log.SetCapacity(4);
    int32_t* selected = nullptr;
    EXPECT_EQ(log.BeginChoices(0), 1);
    EXPECT_EQ(log.AddChoice("a", 1), 2);
    EXPECT_EQ(log.EndChoices(&selected), 1);
    ASSERT_EQ(log.BeginChoices(2), 0);
    EXPECT_EQ(log.BeginChoices(2), 3);
    EXPECT_EQ(log.EndChoices(&selected), 1);  // nothing added yet: the fill stays open
    EXPECT_EQ(log.AddChoice(nullptr, 1), 1);
    EXPECT_EQ(log.AddChoice("go left", 1), 0);
    EXPECT_EQ(log.AddChoice("go right", 0), 0);
    EXPECT_EQ(log.AddChoice("stay", 1), 3);
    // The pointer handed out leads into the stored record: the 1 written through it is read back
    // below as the entry's selection. This lets the choice be recorded after the list is already
    // in the log.
    ASSERT_EQ(log.EndChoices(&selected), 0);
    ASSERT_NE(selected, nullptr);
    *selected = 1;
    const HistoryChoiceRecord* c = log.GetEntry(0)->Choices();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->selected, 1);
    ASSERT_EQ(c->items.size(), 2u);
    EXPECT_EQ(c->items[1].text, "go right");
    EXPECT_EQ(c->items[1].attribute, 0);
    EXPECT_EQ(log.EndChoices(&selected), 1);
    EXPECT_EQ(log.BeginChoices(1), 0);  // the earlier fill is closed
}

// With one slot the new page overwrites the list still being filled. The fill has to end with it,
// or AddChoice would write into an entry that is now a text; it returns 2, as if no fill had been
// started.
TEST(MessageHistoryLog, ReplacingTheListBeingFilledEndsTheFill) {
    MessageHistoryLog log;
    log.SetCapacity(1);
    ASSERT_EQ(log.BeginChoices(2), 0);
    ASSERT_EQ(AddPage(log, "over it"), 0);
    EXPECT_EQ(log.AddChoice("late", 1), 2);
}

// Every field that the snapshot test checks gets a value other than zero, so a field that is not
// copied shows.
SpriteSlotSaved Sprite(const char* name, int32_t character, uint32_t priority, int32_t x = 0) {
    SpriteSlotSaved s;
    CopyField(s.name, name);
    s.character = character;
    s.priority = priority;
    s.x = x;
    s.y = 50;
    s.originX = 10;
    s.originY = 5;
    s.tone = 2;
    s.alpha = 128;
    s.zoom = 1.5F;
    s.angle = 90;
    s.pivotX = 7;
    s.pivotY = 8;
    return s;
}

TEST(MessageHistoryLog, SnapshotOrdersSpritesByGroupThenPriority) {
    MessageHistoryLog log;
    log.SetCapacity(2);
    BgSlotSaved bg;
    CopyField(bg.name, "BG01");
    bg.colour = 0x112233;
    bg.tone = 1;
    bg.offsetX = -4;
    bg.zoom = 2.0F;
    bg.angle = 30;
    const SpriteSlotSaved a = Sprite("A", 0, 5), b = Sprite("B", 1, 9), c = Sprite("C", -1, 20),
                          d = Sprite("", 2, 30), e = Sprite("E", 3, 1), f = Sprite("F", 8, 5, 100),
                          g = Sprite("G", 4, 5);
    // C has no character (-1) and D no name. Their priorities, 20 and 30, would put them ahead of
    // B and A, so a missing filter changes the order visibly. The null slot must be skipped too.
    const SpriteSlotSaved* group5[] = {&a, &b, &c, &d, nullptr};
    const SpriteSlotSaved* group3a[] = {&e};
    const SpriteSlotSaved* group3b[] = {&f, &g};
    // Without a background the snapshot is refused with 1 and nothing is stored, so entry 0 below
    // comes from the second call.
    ASSERT_EQ(log.AddSnapshot(nullptr, group5, group3a, group3b), 1);
    ASSERT_EQ(log.AddSnapshot(&bg, group5, group3a, group3b), 0);
    const HistorySnapshotRecord* s = log.GetEntry(0)->Snapshot();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->background, "BG01");
    EXPECT_EQ(s->state.colour, 0x112233u);
    EXPECT_EQ(s->state.offsetX, -4);
    EXPECT_EQ(s->state.zoom, 2.0F);
    EXPECT_EQ(s->state.angle, 30);
    std::vector<std::string> names;
    for (const HistorySnapshotSprite& sp : s->sprites) names.push_back(sp.name);
    // Equal priorities keep slot order; no character or no name is left out.
    EXPECT_EQ(names, (std::vector<std::string>{"F", "G", "B", "A", "E"}));
    // The stored position has the origin taken off: 100 - 10 = 90 and 50 - 5 = 45.
    EXPECT_EQ(s->sprites[0].x, 90);
    EXPECT_EQ(s->sprites[0].y, 45);
    EXPECT_EQ(s->sprites[0].state.tone, 2);
    EXPECT_EQ(s->sprites[0].state.alpha, 128);
    EXPECT_EQ(s->sprites[0].state.pivotY, 8);
}

// A log holding one entry of each kind, with names and without.
void FillMixed(MessageHistoryLog& log) {
    AddPage(log, "hello", "Kei", "v01", 2);
    AddPage(log, "plain");
    log.BeginChoices(2);
    log.AddChoice("yes", 1);
    log.AddChoice("no", 0);
    int32_t* selected = nullptr;
    log.EndChoices(&selected);
    *selected = 0;
    BgSlotSaved bg;
    CopyField(bg.name, "BG02");
    bg.filterLevel = 3;
    // Placed at x 30 with origin 10, so the snapshot holds 20; the restore test relies on that
    // number.
    const SpriteSlotSaved s = Sprite("S1", 0, 4, 30);
    const SpriteSlotSaved* group[] = {&s};
    log.AddSnapshot(&bg, group, {}, {});
}

// Both ends of a range are inclusive. The four entries have sequences 0 to 3, so the loops also
// cover ranges reaching past the newest and 4..4, which matches nothing.
TEST(MessageHistoryLog, SaveSizeMatchesTheBytesForEveryRange) {
    MessageHistoryLog log;
    log.SetCapacity(8);
    FillMixed(log);
    for (uint32_t first = 0; first <= 4; ++first) {
        for (uint32_t last = first; last <= 4; ++last) {
            std::vector<uint8_t> out;
            ASSERT_EQ(log.Save(&out, first, last), 0);
            EXPECT_EQ(out.size(), log.GetSaveSize(first, last)) << first << ".." << last;
        }
    }
}

TEST(MessageHistoryLog, SaveWritesTheStreamTable) {
    MessageHistoryLog log;
    log.SetCapacity(8);
    FillMixed(log);
    std::vector<uint8_t> saved;
    // Sequences 0 to 2 take the two pages and the choice list and leave out the snapshot.
    ASSERT_EQ(log.Save(&saved, 0, 2), 0);
    const auto expected = HistoryStreamWriter()
                              .Text("Kei", "v01", Blob("hello"), 20, 2)
                              .Text("", "", Blob("plain"), 20, 0)
                              .Choices(0, {{1, "yes"}, {0, "no"}})
                              .Finish();
    EXPECT_EQ(saved, expected);
    // A page without speaker or voice: kind, two zero bytes, length, text, height, group.
    const std::vector<uint8_t> plain{0, 0, 0, 5, 0, 0, 0, 'p', 'l', 'a', 'i', 'n', 20, 0, 0, 0, 0};
    // Searched for rather than read at a fixed offset, since the position depends on the length of
    // the entry before it.
    const auto at = std::search(saved.begin(), saved.end(), plain.begin(), plain.end());
    EXPECT_NE(at, saved.end());
}

TEST(MessageHistoryLog, RangeMatchingNothingSavesAnEmptyStream) {
    MessageHistoryLog log;
    log.SetCapacity(8);
    FillMixed(log);
    std::vector<uint8_t> saved;
    ASSERT_EQ(log.Save(&saved, 50, 60), 0);
    // Only the entry count, a four byte zero, is written. Saving nothing is a success, and
    // restoring such a stream empties a log that held four entries.
    EXPECT_EQ(saved, (std::vector<uint8_t>{0, 0, 0, 0}));
    ByteReader in(saved.data(), saved.size());
    EXPECT_EQ(log.Restore(in, true), 0);
    EXPECT_EQ(log.Count(), 0);
}

TEST(MessageHistoryLog, RestoreRebuildsAndSavesTheSameBytes) {
    MessageHistoryLog log;
    log.SetCapacity(8);
    FillMixed(log);
    std::vector<uint8_t> saved;
    log.Save(&saved, log.FirstSequence(), log.LastSequence());
    // One foreign byte behind the stream: exactly one must remain unread after Restore.
    saved.push_back(0xEE);  // what follows the stream

    MessageHistoryLog back;
    back.SetCapacity(8);
    AddPage(back, "old");
    ByteReader in(saved.data(), saved.size());
    ASSERT_EQ(back.Restore(in, true), 0);
    EXPECT_EQ(in.Remaining(), 1u);
    // Numbering starts again at 0, although the page "old" had already used that number in this
    // log.
    EXPECT_EQ(Sequences(back), (std::vector<uint32_t>{0, 1, 2, 3}));
    std::vector<uint8_t> again;
    back.Save(&again, back.FirstSequence(), back.LastSequence());
    // Adds the same trailing byte so that the two buffers can be compared whole.
    again.push_back(0xEE);
    EXPECT_EQ(again, saved);
    const HistorySnapshotRecord* s = back.GetEntry(3)->Snapshot();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->state.filterLevel, 3);
    ASSERT_EQ(s->sprites.size(), 1u);
    EXPECT_EQ(s->sprites[0].x, 20);
    EXPECT_EQ(s->sprites[0].state.zoom, 1.5F);
}

// Four entries for two slots: the stream is still read to its end, and the oldest are the ones
// given up.
TEST(MessageHistoryLog, RestoreKeepsTheNewestWhenTheStreamIsLarger) {
    HistoryStreamWriter w;
    for (const char* t : {"a", "b", "c", "d"}) w.Text("", "", Blob(t), 1, 0);
    const auto stream = w.Finish();
    MessageHistoryLog log;
    log.SetCapacity(2);
    ByteReader in(stream.data(), stream.size());
    ASSERT_EQ(log.Restore(in, true), 0);
    EXPECT_EQ(Texts(log), (std::vector<std::string>{"c", "d"}));
}

// A stream that is not kept must still be consumed to its last byte, or whatever follows it would
// be read from the wrong place. The old page goes even when keep is false.
TEST(MessageHistoryLog, RestoreWithoutKeepSkipsTheStreamExactly) {
    const auto stream = HistoryStreamWriter()
                            .Text("Kei", "v", Blob("t"), 3, 1)
                            .Choices(-1, {{1, "x"}})
                            .Snapshot("BG", {}, {{"S", 1, 2, {}}})
                            .Finish();
    for (int32_t capacity : {5, 0}) {
        for (bool keep : {false, true}) {
            // With room and keep set the entries would be stored. That leaves three combinations:
            // not kept with capacity 5, and capacity 0 with either value of keep.
            if (keep && capacity > 0) continue;
            MessageHistoryLog log;
            log.SetCapacity(capacity);
            if (capacity) AddPage(log, "old");
            auto bytes = stream;
            bytes.push_back(7);
            ByteReader in(bytes.data(), bytes.size());
            EXPECT_EQ(log.Restore(in, keep), 0);
            EXPECT_EQ(in.Position(), stream.size());
            EXPECT_EQ(log.Count(), 0);
        }
    }
}

// The entry read before the unknown kind stays in the log although Restore returns 2. The one
// behind it is lost, as reading cannot continue past a kind of unknown length.
TEST(MessageHistoryLog, RestoreStopsAtAnUnknownKind) {
    const auto stream = HistoryStreamWriter().Text("", "", Blob("kept"), 1, 0).Kind(3).Text("", "", Blob("x"), 1, 0).Finish();
    MessageHistoryLog log;
    log.SetCapacity(4);
    ByteReader in(stream.data(), stream.size());
    EXPECT_EQ(log.Restore(in, true), 2);
    EXPECT_EQ(Texts(log), (std::vector<std::string>{"kept"}));
}

TEST(MessageHistoryLog, EveryCutOfAStreamFailsAndLeavesTheLogEmpty) {
    const auto stream = HistoryStreamWriter()
                            .Text("Kei", "v", Blob("text"), 3, 1)
                            .Choices(0, {{1, "x"}, {0, "yz"}})
                            .Snapshot("BG", {}, {{"S", 1, 2, {}}})
                            .Finish();
    // Cuts at every length from 0, where even the count is missing, to one byte short. Unlike an
    // unknown kind, a cut also discards entries that were read completely, along with the old
    // page.
    for (size_t cut = 0; cut < stream.size(); ++cut) {
        MessageHistoryLog log;
        log.SetCapacity(4);
        AddPage(log, "old");
        ByteReader in(stream.data(), cut);
        EXPECT_EQ(log.Restore(in, true), 2) << cut;
        EXPECT_EQ(log.Count(), 0) << cut;
    }
}

// Lengths alone bound the strings. The name has length 2 and is followed directly by the voice's
// length byte, 0; the item has length 3, covering the byte before the text plus "ab". Reading on
// to a NUL would run past the end of the buffer for the last item.
TEST(MessageHistoryLog, StoredTextsEndAtTheirFieldWithoutANul) {
    // Names whose stored bytes lack the terminator, and a choice item missing its NUL.
    const std::vector<uint8_t> stream{2, 0, 0, 0,                         // two entries
                                      0, 2, 'K', 'e', 0, 0, 0, 0, 0,      // text: name "Ke", no voice, empty blob
                                      0, 0, 0, 0, 0,                      // height, group
                                      1, 1, 0, 0, 0, 0, 0, 0, 0, 3, 1, 'a', 'b'};  // one item "ab"
    MessageHistoryLog log;
    log.SetCapacity(4);
    ByteReader in(stream.data(), stream.size());
    ASSERT_EQ(log.Restore(in, true), 0);
    ASSERT_EQ(log.Count(), 2);
    EXPECT_EQ(log.GetEntry(0)->Text()->speaker, "Ke");
    EXPECT_EQ(log.GetEntry(1)->Choices()->items.at(0).text, "ab");
}

}  // namespace
}  // namespace pmk
