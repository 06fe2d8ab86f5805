#pragma once
// Image natives (317-332, 351-355, 378-389): the pixels of a script object's
// image edited in place (depth, save, file drawing, fills, pixels, palette,
// filters) and the timed wipes. The image is the object's own for a plain
// image, its canvas's for a canvas-like object; the result for an object
// without one differs by native, as scripts test it.
#include <cstdint>

#include "framework/core/Rect.h"
#include "script/natives/NativeArgs.h"

namespace pmk {

class ImageSurface;

// Lets GetObjectImage reach the image part of DC and memory canvases; done
// once at start-up.
void InstallCanvasImageLookups();
// The drawable surface of the object whose handle is in slot k; null when it has none.
ImageSurface* SurfaceAt(NativeArgs& args, int k);
// Four slots left, top, right, bottom from first; null (the whole image) when
// the first holds 0xFFFF, and the other three are then not read.
const Rect* OptionalRect(NativeArgs& args, int first, Rect* storage);
// Four slots from first as a rectangle, always.
Rect RectAt(NativeArgs& args, int first);

int32_t Native_ConvertImageDepth(NativeArgs& args);  // 317
int32_t Native_SaveImage(NativeArgs& args);          // 318
int32_t Native_ImageHasAlpha(NativeArgs& args);      // 319
int32_t Native_DrawImageFile(NativeArgs& args);      // 320
int32_t Native_DrawImageMemory(NativeArgs& args);    // 321
int32_t Native_FillRect(NativeArgs& args);           // 322
int32_t Native_FillArgbRect(NativeArgs& args);       // 323
int32_t Native_FillRgbRect(NativeArgs& args);        // 324
int32_t Native_PixelOp7(NativeArgs& args);           // 325
int32_t Native_SetImageAlpha(NativeArgs& args);      // 326
int32_t Native_SetPixel(NativeArgs& args);           // 327
int32_t Native_GetPixel(NativeArgs& args);           // 328
int32_t Native_FindPaletteIndex(NativeArgs& args);   // 329
int32_t Native_CopyPalette(NativeArgs& args);        // 330
int32_t Native_SetPaletteEntry(NativeArgs& args);    // 331
int32_t Native_FillPalette(NativeArgs& args);        // 332
int32_t Native_AdjustBrightness(NativeArgs& args);   // 351
int32_t Native_FillBlendRect(NativeArgs& args);      // 352
int32_t Native_FillAddRect(NativeArgs& args);        // 353
int32_t Native_FillSubRect(NativeArgs& args);        // 354
int32_t Native_PixelOp5(NativeArgs& args);           // 355
int32_t Native_Grayscale(NativeArgs& args);          // 378
int32_t Native_AdjustColor(NativeArgs& args);        // 379
int32_t Native_InvertImage(NativeArgs& args);        // 380
int32_t Native_BlurImage(NativeArgs& args);          // 381
int32_t Native_MosaicImage(NativeArgs& args);        // 382
int32_t Native_FillGradient(NativeArgs& args);       // 383
int32_t Native_AdjustAlpha(NativeArgs& args);        // 384
int32_t Native_AdjustAlphaLevels(NativeArgs& args);  // 385
int32_t Native_StartWipe(NativeArgs& args);          // 386
int32_t Native_CompleteWipe(NativeArgs& args);       // 387
int32_t Native_CancelWipe(NativeArgs& args);         // 388
int32_t Native_IsWipeRunning(NativeArgs& args);      // 389

}  // namespace pmk
