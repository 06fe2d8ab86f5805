// The reveal on explicit ticks, pixel by pixel against a reference blend
// written from the rule (source alpha scaled by the gradient entry, then
// source-over with destination alpha through the tables), and the wait cursor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adv/text/MessageTextWindow.h"
#include "display/scene/DrawList.h"
#include "graphics/BlendTables.h"
#include "graphics/GradientTable.h"
#include "tests/support/BoxGlyphFont.h"
#include "tests/support/FakeFontService.h"
#include "tests/support/FakeMessageWindowHost.h"
#include "tests/support/MessageBlobBuilder.h"
#include "tests/support/PagePictureTest.h"
#include "tests/support/RecordingTvpgl.h"
#include "text_ui/fonts/GlyphFont.h"

namespace pmk {
namespace {

using testsupport::BoxGlyphFont;
using testsupport::DecodedRecord;
using testsupport::FakeMessageWindowHost;
using testsupport::MessageBlobBuilder;
using testsupport::RecordingWaitCursor;
using testsupport::Sjis;

constexpr int32_t kLineBreak = 14;
constexpr uint32_t kStart = 1000;
constexpr uint32_t kBackground = 0x80000000u;  // the window's default fill

uint32_t EdgeReference(uint32_t d, uint32_t s, uint8_t g) {
    const uint8_t a = gMulTable[g][s >> 24];
    const uint8_t da = static_cast<uint8_t>(d >> 24);
    const int w = gAlphaWeightTable[gAlphaOverWeightTable[da][a]][0];
    uint32_t out = static_cast<uint32_t>(gAlphaUnionTable[da][a]) << 24;
    for (int shift : {0, 8, 16}) {
        const int dc = static_cast<int>((d >> shift) & 0xFF), sc = static_cast<int>((s >> shift) & 0xFF);
        out |= static_cast<uint32_t>(static_cast<uint8_t>(dc + ((sc - dc) * w >> 8))) << shift;
    }
    return out;
}

class MessageTextRevealTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitBlendTables(); }
    void SetUp() override {
        window.SetOwner(&host);
        host.onCommand = [this](const DecodedRecord& d) {
            if (d.opcode == kLineBreak) window.NextLine();
            return 0;
        };
        ASSERT_EQ(window.Create(&list, 5, 416, 260, 0, 0, &font, nullptr, 7), 0);
    }
    // Lays the page out for a reveal at 10 ms a character and starts it at kStart.
    void Start(const MessageBlobBuilder& blob, int32_t edge) {
        ASSERT_EQ(window.SetRevealEdge(edge), 0);
        window.SetText(blob.Bytes().data(), blob.Bytes().size());
        window.SetTextSpeed(10);
        ASSERT_EQ(window.AdvanceText(true), 0);
        window.UpdateReveal(kStart);
        ASSERT_EQ(window.GetRevealState(), MessageTextWindow::kRevealRunning);
    }
    uint32_t At(int32_t x, int32_t y) { return window.Surface().GetPixel(x, y); }
    // The image pixel under window pixel (x, y).
    uint32_t Source(int32_t x, int32_t y) {
        return window.RevealImage().GetPixel(x - window.RevealOriginX(), y - window.RevealOriginY());
    }
    // Window row y from x0 on: `full` pixels revealed in full, then `edge`
    // gradient entries from `g`, then untouched background.
    void ExpectRow(int32_t y, int32_t x0, int32_t full, int32_t g, int32_t edge, int32_t untouched,
                   const GradientTable& table) {
        const auto* entries = static_cast<const uint8_t*>(table.entries);
        for (int32_t i = 0; i < full + edge + untouched; ++i) {
            const int32_t x = x0 + i;
            uint32_t want = kBackground;
            if (i < full) {
                want = EdgeReference(kBackground, Source(x, y), 255);
            } else if (i < full + edge) {
                want = EdgeReference(kBackground, Source(x, y), entries[g + i - full]);
            }
            ASSERT_EQ(At(x, y), want) << "x " << x << " y " << y;
        }
    }

