#pragma once
// Scenes for effect tests: a screen canvas and its next scene, each with a
// layer, and backgrounds whose pixels say where they come from (red = x,
// green = y, low bytes), so that a moved or displaced picture can be read
// back exactly; blue holds the high bits of both (x bits 8-11 low, y bits 8-11
// high), so every pixel of an image up to 4096 wide and high is unique. Also the priority-nest callbacks, counted.
#include <cstdint>
#include <memory>
#include <vector>

#include "display/device/Canvas.h"
#include "display/scene/Layer.h"
#include "graphics/ImageSurface.h"
#include "platform/core/Clock.h"
#include "tests/support/BmpFixtures.h"

namespace pmk::testsupport {

// The device fixtures code pixels another way under the same names, and one
// test executable takes both: a namespace of their own keeps each file's
// definitions its own, also where the calls are not inlined.
inline namespace effect_coordinates {

// The pixel a coordinate-coded image holds at (x, y).
inline uint32_t CoordinatePixel(int32_t x, int32_t y) {
    const auto ux = static_cast<uint32_t>(x), uy = static_cast<uint32_t>(y);
    return 0xFF000000u | (ux & 0xFF) << 16 | (uy & 0xFF) << 8 | ((ux >> 8) & 0xF) | ((uy >> 8) & 0xF) << 4;
}

// The coordinates a coordinate-coded pixel came from.
inline int32_t CoordinateX(uint32_t pixel) { return static_cast<int32_t>(((pixel >> 16) & 0xFF) | (pixel & 0xF) << 8); }
inline int32_t CoordinateY(uint32_t pixel) {
    return static_cast<int32_t>(((pixel >> 8) & 0xFF) | ((pixel >> 4) & 0xF) << 8);
}

}  // namespace effect_coordinates

inline std::unique_ptr<ImageSurface> MakeCoordinateImage(int32_t width, int32_t height) {
    auto image = std::make_unique<ImageSurface>();
    if (image->Create(width, height, 32, 0) != 0) return nullptr;
    for (int32_t y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image->GetRowPointer(y));
        for (int32_t x = 0; x < width; ++x) row[x] = CoordinatePixel(x, y);
    }
    return image;
}

// A 7 x 5 noise image as a 32-bit top-down BMP file whose pixel i (row-major)
// holds i, so a frame built from it tells where in the sequence it started.
inline std::vector<uint8_t> SequenceNoiseFile() {
    std::vector<uint32_t> values;
    for (uint32_t i = 0; i < 35; ++i) values.push_back(i);
    return BuildBmp({32, 7, -5}, values);
}

inline uint32_t PixelAt(const ImageBase* image, int32_t x, int32_t y) {
    return reinterpret_cast<const uint32_t*>(image->GetRowPointer(y))[x];
}

// The current scene's canvas with the next one linked, both with layers.
struct EffectScene {
    EffectScene(int32_t width, int32_t height) {
        current.Create(width, height, 32, true);
        next.Create(width, height, 32, true);
        current.SetNextScene(&next);
    }
    // The target an effect's set-up takes: the Canvas part, not the image part.
    void* Target() { return static_cast<Canvas*>(&current); }
    Layer* Current() const { return current.GetLayer(); }
    Layer* Next() const { return next.GetLayer(); }
    // A coordinate-coded background of the size given on the current (or next) layer.
    ImageSurface* SetBackground(int32_t width, int32_t height, bool onNext = false) {
        auto& slot = onNext ? nextBackground : currentBackground;
        slot = MakeCoordinateImage(width, height);
        (onNext ? Next() : Current())->SetBackgroundImage(slot.get(), 0, 0, false);
        return slot.get();
    }

    MemoryCanvas current;
    MemoryCanvas next;
    std::unique_ptr<ImageSurface> currentBackground;
    std::unique_ptr<ImageSurface> nextBackground;
};

// The injected clock at 0 for the object's lifetime: tasks added now are due from tick 0.
struct EffectClock {
    platform::ManualClock clock{0};
    platform::ScopedClock scoped{&clock};
};

// Installs counting callbacks for the priority nest for the object's lifetime.
struct CountingPriorityCallbacks {
    static inline int raises = 0;
    static inline int lowers = 0;
    static inline int depth = 0;
    static inline int switchesDown = 0;  // the thread lowered (first level entered)
    static inline int switchesBack = 0;  // back to normal (last level left)

    CountingPriorityCallbacks() : savedRaise_(gRaisePriorityCallback), savedLower_(gLowerPriorityCallback) {
        raises = lowers = depth = switchesDown = switchesBack = 0;
        gRaisePriorityCallback = [] {
            ++raises;
            if (depth++ == 0) ++switchesDown;
        };
        gLowerPriorityCallback = [] {
            ++lowers;
            if (--depth == 0) ++switchesBack;
        };
    }
    ~CountingPriorityCallbacks() {
        gRaisePriorityCallback = savedRaise_;
        gLowerPriorityCallback = savedLower_;
    }
    CountingPriorityCallbacks(const CountingPriorityCallbacks&) = delete;
    CountingPriorityCallbacks& operator=(const CountingPriorityCallbacks&) = delete;

private:
    void (*savedRaise_)();
    void (*savedLower_)();
};

}  // namespace pmk::testsupport
