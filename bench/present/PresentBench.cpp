// Showing a full 1024x576 frame on the desktop backend (upload to the texture
// and present), as a ratio to copying the frame once with memcpy. Needs a
// display: run it under xvfb-run -a.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "platform/backend/sdl/SdlBackend.h"
#include "platform/win/Message.h"
#include "platform/win/WindowGeometry.h"

namespace {

constexpr int kWidth = 1024, kHeight = 576;

void BM_PresentFullFrame(benchmark::State& state) {
    std::string why;
    std::unique_ptr<platform::Backend> sdl = platform::CreateSdlBackend(&why);
    if (!sdl) {
        state.SkipWithError(("needs a display: " + why).c_str());
        for (auto _ : state) {}
        return;
    }
    platform::SetBackend(sdl.get());
    platform::WNDCLASSEXA wc{};
    wc.lpfnWndProc = &platform::DefWindowProcA;
    wc.lpszClassName = "Present Bench";
    platform::RegisterClassExA(&wc);
    platform::HWND window =
        platform::CreateWindowExA(0, "Present Bench", "present bench", platform::WS_POPUP | platform::WS_VISIBLE, 0, 0,
                                  kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
    // Two pictures that differ in every row, so each present uploads the whole frame.
    std::vector<uint32_t> frames[2] = {std::vector<uint32_t>(size_t(kWidth) * kHeight, 0x00336699u),
                                       std::vector<uint32_t>(size_t(kWidth) * kHeight, 0x00996633u)};
    std::vector<uint32_t> copy(frames[0].size());
    int which = 0;
    auto present = [&] {
        which ^= 1;
        sdl->PresentFrame(window, {frames[which].data(), kWidth, kHeight, kWidth * 4});
        sdl->PumpEvents();
    };
    auto memcopy = [&] {
        which ^= 1;
        std::memcpy(copy.data(), frames[which].data(), copy.size() * 4);
        benchmark::DoNotOptimize(copy.data());
    };
    // vs_memcpy: memcpy's time over the present's (higher is better).
    pmk::bench::RunAgainst(state, present, {{"vs_memcpy", memcopy}}, std::chrono::milliseconds(50));
    platform::DestroyWindow(window);
    platform::UnregisterClassA("Present Bench", nullptr);
    platform::SetBackend(nullptr);
}
BENCHMARK(BM_PresentFullFrame)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);

}  // namespace
