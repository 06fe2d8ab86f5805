// Text printer natives: the printer's switches and backlog through script
// slots, the targets and fonts it accepts, copies bounded by script memory,
// and the choice list's binding kept on the current choice record.
#include "script/natives/PartOperationNatives.h"
#include "script/natives/TextPrinterNatives.h"

#include <gtest/gtest.h>

#include "display/device/Canvas.h"
#include "framework/core/BitArray.h"
#include "graphics/ImageSurface.h"
#include "script/host/ScriptTextPrinter.h"
#include "tests/script/NativeCallFixture.h"
#include "tests/support/MessageRecords.h"
#include "tests/support/PenGlyphFont.h"
#include "tests/support/ScriptTestRunner.h"
#include "tests/support/SobAssembler.h"
#include "text_ui/controls/TextViewWidget.h"

namespace pmk {
namespace {

using testsupport::MessageRecord;
using testsupport::PenGlyphFont;

// No HandleOf call in this file produced this value, so a native that gets it as a target has to
// refuse it: 470 answers 1, while 472 and 504 answer -1.
constexpr int32_t kForged = 0x40012345;

// Records every binding the natives give it.
class RecordingList : public TextViewWidget {
public:
    struct Binding {
        BitArray* bits;
        int32_t offset;
    };
    int BindResult(BitArray* bits, int32_t offset, int32_t* result) override {
        // The binding is noted before the base class gets it, so the real binding still happens
        // and its result reaches the caller. Null bits are stored like the others, because a null
        // is how the tests see that a binding was dropped.
        bindings.push_back({bits, offset});
        return TextViewWidget::BindResult(bits, offset, result);
    }
    std::vector<Binding> bindings;
};

// A font of the other kind (a GDI font answers 0).
class OtherKindFont final : public FontBase {
public:
    // This answer is what makes the natives refuse the font. The overrides below only make the
    // class concrete and return fixed values.
    int GetKind() const override { return 0; }
    void Release() override {}
    int SetFont(int32_t, bool, bool, const char*) override { return 0; }
    int Realize() override { return 0; }
    int SetFace(const char*) override { return 0; }
    int SetHeight(int32_t) override { return 0; }
    int SetBold(bool, bool) override { return 0; }
    int SetAngle(int32_t) override { return 0; }
    void SetAntialias(uint8_t) override {}
    int MeasureText(const char*, platform::SIZE*, int32_t*, int32_t*, bool, int32_t*) override { return 0; }
    int DrawToSurface(ImageBase&, int32_t, int32_t, const char*, Rect*, platform::POINT*) override { return 1; }
    int DrawToSurfaceAlpha(ImageBase&, int32_t, int32_t, const char*, Rect*, platform::POINT*) override { return 1; }
};

// Fixture that calls natives by number through Call. It keeps one image and two fonts as members,
// so the handles made in SetUp stay valid for the whole test body.
class TextPrinterNatives : public testsupport::NativeCall {
protected:
    void SetUp() override {
        NativeCall::SetUp();
        ASSERT_EQ(image.Create(320, 240, 32, 0), 0);
        // Each handle is made through the base type, so a font handle and an image handle differ
        // in type. The set-up test depends on that when it swaps one for the other.
        imageHandle = ScriptHandles().HandleOf<ImageBase>(&image);
        fontHandle = ScriptHandles().HandleOf<FontBase>(&font);
        otherFontHandle = ScriptHandles().HandleOf<FontBase>(&otherFont);
    }
    void TearDown() override {
        // The binding test registers a list that lives on its own stack, and a failed ASSERT there
        // skips the test's own reset. Clearing it here keeps a dangling pointer from staying
        // registered into the base TearDown and the next test.
        SetListTemplate(nullptr);
        NativeCall::TearDown();
    }
    ScriptTextPrinter& P() { return host->Printer(); }
    // A message record in its own block of script memory.
    int32_t Record(const std::string& text, int16_t number = 0) {
        // The natives take a script address, so the bytes are copied out of the builder into a
        // block asked for at exactly the record's size.
        const auto bytes = MessageRecord(0, number).Text(text).End().Bytes();
        const uint32_t a = Arena().Allocate(static_cast<uint32_t>(bytes.size()));
        std::memcpy(Arena().Ptr(a), bytes.data(), bytes.size());
        return A(a);
    }
    int32_t Choices(uint8_t mode, int16_t number, const std::vector<testsupport::ChoiceLine>& lines) {
        // Works as Record does, but for a choice record; number is the value that later shows up
        // as the offset of the list's binding.
        const auto bytes = testsupport::ChoiceRecord(mode, number, lines);
        const uint32_t a = Arena().Allocate(static_cast<uint32_t>(bytes.size()));
        std::memcpy(Arena().Ptr(a), bytes.data(), bytes.size());
        return A(a);
    }
    void LoadNames() {
        // Two entries are needed to tell the last from the first: the binding test expects the
        // bits of back(), which is LAST.
        files.files["N"] = testsupport::BuildNameTable({{"MAIN", 4, 16}, {"LAST", 4, 16}});
        host->SetFileAccess(&files);
        // A failed ASSERT leaves only this helper, not the test that called it, so a load that
        // fails here is followed by further failures in the test.
        ASSERT_EQ(host->LoadProgram("N", nullptr, nullptr, false, false), 0);
    }

