/*
 * Feeds message and choice records built in memory to TextPrinterBase and checks what it reads
 * back. A message goes in through SetText; its caption is then read with GetTextPart, while
 * NextToken and NextCommand walk its body with one shared reader and leave what they find in
 * QuotedString, CommandValue and DataGroup. Choices take a separate path, one by one through
 * AddChoice or as a whole record through SetChoices. Broken input is covered too: a refused token
 * must leave the reader where it stood.
 */
#include "text_ui/text/TextPrinterBase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/MessageRecords.h"

namespace pmk {
namespace {

using testsupport::ChoiceLine;
using testsupport::ChoiceRecord;
using testsupport::FakeScriptStrings;
using testsupport::MessageRecord;

// Answers IsMessageRead from a flag and logs the MarkMessageRead calls, so a test can see when the
// printer marks a message and with which kind and number.
class RecordingPrinter : public TextPrinterBase {
public:
    bool IsMessageRead(uint8_t, int16_t) override { return readBefore; }
    void MarkMessageRead(uint8_t kind, int16_t number) override { marks.emplace_back(kind, number); }
    bool readBefore = false;
    std::vector<std::pair<uint8_t, int16_t>> marks;
};

// Callers often pass a temporary record that is gone once the statement ends, so the reads that
// follow depend on the printer holding its own text.
int SetText(TextPrinterBase& printer, const std::vector<uint8_t>& record) {
    return printer.SetText(record.data(), record.size());
}

// The returned size includes the NUL, so 0 means there is no such part, while an empty part gives
// 1 and an empty string. A part that needs more than 64 bytes would not be written and would look
// empty here.
std::string Part(const TextPrinterBase& printer, int n) {
    char buffer[64] = {};
    const int32_t size = printer.GetTextPart(n, buffer, sizeof buffer);
    return size ? std::string(buffer) : std::string("<none>");
}

TEST(TextPrinterBase, CaptionPartsThenCharactersPageEndAndTextEndWithReadMarks) {
    for (bool readBefore : {false, true}) {
        RecordingPrinter printer;
        printer.readBefore = readBefore;
        ASSERT_EQ(SetText(printer, MessageRecord(1, 300).Text("#NAME\\X$Hello&").End().Bytes()), 0);
        EXPECT_EQ(Part(printer, 1), "NAME");
        EXPECT_EQ(printer.GetTextPart(1, nullptr, 0), 5);
        EXPECT_EQ(Part(printer, 2), "X");
        EXPECT_EQ(Part(printer, 0), "NAME\\X");
        EXPECT_EQ(printer.GetTextPart(3, nullptr, 0), 0);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(printer.NextToken(), kTokenCharacter);
        EXPECT_TRUE(printer.marks.empty());
        EXPECT_EQ(printer.NextToken(), kTokenPageEnd);
        EXPECT_EQ(printer.NextToken(), kTokenTextEnd);
        // The message is marked once at the page end and again at the text end, both times with
        // the record's own kind 1 and number 300; a message read before gets no marks.
        const std::vector<std::pair<uint8_t, int16_t>> expected{{1, 300}, {1, 300}};
        EXPECT_EQ(printer.marks, readBefore ? decltype(expected){} : expected) << "read before " << readBefore;
    }
}

TEST(TextPrinterBase, TokenWalks) {
    struct Case {
        const char* name;
        std::vector<uint8_t> record;
        // NextToken's results: 0 a character, 1 a plain wait, 2 a wait right before a page end, 3
        // a wait right before the text end, 4 a page end, 5 the text end, 6 a quoted string, 7 a
        // command, 8 a data group.
        std::vector<int> tokens;  // up to the text end or the first -1
    };
    // A backslash right after a command, quoted string or data group yields no token. The group's
    // payload holds '$', NUL and '&', so it has to be passed by its length and not scanned. A lead
    // byte before the NUL must not take the NUL as its second half, or the walk would run past the
    // end.
    const Case cases[] = {
        {"dollars after the caption are skipped", MessageRecord(0, 1).Text("#N$$$&A").End().Bytes(), {0, 5}},
        {"dollars in the body wait twice", MessageRecord(0, 1).Text("A$$B").End().Bytes(), {0, 1, 1, 0, 5}},
        {"wait before the end", MessageRecord(0, 1).Text("A$").End().Bytes(), {0, 3, 5}},
        {"wait before a page end", MessageRecord(0, 1).Text("$&B").End().Bytes(), {2, 4, 0, 5}},
        {"double '<' is one character", MessageRecord(0, 1).Text("<<").End().Bytes(), {0, 5}},
        {"letters in a command", MessageRecord(0, 1).Text("<ab>").End().Bytes(), {-1}},
        {"empty quoted string", MessageRecord(0, 1).Text("<\"\">").End().Bytes(), {-1}},
        {"unclosed quoted string", MessageRecord(0, 1).Text("<\"Hi>").End().Bytes(), {-1}},
        {"quote not followed by '>'", MessageRecord(0, 1).Text("<\"Hi\"x>").End().Bytes(), {-1}},
        {"quoted string then backslash", MessageRecord(0, 1).Text("<\"Hi\">\\Z").End().Bytes(), {6, 0, 5}},
        {"empty command", MessageRecord(0, 1).Text("<>A").End().Bytes(), {7, 0, 5}},
        {"command then backslash", MessageRecord(0, 1).Text("< 0x10 >\\").End().Bytes(), {7, 5}},
        {"two-byte character", MessageRecord(0, 1).Text("\x82\xa0").End().Bytes(), {0, 5}},
        {"two-byte character with a '<' trail stays whole", MessageRecord(0, 1).Text("\x81<").End().Bytes(), {0, 5}},
        {"'[' and a letter", MessageRecord(0, 1).Text("[a").End().Bytes(), {0, 5}},
        {"data group then backslash",
         MessageRecord(0, 1).DataGroup(7, {'$', 0, '&'}).Text("\\A").End().Bytes(), {8, 0, 5}},
        {"a lead byte before the NUL is one character", MessageRecord(0, 1).Text("A\x82").End().Bytes(), {0, 0, 5}},
    };
    for (const Case& c : cases) {
        TextPrinterBase printer;
        ASSERT_EQ(SetText(printer, c.record), 0) << c.name;
        std::vector<int> got;
        while (got.size() < 20) {
            const char* before = printer.ReadPointer();
            got.push_back(printer.NextToken());
            if (got.back() == -1) {
                EXPECT_EQ(printer.ReadPointer(), before) << c.name << ": -1 keeps the reader";
                break;
            }
            if (got.back() == kTokenTextEnd) {
                EXPECT_EQ(printer.NextToken(), kTokenTextEnd) << c.name << ": the end stays";
                break;
            }
        }
        EXPECT_EQ(got, c.tokens) << c.name;
    }
}

TEST(TextPrinterBase, QuotedStringCommandValueAndDataGroupAreKept) {
    TextPrinterBase printer;
    ASSERT_EQ(SetText(printer, MessageRecord(0, 1)
                                   .Text("<\"Hi\">\\<-12><>")
                                   .DataGroup(0x01020304, {9, 8})
                                   .End()
                                   .Bytes()),
              0);
    EXPECT_EQ(printer.QuotedString(), nullptr);
    EXPECT_EQ(printer.NextToken(), kTokenQuoted);
    EXPECT_STREQ(printer.QuotedString(), "Hi");
    EXPECT_EQ(printer.NextToken(), kTokenCommand);
    EXPECT_EQ(printer.CommandValue(), -12);
    EXPECT_EQ(printer.NextToken(), kTokenCommand);
    EXPECT_EQ(printer.CommandValue(), -12) << "a command without a number keeps the last value";
    EXPECT_EQ(printer.NextToken(), kTokenDataGroup);
    // A group is kept as its 32-bit number, low byte first, then a 16-bit length, then the
    // payload: 0x01020304 gives 4, 3, 2, 1, the length gives 2, 0, and 9, 8 follow.
    const uint8_t expected[] = {4, 3, 2, 1, 2, 0, 9, 8};
    ASSERT_NE(printer.DataGroup(), nullptr);
    EXPECT_EQ(std::memcmp(printer.DataGroup(), expected, sizeof expected), 0);
}

TEST(TextPrinterBase, DataGroupOrQuotedStringPastTheRecordIsRefused) {
    // A group claiming 200 bytes in a record that ends after 3 of them.
    std::vector<uint8_t> record = MessageRecord(0, 1).Text("A").DataGroup(0, std::vector<uint8_t>(200, 'x')).Bytes();
    // Only the payload is shortened; the length field still says 200, so the reader has to check
    // it against what is left of the record.
    record.resize(record.size() - 197);
    TextPrinterBase printer;
    ASSERT_EQ(SetText(printer, record), 0);
    EXPECT_EQ(printer.NextToken(), kTokenCharacter);
    const char* at = printer.ReadPointer();
    EXPECT_EQ(printer.NextToken(), -1);
    EXPECT_EQ(printer.NextCommand(0), -1);
    EXPECT_EQ(printer.ReadPointer(), at);

    // A quoted string whose record ends before its closing quote (no NUL at all).
    const std::vector<uint8_t> open = MessageRecord(0, 1).Text("<\"Hello").Bytes();
    ASSERT_EQ(SetText(printer, open), 0);
    EXPECT_EQ(printer.NextToken(), -1);
    EXPECT_LE(printer.BodySize(), open.size());
}

// With no '$' the caption runs to the NUL, and the body must be empty rather than begin with the
// bytes of "NEXT&".
TEST(TextPrinterBase, CaptionWithoutDollarHasAnEmptyBody) {
    TextPrinterBase printer;
    // The bytes after the record's NUL belong to something else.
    ASSERT_EQ(SetText(printer, MessageRecord(0, 1).Text("#NAME").End().Text("NEXT&").End().Bytes()), 0);
    EXPECT_EQ(Part(printer, 1), "NAME");
    EXPECT_EQ(printer.NextToken(), kTokenTextEnd);
}

// NextCommand(n) passes over text, waits and the first n commands or groups, then reads the next
// one. Its results have their own numbering: 1 page end, 2 text end, 3 quoted string, 4 command, 8
// data group, -1 malformed.
TEST(TextPrinterBase, NextCommandSkipsCommandsAndGroups) {
    struct Case {
        const char* name;
        std::vector<uint8_t> record;
        int n;
        int result;
        int32_t value;
        const char* quoted;
    };
    // With n 1, <5> is skipped and the quoted string after it answers 3. With n -1 both <1> and
    // <2> are passed and the '&' stops the run with 1. A skipped command still needs its closing
    // '>', so "<1" fails.
    const Case cases[] = {
        {"first command", MessageRecord(0, 1).Text("ab<5>").End().Bytes(), 0, 4, 5, nullptr},
        {"skip one then quoted", MessageRecord(0, 1).Text("<5><\"Q\">").End().Bytes(), 1, 3, 0, "Q"},
        {"skip a group then command", MessageRecord(0, 1).DataGroup(1, {'>', 0}).Text("<7>").End().Bytes(), 1, 4, 7,
         nullptr},
        {"group at n 0", MessageRecord(0, 1).Text("$x").DataGroup(1, {}).End().Bytes(), 0, 8, 0, nullptr},
        {"negative n runs to the page end", MessageRecord(0, 1).Text("<1>a<2>&<3>").End().Bytes(), -1, 1, 0, nullptr},
        {"text end", MessageRecord(0, 1).Text("a<1>").End().Bytes(), 1, 2, 0, nullptr},
        {"unclosed skipped command", MessageRecord(0, 1).Text("<1").End().Bytes(), 1, -1, 0, nullptr},
        {"malformed command at n 0", MessageRecord(0, 1).Text("<x>").End().Bytes(), 0, -1, 0, nullptr},
    };
    for (const Case& c : cases) {
        RecordingPrinter printer;
        ASSERT_EQ(SetText(printer, c.record), 0) << c.name;
        const char* before = printer.ReadPointer();
        EXPECT_EQ(printer.NextCommand(c.n), c.result) << c.name;
        if (c.result == 4) {
            EXPECT_EQ(printer.CommandValue(), c.value) << c.name;
        }
        if (c.quoted) {
            EXPECT_STREQ(printer.QuotedString(), c.quoted) << c.name;
        }
        if (c.result == -1) {
            EXPECT_EQ(printer.ReadPointer(), before) << c.name;
        }
        // Running into a page end or the text end marks the message just as NextToken does;
        // stopping at a command or failing does not.
        EXPECT_EQ(printer.marks.size(), c.result == 1 || c.result == 2 ? 1u : 0u) << c.name;
    }
}

TEST(TextPrinterBase, TextPartTooLongForTheBufferWritesNothing) {
    TextPrinterBase printer;
    ASSERT_EQ(SetText(printer, MessageRecord(0, 1).Text("#LONGNAME\\B$x").End().Bytes()), 0);
    char buffer[8];
    std::memset(buffer, '*', sizeof buffer);
    // Eight letters and the NUL need 9 bytes, one more than the buffer has. The needed size comes
    // back and not a byte is written, so a caller can retry with enough room.
    EXPECT_EQ(printer.GetTextPart(1, buffer, sizeof buffer), 9);
    EXPECT_EQ(std::string(buffer, sizeof buffer), "********");
    char exact[9];
    EXPECT_EQ(printer.GetTextPart(1, exact, sizeof exact), 9);
    EXPECT_STREQ(exact, "LONGNAME");

    // An empty caption is still a caption: part 0 is an empty string of size 1, while part 1 does
    // not exist and gives 0.
    ASSERT_EQ(SetText(printer, MessageRecord(0, 1).Text("#$x").End().Bytes()), 0);
    EXPECT_EQ(printer.GetTextPart(0, buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(printer.GetTextPart(1, buffer, sizeof buffer), 0);
}

TEST(TextPrinterBase, SubstitutionsExpandThroughTheResolver) {
    FakeScriptStrings memory;
    // Kind 0 names the address of a string; kind 1 names a word holding that address, so 0x20000
    // leads to 0x10100 and "Bob".
    memory.PutString(0x10000, "Ann");
    memory.PutWord(0x20000, 0x10100);
    memory.PutString(0x10100, "Bob");
    memory.PutUnterminated(0x10200, "Zed");
    TextPrinterBase printer;
    printer.SetResolver(&memory);
    const auto record = MessageRecord(0, 1)
                            .Text("#")
                            .Substitution(0, 0x10000)
                            .Text("\\x$[")
                            .Substitution(1, 0x20000)
                            .Text("|")
                            .Substitution(0, 0x30000)  // refused
                            .Substitution(0, 0x10200)  // no NUL
                            .Text("]")
                            .End()
                            .Bytes();
    ASSERT_EQ(SetText(printer, record), 0);
    EXPECT_EQ(Part(printer, 1), "Ann");
    EXPECT_STREQ(printer.Body(), "[Bob|]");
    // Six characters and the NUL; the refused and the unterminated string add nothing between '|'
    // and ']'.
    EXPECT_EQ(printer.BodySize(), 7u);

    // A substitution cut by the record's end expands to nothing.
    std::vector<uint8_t> cut = MessageRecord(0, 1).Text("A").Substitution(0, 0x10000).Bytes();
    cut.pop_back();
    ASSERT_EQ(SetText(printer, cut), 0);
    EXPECT_STREQ(printer.Body(), "A");
}

TEST(TextPrinterBase, RefusesWhileDisabledAndKeepsTheText) {
    TextPrinterBase printer;
    ASSERT_EQ(SetText(printer, MessageRecord(0, 1).Text("A").End().Bytes()), 0);
    printer.SetTextEnabled(false);
    EXPECT_EQ(SetText(printer, MessageRecord(0, 1).Text("B").End().Bytes()), -1);
    EXPECT_STREQ(printer.Body(), "A");
    // The disabled state is checked before the data: null gives -1 here but 1 once text is enabled
    // again, and that accepted call also drops the "A".
    EXPECT_EQ(printer.SetText(nullptr, 0), -1);
    printer.SetTextEnabled(true);
    EXPECT_EQ(printer.SetText(nullptr, 0), 1);
    EXPECT_EQ(printer.NextToken(), -1);
}

TEST(TextPrinterBase, AddedChoicesAreBoundedByLengthAndCapacity) {
    TextPrinterBase printer;
    // A text of 252 bytes fits and 253 is refused with 3. Neither that one nor the null text,
    // refused with 1, takes up a slot, so seven more choices still fit.
    EXPECT_EQ(printer.AddChoice(std::string(252, 'a').c_str()), 0);
    EXPECT_EQ(printer.AddChoice(std::string(253, 'b').c_str()), 3);
    EXPECT_EQ(printer.AddChoice(nullptr), 1);
    for (int i = 1; i < 8; ++i) EXPECT_EQ(printer.AddChoice("c"), 0);
    EXPECT_EQ(printer.AddChoice("ninth"), 2);
    EXPECT_EQ(printer.ChoiceCount(), 8);
    printer.SetChoicesEnabled(false);
    // The list is still full, yet the answer is -1 and not 2: being disabled is checked first.
    EXPECT_EQ(printer.AddChoice("x"), -1);
}

TEST(TextPrinterBase, ChoiceRecordKeepsAsManyLinesAsTheCapacity) {
    std::vector<ChoiceLine> lines;
    for (int i = 0; i < 12; ++i) lines.push_back({"line" + std::to_string(i), 0});
    const auto record = ChoiceRecord(1, 40, lines);
    TextPrinterBase printer;
    ASSERT_EQ(printer.SetChoices(record.data(), record.size()), 0);
    EXPECT_EQ(printer.ChoiceCount(), 8);
    EXPECT_EQ(printer.ChoiceMode(), 1);
    EXPECT_EQ(printer.ChoiceNumber(), 40);
    EXPECT_EQ(printer.StoredChoiceCount(), 12);
    EXPECT_STREQ(printer.GetChoice(7), "line7");
    EXPECT_EQ(printer.GetChoice(8), nullptr);
    char small[5];
    char big[16];
    // The text needs 6 bytes with its NUL, so 5 are refused with 3; an index past the last kept
    // choice gives 1.
    EXPECT_EQ(printer.CopyChoice(3, small, sizeof small), 3);
    EXPECT_EQ(printer.CopyChoice(3, big, sizeof big), 0);
    EXPECT_STREQ(big, "line3");
    EXPECT_EQ(printer.CopyChoice(8, big, sizeof big), 1);
}

TEST(TextPrinterBase, ChoiceLinesWithSubstitutionsAreExpandedAndCutLinesHaveNoText) {
    FakeScriptStrings memory;
    memory.PutString(0x10000, std::string(300, 'n'));
    TextPrinterBase printer;
    printer.SetResolver(&memory);
    const std::string sub = testsupport::SubstitutionBytes(0, 0x10000);
    auto record = ChoiceRecord(0, 5, {{"Go " + sub, 1}, {"plain", 0}, {"last", 0}}, 1);
    record.resize(record.size() - 2);  // the last line is cut
    ASSERT_EQ(printer.SetChoices(record.data(), record.size()), 0);
    ASSERT_EQ(printer.ChoiceCount(), 3);
    ASSERT_NE(printer.GetChoice(0), nullptr);
    // "Go " and 300 letters make 303 characters. A line from a record is cut to the limit, whereas
    // AddChoice refuses a text that is too long.
    EXPECT_EQ(std::strlen(printer.GetChoice(0)), TextPrinterBase::kMaxChoiceText);
    EXPECT_STREQ(printer.GetChoice(1), "plain");
    // The cut line still counts as a choice but has no text: GetChoice gives null and CopyChoice
    // gives 2, distinct from the 1 for a bad index.
    EXPECT_EQ(printer.GetChoice(2), nullptr);
    char buffer[8];
    EXPECT_EQ(printer.CopyChoice(2, buffer, sizeof buffer), 2);
}

}  // namespace
}  // namespace pmk
