// The script host's text printer: where each character of a message lands, what
// the readable copy of a message holds, the read position, the choice marks
// and the bindings that outlive their objects.
#include "script/host/ScriptTextPrinter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "display/device/Canvas.h"
#include "display/scene/Layer.h"
#include "display/scene/Sprite.h"
#include "graphics/ImageSurface.h"
#include "platform/core/Clock.h"
#include "script/host/GameScriptHost.h"
#include "script/natives/ScriptHandleTable.h"
#include "tests/support/MessageRecords.h"
#include "tests/support/PenGlyphFont.h"
#include "tests/support/RecordingTvpgl.h"
#include "tests/support/ScriptTestRunner.h"
#include "tests/support/SobAssembler.h"
#include "text_ui/fonts/GlyphFont.h"

namespace pmk {
namespace {

using testsupport::MessageRecord;
using testsupport::PenDraw;
using testsupport::PenGlyphFont;

class ScriptTextPrinterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Installed before the host is built and removed after it is gone, so the host runs on the
        // manual clock for its whole life.
        platform::SetClockSource(&clock);
        host = std::make_unique<GameScriptHost>();
        ASSERT_EQ(target.Create(320, 240, 32, 0), 0);
    }
    void TearDown() override {
        // The host goes first, while the clock, target and font its printer is bound to still
        // exist.
        host.reset();
        platform::SetClockSource(nullptr);
    }
    ScriptTextPrinter& P() { return host->Printer(); }
    // The record bytes die when this returns, yet tests go on reading Body(), so the printer has
    // to work from its own copy.
    int SetText(const std::string& text, uint8_t kind = 0, int16_t number = 0) {
        const auto bytes = MessageRecord(kind, number).Text(text).End().Bytes();
        return P().SetText(bytes.data(), bytes.size());
    }
    // Binds the test font at (10, 20) with 2 pixels between characters.
    void Bind(uint8_t mode = 0, uint8_t centre = 0) {
        ASSERT_EQ(P().Setup(&target, nullptr, 10, 20, &font, mode, centre, 2), 0);
    }
    // Draws the whole body by explicit range, so the read position plays no part. Clearing the
    // font's record after SetText leaves only the draws of this range.
    std::vector<PenDraw> DrawWhole(const std::string& text) {
        EXPECT_EQ(SetText(text), 0);
        font.draws.clear();
        EXPECT_EQ(P().DrawRange(P().Body(), P().Body() + std::strlen(P().Body())), 0);
        return font.draws;
    }

    platform::ManualClock clock{5000};
    std::unique_ptr<GameScriptHost> host;
    ImageSurface target;
    PenGlyphFont font{16};
};

// The 16-pixel font makes one-byte characters 8 wide and two-byte ones 16. With spacing 2 the pen
// goes from 10 to 20 after "A" and to 28 after a two-byte character, and a line break moves y from
// 20 to 36.
TEST_F(ScriptTextPrinterTest, DrawRangePlacesEachCharacterAtThePen) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<PenDraw> draws;
    };
    // One Bind serves the whole table, so each case also relies on the pen being back at (10, 20)
    // for a new message. In the trail byte case \x81> is a single character inside the command,
    // which therefore runs on to the second '>'.
    const std::vector<Case> cases = {
        {"characters advance by width and spacing", "AB", {{"A", 10, 20}, {"B", 20, 20}}},
        {"a line break returns to start x one line down", "A\\B", {{"A", 10, 20}, {"B", 10, 36}}},
        {"a command at a line end keeps the line", "A<w 5>\\B", {{"A", 10, 20}, {"B", 20, 20}}},
        {"waits and page ends are not drawn", "A$B&C", {{"A", 10, 20}, {"B", 20, 20}, {"C", 30, 20}}},
        {"two bytes are one character", "\x82\xa0Z", {{"\x82\xa0", 10, 20}, {"Z", 28, 20}}},
        {"a trail byte '>' does not end a command", "<x\x81>y>Q", {{"Q", 10, 20}}},
        {"@@ is one @", "@@A", {{"@@", 10, 20}, {"A", 20, 20}}},
        {"a picture code takes six digits at most", "@1234567", {{"@123456", 10, 20}, {"7", 28, 20}}},
        {"@ before anything else is drawn alone", "@x", {{"@", 10, 20}, {"x", 20, 20}}},
        {"<< is a literal <", "<<A", {{"<", 10, 20}, {"A", 20, 20}}},
        {"[ escapes the next character", "[<A", {{"<", 10, 20}, {"A", 20, 20}}},
        {"a command never closed ends the range", "A<open", {{"A", 10, 20}}},
    };
    Bind();
    for (const Case& c : cases) {
        EXPECT_EQ(DrawWhole(c.text), c.draws) << c.name;
    }
}

