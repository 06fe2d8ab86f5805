#pragma once
// Faults of drawing surfaces, per surface: its memory lost (as when another
// program takes the display), Restore refused, GetDC refused.
#include "platform/ddraw/DirectDraw.h"

namespace platform {

// Marks the surface lost (its calls answer DDERR_SURFACELOST until Restore) or found.
void SetSurfaceLost(DirectDrawSurface* surface, bool lost);
// While set, Restore of the lost surface fails and it stays lost.
void SetSurfaceRestoreFails(DirectDrawSurface* surface, bool fails);
// While non-zero, CreateSurface refuses (DDERR_OUTOFMEMORY) every surface whose caps share a
// bit with the mask.
void SetCreateSurfaceFault(uint32_t capsMask);
// GetDC on the surface answers this code (DDERR_SURFACELOST, DDERR_SURFACEBUSY; DD_OK: allowed).
void SetSurfaceGetDcFault(DirectDrawSurface* surface, HRESULT code);

}  // namespace platform
