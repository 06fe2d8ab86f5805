// Layout of message pages with box glyphs (F 24: 'a' advances 12, a two-byte
// character 24; ruby font F 10): line boxes, balloons, ruby, the blob's
// records, and the direct and revealed drawing passes against each other.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "adv/text/MessageTextWindow.h"
#include "display/scene/DrawList.h"
#include "graphics/BlendTables.h"
#include "tests/support/BoxGlyphFont.h"
#include "tests/support/FakeMessageWindowHost.h"
#include "tests/support/MessageBlobBuilder.h"
#include "tests/support/RecordingTvpgl.h"

namespace pmk {
namespace {

using testsupport::BoxDraw;
using testsupport::BoxGlyphFont;
using testsupport::DecodedRecord;
using testsupport::FakeMessageWindowHost;
using testsupport::MessageBlobBuilder;
using testsupport::RecordingWaitCursor;

// Opcodes of the in-text records these pages carry. The fixture's handler compares a decoded
// record with the same numbers, so a record built with kLineBreak comes back as a NextLine call,
// and kRubyStart and kRuby come back as MarkRubyStart and DrawRuby.
constexpr int32_t kLineBreak = 14, kRubyStart = 26, kRuby = 27;
const char* const kA = "\x82\xa0";  // a two-byte character

// Drives one window against a fake host and fonts that log their draws. The usual path is Create,
// then Show, then a comparison of line boxes, logged glyph places or pixels. During Show the
// window hands each record to host.onCommand, which calls back into the same window, so layout
// commands act while a pass is running.
class MessageTextWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitBlendTables(); }
    void SetUp() override {
        // AdvanceText refuses with 1 while no owner is set, so the host goes in before a test lays
        // out its first page.
        window.SetOwner(&host);
        // The frame's handlers for the in-text commands reach the window back.
        host.onCommand = [this](const DecodedRecord& d) {
            // This runs in the measuring pass and again in the drawing pass. Both have to move the
            // cursor the same way, or the glyphs would miss the measured boxes.
            if (d.opcode == kLineBreak) window.NextLine();
            if (d.opcode == kRubyStart) window.MarkRubyStart();
            if (d.opcode == kRuby) window.DrawRuby(d.text.c_str(), nullptr);
            // A nonzero value makes the command fail and ends the running pass. It is read at call
            // time, so a test can change failWith after SetUp.
            return failWith;
        };
    }
    int Create(FontBase* annotation = nullptr, int32_t w = 416, int32_t h = 200) {
        return window.Create(&list, 5, w, h, 0, 0, &font, annotation, 7);
    }
    // Lays out and shows a page. With ms 0 the text is out when the call returns; with a positive
    // ms the page is left as a pending reveal that CompleteReveal finishes. The result is
    // AdvanceText's own: 0 done, 1 no text or no owner, 2 a reveal still pending, 3 a command
    // failed.
    int Show(const MessageBlobBuilder& b, int32_t ms = 0) {
        window.SetText(b.Bytes().data(), b.Bytes().size());
        window.SetTextSpeed(ms);
        return window.AdvanceText(true);
    }
    // Each line's box on the window: a shown page's boxes lie in its page image, which lies
    // at the reveal origin.
    std::vector<std::array<int32_t, 4>> Boxes() const {
        std::vector<std::array<int32_t, 4>> out;
        for (int32_t i = 0; i < window.LineCount(); ++i) {
            const LineBox& b = window.Box(i);
            // The reveal origin is added to left and top but not to right and bottom, because in a
            // LineBox those two hold the width and height. For "ab" at the margin the entry is {8,
            // 8, 24, 24}: 24 wide, not an edge at 24.
            out.push_back({window.RevealOriginX() + b.left, window.RevealOriginY() + b.top, b.right, b.bottom});
        }
        return out;
    }
    // Where a shown page's glyphs went on the window.
    std::vector<std::array<int32_t, 2>> PlacesOnWindow(const std::vector<BoxDraw>& draws) const {
        std::vector<std::array<int32_t, 2>> out;
        for (const BoxDraw& d : draws) out.push_back({window.RevealOriginX() + d.x, window.RevealOriginY() + d.y});
        return out;
    }
    // Logged places as they are, for text printed straight onto the window, where no reveal origin
    // applies.
    static std::vector<std::array<int32_t, 2>> Places(const std::vector<BoxDraw>& draws) {
        std::vector<std::array<int32_t, 2>> out;
        for (const BoxDraw& d : draws) out.push_back({d.x, d.y});
        return out;
    }
    // Copies the surface row by row, so pixel (x, y) is at index y * width + x. Callers cut out
    // whole rows by that rule.
    std::vector<uint32_t> Pixels() {
        std::vector<uint32_t> out;
        ImageSurface& s = window.Surface();
        for (int32_t y = 0; y < s.GetHeight(); ++y) {
            for (int32_t x = 0; x < s.GetWidth(); ++x) out.push_back(s.GetPixel(x, y));
        }
        return out;
    }

