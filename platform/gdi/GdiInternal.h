#pragma once
// What the layer's own parts share about DCs: a drawing surface lends one
// from its GetDC and takes it back in ReleaseDC.
#include <cstddef>
#include <memory>

#include "platform/gdi/Font.h"
#include "platform/gdi/FontService.h"

namespace platform {

struct SurfaceState;

// A DC drawing on the surface's memory; the surface must outlive it.
HDC CreateSurfaceDC(SurfaceState* surface);
// The surface the DC draws on (null for any other DC).
SurfaceState* SurfaceOfDC(HDC hdc);
void DeleteSurfaceDC(HDC hdc);

// What a font handle holds.
struct FontObject {
    LOGFONTA logFont;
    std::shared_ptr<FontFace> face;
    uint64_t generation = 0;  // FontServiceGeneration() when face was opened
};

// A DC's text state.
struct TextState {
    COLORREF textColor = 0;
    COLORREF bkColor = 0xFFFFFF;
    int bkMode = OPAQUE;
};

HFONT RegisterFont(std::unique_ptr<FontObject> font);
// The font of a live font handle, else null.
FontObject* FontOfHandle(HGDIOBJ object);
// The font selected into a live DC (null: the default font), and its text state (null: dead DC).
FontObject* SelectedFont(HDC hdc);
TextState* TextStateOf(HDC hdc);
// Paints rgb (0x00RRGGBB) where mask bytes are non-zero, mask's (0, 0) at (x, y), cut to the DC.
bool PaintMask(HDC hdc, int x, int y, int width, int height, const uint8_t* mask, ptrdiff_t pitch, uint32_t rgb);

}  // namespace platform