    testsupport::MemoryScriptFiles files;
    ImageSurface image;
    PenGlyphFont font{16};
    OtherKindFont otherFont;
    int32_t imageHandle = 0, fontHandle = 0, otherFontHandle = 0;
};

TEST_F(TextPrinterNatives, SetupAcceptsOnlyImageTargetsAndGlyphFonts) {
    DcCanvas dc;
    ASSERT_EQ(dc.Create(32, 32, 32, 1), 0);
    MemoryCanvas memory;
    ASSERT_EQ(memory.Create(32, 32, 32, true), 0);
    const int32_t dcHandle = ScriptHandles().HandleOf<ImageBase>(&dc);
    const int32_t memoryHandle = ScriptHandles().HandleOf<ImageBase>(&memory);

    EXPECT_EQ(Call(470, {dcHandle, 0, 5, 6, fontHandle, 0, 0, 0}), 0);
    // A canvas handle is resolved to the image inside the canvas, so the target is dc.GetImage()
    // and not the object that the handle names.
    EXPECT_EQ(P().Target(), dc.GetImage());
    struct Row {
        const char* name;
        int32_t target, font, answer;
    };
    // Each row spoils one argument, so the answer tells which was refused: 1 for the target, 2 for
    // the font. Two kinds of bad value are covered, those that name nothing and real handles of
    // the wrong type. The memory canvas shows that being a canvas is not enough.
    for (const Row& r :
         {Row{"a memory canvas", memoryHandle, fontHandle, 1}, Row{"no target", 0, fontHandle, 1},
          Row{"a forged target", kForged, fontHandle, 1}, Row{"a font as target", fontHandle, fontHandle, 1},
          Row{"no font", imageHandle, 0, 2}, Row{"a font of the other kind", imageHandle, otherFontHandle, 2},
          Row{"an image as font", imageHandle, imageHandle, 2}}) {
        EXPECT_EQ(Call(470, {r.target, 0, 0, 0, r.font, 0, 0, 0}), r.answer) << r.name;
    }
    EXPECT_EQ(P().Target(), dc.GetImage());  // refused set-ups change nothing
    // The first call passed 5 as its start and the refused ones passed 0, so a 5 here proves that
    // the position was not written before the checks.
    EXPECT_EQ(P().StartX(), 5);
}

TEST_F(TextPrinterNatives, DrawTextPartChecksExplicitTargetAndFont) {
    ASSERT_EQ(Call(470, {imageHandle, 0, 0, 0, fontHandle, 0, 0, 0}), 0);
    ASSERT_EQ(Call(468, {Record("#Who$Text")}), 0);
    // Zeros in the target and font slots fall back on the pair given to 470, so the name between #
    // and $ is drawn through the fixture's font.
    EXPECT_EQ(Call(472, {1, 2, 1, 0, 0, 0}), 0);
    EXPECT_EQ(font.draws.back().text, "Who");
    // An explicit target is checked and answers -1 when refused; an explicit font answers -2, so a
    // script can tell the two apart.
    EXPECT_EQ(Call(472, {1, 2, 1, kForged, 0, 0}), -1);
    EXPECT_EQ(Call(472, {1, 2, 1, 0, 0, otherFontHandle}), -2);
    // With mode 0xff the font slot is not read, even when it names the wrong kind.
    EXPECT_EQ(Call(472, {1, 2, 1, 0, 0xFF, otherFontHandle}), 0);
    // The target is checked before the choice is looked up: no choices are loaded, yet the forged
    // target answers -1 and not the 2 of the next call.
    EXPECT_EQ(Call(504, {0, 1, 2, kForged, 0, 0}), -1);
    EXPECT_EQ(Call(504, {0, 1, 2, 0, 0, 0}), 2);  // no such choice
}

TEST_F(TextPrinterNatives, MessageTextFollowsTheEnabledSwitch) {
    ASSERT_EQ(Call(468, {Record("First")}), 0);
    EXPECT_EQ(Call(469, {0x100}), 0);  // the low byte: off
    // 0x100 is non-zero as a whole word, so this -1 shows that only its low byte, 0, was used. A
    // refused message also leaves the earlier body in place.
    EXPECT_EQ(Call(468, {Record("Second")}), -1);
    EXPECT_STREQ(P().Body(), "First");
    EXPECT_EQ(Call(469, {1}), 0);
    EXPECT_EQ(Call(468, {Record("Second")}), 0);
    EXPECT_STREQ(P().Body(), "Second");
}

TEST_F(TextPrinterNatives, ARecordIsReadOnlyWithinItsBlock) {
    // The record's text runs to the end of its block without a NUL.
    const std::string text = "ABCDEFGH";
    const uint32_t a = Arena().Allocate(16);
    // Three zero bytes and the 13 letters A to M fill the 16 bytes exactly, which leaves no room
    // for a terminator.
    Arena().Ptr(a)[0] = 0;
    Arena().Ptr(a)[1] = 0;
    Arena().Ptr(a)[2] = 0;
    std::memcpy(Arena().Ptr(a) + 3, "ABCDEFGHIJKLM", 13);
    // A block allocated right after the record gives an overrun something visible: if it is the
    // neighbour, a read past the end would carry on with N after M.
    const uint32_t next = Str("NOPQ");
    (void)next;
    EXPECT_EQ(Call(468, {A(a)}), 0);
    EXPECT_EQ(std::string(P().Body()), "ABCDEFGHIJKLM");
    // An address outside script memory answers 1 and also raises the fault, while the record
    // without its NUL was accepted with 0.
    EXPECT_EQ(Call(468, {0x7FFFFFF0}), 1);
    EXPECT_TRUE(faulted);
}

TEST_F(TextPrinterNatives, TextPartsAndQuotedTextAreBoundedByTheBuffersBlock) {
    ASSERT_EQ(Call(468, {Record("#Speaker$<\"quoted text\">Body")}), 0);
    EXPECT_EQ(Call(471, {0, 1}), 8);  // null buffer: length + 1, nothing written
    // Blocks come in 16-byte steps: 4 bytes left before the end of one.
    const uint32_t small = Buf(16) + 12;
    EXPECT_EQ(Call(471, {A(small), 1}), 8);
    // Buf's blocks start out filled with 0xCC, so four unchanged bytes show that 471 writes all of
    // the text or none of it. The answer is still the size needed, 8.
    EXPECT_EQ(Bytes(small, 4), std::string(4, '\xCC'));  // too small: untouched
    const uint32_t big = Buf(16);
    EXPECT_EQ(Call(471, {A(big), 1}), 8);
    EXPECT_EQ(Text(big), "Speaker");
    EXPECT_EQ(Call(471, {A(big), 3}), 0);

    EXPECT_EQ(Call(478, {A(big)}), 0);  // nothing quoted read yet
    // The printer has to read up to the quoted text before 478 has something to copy. The test
    // steps it directly, which is why the same call answers 0 before and 1 after.
    ASSERT_EQ(P().NextToken(), 6);
    // Unlike 471, this native shortens the text to fit: 4 bytes take three letters and the NUL,
    // and the answer is 1 as for a full copy.
    EXPECT_EQ(Call(478, {A(small)}), 1);
    EXPECT_EQ(Text(small), "quo");  // cut to the block
    EXPECT_EQ(Call(478, {A(big)}), 1);
    EXPECT_EQ(Text(big), "quoted text");
    // Shortening to the block is normal operation and raises no fault; only the address outside
    // script memory below does.
    EXPECT_FALSE(faulted);
    EXPECT_EQ(Call(478, {0x7FFFFFF0}), 0);
    EXPECT_TRUE(faulted);
}

TEST_F(TextPrinterNatives, CountTextCharsCopiesWithLineBreaks) {
    ASSERT_EQ(Call(468, {Record("A\\B$C")}), 0);
    // The backslash becomes CR LF and the copy stops at the $, so the count is A, CR, LF, B and
    // the NUL: 5. A null buffer only asks for that size.
    EXPECT_EQ(Call(482, {0}), 5);
    const uint32_t out = Buf(8);
    EXPECT_EQ(Call(482, {A(out)}), 5);
    EXPECT_EQ(Text(out), "A\r\nB");
    // Three bytes are left. A, CR and the NUL would fit, but that would part CR from LF, so the
    // copy ends after A. The answer remains the full 5.
    const uint32_t tiny = Buf(16) + 13;
    EXPECT_EQ(Call(482, {A(tiny)}), 5);
    EXPECT_EQ(Text(tiny), "A");  // CR LF is not split
}

TEST_F(TextPrinterNatives, BacklogNativesReportTheEnds) {
    EXPECT_EQ(Call(466, {300}), 0);
    // 300 is 0x12C, and its low byte 0x2C is 44.
    EXPECT_EQ(P().BacklogCapacity(), 44);  // the low byte
    EXPECT_EQ(Call(467, {1}), 0);
    for (const char* t : {"one", "two", "three"}) ASSERT_EQ(Call(468, {Record(t)}), 0);
    EXPECT_EQ(Call(483, {}), 3);
    EXPECT_EQ(Call(488, {}), 0);
    // 484 answers the position of the shown entry counted from the oldest: with three messages the
    // newest is 2.
    EXPECT_EQ(Call(484, {}), 2);
    EXPECT_EQ(Call(481, {}), 0);  // the newest is shown
    EXPECT_EQ(Call(480, {}), 1);
    // This goes straight to the oldest entry, from 2 to 0. The single 486 further down confirms
    // it, since one step forward then gives position 1.
    EXPECT_EQ(Call(487, {}), 0);
    EXPECT_EQ(Call(480, {}), 0);  // the oldest is shown
    EXPECT_EQ(Call(481, {}), 1);
    // Stepping back from the oldest entry answers -1 and stays there; 480 and 481 let a script ask
    // beforehand whether a step either way is possible.
    EXPECT_EQ(Call(485, {}), -1);
    EXPECT_EQ(Call(486, {}), 0);
    EXPECT_EQ(Call(484, {}), 1);
}

TEST_F(TextPrinterNatives, ChoiceBindingFollowsTheRecordAndIsDroppedBeforeChanges) {
    LoadNames();
    RecordingList list;
    SetListTemplate(&list);
    ASSERT_EQ(Call(497, {Choices(1, 7, {{"a"}, {"b"}})}), 0);
    ASSERT_EQ(list.bindings.size(), 1u);
    // The bits belong to the last name entry and the offset is the record's own number, 7, so the
    // list marks its choices in the table of the current script.
    EXPECT_EQ(list.bindings[0].bits, host->NameTable().back().choiceTaken.get());
    EXPECT_EQ(list.bindings[0].offset, 7);

    // A failed page change leaves the binding alone.
    EXPECT_EQ(Call(485, {}), -1);
    EXPECT_EQ(list.bindings.size(), 1u);

    // The answers are ignored, as only the binding counts. Each native passes a null binding
    // exactly once, even though an earlier one in this loop has already dropped it.
    for (uint32_t native : {499u, 500u, 502u, 493u}) {
        list.bindings.clear();
        Call(native, {8});
        ASSERT_EQ(list.bindings.size(), 1u) << native;
        EXPECT_EQ(list.bindings[0].bits, nullptr) << native;
    }
    list.bindings.clear();
    // Adding a choice changes the record too, so it also drops the binding first.
    EXPECT_EQ(Call(501, {A(Str("added"))}), 0);
    ASSERT_EQ(list.bindings.size(), 1u);
    EXPECT_EQ(list.bindings[0].bits, nullptr);

    // Without a registered list the natives answer the same.
    SetListTemplate(nullptr);
    // The same record as at the start, now with no list to bind; the choices are still stored, as
    // the count of 2 shows.
    EXPECT_EQ(Call(497, {Choices(1, 7, {{"a"}, {"b"}})}), 0);
    EXPECT_EQ(Call(503, {}), 2);
}

TEST_F(TextPrinterNatives, ChoicesAreSelectedCopiedAndHandedOutAsScriptCopies) {
    LoadNames();
    ASSERT_EQ(Call(497, {Choices(1, 3, {{"yes"}, {"no"}})}), 0);
    EXPECT_EQ(Call(508, {}), 0);
    // 0x101 as a whole word would name choice 257, which does not exist; the low byte names choice
    // 1.
    EXPECT_EQ(Call(507, {0x101}), 1);  // the low byte: choice 1
    EXPECT_EQ(Call(508, {}), 1);
    // 509 answers per choice, 1 for the selected one and 0 for the other, while 508 answers which
    // one is selected.
    EXPECT_EQ(Call(509, {1}), 1);
    EXPECT_EQ(Call(509, {0}), 0);

    // The answer is an address in script memory, not a host pointer, so the script can read the
    // text itself. An index past the last choice gives 0, as choice 2 of two does below.
    const int32_t text = Call(506, {1});
    ASSERT_NE(text, 0);
    EXPECT_EQ(Text(static_cast<uint32_t>(text)), "no");
    EXPECT_EQ(Call(506, {2}), 0);

    const uint32_t out = Buf(8);
    EXPECT_EQ(Call(505, {0, A(out), 8}), 0);
    EXPECT_EQ(Text(out), "yes");
    // "yes" needs 4 bytes with its NUL, so a capacity of 2 answers 3. An index with no choice
    // answers 1 instead.
    EXPECT_EQ(Call(505, {0, A(out), 2}), 3);
    EXPECT_EQ(Call(505, {5, A(out), 8}), 1);
    EXPECT_FALSE(faulted);
    // The same answer as for a buffer that is too small, but here the given range leaves script
    // memory's block, and only the fault tells the two cases apart.
    EXPECT_EQ(Call(505, {0, A(out), 4096}), 3);  // a capacity beyond the block faults
    EXPECT_TRUE(faulted);

    // Dropping the choices also resets the number 3 taken from the record and the result, so
    // nothing of the old record remains to be read.
    EXPECT_EQ(Call(500, {}), 0);
    EXPECT_EQ(P().ChoiceNumber(), 0);
    EXPECT_EQ(P().ChoiceResult(), 0);
}

TEST_F(TextPrinterNatives, PenRewindAndReadStateReachThePrinter) {
    ASSERT_EQ(Call(470, {imageHandle, 0, 10, 20, fontHandle, 0, 0, 2}), 0);
    ASSERT_EQ(Call(468, {Record("AB<7>C&D")}), 0);
    EXPECT_EQ(Call(473, {0}), 0);
    const uint32_t x = Int(), y = Int();
    EXPECT_EQ(Call(477, {A(x), A(y)}), 0);
    // The pen began at 10, 20. The first 473 moved it 10 to the right and left the row alone.
    EXPECT_EQ(Word(x), 20);
    EXPECT_EQ(Word(y), 20);
    // The 7 is the number written in the record's <7>. 479 then gives the same value again without
    // moving on, so a script can ask for it later.
    EXPECT_EQ(Call(473, {1}), 7);  // a run to the command
    EXPECT_EQ(Call(479, {}), 7);
    EXPECT_EQ(Call(491, {}), 1);
    EXPECT_EQ(Call(474, {}), 1);
    EXPECT_EQ(Call(492, {}), 1);
    EXPECT_EQ(Call(476, {}), 1);
    EXPECT_EQ(Call(475, {0, 0}), 4);
    EXPECT_EQ(Call(494, {}), 0);
}

}  // namespace
}  // namespace pmk