// What the printer hands the font must mean, in the font's own text codes,
// what the message meant: a literal '@' is not picture glyph 0.
TEST_F(ScriptTextPrinterTest, TheFontReadsEachHandedStringAsTheMessageMeantIt) {
    struct Code {
        TextCode::Kind kind;
        uint32_t code;
        bool operator==(const Code&) const = default;
    };
    struct Case {
        const char* name;
        std::string text;
        std::vector<Code> codes;
    };
    const std::vector<Case> cases = {
        {"@@ is the character @", "@@A", {{TextCode::Character, '@'}, {TextCode::Character, 'A'}}},
        {"[ escapes an @", "[@A", {{TextCode::Character, '@'}, {TextCode::Character, 'A'}}},
        {"@@ before a digit stays a character", "@@1", {{TextCode::Character, '@'}, {TextCode::Character, '1'}}},
        {"@ and digits are a picture", "@12A", {{TextCode::Picture, 12}, {TextCode::Character, 'A'}}},
        {"@ before anything else is picture 0", "@x", {{TextCode::Picture, 0}, {TextCode::Character, 'x'}}},
    };
    Bind();
    for (const Case& c : cases) {
        std::vector<Code> codes;
        for (const PenDraw& d : DrawWhole(c.text)) {
            const char* p = d.text.c_str();
            // ReadTextCode moves the pointer on by one code per call, so the loop collects the
            // codes of a handed string until its end.
            for (TextCode t = ReadTextCode(&p); t.kind != TextCode::End; t = ReadTextCode(&p))
                codes.push_back({t.kind, t.code});
        }
        EXPECT_EQ(codes, c.codes) << c.name;
    }
}

TEST_F(ScriptTextPrinterTest, LineStepUsesTheHeightsMagnitudeAndExtraSpacing) {
    font.SetHeight(-16);
    font.lineSpacing = 4;
    Bind();
    // The second line is at 20 + 16 + 4 = 40; using the negative height as it stands would move
    // the text upwards.
    EXPECT_EQ(DrawWhole("A\\B"), (std::vector<PenDraw>{{"A", 10, 20}, {"B", 10, 40}}));
}

TEST_F(ScriptTextPrinterTest, CentredTwoByteCharactersSitInASquareCell) {
    font.twoByteWidth = 10;
    Bind(0, 1);
    // (16 - 10) >> 1 = 3 in, and the cell (16) plus spacing on.
    EXPECT_EQ(DrawWhole("\x82\xa0\x82\xa0"), (std::vector<PenDraw>{{"\x82\xa0", 13, 20}, {"\x82\xa0", 31, 20}}));
}

TEST_F(ScriptTextPrinterTest, ACharacterTheFontRefusesIsDroppedWithoutMovingThePen) {
    font.refuse = {"B"};
    Bind();
    // "C" takes the place "B" would have had, at 20, and leaves the pen at 20 + 8 + 2 = 30.
    EXPECT_EQ(DrawWhole("ABC"), (std::vector<PenDraw>{{"A", 10, 20}, {"C", 20, 20}}));
    EXPECT_EQ(P().GetX(), 30);
}

TEST_F(ScriptTextPrinterTest, BlendedModeDrawsThroughTheBlendedRoutineAndMarksTheTarget) {
    Bind(1);
    // Cleared just before drawing so that a mark left from setting up the target cannot satisfy
    // the check.
    target.SetModified(false);
    const auto draws = DrawWhole("A");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_TRUE(draws[0].blended);
    EXPECT_TRUE(target.IsModified());
}

TEST_F(ScriptTextPrinterTest, TheBoundSpriteIsToldWhereTheTextDrew) {
    testsupport::RecordingTvpgl library;
    ASSERT_TRUE(library.Installed());
    MemoryCanvas canvas;
    ASSERT_EQ(canvas.Create(320, 240, 32, true), 0);
    Sprite sprite;
    ASSERT_EQ(sprite.SetImage(&target, nullptr, 100, 50), 0);
    // The sprite must be in the layer's draw list, because the test reads the changed area from
    // that layer.
    ASSERT_EQ(canvas.GetLayer()->GetDrawList()->Insert(&sprite, 0, 0), 0);
    ASSERT_EQ(P().Setup(&target, &sprite, 10, 20, &font, 0, 0, 2), 0);
    ASSERT_EQ(SetText("A"), 0);
    // Drops what inserting the sprite marked, so only the area of the drawn glyph is left to
    // compare.
    canvas.GetLayer()->ClearDirty();
    EXPECT_EQ(P().DrawNext(false), 0);
    // The glyph box (10, 20)-(18, 36) of the image, where the sprite shows it.
    EXPECT_EQ(canvas.GetLayer()->GetDirtyRects().Rects(), (std::vector<Rect>{{110, 70, 118, 86}}));
}