    testsupport::RecordingTvpgl tvpgl;
    DrawList list;
    BoxGlyphFont font{24};
    BoxGlyphFont ruby{10, "Ruby"};
    FakeMessageWindowHost host;
    // What the fixture's handler returns for a record; 0 lets the pass go on.
    int failWith = 0;
    // Declared last and so destroyed first, while the list, the fonts and the host it was given
    // pointers to still exist.
    MessageTextWindow window;
};

TEST_F(MessageTextWindowTest, LineBoxesOfAPage) {
    struct Case {
        const char* name;
        MessageBlobBuilder blob;
        std::vector<std::array<int32_t, 4>> boxes;
    };
    // The text starts at a margin of 8. "ab" is 12 + 12 = 24 wide, and the next line begins one
    // pitch of 28 further down, at 36. A closing line break leaves a second line of width 0 and
    // height 28. A two-byte character and 'a' make 24 + 12 = 36.
    const std::vector<Case> cases = {
        {"two lines", MessageBlobBuilder().Text("ab").Record(kLineBreak).Text("cd"), {{8, 8, 24, 24}, {8, 36, 24, 24}}},
        {"ends in a line break: one more pitch", MessageBlobBuilder().Text("ab").Record(kLineBreak),
         {{8, 8, 24, 24}, {8, 36, 0, 28}}},
        {"two-byte characters", MessageBlobBuilder().Text(std::string(kA) + "a"), {{8, 8, 36, 24}}},
    };
    ASSERT_EQ(Create(), 0);
    for (const Case& c : cases) {
        EXPECT_EQ(Show(c.blob), 0) << c.name;
        EXPECT_EQ(Boxes(), c.boxes) << c.name;
        EXPECT_EQ(window.LayoutMode(), MessageTextWindow::kIdle) << c.name;
    }
    // The drawing pass put every character where its line's box says.
    font.draws.clear();
    // Both logs are emptied so that the checks below see just the one page shown next.
    host.opcodes.clear();
    Show(cases[0].blob);
    // The second glyph stands one advance after the first, 8 + 12 = 20. Four draws for four
    // characters show that the measuring pass draws nothing.
    EXPECT_EQ(PlacesOnWindow(font.draws), (std::vector<std::array<int32_t, 2>>{{8, 8}, {20, 8}, {8, 36}, {20, 36}}));
    EXPECT_EQ(window.CharactersDrawn(), 4);
    EXPECT_EQ(host.opcodes, (std::vector<int32_t>{kLineBreak, kLineBreak})) << "each pass runs the record once";
}