    testsupport::RecordingTvpgl tvpgl;
    DrawList list;
    BoxGlyphFont font{24};
    FakeMessageWindowHost host;
    MessageTextWindow window;
};

TEST_F(MessageTextRevealTest, EdgeSetup) {
    MessageTextWindow loose;
    EXPECT_EQ(loose.SetRevealEdge(72), 1) << "not created";
    EXPECT_EQ(window.SetRevealEdge(23), 2) << "narrower than the font";
    EXPECT_EQ(window.SetRevealEdge(72), 0);
    EXPECT_EQ(window.EdgeWidth(), 72);
    EXPECT_EQ(window.SetRevealEdge(-1), 0);
    EXPECT_EQ(window.EdgeWidth(), 0);
}

TEST_F(MessageTextRevealTest, SoftEdgeEntersFadesAlongAndFinishes) {
    // One line "abcd": 48 px, the page takes 40 ms, T = 24 + 48.
    Start(MessageBlobBuilder().Text("abcd"), 24);
    GradientTable g;
    ASSERT_EQ(g.Build(24, 255, 0, 8), 0);
    const auto untouched = [&] {
        for (int32_t y = 0; y < 40; ++y) {
            for (int32_t x = 0; x < 60; ++x) ASSERT_EQ(At(x, y), kBackground) << x << "," << y;
        }
    };
    untouched();
    window.UpdateReveal(kStart);
    untouched();
    EXPECT_EQ(window.EdgePieceCount(), 0);

    // u = 18 <= e: the faint end only, entries e - u to e - 1.
    window.UpdateReveal(kStart + 10);
    ASSERT_EQ(window.EdgePieceCount(), 1);
    EXPECT_EQ(window.EdgePiece(0).width, 18);
    for (int32_t y = 8; y < 32; ++y) ExpectRow(y, 8, 0, 6, 18, 30, g);

    // The same progress again leaves the window as it is.
    window.UpdateReveal(kStart + 10);
    EXPECT_EQ(window.EdgePieceCount(), 1);
    for (int32_t y = 8; y < 32; y += 5) ExpectRow(y, 8, 0, 6, 18, 30, g);

    // u = 54: 30 px in full, then the edge from its bright end to the line's end.
    window.UpdateReveal(kStart + 30);
    for (int32_t y = 8; y < 32; ++y) ExpectRow(y, 8, 30, 0, 18, 0, g);

    // The duration passed: everything in full, the edge gone.
    window.UpdateReveal(kStart + 40);
    EXPECT_EQ(window.GetRevealState(), MessageTextWindow::kNoReveal);
    for (int32_t y = 8; y < 32; ++y) ExpectRow(y, 8, 48, 0, 0, 10, g);
}

TEST_F(MessageTextRevealTest, EdgeCrossesLineEndsInAtMostFourPieces) {
    // Two lines of 24 px: at u = 36 the edge covers the end of one and the start of the next.
    Start(MessageBlobBuilder().Text("ab").Record(kLineBreak).Text("cd"), 24);
    GradientTable g;
    ASSERT_EQ(g.Build(24, 255, 0, 8), 0);
    window.UpdateReveal(kStart + 20);
    ASSERT_EQ(window.EdgePieceCount(), 2);
    EXPECT_EQ(window.EdgePiece(0).x, 20);
    EXPECT_EQ(window.EdgePiece(1).x, 8);
    EXPECT_EQ(window.EdgePiece(1).y, 36);
    for (int32_t y = 8; y < 32; y += 3) ExpectRow(y, 8, 12, 0, 12, 4, g);
    for (int32_t y = 36; y < 60; y += 3) ExpectRow(y, 8, 0, 12, 12, 16, g);

    // Eight lines of 12 px under a 72 px edge: four pieces, the fifth line waits.
    MessageBlobBuilder lines;
    for (int i = 0; i < 8; ++i) {
        if (i > 0) lines.Record(kLineBreak);
        lines.Text("a");
    }
    Start(lines, 72);
    window.UpdateReveal(kStart + 40);  // u = 84: line 0 in full, the edge from line 1 on
    EXPECT_EQ(window.EdgePieceCount(), 4);
    for (int32_t line = 5; line < 8; ++line) {
        for (int32_t x = 8; x < 20; ++x) EXPECT_EQ(At(x, 8 + 28 * line + 12), kBackground) << line;
    }
    EXPECT_NE(At(14, 8 + 28 * 4 + 12), kBackground);
}

