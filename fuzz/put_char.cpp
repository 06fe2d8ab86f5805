// Any bytes printed into a text window character by character until their NUL
// or a full page. The first byte picks vertical writing, fixed cells, wrapping,
// an open item and ruby. Every call consumes something, except a full page,
// which consumes nothing.
#include <cstdint>
#include <string>

#include "display/scene/DrawList.h"
#include "framework/core/CpuInfo.h"
#include "framework/core/PathHelpers.h"
#include "graphics/BlendTables.h"
#include "graphics/TvpglLibrary.h"
#include "tests/support/BoxGlyphFont.h"
#include "text_ui/text/TextWindowPart.h"

namespace {

// Sprites bind only with the pixel-operation library, loaded from beside the target.
bool LoadPixelLibrary() {
    static std::unique_ptr<pmk::TvpglLibrary> library;
    char path[pmk::kMaxPath];
    if (pmk::TvpglModulePath(path, sizeof path)) library = std::make_unique<pmk::TvpglLibrary>(path, &pmk::gCpuInfo);
    pmk::SetTvpglLibrary(library.get());
    pmk::InitBlendTables();
    return pmk::gTvpglLibrary != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = LoadPixelLibrary();
    if (!ready || size < 1) return 0;
    const uint8_t flags = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    pmk::DrawList list;
    pmk::testsupport::BoxGlyphFont font(24);
    pmk::testsupport::BoxGlyphFont ruby(10, "Ruby");
    pmk::TextWindowPart window;
    window.EnableItemMap((flags & 8) != 0, false);
    if (window.Create(&list, 0, 200, 120, 0, 0, &font, (flags & 16) ? &ruby : nullptr, 0) != 0) __builtin_trap();
    if (flags & 1) window.SetVertical(true, true);
    window.SetFixedWideCells((flags & 2) != 0);
    window.SetWrap((flags & 4) == 0);
    if (flags & 8) {
        window.AddItem("a", 1, nullptr, nullptr, nullptr, nullptr, nullptr, 0x80FFFFFF, nullptr, nullptr, nullptr, -1,
                       -1, -1);
    }
    const char* p = text.c_str();
    for (int n = 0; *p; ++n) {
        if ((flags & 16) && n % 3 == 0) window.SetAnnotationText("ab");
        const char* before = p;
        const int r = window.PutChar(&p);
        if (r == 1) {
            if (p != before) __builtin_trap();
            break;
        }
        if (p <= before || p > text.c_str() + text.size()) __builtin_trap();
    }
    window.FinishItem();
    window.HighlightItem(0);
    return 0;
}
