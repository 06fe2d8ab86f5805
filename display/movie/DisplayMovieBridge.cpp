#include "display/movie/DisplayMovieBridge.h"

#include "display/device/ComResourceHolder.h"
#include "display/device/Display.h"
#include "framework/core/Saturate.h"

namespace pmk {

bool DisplayMovieBridge::IsExclusiveFullscreen() const { return display_.ExclusiveFullScreen(); }
const platform::GUID* DisplayMovieBridge::AdapterGuid() const { return display_.AdapterGuid(); }
platform::GUID DisplayMovieBridge::PrimaryAdapterGuid() const { return gPrimaryAdapterGuid; }
platform::DirectDraw* DisplayMovieBridge::GetDirectDraw() const { return display_.GetDirectDraw(); }
platform::DirectDrawSurface* DisplayMovieBridge::GetPrimarySurface() const { return display_.GetPrimarySurface(); }

Rect DisplayMovieBridge::PictureToWindow(const Rect& picture) const {
    const DisplayState state = display_.State();
    const int64_t w = display_.ScreenWidth(), h = display_.ScreenHeight();
    if (!state.fitRectInUse || w <= 0 || h <= 0) return picture;
    const DisplayRect& fit = state.fitRect;
    // Each edge lands where the picture's stretch puts that pixel boundary; a script's rect may
    // reach far past the picture, so the sums are wide and held to the int range.
    const auto scale = [](int32_t v, int64_t to, int64_t from) {
        const int64_t n = int64_t{v} * to;
        return n / from - (n % from < 0 ? 1 : 0);
    };
    const auto x = [&](int32_t v) { return SaturateToInt32(fit.left + scale(v, fit.width, w)); };
    const auto y = [&](int32_t v) { return SaturateToInt32(fit.top + scale(v, fit.height, h)); };
    return Rect{x(picture.left), y(picture.top), x(picture.right), y(picture.bottom)};
}

int DisplayMovieBridge::CreateComResource(ComResourceHolder** out) { return display_.CreateComResource(out); }

void DisplayMovieBridge::DestroyObjectRef(ComResourceHolder** ref) {
    if (ref == nullptr || *ref == nullptr) return;
    ImageBase* object = *ref;
    // A holder the display did not make is not the display's to delete; the caller's pointer still goes.
    display_.DestroyObject(object);
    *ref = nullptr;
}

}  // namespace pmk