TEST_F(MessageTextRevealTest, HardEdgeWithoutAGradient) {
    Start(MessageBlobBuilder().Text("abcd"), -1);
    GradientTable none;
    window.UpdateReveal(kStart + 15);  // u = 18 of 48
    EXPECT_EQ(window.EdgePieceCount(), 0);
    for (int32_t y = 8; y < 32; ++y) ExpectRow(y, 8, 18, 0, 0, 30, none);
}

TEST_F(MessageTextRevealTest, CompletingAndTheWaitCursor) {
    RecordingWaitCursor cursor;
    ASSERT_EQ(window.SetWaitCursor(&cursor, true), 0);
    EXPECT_EQ(window.SetWaitCursor(nullptr, true), 1);
    window.SetCurrent(true);
    EXPECT_FALSE(window.CompleteReveal()) << "no reveal";

    // A pending reveal completes in one call, and the cursor follows the text.
    ASSERT_EQ(window.SetRevealEdge(24), 0);
    const auto blob = MessageBlobBuilder().Text("ab");
    window.SetText(blob.Bytes().data(), blob.Bytes().size());
    window.SetTextSpeed(10);
    ASSERT_EQ(window.AdvanceText(true), 0);
    cursor.calls.clear();
    EXPECT_TRUE(window.CompleteReveal());
    EXPECT_EQ(window.GetRevealState(), MessageTextWindow::kNoReveal);
    EXPECT_EQ(cursor.calls, (std::vector<std::string>{"move 36,12", "save", "resume"}));
    window.ShowWaitCursor(true);
    EXPECT_EQ(cursor.calls.size(), 3u) << "shown twice, moved once";
    window.ShowWaitCursor(false);
    EXPECT_EQ(cursor.calls.back(), "finish");

    // The duration passed before the first running frame: all copied, cursor shown.
    Start(MessageBlobBuilder().Text("abcd"), 24);
    cursor.calls.clear();
    window.UpdateReveal(kStart + 5000);
    EXPECT_EQ(window.GetRevealState(), MessageTextWindow::kNoReveal);
    EXPECT_EQ(At(9, 9), EdgeReference(kBackground, Source(9, 9), 255));
    EXPECT_EQ(cursor.calls.back(), "resume");

    // Without a speed the cursor shows at once, but not while skipping or off the current window.
    struct Case {
        int textMode;
        bool current;
        bool shown;
    };
    for (const Case c : {Case{0, true, true}, Case{1, true, true}, Case{3, true, false}, Case{0, false, false}}) {
        window.ShowWaitCursor(false);
        host.textMode = c.textMode;
        window.SetCurrent(c.current);
        window.SetText(blob.Bytes().data(), blob.Bytes().size());
        window.SetTextSpeed(0);
        ASSERT_EQ(window.AdvanceText(true), 0);
        EXPECT_EQ(window.IsWaitCursorShown(), c.shown) << c.textMode << c.current;
    }

    // Clearing the text abandons a reveal; releasing the window kills the cursor.
    Start(MessageBlobBuilder().Text("abcd"), 24);
    window.ClearText();
    EXPECT_FALSE(window.CompleteReveal());
    window.Release();
    EXPECT_EQ(cursor.calls.back(), "kill");
}

// One page with an edged, shaded glyph font over a see-through window, whose
// partly covered pixels show any second blend or other rounding: shown at
// once, revealed frame by frame, or revealed and clicked through half way.
class PageAtAnySpeed : public testsupport::PagePictureTest {
protected:
    enum class Shown { kAtOnce, kFrameByFrame, kClickedHalfWay };