// "ab" with 8 pixels of margin on either side gives a 40 x 40 balloon. The anchor mode decides
// which part of it lies on x: 0 the middle, 1 the left edge, 2 the right edge; y is its top edge.
// The clamping rectangle is applied to the place found that way.
TEST_F(MessageTextWindowTest, BalloonSizesItselfAndIsClampedToItsRectangle) {
    struct Case {
        const char* name;
        uint8_t mode;
        int32_t x, y;
        Rect clamp;  // left -1: none
        int32_t atX, atY;
        bool wrap = true;  // on, the text wraps where the balloon meets its rectangle
    };
    // At x 100 the balloon starts at 100 - 20 = 80 when centred and at 100 - 40 = 60 by its right
    // edge. Centred on 1010 it would span 990 to 1030, so it is pulled back to 1024 - 40 = 984. At
    // y 190 it would end at 230, so it rises to 200 - 40 = 160.
    const Case cases[] = {
        {"centre, no clamping", 0, 100, 50, {-1, 0, 0, 0}, 80, 50},
        {"right edge", 2, 100, 50, {0, 0, 1024, 576}, 60, 50},
        {"left edge", 1, 100, 50, {0, 0, 1024, 576}, 100, 50},
        {"wider than the rectangle: its left edge", 0, 15, 50, {0, 0, 30, 200}, 0, 50, false},
        {"past the right", 0, 1010, 50, {0, 0, 1024, 200}, 984, 50},
        {"below the bottom: lifted", 0, 100, 190, {0, 0, 1024, 200}, 80, 160},
        {"above the top", 0, 100, -5, {0, 0, 1024, 200}, 80, 0},
        // Pulled back from the right or the bottom, it would cross the left or the top.
        {"wider than the rectangle, anchored at its left: its left edge", 1, 10, 50, {0, 0, 30, 200}, 0, 50, false},
        {"taller than the rectangle: its top", 0, 100, 50, {0, 0, 1024, 30}, 80, 0},
    };
    auto frame = std::make_unique<ImageSurface>();
    ASSERT_EQ(frame->Create(32, 32, 32, 0), 0);
    frame->FillArgbRect(0xFF203040, nullptr);
    // The grid and the frame image are given before Create; with them in place the created window
    // reports itself a balloon.
    ASSERT_TRUE(window.SetFrameGrid(8, 8, 1, 1));
    ASSERT_EQ(window.SetFrameImagesFromSurfaces(frame.get(), nullptr, nullptr, false), 0);
    ASSERT_EQ(Create(nullptr, 400, 100), 0);  // room to measure in before it shrinks
    ASSERT_TRUE(window.IsBalloon());
    window.SetVisible(false);
    window.SetVisible(true);
    EXPECT_FALSE(window.IsVisible()) << "a balloon without text stays hidden";
    for (const Case& c : cases) {
        // The anchor and the wrap flag are set ahead of Show because size and place are worked out
        // during the layout. Setting them for each case also keeps one case from leaking into the
        // next.
        window.SetAnchor(c.mode, c.x, c.y, c.clamp.left, c.clamp.top, c.clamp.right, c.clamp.bottom);
        window.SetWrap(c.wrap);
        ASSERT_EQ(Show(MessageBlobBuilder().Text("ab")), 0) << c.name;
        EXPECT_EQ(window.GetWidth(), 24 + 16) << c.name;
        EXPECT_EQ(window.GetHeight(), 24 + 16) << c.name;
        EXPECT_EQ(window.GetX(), c.atX) << c.name;
        EXPECT_EQ(window.GetY(), c.atY) << c.name;
    }
    window.SetVisible(true);
    EXPECT_TRUE(window.IsVisible());

    // Wrapping at a narrow rectangle: one character a line, the first line left empty.
    window.SetAnchor(1, 0, 0, 0, 0, 30, 200);
    // The last case left wrapping on, which this relies on. Both glyphs side by side would need 24
    // + 16 = 40 pixels and the rectangle has 30, while one glyph needs 12 + 16 = 28, the width
    // expected below.
    ASSERT_EQ(Show(MessageBlobBuilder().Text("ab")), 0);
    EXPECT_EQ(window.LineCount(), 3);
    EXPECT_EQ(window.GetWidth(), 12 + 16);
}

