// Message pages drawn headless with glyph fonts and written as PNG files to
// look at: horizontal with ruby, vertical, a balloon, and a page half revealed.
// The fake font service's pages are pinned by checksum.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "adv/text/MessageTextWindow.h"
#include "display/scene/DrawList.h"
#include "graphics/BlendTables.h"
#include "graphics/TrigTables.h"
#include "platform/text/CodePage.h"
#include "tests/support/FakeFontService.h"
#include "tests/support/FakeMessageWindowHost.h"
#include "tests/support/MessageBlobBuilder.h"
#include "tests/support/PagePictureTest.h"
#include "tests/support/SurfacePng.h"
#include "tests/support/SurfaceFixtures.h"
#include "text_ui/fonts/GlyphFont.h"

namespace pmk {
namespace {

using testsupport::DecodedRecord;
using testsupport::MessageBlobBuilder;
using testsupport::Sjis;

enum class Kind { Horizontal, Vertical, Balloon, HalfRevealed };

struct Page {
    DrawList list;
    GlyphFont font;
    GlyphFont ruby;
    std::unique_ptr<ImageSurface> frame = testsupport::NineSliceFrameImage();
    testsupport::FakeMessageWindowHost host;
    MessageTextWindow window;
    ImageSurface screen;
};

std::unique_ptr<Page> Compose(Kind kind) {
    auto page = std::make_unique<Page>();
    MessageTextWindow& w = page->window;
    EXPECT_EQ(page->font.SetFont(24, false, false, "IPAGothic"), 0);
    EXPECT_EQ(page->ruby.SetFont(10, false, false, "IPAGothic"), 0);
    page->ruby.textColor = Rgb{255, 220, 120};
    w.SetOwner(&page->host);
    page->host.onCommand = [&w](const DecodedRecord& d) {
        if (d.opcode == 14) w.NextLine();
        if (d.opcode == 26) w.MarkRubyStart();
        if (d.opcode == 27) w.DrawRuby(d.text.c_str(), nullptr);
        return 0;
    };
    if (kind == Kind::Balloon) {
        // A nine-slice frame makes the window a balloon that sizes itself to its text.
        EXPECT_TRUE(w.SetFrameGrid(16, 16, 1, 1));
        EXPECT_EQ(w.SetFrameImagesFromSurfaces(page->frame.get(), nullptr, nullptr, false), 0);
    }
    w.SetTextRect(12, 12, 28, 12, false);
    w.SetReserveAnnotationSpace(false);
    const bool vertical = kind == Kind::Vertical;
    EXPECT_EQ(w.Create(&page->list, 0, vertical ? 240 : 400, vertical ? 320 : 176, 8, 8, &page->font, &page->ruby, 0),
              0);
    EXPECT_EQ(w.SetVertical(vertical, true), 0);
    w.SetAnchor(0, 208, 150, 0, 0, 416, 192);

    MessageBlobBuilder blob;
    blob.Text(Sjis("今日は"))
        .Record(26)
        .Text(Sjis("漢字"))
        .Record(27, {Sjis("かんじ")})
        .Text(Sjis("の練習です。"))
        .Record(14)
        .Text(Sjis("「はい」と答えましょう。"));
    if (kind != Kind::Balloon) blob.Record(14).Text(Sjis("三行目の文章です。"));
    w.SetText(blob.Bytes().data(), blob.Bytes().size());
    w.SetTextSpeed(kind == Kind::HalfRevealed ? 10 : 0);
    EXPECT_EQ(w.AdvanceText(true), 0);
    if (kind == Kind::HalfRevealed) {
        EXPECT_EQ(w.SetRevealEdge(72), 0);
        w.UpdateReveal(1000);
        w.UpdateReveal(1000 + static_cast<uint32_t>(w.RevealDuration() / 2));
    }

    ImageSurface& screen = page->screen;
    EXPECT_EQ(screen.Create(vertical ? 256 : 416, vertical ? 336 : 192, 32, 0), 0);
    screen.FillArgbRect(0xFF606060u, nullptr);
    Rect out;
    EXPECT_EQ(w.GetSprite().Draw(&screen, &out), 0);
    return page;
}

using MessagePagePictures = testsupport::PagePictureTest;

struct Picture {
    Kind kind;
    const char* name;
};
constexpr Picture kPictures[] = {{Kind::Horizontal, "horizontal"},
                                 {Kind::Vertical, "vertical"},
                                 {Kind::Balloon, "balloon"},
                                 {Kind::HalfRevealed, "half_revealed"}};

TEST_F(MessagePagePictures, FakeFontPagesMatchTheirPictures) {
    testsupport::ScopedFakeFonts fonts;
    // Looked at. Horizontal: three lines, the ruby's three boxes spread over the fourth and fifth
    // characters, the first line lowered by the ruby's room. Vertical: the same columns from the
    // right, the ruby right of the first. Balloon: two lines in a framed window sized to them,
    // lifted to the bottom of its rectangle. Half revealed: the first line and a half, fading out
    // over the edge.
    const uint64_t checksums[] = {11789031623030853603ull, 16264059232273423315ull, 10301644070271004143ull,
                                  2714800318906923299ull};
    for (size_t i = 0; i < std::size(kPictures); ++i) {
        auto page = Compose(kPictures[i].kind);
        const std::string file = std::string("message_window_") + kPictures[i].name + "_boxes.png";
        ASSERT_TRUE(testsupport::WriteSurfacePng(page->screen, file));
        EXPECT_EQ(testsupport::PixelChecksum(page->screen), checksums[i]) << "the page differs: look at " << file;
    }
}

TEST_F(MessagePagePictures, HostFontPagesAreWrittenToLookAt) {
    for (const Picture& p : kPictures) {
        auto page = Compose(p.kind);
        const std::string file = std::string("message_window_") + p.name + "_ipagothic.png";
        EXPECT_TRUE(testsupport::WriteSurfacePng(page->screen, file)) << file;
    }
}

}  // namespace
}  // namespace pmk
