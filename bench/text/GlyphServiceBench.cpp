// Glyphs of a 400-character Japanese page at 24 px through the GDI font calls
// (uncached: every glyph rendered by the font service and packed as GRAY8),
// against FreeType alone. Counters (see BenchSupport.h):
//   vs_freetype  FT_Load_Char + FT_Render_Glyph of the same characters from
//                the same font file, in the same run
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "platform/gdi/Font.h"
#include "platform/text/CodePage.h"

namespace pmk {
namespace {

// Hiragana and kanji in turn: GDI character codes and their code points.
struct Page {
    std::vector<uint32_t> codes;
    std::vector<uint32_t> points;
    Page() {
        for (int i = 0; codes.size() < 400; ++i) {
            const uint32_t code = i % 2 == 0 ? 0x829F + (i / 2) % 83 : 0x889F + (i / 2) % 94;
            const char bytes[2] = {static_cast<char>(code >> 8), static_cast<char>(code)};
            uint32_t cp = 0;
            if (platform::Cp932DecodeChar(bytes, 2, &cp) != 2) continue;
            codes.push_back(code);
            points.push_back(cp);
        }
    }
};

void BM_GlyphPage(benchmark::State& state) {
    const Page page;
    platform::LOGFONTA lf;
    lf.lfHeight = -24;
    lf.lfWeight = platform::FW_NORMAL;
    lf.lfCharSet = platform::SHIFTJIS_CHARSET;
    std::strcpy(lf.lfFaceName, "IPAGothic");
    platform::HDC dc = platform::CreateCompatibleDC(nullptr);
    platform::HFONT font = platform::CreateFontIndirectA(&lf);
    platform::HGDIOBJ old = platform::SelectObject(dc, font);
    std::vector<uint8_t> buffer(1 << 16);
    const platform::MAT2 one{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (font == nullptr || FT_Init_FreeType(&library) != 0 ||
        FT_New_Face(library, "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", 0, &face) != 0) {
        state.SkipWithError("IPAGothic is not installed (scripts/deps.sh)");
        return;
    }
    FT_Set_Pixel_Sizes(face, 0, 24);
    size_t sink = 0;
    bench::RunAgainst(
        state,
        [&] {
            for (uint32_t code : page.codes) {
                platform::GLYPHMETRICS gm;
                sink += platform::GetGlyphOutlineA(dc, code, platform::GGO_GRAY8_BITMAP, &gm,
                                                   static_cast<uint32_t>(buffer.size()), buffer.data(), &one);
            }
        },
        {{"vs_freetype",
          [&] {
              for (uint32_t cp : page.points) {
                  if (FT_Load_Char(face, cp, FT_LOAD_NO_BITMAP) == 0 &&
                      FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
                      sink += face->glyph->bitmap.rows;
                  }
              }
          }}},
        std::chrono::microseconds(20000));
    benchmark::DoNotOptimize(sink);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    platform::SelectObject(dc, old);
    platform::DeleteDC(dc);
    platform::DeleteObject(font);
}

BENCHMARK(BM_GlyphPage)->Unit(benchmark::kMicrosecond)->Apply(bench::Measured);

}  // namespace
}  // namespace pmk
