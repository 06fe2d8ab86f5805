// Patterns that work on whole pixels: the cross-fade, and the mosaic and
// negative, which draw the whole source and then filter the destination
// rectangle it covers; in the device mode on the locked target surface.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "effects/patterns/PatternRun.h"
#include "effects/patterns/TransitionPatterns.h"
#include "graphics/DevicePixelFormat.h"
#include "graphics/ImageSurface.h"

namespace pmk {
namespace {

// The destination rectangle the source covers, its far edges held within 32 bits.
Rect Covered(const PatternDrawTarget& t) {
    const auto px = static_cast<int32_t>(t.x), py = static_cast<int32_t>(t.y);
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    return Rect{px, py, static_cast<int32_t>(std::min(t.x + t.width, kMax)),
                static_cast<int32_t>(std::min(t.y + t.height, kMax))};
}

// The whole source at (x, y) as one piece, its result ignored.
void DrawSource(PatternDrawTarget& t) { t.DrawPiece(Rect{0, 0, t.width, t.height}, t.x, t.y); }

// Runs filter(format code, memory, pitch, extent) on the locked target
// surface: 3 the lock failed, 4 the unlock failed, 2 a format other than 32
// bits (the code comes from the source item and need not match the target's
// memory), else the filter's result.
template <class Filter>
int32_t OnLockedTarget(PatternDrawTarget& t, Filter filter) {
    platform::DDSURFACEDESC2 desc{};
    if (platform::FAILED(t.targetSurface->Lock(nullptr, &desc, 0, nullptr))) return 3;
    const auto* device = dynamic_cast<const DeviceSurfaceImage*>(t.source);
    const uint32_t code = t.source->GetKind() == 0 && device ? device->GetSurfaceFormatCode()
                                                             : GetPixelFormatCode(nullptr, nullptr, &desc.ddpfPixelFormat);
    int32_t result = 2;
    if ((code == kPixelFormatX8R8G8B8 || code == kPixelFormatA8R8G8B8) && desc.ddpfPixelFormat.dwRGBBitCount == 32) {
        const Size extent{static_cast<int32_t>(desc.dwWidth), static_cast<int32_t>(desc.dwHeight)};
        result = filter(code, static_cast<uint8_t*>(desc.lpSurface), desc.lPitch, extent);
    }
    if (platform::FAILED(t.targetSurface->Unlock(nullptr))) return 4;
    return result;
}

int32_t Mosaic(PatternDrawTarget& t, uint32_t anchor) {
    DrawSource(t);
    // 64 at a = 1, 1 (no change) from a = 252 on.
    const int32_t block = ((255 - t.progress) >> 2) + 1;
    const Rect covered = Covered(t);
    if (t.mode != PatternDrawDevice) return t.destination->Mosaic(block, static_cast<int>(anchor), &covered);
    return OnLockedTarget(t, [&](uint32_t code, uint8_t* bits, int32_t pitch, Size extent) {
        return MosaicPixels(code, bits, pitch, extent, &covered, &t.clip, block, anchor);
    });
}

template <class Body>
int32_t RunFilterPattern(PMK_PATTERN_PARAMS, Body body) {
    PatternDrawTarget target;
    int32_t result = 0;
    if (!target.Resolve(destination, source, progress, x, y, mode, screen, &result)) return result;
    return body(target);
}

}  // namespace

int32_t PatternCrossFade(PMK_PATTERN_PARAMS) {
    return RunFilterPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) {
        const int32_t a = t.progress;
        const auto px = static_cast<int32_t>(t.x), py = static_cast<int32_t>(t.y);
        switch (t.mode) {
        case PatternDrawCopy:
            // The weights add up to 255; at a = 1 the source weighs nothing.
            return t.destination->BltWeighted(t.source, static_cast<uint32_t>(256 - a) * 0x010101u,
                                              static_cast<uint32_t>(a - 1) * 0x010101u, px, py, nullptr);
        case PatternDrawAlpha: return t.destination->BltAlphaOpacity(0, t.source, a - 1, px, py, nullptr);
        default: return -1;
        }
    });
}

int32_t PatternMosaicCentred(PMK_PATTERN_PARAMS) {
    return RunFilterPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) { return Mosaic(t, 0); });
}

int32_t PatternMosaicCorner(PMK_PATTERN_PARAMS) {
    return RunFilterPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) { return Mosaic(t, 1); });
}

int32_t PatternNegative(PMK_PATTERN_PARAMS) {
    return RunFilterPattern(PMK_PATTERN_ARGS, [](PatternDrawTarget& t) {
        DrawSource(t);
        const Rect covered = Covered(t);
        if (t.mode != PatternDrawDevice) return t.destination->Invert(0, &covered);
        return OnLockedTarget(t, [&](uint32_t code, uint8_t* bits, int32_t pitch, Size extent) {
            return InvertPixels(0, code, bits, pitch, extent, &covered, &t.clip);
        });
    });
}

}  // namespace pmk