// Ruby glyphs are 10 pixels wide for a two-byte character and 5 for a letter, and are spread over
// the marked span.
TEST_F(MessageTextWindowTest, RubyOverItsSpan) {
    const std::string wide = std::string(kA) + kA + kA + kA;  // 40 px of ruby over 24 px of text
    struct Case {
        const char* name;
        MessageBlobBuilder blob;
        std::vector<std::array<int32_t, 2>> ruby;
        std::vector<std::array<int32_t, 4>> boxes;
    };
    // Four wide glyphs over the span 8 to 32 step by 10 - 3 = 7 and start at 5, left of the text.
    // "xy" steps by 5 + 4 = 9 from 13. A lone "x" over 'b', which covers 20 to 32, goes to 23. A
    // line with ruby is 10 + 24 = 34 high.
    const std::vector<Case> cases = {
        {"wider than its span: a negative step, centred",
         MessageBlobBuilder().Record(kRubyStart).Text("ab").Record(kRuby, {wide}),
         {{5, 8}, {12, 8}, {19, 8}, {26, 8}},
         {{8, 8, 24, 34}}},
        {"narrower: spread with gaps", MessageBlobBuilder().Record(kRubyStart).Text("ab").Record(kRuby, {"xy"}),
         {{13, 8}, {22, 8}},
         {{8, 8, 24, 34}}},
        {"no start mark: the previous character", MessageBlobBuilder().Text("ab").Record(kRuby, {"x"}),
         {{23, 8}},
         {{8, 8, 24, 34}}},
        {"a line break inside the span: the part on the new line",
         MessageBlobBuilder().Record(kRubyStart).Text("a").Record(kLineBreak).Text("b").Record(kRuby, {"x"}),
         {{11, 36}},
         {{8, 8, 12, 24}, {8, 36, 12, 34}}},
    };
    // With no room reserved, a line grows by the ruby's height only when it has ruby, which is why
    // the first line of the last case stays 24 high.
    window.SetReserveAnnotationSpace(false);
    ASSERT_EQ(Create(&ruby), 0);
    for (const Case& c : cases) {
        // The text font's log is left to grow, so its last entry after the loop is the 'b' of the
        // last case.
        ruby.draws.clear();
        ASSERT_EQ(Show(c.blob), 0) << c.name;
        EXPECT_EQ(PlacesOnWindow(ruby.draws), c.ruby) << c.name;
        EXPECT_EQ(Boxes(), c.boxes) << c.name;
    }
    // The text sits below its ruby.
    EXPECT_EQ(PlacesOnWindow(font.draws).back()[1], 36 + 10);
}

TEST_F(MessageTextWindowTest, RubyOfARevealedFirstLineLiesInsideThePageImage) {
    // Room for ruby kept above every line: the first line's is above the page's start.
    ASSERT_EQ(Create(&ruby), 0);
    // The text's rows of the window once the page is out, with or without ruby over it.
    auto textRows = [&](const MessageBlobBuilder& blob) {
        ruby.draws.clear();
        font.draws.clear();
        EXPECT_EQ(Show(blob, 10), 0);
        // Brings the whole page onto the window. It also ends the pending state, without which the
        // second page would be refused with 2.
        window.CompleteReveal();
        const std::vector<uint32_t> all = Pixels();
        const size_t w = static_cast<size_t>(window.Surface().GetWidth());
        // Rows 8 to 31, the 24 rows of a first line under the top margin. Ruby pixels lie above
        // this band, so the two pages can be compared exactly.
        return std::vector<uint32_t>(all.begin() + 8 * w, all.begin() + 32 * w);
    };
    const std::vector<uint32_t> plain = textRows(MessageBlobBuilder().Text("ab"));
    const std::vector<uint32_t> withRuby =
        textRows(MessageBlobBuilder().Record(kRubyStart).Text("ab").Record(kRuby, {"xy"}));
    // The helper empties the logs on each call, so these are the draws of the ruby page alone: two
    // letters, drawn in one pass.
    ASSERT_EQ(ruby.draws.size(), 2u);
    ASSERT_FALSE(font.draws.empty());
    // The raw y is wanted here, not the place on the window: a negative one would lie above the
    // image's first row and be lost.
    EXPECT_GE(ruby.draws[0].y, 0) << "drawn inside the page's image";
    EXPECT_EQ(font.draws[0].y - ruby.draws[0].y, 10) << "right above its text";
    EXPECT_EQ(withRuby, plain) << "the text stays where it was";
}

