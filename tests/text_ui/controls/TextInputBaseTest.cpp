/*
 * Checks how an edit box takes typed bytes, moves its caret, cuts text to a limit, scrolls and
 * copies its result out, using text that mixes one-byte and two-byte characters. Boxes come from
 * the fixture's Single and Multi, get bytes through Type or key codes through OnKeyDown, and are
 * then compared by text and by caret, which counts bytes. Tables drive the parameterised suites,
 * while the other tests walk a box through steps that build on the state left before. Tests about
 * focus or the mouse first add the box to owner.
 */
#include "text_ui/controls/TextInputBase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/text_ui/controls/EditBoxFixture.h"

namespace pmk {
namespace {

using testsupport::EditBoxTest;
using namespace testsupport;

// One row of the delivery table: the box to build, the byte strings typed into it in turn, and the
// text that must remain.
struct Delivery {
    const char* name;
    int32_t lines;      // 0 single-line
    int32_t length;     // pixels along the text
    int32_t maxLength;  // single-line only
    bool fullWidthOnly;
    std::vector<std::string> deliveries;
    std::string text;
};

class TextInputDeliveryTest : public EditBoxTest, public ::testing::WithParamInterface<Delivery> {};

TEST_P(TextInputDeliveryTest, KeepsWholeCharactersWithinTheLimit) {
    const Delivery& d = GetParam();
    // A line count of 0 picks the single-line box. Multi takes no maxLength, so the multi-line
    // rows leave that field at 0.
    std::unique_ptr<EditBoxControl> box = d.lines ? Multi(d.lines, d.length) : Single(d.length, d.maxLength, 0, 0);
    box->SetFullWidthOnly(d.fullWidthOnly);
    // Each string is a separate Type call, which lets a case end one delivery in the middle of a
    // pair. Type must return true even when some of the bytes are dropped.
    for (const std::string& bytes : d.deliveries) EXPECT_TRUE(Type(*box, bytes));
    EXPECT_EQ(Text(*box), d.text);
    // The caret counts bytes and not characters, and each case leaves it behind the last byte
    // kept, so a lone pair gives 2.
    EXPECT_EQ(box->GetCaret(), static_cast<int32_t>(d.text.size()));
}

const std::string kA20(20, 'a');

// Some literals are split because a hex escape swallows the hex digits after it: \x9F followed
// directly by an a would be read as one escape. The NUL case passes the length 5, since a plain C
// string would end at the NUL and lose the b.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextInputDeliveryTest,
    ::testing::Values(
        // 0x9F is a trail byte here that also lies in the lead range: the parity scan tells.
        Delivery{"BackspaceAfterTrailInLeadRange", 0, 200, 255, false, {"\x88\x9F\x88\x9F", "\b"}, "\x88\x9F"},
        Delivery{"BackspaceAfterPairThenSingle",
                 0,
                 200,
                 255,
                 false,
                 {"\x88\x9F"
                  "a\b\b"},
                 ""},
        Delivery{"BackspaceAfterSingleAfterPair",
                 0,
                 200,
                 255,
                 false,
                 {"\x88\x9F"
                  "a\b"},
                 "\x88\x9F"},
        Delivery{"FullBoxDropsTheRestWithBackspaces", 0, 200, 3, false, {"abcd\b\b"}, "abc"},
        Delivery{"PairThatDoesNotFitIsDropped", 0, 200, 3, false, {"ab\x82\xA0"}, "ab"},
        Delivery{"LeadByteEndingADeliveryIsDropped", 0, 200, 255, false, {"ab\x82", "c"}, "abc"},
        Delivery{"TabEscAndNulAreIgnored", 0, 200, 255, false, {std::string("a\t\x1b\0b", 5)}, "ab"},
        Delivery{"LineFeedIgnoredOnOneLine", 0, 200, 255, false, {"a\nb"}, "ab"},
        Delivery{"FullWidthOnlyDropsSingles",
                 0,
                 200,
                 255,
                 true,
                 {"a\x82\xA0"
                  "b"},
                 "\x82\xA0"},
        // 2 lines of 10 units: 22 bytes of buffer, 20 of text without LF.
        Delivery{"TwoLinesTakeTwentyBytes", 2, 80, 0, false, {kA20 + "aaa"}, kA20},
        Delivery{"AnLfWhileALineIsFreeTakesOneMore",
                 2,
                 80,
                 0,
                 false,
                 {std::string(10, 'a') + "\n" + std::string(15, 'a')},
                 std::string(10, 'a') + "\n" + std::string(10, 'a')},
        Delivery{"AnLfWithEveryLineUsedIsIgnored", 2, 80, 0, false, {"a\n", "\nb"}, "a\nb"},
        // A lead byte before an LF or a backspace is no character: the lead is
        // dropped, the LF counts as a line (the third is one too many) and the
        // backspace takes the 'c'.
        Delivery{"LeadBeforeANonTrailByteIsDropped",
                 3,
                 80,
                 0,
                 false,
                 {"a\x88\n\x88\nb\x88\nc\x88\b\x82\xA0"},
                 "a\n\nb\x82\xA0"}),
    [](const ::testing::TestParamInfo<Delivery>& info) { return std::string(info.param.name); });

TEST_F(EditBoxTest, EnterMovesTheFocusOnOrClearsIt) {
    auto first = Single();
    auto second = Single();
    owner.AddChild(first.get(), -1);
    owner.AddChild(second.get(), -1);
    ASSERT_EQ(owner.SetFocus(first.get()), 0);
    // The Enter moves the focus at once and the bytes after it in the same delivery are lost to
    // this box, so "cd" must not show up in its text.
    Type(*first, "ab\rcd");
    EXPECT_EQ(owner.GetFocused(), second.get());
    EXPECT_EQ(Text(*first), "ab") << "the Enter ends the delivery";
    // Removing the focused box leaves the focus empty, so first has to be focused again before the
    // next Enter.
    owner.RemoveChild(second.get());
    EXPECT_EQ(owner.GetFocused(), nullptr);
    ASSERT_EQ(owner.SetFocus(first.get()), 0);
    Type(*first, "\r");
    EXPECT_EQ(owner.GetFocused(), nullptr) << "the last box with nothing else to focus";
}

struct KeyCase {
    bool vertical;
    uint8_t key;
    // The expected return of OnKeyDown. A key along the writing direction counts as handled even
    // when the caret is already at the end and cannot move.
    bool handled;
    int32_t caret;  // after typing "abc" (caret 3) and the key
};

class TextInputKeyTest : public EditBoxTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(TextInputKeyTest, CaretMovesAlongTheWritingDirection) {
    const KeyCase& k = GetParam();
    // The font is turned before the box is built, and the assertion below confirms that the box
    // took its direction from it.
    if (k.vertical) font.SetAngle(TextInputBase::kVerticalAngle);
    auto box = Single();
    ASSERT_EQ(box->IsVertical(), k.vertical);
    Type(*box, "abc");
    EXPECT_EQ(box->OnKeyDown(k.key), k.handled);
    EXPECT_EQ(box->GetCaret(), k.caret);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextInputKeyTest,
                         ::testing::Values(KeyCase{false, kKeyLeft, true, 2}, KeyCase{false, kKeyRight, true, 3},
                                           KeyCase{false, kKeyUp, false, 3}, KeyCase{false, kKeyHome, true, 0},
                                           KeyCase{true, kKeyUp, true, 2}, KeyCase{true, kKeyLeft, false, 3},
                                           KeyCase{true, kKeyDown, true, 3}, KeyCase{true, 0x41, false, 3}));

TEST_F(EditBoxTest, KeysEditAroundTwoByteCharacters) {
    auto box = Single();
    Type(*box,
         "a\x82\xA0"
         "b");
    // The bytes are a at 0, the pair at 1 and 2, and b at 3, with the caret at 4. The first Left
    // goes to 3 and the second skips the whole pair to 1, where Delete removes both of its bytes.
    box->OnKeyDown(kKeyLeft);
    box->OnKeyDown(kKeyLeft);
    EXPECT_EQ(box->GetCaret(), 1);
    box->OnKeyDown(kKeyDelete);
    EXPECT_EQ(Text(*box), "ab");
    box->OnKeyDown(kKeyEnd);
    EXPECT_EQ(box->GetCaret(), 2);
    box->OnKeyDown(kKeyDelete);  // nothing at the end
    EXPECT_EQ(Text(*box), "ab");
}

TEST_F(EditBoxTest, MultiLineCaretChangesLines) {
    auto box = Multi(3, 80);  // 10 units a line
    // The first line holds bytes 0 to 5 and the LF is byte 6, so the second line starts at 7 and
    // the caret stands at 9. Up keeps column 2 and lands on byte 2; Down returns to 7 + 2 = 9.
    Type(*box, "abcdef\nab");
    EXPECT_EQ(box->GetCaretLine(), 1);
    EXPECT_EQ(box->GetColumn(), 2);
    EXPECT_TRUE(box->OnKeyDown(kKeyUp));
    EXPECT_EQ(box->GetCaretLine(), 0);
    EXPECT_EQ(box->GetCaret(), 2);
    EXPECT_TRUE(box->OnKeyDown(kKeyDown));
    EXPECT_EQ(box->GetCaret(), 9);
    EXPECT_TRUE(box->OnKeyDown(kKeyDown));  // no third line in use
    EXPECT_EQ(box->GetCaretLine(), 1);
    // The second line already holds 2 units, so 12 more make 14: 10 stay there and 4 go to the
    // third line, taking the caret along.
    Type(*box, std::string(12, 'x'));  // wraps onto the third line
    EXPECT_EQ(box->GetLinesUsed(), 3);
    EXPECT_EQ(box->GetCaretLine(), 2);
}

struct SetTextCase {
    const char* text;
    const char* kept;
};

class SetTextCutTest : public EditBoxTest, public ::testing::WithParamInterface<SetTextCase> {};

TEST_P(SetTextCutTest, CutsOnCharacterBoundaries) {
    auto box = Single(200, 3);
    // Cutting is no error: SetText returns 0 for the texts that lose bytes as well.
    ASSERT_EQ(box->SetText(GetParam().text), 0);
    EXPECT_EQ(Text(*box), GetParam().kept);
    box->OnKeyDown(kKeyEnd);
    EXPECT_EQ(box->GetCaret(), static_cast<int32_t>(std::string(GetParam().kept).size()));
}

// With a limit of 3, a pair that would end at byte 4 is dropped whole, while one ending at byte 3
// stays. A lone lead byte goes even though it would fit.
INSTANTIATE_TEST_SUITE_P(Cases, SetTextCutTest,
                         ::testing::Values(SetTextCase{"abcd", "abc"}, SetTextCase{"ab\x82\xA0", "ab"},
                                           SetTextCase{"a\x82\xA0", "a\x82\xA0"}, SetTextCase{"a\x82", "a"}));

TEST_F(EditBoxTest, ScrollingKeepsTheFirstVisibleByteOnABoundary) {
    // 40 pixels of text area: five 'a's or two and a half two-byte characters.
    auto box = Single(40, 255, 0, 0);
    Type(*box,
         "\x82\xA0\x82\xA0\x82\xA0"
         "a");
    // The first six bytes are three pairs, so an even offset there is the start of a character.
    EXPECT_EQ(box->GetColumn() % 2, 0) << "scrolled by whole characters";
    for (int i = 0; i < 4; ++i) Type(*box, "\x82\xA0");
    const int32_t col = box->GetColumn();
    EXPECT_GT(col, 0);
    const std::string t = Text(*box);
    // After the single a at byte 6 the later pairs start at odd offsets, so evenness no longer
    // proves anything. Instead, one character back from col and one forward again must end at col.
    EXPECT_EQ(box->StepChars(col, -1) + col + box->StepChars(col + box->StepChars(col, -1), 1), col)
        << "the scroll starts a character";
    box->OnKeyDown(kKeyHome);
    EXPECT_EQ(box->GetColumn(), 0);
}

TEST_F(EditBoxTest, CommitLocksAndCopiesOut) {
    char buffer[8] = "hello";
    EditBoxControl box;
    // The limit is set before Create, so it already applies to the initial text: "hello" becomes
    // "hell", in the box and in the buffer.
    box.SetMaxLength(4);
    ASSERT_EQ(box.Create(&list, 0, nullptr, nullptr, &font, 200, buffer, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(Text(box), "hell");
    EXPECT_STREQ(buffer, "hell") << "the caller's text is cut too";
    owner.AddChild(&box, -1);
    owner.SetFocus(&box);
    box.OnKeyDown(kKeyEnd);
    // From "hell" with the caret at the end, two backspaces leave "he" and the p makes "hep". The
    // buffer is compared after Commit.
    Type(box, "\b\bp");
    EXPECT_EQ(box.Commit(), 0);
    EXPECT_STREQ(buffer, "hep");
    EXPECT_TRUE(box.IsLocked());
    EXPECT_EQ(owner.GetFocused(), nullptr);
    // Once the box is locked by Commit, a new limit is refused with 1.
    EXPECT_EQ(box.SetMaxLength(9), 1);
}

TEST_F(EditBoxTest, HoverTakesTheFocusAndAClickPlacesTheCaret) {
    auto box = Single(200, 255, 0, 0);  // at (10, 20)
    owner.AddChild(box.get(), -1);
    Type(*box, "abcdef");
    owner.MoveTo(15, 25);
    owner.Update(NowMs());
    EXPECT_EQ(owner.GetFocused(), box.get());
    EXPECT_EQ(owner.shapes.back(), 4);
    owner.MouseButton(0, true);
    // An a is 8 pixels wide, so the third covers 16 to 24 with its middle at 20; at 21 the caret
    // goes behind it, to 3.
    owner.MoveTo(10 + 21, 25);  // 21 px: past half of the third 'a'
    owner.Update(NowMs());
    EXPECT_EQ(box->GetCaret(), 3);
    owner.MouseButton(0, false);
}

}  // namespace
}  // namespace pmk
