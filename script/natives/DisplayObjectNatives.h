#pragma once
// Display object natives (222-259): images, device surfaces and canvases
// made by the display's factory, their few properties, fills and transition
// patterns, and the screen transitions of a canvas. Every object is held in
// the ImageBase family whatever its class, so a font, sprite or render item
// handle is no image, and a destroyed object's handle goes stale.
#include <cstdint>

#include "script/natives/NativeArgs.h"

namespace pmk {

class Canvas;
class ImageBase;
class ImageSurface;

// The picture drawing goes into: the object itself for a memory image, the
// canvas's picture for a canvas-like object; null for any other kind.
ImageSurface* DrawingImage(ImageBase* object);

// The script handle of a display object (0 for none).
int32_t ImageHandleOf(ImageBase* image);
int32_t CanvasHandleOf(Canvas* canvas);

int32_t Native_CreateDDrawSurface(NativeArgs& args);
int32_t Native_LoadDDrawSurface(NativeArgs& args);
int32_t Native_LoadDDrawSurfaceMemory(NativeArgs& args);
int32_t Native_CreateDDrawTextSurface(NativeArgs& args);
int32_t Native_LoadTexture(NativeArgs& args);
int32_t Native_LoadTextureMemory(NativeArgs& args);
int32_t Native_CreateTextTexture(NativeArgs& args);
int32_t Native_CreateRenderSurface(NativeArgs& args);
int32_t Native_CreateRenderTexture(NativeArgs& args);
int32_t Native_CreateImage(NativeArgs& args);
int32_t Native_LoadImage(NativeArgs& args);
int32_t Native_LoadImage8(NativeArgs& args);
int32_t Native_LoadImageMemory(NativeArgs& args);
int32_t Native_LoadImage8Memory(NativeArgs& args);
int32_t Native_CreateTextImage(NativeArgs& args);
int32_t Native_CreateImageCopy(NativeArgs& args);
int32_t Native_CreateCanvas(NativeArgs& args);
int32_t Native_CreateMemoryCanvas(NativeArgs& args);
int32_t Native_SetDirtyTracking(NativeArgs& args);
int32_t Native_GetScreenCanvas(NativeArgs& args);
int32_t Native_SetScreenCanvas(NativeArgs& args);
int32_t Native_DestroyObject(NativeArgs& args);
int32_t Native_GetImageWidth(NativeArgs& args);
int32_t Native_GetImageHeight(NativeArgs& args);
int32_t Native_SetColorKeyFromPixel(NativeArgs& args);
int32_t Native_SetColorKey(NativeArgs& args);
int32_t Native_ClearColorKey(NativeArgs& args);
int32_t Native_GetImageOffsetX(NativeArgs& args);
int32_t Native_GetImageOffsetY(NativeArgs& args);
int32_t Native_FillObject(NativeArgs& args);
int32_t Native_DrawTransitionPattern(NativeArgs& args);
int32_t Native_SetNextScene(NativeArgs& args);
int32_t Native_GetNextScene(NativeArgs& args);
int32_t Native_ExchangeWithNextScene(NativeArgs& args);
int32_t Native_BeginTransition(NativeArgs& args);
int32_t Native_EndTransition(NativeArgs& args);
int32_t Native_IsTransitionActive(NativeArgs& args);
int32_t Native_GetTransitionImage(NativeArgs& args);

}  // namespace pmk
