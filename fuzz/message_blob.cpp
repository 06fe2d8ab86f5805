// Any bytes as a message page with queued records, measured and then shown
// through a fake frame that answers line breaks and ruby as the commands do.
// The first byte picks vertical writing, a ruby font, a reveal, a balloon,
// skipped full-width spaces and a narrow clamp rectangle.
#include <cstdint>
#include <memory>
#include <span>

#include "adv/text/MessageTextWindow.h"
#include "display/scene/DrawList.h"
#include "framework/core/CpuInfo.h"
#include "framework/core/PathHelpers.h"
#include "graphics/BlendTables.h"
#include "graphics/TvpglLibrary.h"
#include "tests/support/BoxGlyphFont.h"
#include "tests/support/FakeMessageWindowHost.h"

namespace {

// The library is static because SetTvpglLibrary gets only a raw pointer, which has to stay valid
// for later inputs. Without a module path that pointer is null, the result is false, and the entry
// point then returns early on every input.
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
    const std::span<const uint8_t> blob(data + 1, size - 1);

    // The list, fonts and host are declared before the window that is given their addresses, so
    // they are destroyed after it.
    pmk::DrawList list;
    pmk::testsupport::BoxGlyphFont font(24);
    pmk::testsupport::BoxGlyphFont ruby(10, "Ruby");
    pmk::testsupport::FakeMessageWindowHost host;
    pmk::MessageTextWindow window;
    // Calls back into the window while it is processing text: 14 breaks the line, 26 marks where
    // ruby begins and 27 draws it. Opcode 99 alone answers 1, so a nonzero command result is
    // covered as well.
    host.onCommand = [&](const pmk::testsupport::DecodedRecord& d) {
        if (d.opcode == 14) window.NextLine();
        if (d.opcode == 26) window.MarkRubyStart();
        if (d.opcode == 27) window.DrawRuby(d.text.c_str(), nullptr);
        return d.opcode == 99 ? 1 : 0;
    };
    window.SetOwner(&host);
    std::unique_ptr<pmk::ImageSurface> frame;
    // The balloon is one opaque 32 by 32 surface, handed over before Create.
    if (flags & 8) {
        frame = std::make_unique<pmk::ImageSurface>();
        if (frame->Create(32, 32, 32, 0) != 0) __builtin_trap();
        frame->FillArgbRect(0xFF102030, nullptr);
        window.SetFrameGrid(8, 8, 1, 1);
        window.SetFrameImagesFromSurfaces(frame.get(), nullptr, nullptr, false);
    }
    if (window.Create(&list, 0, 300, 160, 0, 0, &font, (flags & 2) ? &ruby : nullptr, 0) != 0) __builtin_trap();
    if (flags & 1) window.SetVertical(true, true);
    window.SetReserveAnnotationSpace((flags & 64) == 0);
    window.SetAnchor(0, 150, 100, 0, 0, (flags & 32) ? 40 : 1024, 576);
    window.SetRevealEdge(30);

    pmk::Rect box;
    window.ClearPage(false);
    // Measures the same bytes that SetText receives next, so both walks over the records are
    // exercised. Results down to -2 are accepted.
    const int lines = window.MeasureText(blob, &box, true, (flags & 16) != 0);
    if (lines < -2) __builtin_trap();
    // A one-byte input leaves the blob empty, and SetText must answer 1 for that and 0 otherwise.
    if (window.SetText(blob.data(), blob.size()) != (blob.empty() ? 1 : 0)) __builtin_trap();
    window.SetTextSpeed((flags & 4) ? 10 : 0);
    const int r = window.AdvanceText(true);
    if (r == 0 && (flags & 4)) {
        // Steps the reveal to its start, a third and a half: a duration of 600 gives times 1000,
        // 1200 and 1300. CompleteReveal is thus called partway through and must still leave no
        // reveal active.
        window.UpdateReveal(1000);
        window.UpdateReveal(1000 + static_cast<uint32_t>(window.RevealDuration() / 3));
        window.UpdateReveal(1000 + static_cast<uint32_t>(window.RevealDuration() / 2));
        window.CompleteReveal();
        if (window.GetRevealState() != pmk::MessageTextWindow::kNoReveal) __builtin_trap();
    }
    return 0;
}
