// Glyphs of a 400-character Japanese page at 24 px, against FreeType alone:
// - BM_GlyphPage: the GDI font calls (every glyph rendered by the font service
//   and packed as GRAY8);
// - BM_GlyphFontPageWarm / BM_GlyphFontPageUncached: the glyph font drawing
//   the page onto a 32-bit image, its cache warm, or off (limit 0) so that
//   every character is rasterised and blended anew.
// Counters (see BenchSupport.h):
//   vs_freetype  FT_Load_Char + FT_Render_Glyph of the same characters from
//                the same font file, in the same run. Goal: 0.1 warm, 1.5 uncached.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "framework/core/CpuInfo.h"
#include "graphics/BlendTables.h"
#include "graphics/DibSurface.h"
#include "platform/gdi/Font.h"
#include "platform/text/CodePage.h"
#include "text_ui/fonts/GlyphFont.h"

namespace pmk {
namespace {

// Hiragana and kanji in turn: GDI character codes and their code points.
struct Page {
    std::vector<uint32_t> codes;
    std::vector<uint32_t> points;
    std::string text;  // the page as drawn text, 20 characters a line
    Page() {
        for (int i = 0; codes.size() < 400; ++i) {
            const uint32_t code = i % 2 == 0 ? 0x829F + (i / 2) % 83 : 0x889F + (i / 2) % 94;
            const char bytes[2] = {static_cast<char>(code >> 8), static_cast<char>(code)};
            uint32_t cp = 0;
            if (platform::Cp932DecodeChar(bytes, 2, &cp) != 2) continue;
            codes.push_back(code);
            points.push_back(cp);
            text.append(bytes, 2);
            if (codes.size() % 20 == 0) text.push_back('\n');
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

void GlyphFontPage(benchmark::State& state, uint32_t limit) {
    IdentifyCpu();  // as the program does at start-up: the blitters take their SIMD paths
    InitBlendTables();
    const Page page;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    GlyphFont font;
    font.SetCacheLimit(limit);
    DibSurface image;
    if (font.SetFont(24, false, false, "IPAGothic") != 0 || image.Create(640, 480, 32, 0) != 0 ||
        FT_Init_FreeType(&library) != 0 ||
        FT_New_Face(library, "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", 0, &face) != 0) {
        state.SkipWithError("IPAGothic is not installed (scripts/deps.sh)");
        return;
    }
    FT_Set_Pixel_Sizes(face, 0, 24);
    font.DrawToSurface(image, 0, 0, page.text.c_str(), nullptr, nullptr);  // warms the cache when it has one
    size_t sink = 0;
    bench::RunAgainst(
        state, [&] { sink += font.DrawToSurface(image, 0, 0, page.text.c_str(), nullptr, nullptr); },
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
}

void BM_GlyphFontPageWarm(benchmark::State& state) { GlyphFontPage(state, 512); }
void BM_GlyphFontPageUncached(benchmark::State& state) { GlyphFontPage(state, 0); }

BENCHMARK(BM_GlyphFontPageWarm)->Unit(benchmark::kMicrosecond)->Apply(bench::Measured);
BENCHMARK(BM_GlyphFontPageUncached)->Unit(benchmark::kMicrosecond)->Apply(bench::Measured);

}  // namespace
}  // namespace pmk
