/*
 * Tests the backlog a text printer keeps of its messages: a ring of pages, the choices stored with
 * them, and the saved block. Messages go in as records through SetText, and pages are read back by
 * index, oldest first, or become the printer's current text when shown. Choices wait in the
 * printer until the next text, or a page being shown, stores them in the newest page. Save and
 * Load turn the ring into bytes and back, checked against blocks put together by the test support
 * code.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "tests/support/MessageRecords.h"
#include "text_ui/text/TextPrinterBase.h"

namespace pmk {
namespace {

using testsupport::BacklogBlock;
using testsupport::BacklogPageBytes;
using testsupport::ChoiceRecord;
using testsupport::MessageRecord;
using testsupport::PackedChoiceLines;

void Say(TextPrinterBase& printer, const std::string& text, int16_t number = 0, uint8_t kind = 0) {
    const auto record = MessageRecord(kind, number).Text(text).End().Bytes();
    ASSERT_EQ(printer.SetText(record.data(), record.size()), 0);
}

std::vector<std::string> Bodies(const TextPrinterBase& printer) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < printer.BacklogPageCount(); ++i) {
        const BacklogPage* page = printer.GetBacklogPage(i);
        out.push_back(page && page->body ? page->body->Data() : "<none>");
    }
    return out;
}

class Backlog : public ::testing::Test {
protected:
    // Pages are added only with the backlog on and a capacity above zero, so both are set.
    void SetUp() override {
        printer.SetBacklogEnabled(true);
        printer.SetBacklogCapacity(3);
    }
    std::vector<uint8_t> Saved() const {
        std::vector<uint8_t> out;
        printer.Save(out);
        return out;
    }
    int Load(const std::vector<uint8_t>& block, bool keep = true) {
        ByteReader reader(block.data(), block.size());
        return printer.Load(&reader, keep);
    }
    TextPrinterBase printer;
};

TEST_F(Backlog, RingKeepsTheNewestPagesAndShowsTheLast) {
    for (int i = 1; i <= 5; ++i) Say(printer, "m" + std::to_string(i), static_cast<int16_t>(i));
    // Five messages in three places push out m1 and m2. Index 0 means the oldest page still kept,
    // so it now names message 3.
    EXPECT_EQ(Bodies(printer), (std::vector<std::string>{"m3", "m4", "m5"}));
    EXPECT_EQ(printer.ShownBacklogPage(), 2);
    EXPECT_EQ(printer.GetBacklogPage(0)->number, 3);
}

TEST_F(Backlog, PagingStopsAtTheEnds) {
    for (int i = 1; i <= 5; ++i) Say(printer, "m" + std::to_string(i));
    // A jump is clamped and counts as success: 2 - 10 becomes 0, and page 99 below becomes 2. A
    // single step past either end returns -1 and leaves the shown page alone.
    EXPECT_EQ(printer.ScrollBacklog(-10), 0);
    EXPECT_EQ(printer.ShownBacklogPage(), 0);
    EXPECT_STREQ(printer.Body(), "m3");
    EXPECT_EQ(printer.ShowBacklogPrevious(), -1);
    EXPECT_EQ(printer.ShownBacklogPage(), 0);
    EXPECT_EQ(printer.ShowBacklogNext(), 0);
    EXPECT_STREQ(printer.Body(), "m4");
    EXPECT_EQ(printer.ShowBacklogPage(99), 0);
    EXPECT_EQ(printer.ShowBacklogNext(), -1);
    EXPECT_STREQ(printer.Body(), "m5");
    EXPECT_EQ(printer.ShowBacklogOldest(), 0);
    EXPECT_STREQ(printer.Body(), "m3");

    TextPrinterBase empty;
    EXPECT_EQ(empty.ShowBacklogPrevious(), -1);
    EXPECT_EQ(empty.ScrollBacklog(1), -1);
    EXPECT_EQ(empty.ShowBacklogNewest(), -1);
}

TEST_F(Backlog, ChoicesReachTheirPageWithTheNextTextOnce) {
    Say(printer, "ask");
    const auto record = ChoiceRecord(0, 70, {{"yes", 0}, {"no", 0}});
    ASSERT_EQ(printer.SetChoices(record.data(), record.size()), 0);
    ASSERT_EQ(printer.AddChoice("maybe"), 0);
    // The result has to be set before the next text, because that text is what copies the choices
    // and the result into the page of "ask".
    printer.SetChoiceResult(1);
    EXPECT_EQ(printer.GetBacklogPage(0)->choices, nullptr) << "not before the next text";
    Say(printer, "answer");
    const BacklogPage* asked = printer.GetBacklogPage(0);
    ASSERT_NE(asked->choices, nullptr);
    EXPECT_EQ(std::string(asked->choices->Data(), asked->choices->Size()), PackedChoiceLines({"yes", "no", "maybe"}));
    EXPECT_EQ(asked->choiceCount, 3);
    EXPECT_EQ(asked->selectedChoice, 1);
    EXPECT_EQ(asked->choiceNumber, 70);
    EXPECT_EQ(printer.GetBacklogPage(1)->choices, nullptr);
    // Without this rule the choices of "ask" would be copied into the page of "answer" as well.
    EXPECT_EQ(printer.SaveChoicesToBacklog(), 0) << "stale choices are not saved again";
    EXPECT_EQ(printer.GetBacklogPage(1)->choices, nullptr);

    // Showing the page brings its choices back as the current ones.
    ASSERT_EQ(printer.ShowBacklogOldest(), 0);
    EXPECT_EQ(printer.ChoiceCount(), 3);
    EXPECT_STREQ(printer.GetChoice(2), "maybe");
    EXPECT_EQ(printer.ChoiceResult(), 1);
}

TEST_F(Backlog, NewestPageWithChoicesRefusesNewChoices) {
    Say(printer, "ask");
    ASSERT_EQ(printer.AddChoice("a"), 0);
    // Paging away saves the choices into the newest page, which then keeps them.
    ASSERT_EQ(printer.ShowBacklogNewest(), 0);
    ASSERT_NE(printer.GetBacklogPage(0)->choices, nullptr);
    // The newest page already has its set of choices, so -2 refuses more until a new text adds a
    // page. A result set in the meantime goes straight into the stored page.
    EXPECT_EQ(printer.AddChoice("b"), -2);
    const auto record = ChoiceRecord(0, 1, {{"x", 0}});
    EXPECT_EQ(printer.SetChoices(record.data(), record.size()), -2);
    printer.SetChoiceResult(4);
    EXPECT_EQ(printer.GetBacklogPage(0)->selectedChoice, 4);
    Say(printer, "next");
    EXPECT_EQ(printer.AddChoice("b"), 0);
}

TEST_F(Backlog, EmptyBacklogSavesOneZeroWord) {
    EXPECT_EQ(printer.GetSaveSize(), 4u);
    EXPECT_EQ(Saved(), (std::vector<uint8_t>{0, 0, 0, 0}));
    TextPrinterBase off;
    EXPECT_EQ(off.GetSaveSize(), 4u);
}

std::vector<BacklogPageBytes> TwoPages() {
    BacklogPageBytes first;
    // The lengths count the closing NUL, 3 + 1 = 4 for "Ann", because the texts are stored with
    // it. The second page has neither caption nor choices, so the block covers both shapes.
    first.caption = std::string("Ann\0", 4);
    first.body = std::string("Hello&\0", 7);
    first.kind = 1;
    first.number = 512;
    first.choices = PackedChoiceLines({"left", "right"});
    first.choiceCount = 2;
    first.selected = 1;
    first.mode = 0;
    first.choiceNumber = -3;
    BacklogPageBytes second;
    second.body = std::string("Bye\0", 4);
    second.number = 513;
    return {first, second};
}

TEST_F(Backlog, BlockWithChoicesMatchesTheWriterAndLoadsBackWhole) {
    const auto block = BacklogBlock(TwoPages()).bytes;
    ASSERT_EQ(Load(block), 0);
    EXPECT_EQ(printer.BacklogPageCount(), 2);
    EXPECT_EQ(printer.ShownBacklogPage(), 1);
    // This printer has capacity 3 and the writer below has 4, yet both give the same bytes, so the
    // capacity is not part of the block.
    EXPECT_EQ(Saved(), block);
    EXPECT_EQ(printer.GetSaveSize(), block.size());

    ASSERT_EQ(printer.ShowBacklogOldest(), 0);
    char name[8];
    // The returned length includes the NUL: 4 for "Ann".
    EXPECT_EQ(printer.GetTextPart(1, name, sizeof name), 4);
    EXPECT_STREQ(name, "Ann");
    EXPECT_STREQ(printer.Body(), "Hello&");
    EXPECT_EQ(printer.MessageKind(), 1);
    EXPECT_EQ(printer.MessageNumber(), 512);
    EXPECT_STREQ(printer.GetChoice(1), "right");
    EXPECT_EQ(printer.ChoiceResult(), 1);
    EXPECT_EQ(printer.ChoiceNumber(), -3);

    // And what the printer wrote itself comes back the same.
    TextPrinterBase writer;
    writer.SetBacklogEnabled(true);
    writer.SetBacklogCapacity(4);
    // The part between '#' and '$' becomes the caption, which leaves "Hello&" as the body.
    Say(writer, "#Ann$Hello&", 512, 1);
    const auto choices = ChoiceRecord(0, -3, {{"left", 0}, {"right", 0}});
    ASSERT_EQ(writer.SetChoices(choices.data(), choices.size()), 0);
    writer.SetChoiceResult(1);
    Say(writer, "Bye", 513);
    std::vector<uint8_t> written;
    writer.Save(written);
    EXPECT_EQ(written, block);
}

TEST_F(Backlog, EveryCutOfTheBlockFailsAndLeavesTheBacklogEmpty) {
    const auto block = BacklogBlock(TwoPages()).bytes;
    // Every shorter prefix is tried, from no bytes up to one byte missing. A failed load also
    // drops the page that was there before, but the printer stays usable, as the next round's Say
    // adds a page again.
    for (size_t n = 0; n < block.size(); ++n) {
        Say(printer, "before");
        ASSERT_EQ(printer.BacklogPageCount(), 1);
        const std::vector<uint8_t> cut(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_EQ(Load(cut), 1) << "cut at " << n;
        EXPECT_EQ(printer.BacklogPageCount(), 0) << "cut at " << n;
        EXPECT_EQ(printer.ShowBacklogNewest(), -1);
    }
    EXPECT_EQ(printer.Load(nullptr, true), 1);
}

TEST_F(Backlog, FivePagesLoadedIntoThreeKeepTheNewest) {
    std::vector<BacklogPageBytes> pages(5);
    for (int i = 0; i < 5; ++i) {
        // The NUL is added by hand because the stored body includes it and std::to_string gives
        // none.
        pages[static_cast<size_t>(i)].body = "p" + std::to_string(i) + std::string(1, '\0');
        pages[static_cast<size_t>(i)].number = static_cast<int16_t>(i);
    }
    const auto block = BacklogBlock(pages).bytes;
    ASSERT_EQ(Load(block), 0);
    EXPECT_EQ(Bodies(printer), (std::vector<std::string>{"p2", "p3", "p4"}));
    EXPECT_EQ(printer.ShownBacklogPage(), 2);
    // The ring is full: the next page replaces the oldest.
    Say(printer, "new");
    EXPECT_EQ(Bodies(printer), (std::vector<std::string>{"p3", "p4", "new"}));

    // Without keep the pages are read past and the backlog emptied.
    ByteReader reader(block.data(), block.size());
    EXPECT_EQ(printer.Load(&reader, false), 0);
    // The pages must be read to their end even when they are dropped, so that whatever follows
    // them in a larger stream is read from the right place.
    EXPECT_EQ(reader.Remaining(), 0u);
    EXPECT_EQ(printer.BacklogPageCount(), 0);
}

TEST_F(Backlog, ShownTextOutlivesTheBacklogBeingCleared) {
    Say(printer, "#Who$first");
    Say(printer, "second");
    ASSERT_EQ(printer.ShowBacklogOldest(), 0);
    // Capacity 0 drops the pages. The printer must therefore hold the shown text itself and not
    // reach it through its page. The five character tokens below are the letters of "first".
    printer.SetBacklogCapacity(0);
    EXPECT_STREQ(printer.Body(), "first");
    EXPECT_STREQ(printer.Caption(), "Who");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(printer.NextToken(), kTokenCharacter);
    EXPECT_EQ(printer.NextToken(), kTokenTextEnd);
}

TEST_F(Backlog, OffOrWithoutCapacityAddsNoPages) {
    printer.SetBacklogEnabled(false);
    Say(printer, "a");
    EXPECT_EQ(printer.BacklogPageCount(), 0);
    EXPECT_EQ(printer.AddBacklogPage(), -1);
    printer.SetBacklogEnabled(true);
    // A negative capacity counts as no room, the same as zero.
    printer.SetBacklogCapacity(-2);
    EXPECT_EQ(printer.AddBacklogPage(), -1);
    EXPECT_EQ(printer.GetSaveSize(), 4u);
}

TEST_F(Backlog, HugeCapacitiesCostNothingUntilUsed) {
    // Memory must grow with the pages and choices really added; reserving INT32_MAX of them up
    // front would fail.
    printer.SetBacklogCapacity(INT32_MAX);
    printer.SetChoiceCapacity(INT32_MAX);
    for (int i = 1; i <= 4; ++i) Say(printer, "m" + std::to_string(i));
    for (int i = 0; i < 20; ++i) ASSERT_EQ(printer.AddChoice("c"), 0);
    Say(printer, "m5");
    EXPECT_EQ(Bodies(printer), (std::vector<std::string>{"m1", "m2", "m3", "m4", "m5"}));
    // Index 3 is m4, the newest page while the 20 choices were added. The arrival of m5 stored
    // them there.
    EXPECT_EQ(printer.GetBacklogPage(3)->choiceCount, 20);
    std::vector<uint8_t> block;
    printer.Save(block);
    TextPrinterBase other;
    // The capacity has to be set before Load, since it limits how many of the loaded pages are
    // kept.
    other.SetBacklogCapacity(INT32_MAX);
    ByteReader reader(block.data(), block.size());
    ASSERT_EQ(other.Load(&reader, true), 0);
    EXPECT_EQ(Bodies(other), Bodies(printer));
}

}  // namespace
}  // namespace pmk
