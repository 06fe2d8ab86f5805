#pragma once
// Between the image objects that script handles name and the canvases they
// embed: the layer assists receive the object, the effects a canvas.
#include "resources/ImageBase.h"

namespace pmk {

class Canvas;

// The canvas of an image object of kind 7 to 10; null for other kinds and null.
Canvas* GetImageCanvas(ImageBase* object);
// The image object that embeds the canvas, or null.
ImageBase* GetItemOwner(Canvas* canvas);

}  // namespace pmk
