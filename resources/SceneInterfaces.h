#pragma once
// What the image-map loader calls of the display and its scene objects: the
// display's picture loads and sprites, a layer's background and draw lists,
// a drawable's alpha and visibility. The display's own classes implement them;
// they sit here so that loaders below the display can use them.
#include <cstdint>

#include "framework/core/Rect.h"
#include "resources/ImageBase.h"

namespace pmk {

class DrawableInterface {
public:
    virtual ~DrawableInterface() = default;
    // Both store the value and mark the drawable dirty when it changes.
    virtual void SetAlpha(uint8_t alpha) = 0;
    virtual void SetVisible(uint8_t visible) = 0;
};

class DrawListInterface {
public:
    virtual ~DrawListInterface() = default;
    // After every node of equal priority, so equals keep insertion order.
    virtual void InsertAfterEquals(DrawableInterface* drawable, int32_t priority, int32_t value) = 0;
};

class LayerInterface {
public:
    virtual ~LayerInterface() = default;
    // Null removes the background; redrawNow redraws the layer at once.
    virtual void SetBackgroundImage(ImageBase* image, int32_t x, int32_t y, bool redrawNow) = 0;
    virtual DrawListInterface* GetDrawList() = 0;
    // Null when the layer has no overlay list.
    virtual DrawListInterface* GetOverlayDrawList() = 0;
};

class ImageDisplayInterface {
public:
    virtual ~ImageDisplayInterface() = default;
    // A display-owned picture loaded from the file (or the data): 32-bit
    // pixels, or with LoadImage8 8-bit palettised ones. 0 success, 6 out of
    // memory, otherwise the loader's code; nothing is kept on failure.
    virtual int LoadImage(ImageBase** out, const char* name, const void* data, uint32_t size, int flags) = 0;
    virtual int LoadImage8(ImageBase** out, const char* name, const void* data, uint32_t size, int flags) = 0;
    // A display-owned sprite showing source of image with its corner at x, y.
    // 0 success, 3 out of memory.
    virtual int CreateSprite(DrawableInterface** out, ImageBase* image, const Rect* source, int32_t x, int32_t y) = 0;
    // Destroy what the display made and null the pointer on success; a
    // drawable leaves its draw list.
    virtual void DestroyDrawableRef(DrawableInterface** drawable) = 0;
    virtual void DestroyObjectRef(ImageBase** object) = 0;
};

}  // namespace pmk
