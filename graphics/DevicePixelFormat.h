#pragma once
// Pixel layouts of device surfaces, whose format the video driver chooses:
// classifying a layout into a code, filling, converting 8- and 32-bit rows and
// decoded DIB rows into it, inverting and mosaicking locked memory, and two
// blits between device surfaces.
#include <cstdint>

#include "framework/core/Rect.h"
#include "platform/ddraw/DirectDraw.h"

namespace pmk {

class DibSurface;

// One bit per layout; 0 means the layout could not be read.
enum EPixelFormat : uint32_t {
    kPixelFormatQueryFailed = 0,
    kPixelFormatUnsupported = 1,
    kPixelFormatPal8 = 2,
    kPixelFormatX1R5G5B5 = 4,
    kPixelFormatR5G6B5 = 8,
    kPixelFormatR8G8B8 = 16,
    kPixelFormatX8R8G8B8 = 32,
    kPixelFormatA1R5G5B5 = 64,
    kPixelFormatA4R4G4B4 = 128,
    kPixelFormatA8R8G8B8 = 256,
};

struct PixelFormatInfo {
    uint8_t bitsPerPixel = 0;
    uint32_t redMask = 0;
    uint32_t greenMask = 0;
    uint32_t blueMask = 0;
    uint32_t alphaMask = 0;
    uint8_t bits[4] = {};   // set bits of each mask: red, green, blue, alpha
    uint8_t shift[4] = {};  // lowest set bit of each mask, 32 for an empty one
};

// The code of the surface's format (or of the format given); 0 when neither is given or the
// surface cannot tell. Only the bit count and the masks count. info, when given, describes it.
uint32_t GetPixelFormatCode(platform::DirectDrawSurface* surface, PixelFormatInfo* info,
                            const platform::DDPIXELFORMAT* format);

// Fills the rect (null: whole surface) with the colour, by the device's colour fill or else in
// locked memory; on 8-bit surfaces r is the palette index. 0 filled; 1 no surface or an unreadable
// format; 2 the lock failed.
int FillDDrawSurface(platform::DirectDrawSurface* surface, const PixelFormatInfo* info, int r, int g, int b,
                     const Rect* rect, int a);

// Writes height rows of width pixels at (x, y) of the destination from 32-bit 0xAARRGGBB rows.
// False for codes 1 and 2 (and any other not listed).
bool ConvertArgbToFormat(uint32_t code, uint8_t* dstBits, int32_t x, int32_t y, int32_t dstPitch, const uint8_t* src,
                         int32_t srcPitch, int32_t width, int32_t height);
// The same from 8-bit rows through a 256-entry palette; every pixel comes out opaque.
bool ConvertPal8ToFormat(uint32_t code, uint8_t* dstBits, int32_t x, int32_t y, int32_t dstPitch, const uint8_t* src,
                         int32_t srcPitch, int32_t width, int32_t height, const uint32_t* palette);

// A block of 32-bit pixels into a texture format (64, 128, 256), alpha taken from the source.
void ConvertTo16Bit(uint32_t code, uint8_t* dstBits, int32_t x, int32_t y, int32_t width, int32_t height,
                    int32_t dstPitch, const uint8_t* srcBits, int32_t srcX, int32_t srcY, int32_t srcPitch);
// Only the alpha bits of a texture-format block, from an 8-bit plane.
void SetAlpha16FromPlane(uint32_t code, uint8_t* dstBits, int32_t x, int32_t y, int32_t width, int32_t height,
                         int32_t dstPitch, const uint8_t* plane, int32_t srcX, int32_t srcY, int32_t srcPitch);

// Decoded DIB rows (BITMAPINFO and bits) into a device format, as the converters of
// DibRowConvert.h: false, nothing written, for a depth or compression not taken.
bool ConvertDibRowsToX1R5G5B5(uint8_t* dstBits, const Rect* dstRect, int32_t dstPitch, const void* info,
                              const uint8_t* dibBits, int32_t dibPitch, const Rect* srcRect);
bool ConvertDibRowsToR5G6B5(uint8_t* dstBits, const Rect* dstRect, int32_t dstPitch, const void* info,
                            const uint8_t* dibBits, int32_t dibPitch, const Rect* srcRect);
bool ConvertDibRowsToR8G8B8(uint8_t* dstBits, const Rect* dstRect, int32_t dstPitch, const void* info,
                            const uint8_t* dibBits, int32_t dibPitch, const Rect* srcRect);
bool ConvertDibRowsToA1R5G5B5(uint8_t* dstBits, const Rect* dstRect, int32_t dstPitch, const void* info,
                              const uint8_t* dibBits, int32_t dibPitch, const Rect* srcRect);
bool ConvertDibRowsToA4R4G4B4(uint8_t* dstBits, const Rect* dstRect, int32_t dstPitch, const void* info,
                              const uint8_t* dibBits, int32_t dibPitch, const Rect* srcRect);

// Copies the image (srcRect cut to its clip rect, or the clip rect) to (x, y) of the surface of
// that code, within clip and the surface: through the locked description given, or locking the
// surface for the call. An 8-bit image without a palette is given the gray ramp. 0 copied or
// nothing to copy; 1 no surface, no image or one without pixels; 2 the lock failed or no palette.
int CopyImageToDDrawSurface(platform::DirectDrawSurface* surface, uint32_t code, const Rect* clip, DibSurface* image,
                            int32_t x, int32_t y, const Rect* srcRect, platform::DDSURFACEDESC2* locked);

// Locked memory of extent (width x height pixels at bits, pitch bytes a row). The rect is cut to
// the clip rect when one is given and always to the extent.
//
// Mode 0 inverts the colour, 1 all bits, 2 the alpha only (1 and 2 need a format with alpha).
// 0 done; 1 no bits or rect, or a mode the format cannot take; 2 an unlisted format; -1 nothing left.
int InvertPixels(int mode, uint32_t code, uint8_t* bits, int32_t pitch, Size extent, const Rect* rect,
                 const Rect* clip);
// Blocks of block x block pixels take the colour of their top-left pixel; the grid is anchored by
// the low byte of anchor (1 top-left, 2 right, 3 bottom, 4 bottom-right, else centred). 0 done or
// nothing to do; 1 no bits or rect; 2 an unlisted format; -1 nothing left.
int MosaicPixels(uint32_t code, uint8_t* bits, int32_t pitch, Size extent, const Rect* rect, const Rect* clip,
                 int32_t block, uint32_t anchor);

// srcRect of src to (x, y) of dst within clip, keyed by the source's key unless key is
// kNoColorKey. 0 drawn or nothing to draw; 1 a missing argument; 2 the device refused.
int BltViaTarget(platform::DirectDrawSurface* dst, platform::DirectDrawSurface* src, int32_t x, int32_t y,
                 const Rect* srcRect, const Rect* clip, uint32_t key);
// The same stretched to size.
int StretchBltViaTarget(platform::DirectDrawSurface* dst, platform::DirectDrawSurface* src, const Size* size, int32_t x,
                        int32_t y, const Rect* srcRect, const Rect* clip, uint32_t key);

}  // namespace pmk
