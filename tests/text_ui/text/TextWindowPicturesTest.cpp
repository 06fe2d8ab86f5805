// Message records printed token by token into framed text windows, as a message
// window does, and the pages written as PNG files to look at.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "display/scene/DrawList.h"
#include "graphics/BlendTables.h"
#include "graphics/TrigTables.h"
#include "platform/text/CodePage.h"
#include "tests/support/FakeFontService.h"
#include "tests/support/MessageRecords.h"
#include "tests/support/PagePictureTest.h"
#include "tests/support/SurfacePng.h"
#include "tests/support/SurfaceFixtures.h"
#include "text_ui/fonts/GlyphFont.h"
#include "text_ui/text/TextPrinterBase.h"
#include "text_ui/text/TextWindowPart.h"

namespace pmk {
namespace {

using testsupport::MessageRecord;
using testsupport::Sjis;

// What a message window does with the printer's tokens: characters go to the window, a quoted
// string is the ruby of the next character. The token that stopped it, or 1 when the page is full.
int PrintMessage(TextPrinterBase& printer, TextWindowPart& window) {
    for (;;) {
        const char* start = printer.ReadPointer();
        const int token = printer.NextToken();
        if (token == kTokenQuoted) {
            window.SetAnnotationText(printer.QuotedString());
            continue;
        }
        if (token != kTokenCharacter) return token;
        std::string unit(start, printer.ReadPointer());
        if (unit == "<<") unit = "<";
        for (const char* p = unit.c_str(); *p;) {
            if (window.PutChar(&p) == 1) return 1;
        }
    }
}

struct Page {
    DrawList list;
    GlyphFont font;
    GlyphFont ruby;
    std::unique_ptr<ImageSurface> frame = testsupport::NineSliceFrameImage();
    TextPrinterBase printer;
    TextWindowPart window;
    ImageSurface screen;
};

// Prints the page into a framed window and composes window and highlight onto a grey screen.
std::unique_ptr<Page> Compose(bool vertical) {
    auto page = std::make_unique<Page>();
    TextWindowPart& window = page->window;
    EXPECT_EQ(page->font.SetFont(24, false, false, "IPAGothic"), 0);
    EXPECT_EQ(page->ruby.SetFont(10, false, false, "IPAGothic"), 0);
    page->ruby.textColor = Rgb{255, 220, 120};
    EXPECT_TRUE(window.SetFrameGrid(16, 16, 16, 16));
    EXPECT_EQ(window.SetFrameImagesFromSurfaces(page->frame.get(), nullptr, nullptr, false), 0);
    EXPECT_EQ(window.EnableItemMap(true, false), 0);
    window.SetTextRect(16, 12, 16, 12, false);
    window.SetAnnotationGap(1);
    EXPECT_EQ(window.Create(&page->list, 0, vertical ? 240 : 400, vertical ? 320 : 176, 8, 8, &page->font,
                            &page->ruby, 3),
              0);
    EXPECT_EQ(window.SetVertical(vertical, true), 0);

    TextPrinterBase& printer = page->printer;
    printer.SetBacklogEnabled(true);
    printer.SetBacklogCapacity(4);
    const auto record = MessageRecord(0, 12)
                            .Text(Sjis("#アン$今日は<\"かん\">漢<\"じ\">字の練習です。「はい」と答えましょう、"
                                       "行末の句読点はぶら下がります。&"))
                            .End()
                            .Bytes();
    EXPECT_EQ(printer.SetText(record.data(), record.size()), 0);
    EXPECT_EQ(PrintMessage(printer, window), kTokenPageEnd);

    window.LineFeed();
    EXPECT_EQ(window.AddItem("yes", 1, nullptr, nullptr, nullptr, nullptr, nullptr, 0x6080C0FF, nullptr, nullptr,
                             nullptr, -1, -1, -1),
              0);
    const std::string choice = Sjis("→はい、そうします");
    for (const char* p = choice.c_str(); *p;) EXPECT_NE(window.PutChar(&p), 1);
    window.FinishItem();
    EXPECT_TRUE(window.HighlightItem(0));

    ImageSurface& screen = page->screen;
    EXPECT_EQ(screen.Create(vertical ? 256 : 416, vertical ? 336 : 192, 32, 0), 0);
    screen.FillArgbRect(0xFF606060u, nullptr);
    Rect out;
    EXPECT_EQ(window.GetSprite().Draw(&screen, &out), 0);
    for (size_t i = 0; window.Highlight(i); ++i) {
        auto* r = const_cast<RectItem*>(window.Highlight(i));
        if (r->IsVisible()) r->Draw(&screen, &out);
    }
    return page;
}

using PagePictures = testsupport::PagePictureTest;

TEST_F(PagePictures, FakeFontPagesMatchTheirPictures) {
    testsupport::ScopedFakeFonts fonts;
    // Looked at. Horizontal: three lines with the closing bracket hanging at the end of the first,
    // two ruby boxes over the fourth character and one over the fifth, the choice under its
    // highlight. Vertical: the same columns from the right, the ruby right of them, the choice
    // column under its highlight.
    struct Case {
        bool vertical;
        const char* file;
        uint64_t checksum;
    };
    for (const Case& c : {Case{false, "text_window_horizontal_boxes.png", 10608353657980208411ull},
                          Case{true, "text_window_vertical_boxes.png", 4755885152334711803ull}}) {
        auto page = Compose(c.vertical);
        if (c.vertical) {
            EXPECT_EQ(page->window.CursorX(), 240 - 16 + 1 - 4 * 28) << "four columns and the choice's";
        }
        ASSERT_TRUE(testsupport::WriteSurfacePng(page->screen, c.file));
        EXPECT_EQ(testsupport::PixelChecksum(page->screen), c.checksum) << "the page differs: look at " << c.file;
    }
}

TEST_F(PagePictures, HostFontPagesAreWrittenToLookAt) {
    for (bool vertical : {false, true}) {
        auto page = Compose(vertical);
        const char* file = vertical ? "text_window_vertical_ipagothic.png" : "text_window_horizontal_ipagothic.png";
        EXPECT_TRUE(testsupport::WriteSurfacePng(page->screen, file)) << file;
    }
}

}  // namespace
}  // namespace pmk
