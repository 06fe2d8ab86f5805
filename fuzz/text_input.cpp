// Any deliveries of typed bytes and key codes on single- and multi-line edit
// boxes of several sizes. The first byte picks the box: its line count,
// length, writing direction and whether it takes full-width characters only.
// Then each byte below 0x20 is a key (one of the keys boxes handle, or any
// other), and each byte from 0x20 on starts a delivery of (byte & 0x1F) + 1
// bytes. After every step the text stays within its length, the caret within
// the text, and no character is cut in half.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "display/scene/DrawList.h"
#include "framework/core/CpuInfo.h"
#include "framework/core/PathHelpers.h"
#include "framework/core/TimerTaskList.h"
#include "graphics/BlendTables.h"
#include "graphics/TvpglLibrary.h"
#include "platform/text/ShiftJis.h"
#include "tests/support/BoxGlyphFont.h"
#include "text_ui/controls/EditBoxControl.h"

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

constexpr uint8_t kKeys[] = {0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x2E, 0x41};

void CheckBox(const pmk::EditBoxControl& box) {
    const char* t = box.GetText();
    if (!t) __builtin_trap();
    const auto len = static_cast<int32_t>(std::strlen(t));
    if (len > box.GetMaxLength() || box.GetCaret() < 0 || box.GetCaret() > len) __builtin_trap();
    int32_t p = 0;
    while (t[p]) {
        if (platform::IsDBCSLeadByte(t[p])) {
            if (!t[p + 1]) __builtin_trap();  // half a character at the end
            p += 2;
        } else {
            ++p;
        }
        if (p > len) __builtin_trap();
    }
    // The caret sits on a character boundary.
    int32_t q = 0;
    while (q < box.GetCaret()) q += platform::IsDBCSLeadByte(t[q]) ? 2 : 1;
    if (q != box.GetCaret()) __builtin_trap();
    if (box.GetLineCount() > 0 && box.GetLinesUsed() > box.GetLineCount()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = LoadPixelLibrary();
    if (!ready || size < 1) return 0;
    const uint8_t flags = data[0];
    const int32_t lines = (flags & 3) == 0 ? 0 : (flags & 3) + 1;  // 0, 2, 3 or 4
    const int32_t length = 24 + ((flags >> 2) & 7) * 20;           // 24 to 164 pixels
    const bool vertical = (flags & 0x20) != 0;

    pmk::DrawList list;
    pmk::TimerTaskList tasks;
    pmk::testsupport::BoxGlyphFont font(16);
    if (vertical) font.SetAngle(2700);
    pmk::EditBoxControl box;
    box.SetMaxLength(1 + ((flags >> 2) & 7) * 5);
    box.SetFullWidthOnly((flags & 0x40) != 0);
    const int r = lines ? box.CreateMultiLine(&list, 0, &tasks, nullptr, &font, lines, length, nullptr, 0, 0, 2, 1,
                                              (flags >> 7) & 1, 0)
                        : box.Create(&list, 0, &tasks, nullptr, &font, length, nullptr, 0, 0, 2, (flags >> 7) & 1, 0);
    if (r != 0) return 0;
    size_t i = 1;
    while (i < size) {
        const uint8_t c = data[i++];
        if (c < 0x20) {
            box.OnKeyDown(kKeys[c % sizeof kKeys]);
        } else {
            const size_t n = std::min<size_t>((c & 0x1F) + 1u, size - i);
            box.OnChar(reinterpret_cast<const char*>(data + i), static_cast<int32_t>(n));
            i += n;
        }
        CheckBox(box);
    }
    return 0;
}
