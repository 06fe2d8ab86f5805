#pragma once
// What the display benches build their scenes from: the engine's kernels
// loaded as start-up loads them, noise backgrounds, soft discs and sprites
// bouncing inside the screen along paths that repeat.
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "framework/core/CpuInfo.h"
#include "framework/core/PathHelpers.h"
#include "graphics/BlendTables.h"
#include "graphics/BlitTable.h"
#include "graphics/ImageSurface.h"
#include "graphics/Kernels.h"
#include "graphics/TvpglLibrary.h"

namespace pmk::bench {

struct Point {
    int32_t x, y;
};

// As start-up does: the kernels follow the processor, the pixel-operation
// library comes from beside the executable. Null when it is not there.
inline std::unique_ptr<TvpglLibrary> LoadKernels() {
    InitBlendTables();
    IdentifyCpu();
    ChooseActiveBlitTable();
    std::unique_ptr<TvpglLibrary> library;
    char path[kMaxPath];
    if (TvpglModulePath(path, sizeof path)) library = std::make_unique<TvpglLibrary>(path, &gCpuInfo);
    SetTvpglLibrary(library.get());
    return library;
}

// An opaque picture of random colours.
inline void PaintNoise(ImageSurface& surface, int width, int height, std::mt19937& rng) {
    surface.Create(width, height, 32, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) surface.SetPixel(x, y, 0xFF000000u | rng());
}

// A soft disc: an opaque middle, a fading rim, clear corners.
inline void PaintSoftDisc(ImageSurface& surface, int side, std::mt19937& rng) {
    surface.Create(side, side, 32, 0);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const double dx = x - side / 2.0, dy = y - side / 2.0, d = (dx * dx + dy * dy) / (side * side / 4.0);
            const uint32_t a = d >= 1.0 ? 0 : d < 0.6 ? 255 : static_cast<uint32_t>((1.0 - d) / 0.4 * 255);
            surface.SetPixel(x, y, a << 24 | (rng() & 0xFFFFFF));
        }
    }
    surface.SetHasAlpha(true);
}

// Where each of `sprites` squares of `side` stands in each of `frames` frames:
// every one moves at its own speed (up to maxStep a frame each way) and
// bounces off the screen's edges.
inline std::vector<std::vector<Point>> BouncingPaths(std::mt19937& rng, int sprites, int width, int height, int side,
                                                     int frames, int maxStep) {
    const auto count = static_cast<size_t>(sprites);
    std::vector<Point> pos(count), speed(count);
    for (size_t i = 0; i < count; ++i) {
        pos[i] = {static_cast<int32_t>(rng() % static_cast<uint32_t>(width - side)),
                  static_cast<int32_t>(rng() % static_cast<uint32_t>(height - side))};
        speed[i] = {static_cast<int32_t>(rng() % static_cast<uint32_t>(2 * maxStep + 1)) - maxStep,
                    static_cast<int32_t>(rng() % static_cast<uint32_t>(2 * maxStep + 1)) - maxStep};
    }
    std::vector<std::vector<Point>> paths;
    for (int f = 0; f < frames; ++f) {
        paths.push_back(pos);
        for (size_t i = 0; i < count; ++i) {
            Point& p = pos[i];
            Point& v = speed[i];
            if (p.x + v.x < 0 || p.x + v.x > width - side) v.x = -v.x;
            if (p.y + v.y < 0 || p.y + v.y > height - side) v.y = -v.y;
            p.x += v.x;
            p.y += v.y;
        }
    }
    return paths;
}

}  // namespace pmk::bench
