#pragma once
// The built-in decoder of Windows bitmap files (40-byte info header only):
// 1-, 4-, 8-, 16-, 24- and 32-bit rows, RLE8, RLE4 and bit fields; the one
// built-in decoder that also writes.
#include <cstdint>

#include "resources/ImageDecoder.h"

namespace pmk {

class BmpDecoder : public ImageDecoder {
public:
    // Save modes.
    static constexpr int32_t kSaveAsIs = 0;   // 8-bit with its table, 24-bit; 32-bit written as 24
    static constexpr int32_t kSave32 = 1;     // 32-bit pixels as a 32-bit file
    static constexpr int32_t kSaveAlpha = 2;  // the fourth byte of 32-bit pixels as 8-bit gray

    bool IsSupported(const void* data, uint32_t size, const char* path) override;
    int Load(const void* data, uint32_t size, ImageTargetRequestFunc target, void* context, bool want8Bit,
             ImageProgressFunc progress, void* progressContext) override;
    int Decode(const void* data, uint32_t size, void** infoOut, void** pixelsOut, ImageProgressFunc progress,
               void* progressContext) override;
    int Save(int32_t mode, const void* pixels, int32_t width, int32_t height, int32_t bitDepth, int32_t pitch,
             ImageWriteFunc write, void* writeContext, const uint32_t* palette, ImageProgressFunc progress,
             void* progressContext) override;
    bool CanSave() override { return true; }

    // Measures a run-length file before anything its size is made: 0 with the
    // rows its stream writes (from the file's first, bottom row); 1 for data
    // that is no run-length BMP; 2 for a broken stream or a picture no 32-bit
    // target could hold.
    static int MeasureRunLength(const void* data, uint32_t size, int64_t* writtenRows);
};

}  // namespace pmk