// MarkRubyStart and DrawRuby act on the pass in progress, so outside one they report false and 1.
TEST_F(MessageTextWindowTest, RubyFailures) {
    ASSERT_EQ(Create(&ruby), 0);
    EXPECT_FALSE(window.MarkRubyStart()) << "no pass running";
    EXPECT_EQ(window.DrawRuby("x", nullptr), 1);
    std::vector<int> results;
    // Collects the ruby results but returns 0, so that a refused ruby does not end the page and
    // both passes run through.
    host.onCommand = [&](const DecodedRecord& d) {
        if (d.opcode == kRubyStart) window.MarkRubyStart();
        if (d.opcode == kRuby) results.push_back(window.DrawRuby(d.text.empty() ? nullptr : d.text.c_str(), nullptr));
        return 0;
    };
    // The first ruby follows its mark with no character between, giving 4. The second has a
    // character to sit on but gets a null text, giving 2. Two passes produce the pair twice.
    Show(MessageBlobBuilder().Record(kRubyStart).Record(kRuby, {"x"}).Text("a").Record(kRuby, {""}));
    EXPECT_EQ(results, (std::vector<int>{4, 2, 4, 2})) << "an empty span; no ruby text";
}

TEST_F(MessageTextWindowTest, MeasureTextOverAnyBlob) {
    ASSERT_EQ(Create(), 0);
    // A value no layout produces, so a rectangle that was written to would show.
    const Rect untouched{-7, -7, -7, -7};
    Rect r = untouched;
    EXPECT_EQ(window.MeasureText({}, &r, false, false), -1);
    const uint8_t empty[2] = {0, 0};
    EXPECT_EQ(window.MeasureText(empty, &r, false, false), 0);
    EXPECT_EQ(r, untouched);

    // 81 40 is the Shift-JIS full-width space. The literal is split because 'a' is itself a hex
    // digit and would otherwise be taken into the escape.
    const auto spaced = MessageBlobBuilder().Text("\x81\x40" "a").Bytes();
    window.ClearPage(false);
    EXPECT_EQ(window.MeasureText(spaced, &r, false, true), 1);
    // This rectangle holds edges, unlike a LineBox. With the leading space dropped, 'a' ends at 8
    // + 12 = 20; with it kept below, the line ends at 8 + 24 + 12 = 44.
    EXPECT_EQ(r, (Rect{8, 8, 20, 32}));
    EXPECT_EQ(window.CharactersDrawn(), 1);
    window.ClearPage(false);
    EXPECT_EQ(window.MeasureText(spaced, &r, false, false), 1);
    EXPECT_EQ(r, (Rect{8, 8, 44, 32}));
    EXPECT_EQ(window.CharactersDrawn(), 2);
    // The drawing pass never skips them.
    Show(MessageBlobBuilder().Text("\x81\x40" "a"));
    EXPECT_EQ(window.CharactersDrawn(), 2);

    // Records run only when asked; a failing one stops the measure.
    host.opcodes.clear();
    const auto withRecord = MessageBlobBuilder().Text("a").Record(kLineBreak).Text("b").Bytes();
    window.ClearPage(false);
    // The result counts lines: with the record passed over, "ab" stays on one line; with it
    // executed there are two.
    EXPECT_EQ(window.MeasureText(withRecord, &r, false, false), 1);
    EXPECT_TRUE(host.opcodes.empty());
    window.ClearPage(false);
    EXPECT_EQ(window.MeasureText(withRecord, &r, true, false), 2);
    failWith = 5;
    window.ClearPage(false);
    // The command's own code 5 is not passed on; a failing record shows up as -2.
    EXPECT_EQ(window.MeasureText(withRecord, &r, true, false), -2);
}