TEST_F(ScriptTextPrinterTest, AnEmptyRangeDrawsNothingAndKeepsThePen) {
    Bind();
    ASSERT_EQ(SetText("AB"), 0);
    // An empty range answers 1, unlike the 0 of a range that was drawn.
    EXPECT_EQ(P().DrawRange(P().Body(), P().Body()), 1);
    EXPECT_TRUE(font.draws.empty());
    EXPECT_EQ(P().GetX(), 10);
}

// With false, DrawNext handles one token; with true, it goes on to the next stop. The answer 4
// reports a page end.
TEST_F(ScriptTextPrinterTest, DrawNextStepsOrRunsAndReturnsToTheStartAtAPageEnd) {
    Bind();
    ASSERT_EQ(SetText("AB&C"), 0);
    EXPECT_EQ(P().DrawNext(false), 0);
    EXPECT_EQ(font.draws.back(), (PenDraw{"A", 10, 20}));
    EXPECT_EQ(P().GetX(), 20);

    // A run ends past the page end with the pen after the run.
    ASSERT_EQ(SetText("AB&C"), 0);
    font.draws.clear();
    EXPECT_EQ(P().DrawNext(true), 4);
    EXPECT_EQ(font.draws.size(), 2u);
    // Two characters of 8 + 2 pixels take the pen from 10 to 30. Unlike a page end read on its
    // own, the run leaves it there.
    EXPECT_EQ(P().GetX(), 30);

    // A page end read on its own puts the pen back.
    ASSERT_EQ(SetText("A&B"), 0);
    EXPECT_EQ(P().DrawNext(false), 0);
    EXPECT_EQ(P().DrawNext(false), 4);
    EXPECT_EQ(P().GetX(), 10);
}

// The first call lacks a target and the second has one but no text; both give the same answer.
TEST_F(ScriptTextPrinterTest, DrawNextWithoutTargetOrTextAnswersOne) {
    EXPECT_EQ(P().DrawNext(false), 1);
    Bind();
    EXPECT_EQ(P().DrawNext(false), 1);
}

TEST_F(ScriptTextPrinterTest, RewindDrawsTheFirstPageAndRefusesDrawingWithoutTarget) {
    ASSERT_EQ(SetText("AB&CD"), 0);
    P().NextToken();
    // Without a target nothing can be drawn, but the read position still goes back to the start of
    // the body.
    EXPECT_EQ(P().Rewind(-1, true), -1);
    EXPECT_EQ(P().ReadPointer(), P().Body());

    Bind();
    EXPECT_EQ(P().Rewind(-1, true), 1);
    EXPECT_EQ(font.draws, (std::vector<PenDraw>{{"A", 10, 20}, {"B", 20, 20}}));
    // Three bytes are read: "A", "B" and the page end, so the next read begins at "C".
    EXPECT_EQ(P().ReadPointer(), P().Body() + 3);

    // DrawAll redraws everything read so far from the start.
    font.draws.clear();
    // "CD" has not been read yet, so it stays out of the redraw.
    EXPECT_TRUE(P().DrawAll());
    EXPECT_EQ(font.draws, (std::vector<PenDraw>{{"A", 10, 20}, {"B", 20, 20}}));
}

