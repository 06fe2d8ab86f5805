#pragma once
// The engine's own image format: "OZG", a header in one of three forms, an
// optional list of tagged records (kept as extra data), then compressed pixel
// streams for 8-bit palettised, 24-bit or 32-bit (colour plus alpha) images.
// Read only.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "resources/ImageDecoder.h"

namespace pmk {

// The header of an OZG file, as both the decoder and the surface loaders read it.
struct OzgHeader {
    uint8_t form = 0;   // 0 plain, 1 placed, 2 placed with records
    uint8_t depth = 0;  // 8, 24 or 32
    int32_t width = 0;
    int32_t height = 0;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    size_t recordsAt = 0;    // form 2: first tag byte
    size_t recordsSize = 0;  // form 2: through the end of the last payload
    size_t pixelsAt = 0;     // first pixel stream
};

// 0 read; 1 not OZG; 2 a record runs past the input or is malformed; 3 the
// input ends inside the header, or a depth or size the decoder does not take
// (zero, or beyond the image-size cap).
int ParseOzgHeader(const uint8_t* data, size_t size, OzgHeader* header);

// Walks one stream without writing: the units it yields, and the address
// after its end marker; null when it runs past the end or refers before its
// first unit (width: the picture's, for row copies).
const uint8_t* MeasureOzgStream(const uint8_t* src, const uint8_t* end, bool pixelScheme, int32_t width,
                                uint64_t* units);

// The streams of a picture whose header was read, each yielding exactly the
// units it must (1024 palette bytes, width * height pixels); false otherwise.
// first: the palette or colour stream; second: the index or alpha stream
// (null for depth 24).
bool MeasureOzgStreams(const uint8_t* data, size_t size, const OzgHeader& header, const uint8_t** first,
                       const uint8_t** second);

class OzgDecoder : public ImageDecoder {
public:
    ~OzgDecoder() override;

    bool IsSupported(const void* data, uint32_t size, const char* path) override;
    int Load(const void* data, uint32_t size, ImageTargetRequestFunc target, void* context, bool want8Bit,
             ImageProgressFunc progress, void* progressContext) override;
    int Decode(const void* data, uint32_t size, void** infoOut, void** pixelsOut, ImageProgressFunc progress,
               void* progressContext) override;
    int Save(int32_t mode, const void* pixels, int32_t width, int32_t height, int32_t bitDepth, int32_t pitch,
             ImageWriteFunc write, void* writeContext, const uint32_t* palette, ImageProgressFunc progress,
             void* progressContext) override;
    void FreeImage() override;
    // The record block (new[]); with takeOver the caller owns it.
    void* GetExtraData(bool takeOver) override;

private:
    int ReadHeader(const uint8_t* data, uint32_t size, OzgHeader* header);
    void FreeRecords();

    std::unique_ptr<uint8_t[]> extraData_;
};

}  // namespace pmk
