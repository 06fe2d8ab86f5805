/*
 * Fills a MessageHistoryLog with pages, choices and a snapshot, then reads it back through
 * MessageHistorySource. GetEntry turns a logged entry into a view by index, counted from the
 * oldest entry still kept, and PaintSnapshot draws an entry that is a snapshot.
 */
#include "adv/text/MessageHistorySource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "adv/text/MessageHistoryLog.h"
#include "graphics/ImageSurface.h"

namespace pmk {
namespace {

const uint8_t kBlob[] = {'a', 'b'};

TEST(MessageHistorySource, ShowsTheLogsEntriesOldestFirst) {
    MessageHistoryLog log;
    ASSERT_EQ(log.SetCapacity(3), 0);
    ASSERT_EQ(log.AddText(kBlob, 2, 90, "Old", "V0", 0), 0);  // given way to the newer ones
    ASSERT_EQ(log.AddText(kBlob, 2, 40, "Ann", "V1", 3), 0);
    ASSERT_EQ(log.BeginChoices(2), 0);
    ASSERT_EQ(log.AddChoice("yes", 1), 0);
    ASSERT_EQ(log.AddChoice("no", 0), 0);
    // EndChoices hands out a pointer into the log, so a selection made later is written straight
    // to the entry and the view reports it.
    int32_t* selected = nullptr;
    ASSERT_EQ(log.EndChoices(&selected), 0);
    *selected = 1;
    BgSlotSaved bg;
    bg.colour = 0xFF0000FF;
    ASSERT_EQ(log.AddSnapshot(&bg, {}, {}, {}), 0);

    MessageHistorySource source(log);
    ASSERT_EQ(source.EntryCount(), 3);
    HistoryItemView e;
    ASSERT_TRUE(source.GetEntry(0, &e));
    EXPECT_EQ(e.kind, HistoryItemView::kText);
    EXPECT_STREQ(e.name, "Ann");
    EXPECT_STREQ(e.voice, "V1");
    EXPECT_EQ(std::string(e.blob.begin(), e.blob.end()), "ab");
    EXPECT_EQ(e.height, 40);
    EXPECT_EQ(e.group, 3);

    ASSERT_TRUE(source.GetEntry(1, &e));
    EXPECT_EQ(e.kind, HistoryItemView::kChoices);
    ASSERT_EQ(e.items.size(), 2u);
    // An item is one flag byte followed by its zero-terminated text, hence the + 1 below.
    EXPECT_EQ(e.items[0][0], 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(e.items[0] + 1), "yes");
    EXPECT_EQ(e.items[1][0], 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(e.items[1] + 1), "no");
    EXPECT_EQ(e.selected, 1);
    const uint8_t* first = e.items[0];
    ASSERT_TRUE(source.GetEntry(1, &e));
    EXPECT_EQ(e.items[0], first) << "the items stay where they were handed out";

    ASSERT_TRUE(source.GetEntry(2, &e));
    EXPECT_EQ(e.kind, HistoryItemView::kSnapshot);
    // Valid indexes run from 0 to 2 here; outside them GetEntry returns false.
    EXPECT_FALSE(source.GetEntry(3, &e));
    EXPECT_FALSE(source.GetEntry(-1, &e));

    ImageSurface picture;
    ASSERT_EQ(picture.Create(1024, 576, 32, 0), 0);
    EXPECT_EQ(source.PaintSnapshot(0, &picture), 1) << "a page has no picture";
    EXPECT_EQ(source.PaintSnapshot(2, &picture), 0);
    // The snapshot has no picture, so its colour 0xFF0000FF fills the target; the mask drops the
    // alpha.
    EXPECT_EQ(picture.GetPixel(5, 5) & 0xFFFFFF, 0x0000FFu);
}

TEST(MessageHistorySource, PagesWithoutSpeakerOrVoiceHaveNone) {
    MessageHistoryLog log;
    ASSERT_EQ(log.SetCapacity(1), 0);
    ASSERT_EQ(log.AddText(kBlob, 2, 10, "", nullptr, 0), 0);
    MessageHistorySource source(log);
    HistoryItemView e;
    ASSERT_TRUE(source.GetEntry(0, &e));
    // Readers must test both pointers before using them as strings.
    EXPECT_EQ(e.name, nullptr);
    EXPECT_EQ(e.voice, nullptr);
}

}  // namespace
}  // namespace pmk
