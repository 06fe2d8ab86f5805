#pragma once
// The display as the movie players see it: the window movie asks whether it
// owns the screen and for the DirectDraw objects to hand to its module; the
// primitive movie has the display make and destroy its frame holders.
#include "display/movie/MovieResourceDisplay.h"
#include "media/movie/MovieDisplay.h"

namespace pmk {

class Display;

class DisplayMovieBridge : public MovieDisplay, public MovieResourceDisplay {
public:
    explicit DisplayMovieBridge(Display& display) : display_(display) {}

    bool IsExclusiveFullscreen() const override;
    const platform::GUID* AdapterGuid() const override;
    platform::GUID PrimaryAdapterGuid() const override;
    platform::DirectDraw* GetDirectDraw() const override;
    platform::DirectDrawSurface* GetPrimarySurface() const override;
    Rect PictureToWindow(const Rect& picture) const override;

    int CreateComResource(ComResourceHolder** out) override;
    void DestroyObjectRef(ComResourceHolder** ref) override;

private:
    Display& display_;
};

}  // namespace pmk
