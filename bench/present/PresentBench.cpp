// Showing a whole changed frame on the desktop backend (1024x576, and 1920x1080
// as a full-screen picture is), as ratios to copying the frame once with memcpy
// and to a small SDL program that shows the same frame the usual way: a
// streaming texture on SDL's software renderer, updated, the target cleared,
// copied and presented. Needs a display of 1920x1080: run it under
// xvfb-run -a -s "-screen 0 1920x1080x24 -noreset".
#include <SDL2/SDL.h>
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

void BM_PresentFullFrame(benchmark::State& state) {
    const int kWidth = int(state.range(0)), kHeight = int(state.range(1));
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
    // The reference program's window, beside the backend's, on the same path the backend takes.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Window* refWindow = SDL_CreateWindow("present reference", 0, 0, kWidth, kHeight, SDL_WINDOW_BORDERLESS);
    SDL_Renderer* renderer = refWindow ? SDL_CreateRenderer(refWindow, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    SDL_Texture* texture =
        renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight)
                 : nullptr;
    if (!texture) {
        state.SkipWithError(("the reference cannot draw: " + std::string(SDL_GetError())).c_str());
        for (auto _ : state) {}
        return;
    }
    auto reference = [&] {
        which ^= 1;
        SDL_UpdateTexture(texture, nullptr, frames[which].data(), kWidth * 4);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
        SDL_Event e;
        while (SDL_PollEvent(&e)) {}
    };
    // vs_memcpy, vs_sdl_renderer: their time over the present's (higher is better).
    pmk::bench::RunAgainst(state, present, {{"vs_memcpy", memcopy}, {"vs_sdl_renderer", reference}},
                           std::chrono::milliseconds(50));
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(refWindow);
    platform::DestroyWindow(window);
    platform::UnregisterClassA("Present Bench", nullptr);
    platform::SetBackend(nullptr);
}
BENCHMARK(BM_PresentFullFrame)
    ->Args({1024, 576})
    ->Args({1920, 1080})
    ->UseManualTime()
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond);

}  // namespace