    void SetUp() override {
        PagePictureTest::SetUp();
        ASSERT_EQ(font.SetFont(24, false, false, "IPAGothic"), 0);
        font.textColor = Rgb{255, 255, 255};
        font.SetGradient(true, 0xFFEB00, 0xFF4646, true);
        font.effect = TextEffect::Edge;
        font.effectColor = Rgb{0, 0, 0};
        font.SetEdgeParameters(font.EdgeStrength(), 3);
    }
    // The window's pixels once the page is up, and (for a revealed page) the picture that
    // one blend of the page image gives: each image pixel source-over its window pixel once.
    struct Result {
        std::vector<uint32_t> pixels, once;
    };
    Result Show(bool vertical, Shown shown) {
        DrawList list;
        FakeMessageWindowHost host;
        MessageTextWindow w;
        w.SetOwner(&host);
        host.onCommand = [&w](const DecodedRecord& d) {
            if (d.opcode == kLineBreak) w.NextLine();
            return 0;
        };
        Result r;
        EXPECT_EQ(w.Create(&list, 5, 300, 300, 0, 0, &font, nullptr, 7), 0);
        EXPECT_EQ(w.SetVertical(vertical, true), 0);
        EXPECT_EQ(w.SetRevealEdge(30), 0);
        // Lines a font height apart: the edge makes neighbouring line boxes overlap.
        const auto blob = MessageBlobBuilder()
                              .Text(Sjis("あいうえ"))
                              .Record(kLineBreak)
                              .Text(Sjis("かきabく"))
                              .Record(kLineBreak)
                              .Text(Sjis("さし"));
        w.SetText(blob.Bytes().data(), blob.Bytes().size());
        w.SetTextSpeed(shown == Shown::kAtOnce ? 0 : 10);
        EXPECT_EQ(w.AdvanceText(true), 0);
        if (shown != Shown::kAtOnce) {
            const ImageSurface& image = w.RevealImage();
            for (int32_t y = 0; y < 300; ++y) {
                for (int32_t x = 0; x < 300; ++x) {
                    const int32_t ix = x - w.RevealOriginX(), iy = y - w.RevealOriginY();
                    const uint32_t under = w.Surface().GetPixel(x, y);
                    const bool inside = ix >= 0 && iy >= 0 && ix < image.GetWidth() && iy < image.GetHeight();
                    r.once.push_back(inside ? EdgeReference(under, image.GetPixel(ix, iy), 255) : under);
                }
            }
            const int32_t duration = w.RevealDuration();
            for (int32_t t = 0; t <= duration && w.GetRevealState() != MessageTextWindow::kNoReveal; t += 7) {
                if (shown == Shown::kClickedHalfWay && t >= duration / 2) {
                    EXPECT_TRUE(w.CompleteReveal());
                    break;
                }
                w.UpdateReveal(kStart + static_cast<uint32_t>(t));
            }
            w.UpdateReveal(kStart + static_cast<uint32_t>(duration));
        }
        EXPECT_EQ(w.GetRevealState(), MessageTextWindow::kNoReveal);
        for (int32_t y = 0; y < 300; ++y) {
            for (int32_t x = 0; x < 300; ++x) r.pixels.push_back(w.Surface().GetPixel(x, y));
        }
        return r;
    }

    testsupport::ScopedFakeFonts fonts;
    GlyphFont font;
};

// A loaded page is shown at once and must look as it looked when it was revealed.
TEST_F(PageAtAnySpeed, EveryImagePixelLandsOnTheWindowOnce) {
    for (const bool vertical : {false, true}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        const Result revealed = Show(vertical, Shown::kFrameByFrame);
        size_t partly = 0;
        for (uint32_t p : revealed.once) partly += (p >> 24) != 0x80 && (p >> 24) != 0xFF;
        ASSERT_GT(partly, 100u) << "the page has partly covered pixels";
        EXPECT_TRUE(revealed.pixels == revealed.once) << "revealed frame by frame";
        EXPECT_TRUE(Show(vertical, Shown::kClickedHalfWay).pixels == revealed.once) << "clicked half way";
        EXPECT_TRUE(Show(vertical, Shown::kAtOnce).pixels == revealed.once) << "at once";
    }
}

}  // namespace
}  // namespace pmk
