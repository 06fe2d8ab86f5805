#pragma once
// What the layer's own parts share about DCs: a drawing surface lends one
// from its GetDC and takes it back in ReleaseDC.
#include "platform/gdi/Gdi.h"

namespace platform {

struct SurfaceState;

// A DC drawing on the surface's memory; the surface must outlive it.
HDC CreateSurfaceDC(SurfaceState* surface);
// The surface the DC draws on (null for any other DC).
SurfaceState* SurfaceOfDC(HDC hdc);
void DeleteSurfaceDC(HDC hdc);

}  // namespace platform