// A damaged or cut blob ends the text early, and the characters before that point still count.
TEST_F(MessageTextWindowTest, BlobEndsWhereItsBytesDo) {
    ASSERT_EQ(Create(), 0);
    Rect r;
    struct Case {
        const char* name;
        std::vector<uint8_t> blob;
        int32_t characters;
    };
    std::vector<uint8_t> cutLead = {'a', 0x82};
    // A record is a 0 followed by '['; a 0 before anything else ends the text, so 'b' is not
    // reached. A bad length ends it too, so "cd" is lost and 2 remain. A lead byte without its
    // partner counts as a character, as does a cut picture code.
    const Case cases[] = {
        {"a record longer than the blob", MessageBlobBuilder().Text("ab").BrokenRecord(1000).Text("cd").Bytes(), 2},
        {"a record shorter than its header", MessageBlobBuilder().Text("ab").BrokenRecord(4).Text("cd").Bytes(), 2},
        {"a lead byte at the end", cutLead, 2},
        {"a picture code at the end", {'@', '1', '2'}, 1},
        {"a 0 without '['", {'a', 0, 'b'}, 1},
    };
    for (const Case& c : cases) {
        window.ClearPage(false);
        window.MeasureText(c.blob, &r, false, false);
        EXPECT_EQ(window.CharactersDrawn(), c.characters) << c.name;
    }
}

TEST_F(MessageTextWindowTest, AdvanceTextRefusals) {
    ASSERT_EQ(Create(), 0);
    EXPECT_EQ(window.AdvanceText(true), 1) << "no text";
    EXPECT_EQ(window.SetText(nullptr, 3), 1);
    window.SetOwner(nullptr);
    // Text is present this time, so the refusal can come only from the missing owner.
    window.SetText(reinterpret_cast<const uint8_t*>("ab"), 2);
    EXPECT_EQ(window.AdvanceText(true), 1) << "no owner";
    window.SetOwner(&host);

    // An empty page is still laid out and revealed.
    const uint8_t terminator = 0;
    window.SetText(&terminator, 1);
    window.SetTextSpeed(10);
    EXPECT_EQ(window.AdvanceText(true), 0);
    EXPECT_EQ(window.GetRevealState(), MessageTextWindow::kRevealPending);
    // Finishing the reveal is needed before the next page can be laid out.
    EXPECT_TRUE(window.CompleteReveal());

    ASSERT_EQ(Show(MessageBlobBuilder().Text("ab"), 10), 0);
    const size_t draws = font.draws.size();
    const auto before = Pixels();
    // The refusal has to leave no trace: the draw log, the pixels and the reveal state are
    // compared with their values before the call.
    EXPECT_EQ(window.AdvanceText(true), 2) << "a reveal is pending";
    EXPECT_EQ(font.draws.size(), draws);
    EXPECT_EQ(Pixels(), before);
    EXPECT_EQ(window.GetRevealState(), MessageTextWindow::kRevealPending);

    window.ClearText();
    failWith = 4;
    font.draws.clear();
    // The line break fails while the page is still being measured, so the drawing pass does not
    // start, and the window is left in measuring mode.
    EXPECT_EQ(Show(MessageBlobBuilder().Text("ab").Record(kLineBreak).Text("c")), 3);
    EXPECT_TRUE(font.draws.empty()) << "nothing drawn after a failing command";
    EXPECT_EQ(window.LayoutMode(), MessageTextWindow::kMeasuring);
}

// Coordinates count from the text area's corner at (8, 8), so (10, 20) puts the first glyph at
// (18, 28).
TEST_F(MessageTextWindowTest, PrintTextAtAPlaceInTheTextArea) {
    ASSERT_EQ(Create(), 0);
    const auto blob = MessageBlobBuilder().Text("ab").Record(kLineBreak).Text("c").Bytes();
    struct Case {
        bool execute;
        std::vector<std::array<int32_t, 2>> places;
        std::vector<int32_t> opcodes;  // each record once per pass
    };
    // With the record skipped, 'c' follows at 18 + 24 = 42. With it executed, 'c' goes to x 8, not
    // back to 18, and one pitch down to 28 + 28 = 56.
    const Case cases[] = {
        {false, {{18, 28}, {30, 28}, {42, 28}}, {}},
        // A new line starts at the margin, as every line after the first does.
        {true, {{18, 28}, {30, 28}, {8, 56}}, {kLineBreak, kLineBreak}},
    };
    for (const Case& c : cases) {
        font.draws.clear();
        host.opcodes.clear();
        EXPECT_EQ(window.PrintTextAt(blob, 10, 20, c.execute, false), 0);
        EXPECT_EQ(Places(font.draws), c.places) << c.execute;
        EXPECT_EQ(host.opcodes, c.opcodes) << c.execute;
        EXPECT_EQ(window.LayoutMode(), MessageTextWindow::kIdle);
    }
    EXPECT_EQ(window.PrintTextAt({}, 0, 0, false, false), 1);
    failWith = 2;
    EXPECT_EQ(window.PrintTextAt(blob, 0, 0, true, false), 2);
}

