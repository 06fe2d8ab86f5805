/*
 * Stores the injected faults in the surface's own state, so each fault is per surface and the
 * pointer must be valid.
 */
#include "platform/backend/headless/HeadlessDirectDraw.h"

#include "platform/ddraw/SurfaceState.h"

namespace platform {

void SetSurfaceLost(DirectDrawSurface* surface, bool lost) { surface->State().lost = lost; }

void SetSurfaceRestoreFails(DirectDrawSurface* surface, bool fails) { surface->State().restoreFails = fails; }

void SetSurfaceGetDcFault(DirectDrawSurface* surface, HRESULT code) { surface->State().getDcFault = code; }

}  // namespace platform