// The result is the size of the readable text with its terminator, so an empty message gives 1. In
// "@@@12x@y" the pair gives '@', the picture code @12 goes, and so does the bare '@' before 'y',
// which leaves "@xy".
TEST_F(ScriptTextPrinterTest, MeasureTextCopiesTheReadableFirstStretch) {
    struct Case {
        const char* name;
        std::vector<uint8_t> record;
        bool lineBreaks;
        std::string text;
    };
    auto rec = [](const std::string& t) { return MessageRecord(0, 0).Text(t).End().Bytes(); };
    const std::vector<Case> cases = {
        {"a message beginning with $ is empty", rec("$AB"), true, ""},
        {"a stretch ends at a page end", rec("AB&CD"), true, "AB"},
        {"commands go, with a backslash after them", rec("A<cmd 1>\\B"), true, "AB"},
        {"backslash as CR LF when asked", rec("A\\B"), true, "A\r\nB"},
        {"backslash dropped otherwise", rec("A\\B"), false, "AB"},
        {"@@ gives @, picture codes go", rec("@@@12x@y"), true, "@xy"},
        {"[ gives the byte after it", rec("[<A"), true, "<A"},
        {"<< is a literal <", rec("<<A"), true, "<A"},
        {"records are stepped over", MessageRecord(0, 0).Text("A").DataGroup(7, {1, 2, 3}).Text("B").End().Bytes(),
         true, "AB"},
        {"two-byte characters stay whole", rec("\x82\xa0Z"), true, "\x82\xa0Z"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(P().SetText(c.record.data(), c.record.size()), 0) << c.name;
        char buffer[64];
        // Filled with 'x' so that the terminator has to come from the call and not from a zeroed
        // buffer.
        std::memset(buffer, 'x', sizeof buffer);
        // A null buffer only asks for the size, which must agree with the size the copying call
        // reports.
        EXPECT_EQ(P().MeasureText(nullptr, 0, c.lineBreaks), static_cast<int32_t>(c.text.size() + 1)) << c.name;
        EXPECT_EQ(P().MeasureText(buffer, sizeof buffer, c.lineBreaks), static_cast<int32_t>(c.text.size() + 1))
            << c.name;
        EXPECT_EQ(std::string(buffer), c.text) << c.name;
    }
}

TEST_F(ScriptTextPrinterTest, MeasureTextNeverWritesPastItsCapacity) {
    ASSERT_EQ(SetText("ABCDEF"), 0);
    char buffer[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
    // The answer is the full need of 7 bytes, not the 4 available, so a caller can tell that the
    // text was cut.
    EXPECT_EQ(P().MeasureText(buffer, 4, true), 7);
    EXPECT_EQ(std::string(buffer), "ABC");
    EXPECT_EQ(buffer[4], 'x');
    P().Clear();
    // With no message the answer is 0, which keeps it apart from an empty message's 1.
    EXPECT_EQ(P().MeasureText(buffer, 4, true), 0);
}

TEST_F(ScriptTextPrinterTest, ReadPositionComesBackOnlyForTheSameText) {
    ASSERT_EQ(SetText("ABCD"), 0);
    P().NextToken();
    P().NextToken();
    ASSERT_TRUE(P().SaveReadPosition());
    P().NextToken();
    EXPECT_TRUE(P().RestoreReadPosition());
    // Saved after two tokens and restored after a third, so the position is back at offset 2.
    EXPECT_EQ(P().ReadPointer(), P().Body() + 2);

    ASSERT_EQ(SetText("ABCD"), 0);
    P().NextToken();
    // The characters are equal but come from a new SetText, so the saved position no longer counts
    // and the current one stays at 1.
    EXPECT_FALSE(P().RestoreReadPosition());
    EXPECT_EQ(P().ReadPointer(), P().Body() + 1);
}

// The heading between '#' and '$' is split at backslashes: part 1 is "Name" and part 2 "Sub",
// while part 0 is the whole heading as one string. A part that does not exist answers 2, and one
// the font refuses answers 3.
TEST_F(ScriptTextPrinterTest, DrawTextPartDrawsOneStringWithoutMovingThePen) {
    Bind();
    ASSERT_EQ(SetText("#Name\\Sub$Body"), 0);
    font.draws.clear();
    EXPECT_EQ(P().DrawTextPart(50, 60, 1, nullptr, nullptr, 255), 0);
    EXPECT_EQ(font.draws, (std::vector<PenDraw>{{"Name", 50, 60}}));
    EXPECT_EQ(P().GetX(), 10);
    EXPECT_EQ(P().DrawTextPart(50, 60, 3, nullptr, nullptr, 255), 2);
    font.refuse = {"Sub"};
    EXPECT_EQ(P().DrawTextPart(50, 60, 2, nullptr, nullptr, 255), 3);

    PenGlyphFont other(8);
    // A font passed in is used instead of the bound one, and the last argument of 1 makes the draw
    // a blended one.
    EXPECT_EQ(P().DrawTextPart(0, 0, 0, nullptr, &other, 1), 0);
    ASSERT_EQ(other.draws.size(), 1u);
    EXPECT_EQ(other.draws[0], (PenDraw{"Name\\Sub", 0, 0, true}));
}

TEST_F(ScriptTextPrinterTest, SetupWithoutTargetOrFontKeepsTheBinding) {
    Bind();
    ImageSurface other;
    // Both refused calls pass 0 as start x, so StartX still being 10 shows that nothing was stored
    // before the check failed.
    EXPECT_EQ(P().Setup(nullptr, nullptr, 0, 0, &font, 0, 0, 0), 1);
    EXPECT_EQ(P().Setup(&other, nullptr, 0, 0, nullptr, 0, 0, 0), 1);
    EXPECT_EQ(P().Target(), &target);
    EXPECT_EQ(P().StartX(), 10);
}

// The printer does not own what it is bound to. Once an object is destroyed its getter answers
// null, so drawing must cope with a font or target that has gone.
TEST_F(ScriptTextPrinterTest, BindingsWhoseObjectsAreGoneAreNotUsed) {
    auto image = std::make_unique<ImageSurface>();
    ASSERT_EQ(image->Create(32, 32, 32, 0), 0);
    auto gone = std::make_unique<PenGlyphFont>(16);
    auto sprite = std::make_unique<Sprite>();
    ASSERT_EQ(P().Setup(image.get(), sprite.get(), 0, 0, gone.get(), 0, 0, 0), 0);
    ASSERT_EQ(SetText("AB"), 0);
    gone.reset();
    EXPECT_EQ(P().Font(), nullptr);
    // A missing font does not stop the reading, whereas a missing target below makes DrawNext
    // answer 1.
    EXPECT_EQ(P().DrawNext(false), 0);  // read, nothing drawn
    sprite.reset();
    EXPECT_EQ(P().BoundSprite(), nullptr);
    image.reset();
    EXPECT_EQ(P().Target(), nullptr);
    EXPECT_EQ(P().DrawNext(false), 1);
}

// A choice is recorded under the record's number plus its index. Kind 1 records it in the host,
// kind 2 does not.
TEST_F(ScriptTextPrinterTest, ChoicesAreMarkedTakenInTheVmByTheirKind) {
    testsupport::MemoryScriptFiles files;
    files.files["N"] = testsupport::BuildNameTable({{"MAIN", 4, 16}, {"LAST", 4, 16}});
    host->SetFileAccess(&files);
    ASSERT_EQ(host->LoadProgram("N", nullptr, nullptr, false, false), 0);
    using testsupport::ChoiceRecord;
    const auto kept = ChoiceRecord(1, 5, {{"yes"}, {"no"}});
    ASSERT_EQ(P().SetChoices(kept.data(), kept.size()), 0);
    EXPECT_EQ(P().GetChoiceState(), 0);
    EXPECT_TRUE(P().SelectChoice(1));
    EXPECT_EQ(P().GetChoiceState(), 1);
    EXPECT_TRUE(host->IsChoiceTaken(6, true));  // number 5 + choice 1, the last entry
    EXPECT_TRUE(P().IsChoiceTaken(1));
    EXPECT_FALSE(P().IsChoiceTaken(0));
    EXPECT_FALSE(P().IsChoiceTaken(2));  // beyond the list
    // An index beyond the list is accepted, but entry 5 + 7 = 12 must stay unmarked.
    EXPECT_TRUE(P().SelectChoice(7));
    EXPECT_FALSE(host->IsChoiceTaken(12, true));

    const auto unrecorded = ChoiceRecord(2, 0, {{"a"}, {"b"}});
    ASSERT_EQ(P().SetChoices(unrecorded.data(), unrecorded.size()), 0);
    EXPECT_TRUE(P().SelectChoice(0));
    // The state stays at 0, as it was before a choice of the recorded kind, because this kind
    // leaves no mark.
    EXPECT_EQ(P().GetChoiceState(), 0);
    EXPECT_FALSE(host->IsChoiceTaken(0, true));
    EXPECT_FALSE(P().IsChoiceTaken(0));

    P().ClearChoices();
    // 0xFF means no choices are set, which differs from 0 for choices of which none is marked.
    EXPECT_EQ(P().GetChoiceState(), 0xFF);
}

TEST_F(ScriptTextPrinterTest, SubstitutionsReadTheHostsScriptMemory) {
    // The message carries only the address of the name, so the string must be in this host's own
    // arena for SetText to find it.
    const uint32_t name = host->Arena().CopyString("Alice");
    const auto bytes = MessageRecord(0, 0).Text("Hi ").Substitution(0, name).Text("!").End().Bytes();
    ASSERT_EQ(P().SetText(bytes.data(), bytes.size()), 0);
    EXPECT_STREQ(P().Body(), "Hi Alice!");
}

}  // namespace
}  // namespace pmk