// A name keeps up to 16 bytes and a voice up to 15, and a two-byte character that would straddle
// the limit is dropped whole. None of this needs a created window.
TEST_F(MessageTextWindowTest, NamesAreCutOnACharacterBoundary) {
    struct Case {
        std::string name, voice, keptName, keptVoice;
    };
    const std::string fifteen(15, 'n');
    // Fifteen letters plus a two-byte character are 17 bytes; cutting at 16 would split the pair,
    // so 15 stay. Fourteen plus the pair are 16: the name fits, the voice falls back to 14.
    const Case cases[] = {
        {"short", "v01", "short", "v01"},
        {fifteen + kA, fifteen + kA, fifteen, fifteen},
        {std::string(20, 'x'), std::string(20, 'y'), std::string(16, 'x'), std::string(15, 'y')},
        {std::string(14, 'n') + kA, std::string(14, 'v') + kA, std::string(14, 'n') + kA, std::string(14, 'v')},
    };
    for (const Case& c : cases) {
        window.SetNameAndVoice(c.name.c_str(), c.voice.c_str());
        EXPECT_EQ(window.Speaker(), c.keptName);
        EXPECT_EQ(window.Voice(), c.keptVoice);
    }
    window.SetNameAndVoice(nullptr, nullptr);
    EXPECT_EQ(window.Speaker(), "");
    EXPECT_EQ(window.Voice(), "");
}

// Every glyph lands where the measuring pass put it, drawn directly or
// through the reveal image.
TEST_F(MessageTextWindowTest, RevealedPageEqualsTheDirectlyDrawnOne) {
    const auto blob = MessageBlobBuilder().Text(std::string(kA) + "a" + kA).Record(kLineBreak).Text("bc" + std::string(kA));
    for (bool vertical : {false, true}) {
        MessageTextWindow w;
        w.SetOwner(&host);
        // The handler must drive this round's local window instead of the fixture's, so it is
        // replaced before each window is used.
        host.onCommand = [&](const DecodedRecord& d) {
            if (d.opcode == kLineBreak) w.NextLine();
            return 0;
        };
        BoxGlyphFont f{24};
        ASSERT_EQ(w.Create(&list, 5, 300, 200, 0, 0, &f, nullptr, 7), 0);
        ASSERT_EQ(w.SetVertical(vertical, true), 0);
        w.SetText(blob.Bytes().data(), blob.Bytes().size());
        // No text speed has been set, so this first page is drawn directly and serves as the
        // reference.
        ASSERT_EQ(w.AdvanceText(true), 0);
        std::vector<uint32_t> direct;
        int32_t ink = 0;
        for (int32_t y = 0; y < 200; ++y) {
            for (int32_t x = 0; x < 300; ++x) {
                direct.push_back(w.Surface().GetPixel(x, y));
                // Counts fully white pixels. Without this check two blank pages would compare
                // equal and prove nothing.
                ink += direct.back() == 0xFFFFFFFFu;
            }
        }
        EXPECT_GT(ink, 0) << vertical;
        // Wipes the drawn page but keeps the text, so the next AdvanceText lays out the same bytes
        // again.
        w.ClearPage(true);
        w.SetTextSpeed(10);
        ASSERT_EQ(w.AdvanceText(true), 0);
        ASSERT_TRUE(w.CompleteReveal());
        std::vector<uint32_t> revealed;
        for (int32_t y = 0; y < 200; ++y) {
            for (int32_t x = 0; x < 300; ++x) revealed.push_back(w.Surface().GetPixel(x, y));
        }
        EXPECT_EQ(revealed, direct) << (vertical ? "vertical" : "horizontal");
    }
}

}  // namespace
}  // namespace pmk
