#pragma once
// The coverage operations fonts draw through: the coverage blitters and the
// soft-edge spread. Colours are 0x00RRGGBB.
#include <cstdint>

#include "resources/ImageBase.h"

namespace pmk {

class CoverageDrawing {
public:
    virtual ~CoverageDrawing() = default;
    // Where coverage >= 128 the pixel takes the colour.
    virtual void Threshold(ImageBase& image, const uint8_t* coverage, uint32_t colour, int32_t x, int32_t y,
                           int32_t width, int32_t height, int32_t pitch) = 0;
    // The pixel moves toward the colour by the coverage.
    virtual void Blend(ImageBase& image, const uint8_t* coverage, uint32_t colour, int32_t x, int32_t y, int32_t width,
                       int32_t height, int32_t pitch, int32_t opacity) = 0;
    // The soft edge of source (width x height) into destination; false when it cannot.
    virtual bool Spread(uint8_t* destination, int32_t destinationPitch, int32_t destinationRows, const uint8_t* source,
                        int32_t sourcePitch, int32_t width, int32_t height, int32_t strength, int32_t radius,
                        int32_t normaliser) = 0;
};

// The coverage blitters and SpreadCoverage themselves.
CoverageDrawing& BlitterCoverageDrawing();
// What fonts draw through: BlitterCoverageDrawing() unless a test put a recorder here.
extern CoverageDrawing* gCoverageDrawing;

}  // namespace pmk
