#pragma once
// Stands in for the pattern library while it is built elsewhere: records each
// call with the destination's top-left pixel at that moment, answers a chosen
// code, and at a progress above 255 copies the source plainly into a device
// destination, as the library does. Installed while it lives.
#include <cstdint>
#include <vector>

#include "display/TransitionPatterns.h"
#include "display/device/DDrawImageSurface.h"

namespace pmk::testsupport {

class RecordingTransitionPatterns : public TransitionPatternDrawer {
public:
    struct Call {
        int32_t pattern, progress, x, y, mode;
        const ImageBase* destination;
        const ImageBase* source;
        Display* clipItem;
        int32_t destinationPixel;  // (0, 0) of a device destination before drawing; -1 otherwise
    };

    RecordingTransitionPatterns() : saved_(gTransitionPatternDrawer) { gTransitionPatternDrawer = this; }
    ~RecordingTransitionPatterns() override { gTransitionPatternDrawer = saved_; }

    int DrawTransitionPattern(int32_t pattern, ImageBase* destination, const ImageBase* source, int32_t progress,
                              int32_t x, int32_t y, int32_t mode, Display* clipItem) override {
        auto* device = dynamic_cast<DDrawImageSurface*>(destination);
        calls.push_back(
            {pattern, progress, x, y, mode, destination, source, clipItem, device ? device->GetPixel(0, 0) : -1});
        if (result != 0) return result;
        if (pattern >= kPatternCount) return -1;
        platform::DirectDrawSurface* from = DeviceSurfaceOf(source);
        if (device && from && progress > 255) {
            device->GetDirectDrawSurface()->BltFast(uint32_t(x), uint32_t(y), from, nullptr, 0);
        }
        return 0;
    }

    std::vector<Call> calls;
    int result = 0;

private:
    TransitionPatternDrawer* saved_;
};

}  // namespace pmk::testsupport
