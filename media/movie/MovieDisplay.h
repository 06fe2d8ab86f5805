#pragma once
// What the window movie needs of the display: whether it owns the screen in
// exclusive full-screen mode on the primary adapter, and its DirectDraw
// object and primary surface to hand to the module.
#include "platform/core/ComTypes.h"
#include "platform/ddraw/DirectDraw.h"

namespace pmk {

class MovieDisplay {
public:
    virtual ~MovieDisplay() = default;
    virtual bool IsExclusiveFullscreen() const = 0;
    // The chosen adapter's GUID; null for the default adapter.
    virtual const platform::GUID* AdapterGuid() const = 0;
    // The primary adapter's GUID recorded when the monitors were enumerated.
    virtual platform::GUID PrimaryAdapterGuid() const = 0;
    virtual platform::DirectDraw* GetDirectDraw() const = 0;
    // Null when the display has none.
    virtual platform::DirectDrawSurface* GetPrimarySurface() const = 0;
    // A rectangle of the game's picture in the window's client pixels: a full screen may show
    // the picture scaled between bars.
    virtual Rect PictureToWindow(const Rect& picture) const = 0;
};

}  // namespace pmk
