#pragma once
// A text window in a draw list, with box-glyph fonts and a recording container.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "display/scene/DrawList.h"
#include "graphics/BlendTables.h"
#include "graphics/ImageSurface.h"
#include "tests/support/BoxGlyphFont.h"
#include "tests/support/RecordingTvpgl.h"
#include "tests/support/ScriptedUiContainer.h"
#include "text_ui/text/TextWindowPart.h"

namespace pmk::testsupport {

class TextWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitBlendTables(); }

    // F 24 box glyphs: 'a' advances 12, a two-byte character 24.
    int Create(int32_t width = 416, int32_t height = 200, int32_t x = 0, int32_t y = 0) {
        return window.Create(&list, 5, width, height, x, y, &font, nullptr, 7);
    }
    // Prints every unit of text; the results in order.
    std::vector<int> Print(const char* text) {
        std::vector<int> results;
        while (*text) {
            const int r = window.PutChar(&text);
            results.push_back(r);
            if (r == 1) break;
        }
        return results;
    }
    uint32_t Pixel(int32_t x, int32_t y) { return window.Surface().GetPixel(x, y); }
    // A 32-bit image of one colour.
    static std::unique_ptr<ImageSurface> Solid(int32_t w, int32_t h, uint32_t argb) {
        auto s = std::make_unique<ImageSurface>();
        EXPECT_EQ(s->Create(w, h, 32, 0), 0);
        s->FillArgbRect(argb, nullptr);
        return s;
    }
    void AddToContainer() { ASSERT_EQ(owner.AddChild(&window, -1), 0); }

    RecordingTvpgl tvpgl;  // sprites bind only with the pixel-operation library
    DrawList list;
    BoxGlyphFont font{24};
    BoxGlyphFont ruby{10, "Ruby"};
    ScriptedUiContainer owner;
    TextWindowPart window;
};

}  // namespace pmk::testsupport
