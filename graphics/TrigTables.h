#pragma once
// Angles use 512 steps per turn. The game creates one TrigTables at start-up
// and publishes it through gTrigTables.
#include <cstdint>

namespace pmk {

struct PointD {
    double x = 0.0;
    double y = 0.0;
};

class TrigTables {
public:
    TrigTables();
    virtual ~TrigTables();
    TrigTables(const TrigTables&) = delete;
    TrigTables& operator=(const TrigTables&) = delete;

    // Builds the double cosine table on first use; false when it cannot be allocated.
    bool BuildCosineTableDouble();

    // 16.16 fixed point, truncated: entry i = trunc(cos(i * pi / 256) * 65536).
    // The sine of step i is entry (i - 128) & 511.
    int32_t cosine[512];
    // entry i = trunc(atan(i / 256) * 32768 / pi), angle units of 65536 per turn.
    uint16_t arctangent[256];
    // 512 doubles, null until built.
    double* cosineDouble = nullptr;
};

extern TrigTables* gTrigTables;

// Places a width x height image drawn at x, y, scaled and turned about its
// pivot (unscaled pixels) so that the pivot stays put. Corners come out as
// top-left, top-right, bottom-left, bottom-right. False when nothing changes,
// the tables are missing or scale is 0.
bool ComputeRotatedQuad(PointD corners[4], int32_t x, int32_t y, int32_t angle, double scale, int32_t width,
                        int32_t height, int32_t pivotX, int32_t pivotY, int32_t* outWidth, int32_t* outHeight,
                        int32_t* outX, int32_t* outY);

}  // namespace pmk
