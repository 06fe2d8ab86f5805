#pragma once
// Shared by the image fuzz targets: a decoder's whole-file operations, then
// the same bytes through the loader manager into surfaces.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/ImageSurface.h"
#include "platform/files/GlobalMemory.h"
#include "resources/BmpDecoder.h"
#include "resources/ImageBase.h"
#include "resources/ImageLoaderManager.h"
#include "resources/OzgDecoder.h"

namespace pmk::fuzz {

// Rows exactly as large as asked, so an overrun lands outside the block.
// Like a surface's, a target over the image cap is refused and a large block
// costs only what a decoder writes into it.
struct ExactTarget {
    void* pixels = nullptr;
    uint32_t palette[256];
    int32_t extraPitch = 0;
    ExactTarget() = default;
    ExactTarget(const ExactTarget&) = delete;
    ExactTarget& operator=(const ExactTarget&) = delete;
    ~ExactTarget() { platform::GlobalFree(pixels); }
    static uint8_t* Request(int32_t w, int32_t h, int32_t depth, bool, int32_t* pitchOut, uint32_t** paletteOut,
                            void* context) {
        auto* t = static_cast<ExactTarget*>(context);
        const int64_t pitch = depth == 32 ? int64_t{w} * 4 : int64_t{w} + t->extraPitch;
        if (w <= 0 || h <= 0 || pitch > kMaxImageBytes || pitch * h > kMaxImageBytes) return nullptr;
        platform::GlobalFree(t->pixels);
        t->pixels = platform::GlobalAlloc(platform::GPTR, static_cast<size_t>(pitch * h));
        *pitchOut = static_cast<int32_t>(pitch);
        if (paletteOut) *paletteOut = t->palette;
        return static_cast<uint8_t*>(t->pixels);
    }
};

inline ImageLoaderManager& Manager() {
    static ImageLoaderManager* manager = [] {
        auto* m = new ImageLoaderManager;
        m->RegisterBuiltIn(new OzgDecoder, "OZG\0", "OZG format", 2, nullptr, nullptr, nullptr);
        m->RegisterBuiltIn(new BmpDecoder, "BMP\0", "Bitmap format", 1, nullptr, nullptr, nullptr);
        gImageLoaderManager = m;
        return m;
    }();
    return *manager;
}

inline void Exercise(ImageDecoder& decoder, const uint8_t* data, size_t size) {
    const std::vector<uint8_t> exact(data, data + size);
    const auto n = static_cast<uint32_t>(size);
    void* info = nullptr;
    void* pixels = nullptr;
    if (decoder.Decode(exact.data(), n, &info, &pixels, nullptr, nullptr) == 0) {
        platform::GlobalFree(info);
        platform::GlobalFree(pixels);
    }
    for (int32_t extra : {0, 3}) {
        for (bool want8 : {false, true}) {
            ExactTarget t;
            t.extraPitch = extra;
            decoder.Load(exact.data(), n, &ExactTarget::Request, &t, want8, nullptr, nullptr);
        }
    }
    delete[] static_cast<uint8_t*>(decoder.GetExtraData(true));

    Manager();
    ImageSurface s;
    s.LoadImage(nullptr, exact.data(), n, 0);
    s.LoadImage8(nullptr, exact.data(), n, 0);
    for (int bpp : {32, 8}) {
        ImageSurface d;
        if (d.Create(24, 12, bpp, 0) != 0) continue;
        d.DrawImageFile(nullptr, exact.data(), n, 0, 0, 1);
        d.DrawImageFile(nullptr, exact.data(), n, 3, -2, 0);
    }
}

}  // namespace pmk::fuzz
