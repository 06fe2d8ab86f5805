// Message windows, each against a reference in the same run (BenchSupport.h):
// - BM_MessagePage: one 400-character page through AdvanceText, both passes,
//   the glyph cache warm. vs_freetype: FT_Load_Char + FT_Render_Glyph of the
//   same characters from the same font file. Goal: 0.3.
// - BM_RevealFrame: one reveal frame with four 72-px edge pieces over 24-px
//   lines, a new page started once in about 100 frames. vs_memcpy: a copy of
//   a message window's area (1024 x 150). Goal: 1.0.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "adv/text/MessageTextWindow.h"
#include "bench/BenchSupport.h"
#include "display/scene/DrawList.h"
#include "framework/core/CpuInfo.h"
#include "framework/core/PathHelpers.h"
#include "graphics/BlendTables.h"
#include "graphics/BlitTable.h"
#include "graphics/TvpglLibrary.h"
#include "platform/text/CodePage.h"
#include "text_ui/fonts/GlyphFont.h"

namespace pmk {
namespace {

constexpr const char* kFontFile = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

// Records only ever run line breaks here.
class LineBreaks final : public MessageWindowHost {
public:
    explicit LineBreaks(MessageTextWindow& w) : window_(w) {}
    int RunTextCommand(std::span<const uint8_t>) override {
        window_.NextLine();
        return 0;
    }
    int TextMode() override { return 0; }
    void ApplyPendingFonts() override {}

private:
    MessageTextWindow& window_;
};

// A record of the line-break opcode without arguments.
void PutLineBreak(std::vector<uint8_t>& out) {
    const uint8_t record[14] = {0, '[', 12, 0, 0, 0, 14, 0, 0, 0, 0, 0, 0, 0};
    out.insert(out.end(), record, record + sizeof record);
}

struct Setup {
    std::unique_ptr<TvpglLibrary> library;
    DrawList list;
    GlyphFont font;
    MessageTextWindow window;
    LineBreaks host{window};
    std::vector<uint8_t> blob;
    std::vector<uint32_t> points;
    bool ok = false;

    // lines of perLine characters (hiragana and kanji in turn).
    Setup(int lines, int perLine) {
        IdentifyCpu();
        InitBlendTables();
        ChooseActiveBlitTable();
        char path[kMaxPath];
        if (TvpglModulePath(path, sizeof path)) library = std::make_unique<TvpglLibrary>(path, &gCpuInfo);
        SetTvpglLibrary(library.get());
        for (int i = 0; static_cast<int>(points.size()) < lines * perLine; ++i) {
            const uint32_t code = i % 2 == 0 ? 0x829F + (i / 2) % 83 : 0x889F + (i / 2) % 94;
            const char bytes[2] = {static_cast<char>(code >> 8), static_cast<char>(code)};
            uint32_t cp = 0;
            if (platform::Cp932DecodeChar(bytes, 2, &cp) != 2) continue;
            points.push_back(cp);
            blob.insert(blob.end(), bytes, bytes + 2);
            if (points.size() % static_cast<size_t>(perLine) == 0 && static_cast<int>(points.size()) < lines * perLine) {
                PutLineBreak(blob);
            }
        }
        window.SetOwner(&host);
        ok = gTvpglLibrary && font.SetFont(24, false, false, "IPAGothic") == 0 &&
             window.Create(&list, 0, 1024, 576, 0, 0, &font, nullptr, 0) == 0 && window.SetRevealEdge(72) == 0;
    }
    int Page(int32_t ms) {
        window.SetText(blob.data(), blob.size());
        window.SetTextSpeed(ms);
        return window.AdvanceText(true);
    }
};

void BM_MessagePage(benchmark::State& state) {
    Setup s(20, 20);
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (!s.ok || FT_Init_FreeType(&library) != 0 || FT_New_Face(library, kFontFile, 0, &face) != 0) {
        state.SkipWithError("IPAGothic or the pixel-operation library is missing (scripts/deps.sh)");
        return;
    }
    FT_Set_Pixel_Sizes(face, 0, 24);
    s.Page(0);  // warms the glyph cache and grows the line boxes
    size_t sink = 0;
    bench::RunAgainst(
        state, [&] { sink += static_cast<size_t>(s.Page(0)); },
        {{"vs_freetype",
          [&] {
              for (uint32_t cp : s.points) {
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

void BM_RevealFrame(benchmark::State& state) {
    // One 24-px character a line: a 72-px edge that starts inside a line covers four pieces.
    Setup s(16, 1);
    if (!s.ok || s.Page(10) != 0) {
        state.SkipWithError("IPAGothic or the pixel-operation library is missing (scripts/deps.sh)");
        return;
    }
    // A message window's area: the full width, 150 rows.
    std::vector<uint8_t> area(static_cast<size_t>(1024) * 150 * 4), copy(area.size());
    uint32_t start = 1000;
    s.window.UpdateReveal(start);
    const uint32_t duration = static_cast<uint32_t>(s.window.RevealDuration());
    uint32_t now = start + duration / 3;
    s.window.UpdateReveal(now);
    if (s.window.EdgePieceCount() != 4) {
        state.SkipWithError("the frame does not draw four edge pieces");
        return;
    }
    bench::RunAgainst(
        state,
        [&] {
            // One millisecond a frame; near its end the page starts over (once in about 100 frames).
            if (++now - start >= duration - 8) {
                s.window.CompleteReveal();
                s.Page(10);
                s.window.UpdateReveal(start = now);
                now += 8;
            }
            s.window.UpdateReveal(now);
        },
        {{"vs_memcpy", [&] { std::memcpy(copy.data(), area.data(), area.size()); }}},
        std::chrono::microseconds(5000));
    benchmark::DoNotOptimize(copy.data());
}

BENCHMARK(BM_MessagePage)->Unit(benchmark::kMicrosecond)->Apply(bench::Measured);
BENCHMARK(BM_RevealFrame)->Unit(benchmark::kMicrosecond)->Apply(bench::Measured);

}  // namespace
}  // namespace pmk
