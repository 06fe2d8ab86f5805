// The display's object lists: what is made through it, destroyed singly or
// all together, and restored after the surfaces were lost.
#include <algorithm>
#include <new>

#include "display/DisplayTextCreators.h"
#include "display/device/Canvas.h"
#include "display/device/ComResourceHolder.h"
#include "display/device/DDrawImageSurface.h"
#include "display/device/D3DRenderTexture.h"
#include "display/device/DDrawRenderSurface.h"
#include "display/device/Display.h"
#include "display/device/ImageTexture.h"
#include "display/items/EffectItem.h"
#include "display/items/GradientQuadItem.h"
#include "display/items/ImageItem.h"
#include "display/items/RenderItem.h"
#include "display/items/RenderSurfaceItem.h"
#include "display/items/RenderTextureQuadItem.h"
#include "display/items/StateItems.h"
#include "display/items/TexturedQuadItem.h"
#include "display/items/TriangleItem.h"
#include "display/items/VertexListItem.h"
#include "display/scene/Drawable.h"
#include "display/scene/Layer.h"
#include "display/scene/RectItem.h"
#include "display/scene/Sprite.h"
#include "graphics/ImageSurface.h"

namespace pmk {

namespace {

// Makes display objects and keeps them on four lists: image resources, render items, drawables and
// fonts. A creator allocates the object, runs its creation step and adopts it once that step has
// succeeded; from then on the list owns it and the caller holds a borrowed pointer. Single
// destruction first takes the pointer off its list, comparing addresses, so an unknown pointer is
// refused without being read. A resource destroyed singly or by tag is also detached from its
// users before it is deleted. Owner tags written at adoption let groups be destroyed later.
template <class T>
bool Take(std::list<T*>& list, T* object) {
    auto it = std::find(list.begin(), list.end(), object);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

// Allocates, runs the creation step, and on success hands the object to adopt; a failed
// step deletes the object and its code passes through.
template <class T, class Step, class Adopt>
int Make(T** out, int noMemory, Step step, Adopt adopt) {
    // A null out gives 1 before anything is allocated. After this, *out stays null until the whole
    // creation has succeeded, so a caller that ignores the code finds no half-made object.
    if (out == nullptr) return 1;
    *out = nullptr;
    // The nothrow form turns a failed allocation into null, which becomes the caller's own
    // noMemory code instead of an exception.
    auto* object = new (std::nothrow) T;
    if (object == nullptr) return noMemory;
    // Any nonzero code counts as failure, negative ones too. The object is on no list yet, so a
    // plain delete is enough and nothing has to be detached from it.
    if (int r = step(object); r != 0) {
        delete object;
        return r;
    }
    // Adoption comes last because a listed object can be reached by the restore and destroy walks,
    // which expect a finished one.
    adopt(object);
    *out = object;
    return 0;
}

}  // namespace

// Here 5 means that the allocation failed; the number differs from creator to creator, so a caller
// has to read the code against the function it called.
int Display::CreateDDrawSurface(DDrawImageSurface** out, int32_t width, int32_t height, bool systemMemory) {
    return Make(
        out, 5, [&](DDrawImageSurface* s) { return s->Create(width, height, systemMemory, false, nullptr); },
        [&](DDrawImageSurface* s) { AdoptResource(s); });
}

int Display::LoadDDrawSurface(DDrawImageSurface** out, const char* name, const void* data, uint32_t size,
                              bool systemMemory) {
    return Make(
        out, 7, [&](DDrawImageSurface* s) { return s->Load(name, data, size, systemMemory); },
        [&](DDrawImageSurface* s) { AdoptResource(s); });
}

// Textures go on the same resource list as surfaces and images, so DestroyObject and
// DestroyByOwnerTag handle them alike.
int Display::LoadTexture(ImageTexture** out, uint32_t formatCode, const char* name, const void* data, uint32_t size,
                         bool systemMemory) {
    return Make(
        out, 11, [&](ImageTexture* t) { return t->Load(formatCode, name, data, size, systemMemory); },
        [&](ImageTexture* t) { AdoptResource(t); });
}

int Display::CreateImage(ImageSurface** out, int32_t width, int32_t height, int bpp, int flags) {
    return Make(
        out, 4, [&](ImageSurface* s) { return s->Create(width, height, bpp, flags); },
        [&](ImageSurface* s) { AdoptResource(s); });
}

int Display::LoadImage(ImageSurface** out, const char* name, const void* data, uint32_t size, int flags) {
    return Make(
        out, 6, [&](ImageSurface* s) { return s->LoadImage(name, data, size, flags); },
        [&](ImageSurface* s) { AdoptResource(s); });
}

int Display::LoadImage8(ImageSurface** out, const char* name, const void* data, uint32_t size, int flags) {
    return Make(
        out, 6, [&](ImageSurface* s) { return s->LoadImage8(name, data, size, flags); },
        [&](ImageSurface* s) { AdoptResource(s); });
}

// The copy is a resource in its own right with its own list entry; destroying it leaves the source
// on the list.
int Display::CreateImageCopy(ImageSurface** out, const ImageSurface* source, uint8_t flags) {
    return Make(
        out, 4, [&](ImageSurface* s) { return s->CreateCopy(source, flags); },
        [&](ImageSurface* s) { AdoptResource(s); });
}

// Written out instead of using Make, as the holder's constructor needs this display and there is
// no creation step to run. A null out and a failed allocation both give 1.
int Display::CreateComResource(ComResourceHolder** out) {
    if (out == nullptr) return 1;
    *out = nullptr;
    auto* holder = new (std::nothrow) ComResourceHolder(this);
    if (holder == nullptr) return 1;
    AdoptResource(holder);
    *out = holder;
    return 0;
}

int Display::CreateRenderSurface(DDrawRenderSurface** out, int32_t width, int32_t height, int bpp, int layerMode) {
    return Make(
        out, 7, [&](DDrawRenderSurface* s) { return s->Create(width, height, bpp, layerMode); },
        [&](DDrawRenderSurface* s) { AdoptResource(s); });
}

// The item goes on the render item list, not the resource list: it is freed by DestroyRenderItem,
// while the surface it shows stays a separate object with its own lifetime.
int Display::CreateRenderSurfaceItem(RenderSurfaceItem** out, ImageBase* surface, const Rect* sourceRect, int32_t x,
                                     int32_t y) {
    return Make(
        out, 2, [&](RenderSurfaceItem* item) { return item->SetSource(surface, sourceRect, x, y); },
        [&](RenderSurfaceItem* item) { AdoptRenderItem(item); });
}

int Display::CreateRenderTexture(D3DRenderTexture** out, uint32_t formatCode, int32_t width, int32_t height, int bpp,
                                 int layerMode, bool systemMemory) {
    return Make(
        out, 7, [&](D3DRenderTexture* t) { return t->Create(formatCode, width, height, bpp, layerMode, systemMemory); },
        [&](D3DRenderTexture* t) { AdoptResource(t); });
}

int Display::CreateRenderTextureQuadItem(RenderTextureQuadItem** out, DeviceResource* texture, const Rect* sourceRect,
                                         int32_t x, int32_t y) {
    return Make(
        out, 2, [&](RenderTextureQuadItem* item) { return item->SetTexture(texture, sourceRect, x, y); },
        [&](RenderTextureQuadItem* item) { AdoptRenderItem(item); });
}

int Display::CreateImageItem(ImageItem** out, ImageBase* image, const Rect* sourceRect, int32_t x, int32_t y) {
    return Make(
        out, 2, [&](ImageItem* item) { return item->SetImage(image, sourceRect, x, y); },
        [&](ImageItem* item) { AdoptRenderItem(item); });
}

int Display::CreateTexturedQuadItem(TexturedQuadItem** out, DeviceResource* texture, const Rect* sourceRect, int32_t x,
                                    int32_t y) {
    return Make(
        out, 2, [&](TexturedQuadItem* item) { return item->SetTexture(texture, sourceRect, x, y); },
        [&](TexturedQuadItem* item) { AdoptRenderItem(item); });
}

int Display::CreateTriangleItem(TriangleItem** out, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2,
                                int32_t y2, uint32_t argb, int32_t x, int32_t y) {
    return Make(
        out, 2, [&](TriangleItem* item) { return item->Setup(x0, y0, x1, y1, x2, y2, argb, x, y); },
        [&](TriangleItem* item) { AdoptRenderItem(item); });
}

// With adopt set, the two arrays belong to this call even when it fails early, so they must come
// from new[]. Make can't be used, because it would return on those early failures without freeing
// them.
int Display::CreateVertexListItem(VertexListItem** out, int32_t count, int32_t* xs, int32_t* ys, uint32_t argb,
                                  uint8_t primitiveType, bool adopt) {
    if (out != nullptr) *out = nullptr;
    // A null out skips the allocation rather than returning at once, so that both early failures
    // pass through the one branch that frees the arrays.
    auto* item = out != nullptr ? new (std::nothrow) VertexListItem : nullptr;
    if (item == nullptr) {
        if (adopt) {
            delete[] xs;
            delete[] ys;
        }
        // The two causes are told apart again here: 1 for a null out, 2 for a failed allocation.
        return out == nullptr ? 1 : 2;
    }
    // From this call on the arrays are no longer freed here; adopt is handed to Build, and on
    // failure just the item is deleted. Freeing them here as well would risk a double delete.
    if (int r = item->Build(count, xs, ys, argb, primitiveType, adopt); r != 0) {
        delete item;
        return r;
    }
    AdoptRenderItem(item);
    *out = item;
    return 0;
}

int Display::CreateEffectItem(EffectItem** out, ImageBase* target, ImageBase* source, int32_t pattern, int32_t x,
                              int32_t y, int32_t progress) {
    return Make(
        out, 2, [&](EffectItem* item) { return item->Setup(target, source, pattern, x, y, progress, 0, 0); },
        [&](EffectItem* item) { AdoptRenderItem(item); });
}

int Display::CreateGradientQuadItem(GradientQuadItem** out, int32_t width, int32_t height, uint32_t argb, int32_t x,
                                    int32_t y) {
    return Make(
        out, 1, [&](GradientQuadItem* item) { return item->Setup(width, height, argb, x, y); },
        [&](GradientQuadItem* item) { AdoptRenderItem(item); });
}

// The item needs no setup, so its step simply returns 0 and the one failure left after allocation
// is ruled out. Both a null out and a failed allocation give 1.
int Display::CreateRenderStateItem(RenderStateItem** out) {
    return Make(
        out, 1, [](RenderStateItem*) { return 0; }, [&](RenderStateItem* item) { AdoptRenderItem(item); });
}

int Display::CreateBlendStageItem(BlendStageItem** out) {
    return Make(
        out, 1, [](BlendStageItem*) { return 0; }, [&](BlendStageItem* item) { AdoptRenderItem(item); });
}

// Sprites and the other drawables get the drawable tag and their own list, so DestroyByOwnerTag
// does not touch them; DestroyDrawablesByOwnerTag does.
int Display::CreateSprite(Sprite** out, ImageBase* image, const Rect* sourceRect, int32_t x, int32_t y) {
    return Make(
        out, 3, [&](Sprite* sprite) { return sprite->SetImage(image, sourceRect, x, y); },
        [&](Sprite* sprite) { AdoptDrawable(sprite); });
}

int Display::CreateRectItem(RectItem** out, int32_t width, int32_t height, uint32_t argb, int32_t x, int32_t y) {
    return Make(
        out, 1, [&](RectItem* item) { return item->Setup(width, height, argb, x, y); },
        [&](RectItem* item) { AdoptDrawable(item); });
}

int Display::CreateSpriteCopy(Sprite** out, const Sprite* sprite) {
    return Make(
        out, 2, [&](Sprite* copy) { return copy->CopyFrom(sprite); }, [&](Sprite* copy) { AdoptDrawable(copy); });
}

// The text creators make the object and this function only adopts it. Without creators the result
// is 2. A creator may return 0 and still leave *out null; that is passed on as success, so a
// caller has to test the pointer as well.
int Display::CreateDDrawTextSurface(ImageBase** out, const char* text, DisplayFont* font) {
    if (out == nullptr) return 1;
    *out = nullptr;
    if (textCreators_ == nullptr) return 2;
    int r = textCreators_->CreateDDrawTextSurface(out, text, font);
    if (r == 0 && *out != nullptr) AdoptResource(*out);
    return r;
}

int Display::CreateTextTexture(ImageBase** out, uint32_t formatCode, const char* text, DisplayFont* font) {
    if (out == nullptr) return 1;
    *out = nullptr;
    if (textCreators_ == nullptr) return 2;
    int r = textCreators_->CreateTextTexture(out, formatCode, text, font);
    if (r == 0 && *out != nullptr) AdoptResource(*out);
    return r;
}

// The missing creators give 6 here, not the 2 of the other text functions.
int Display::CreateTextImage(ImageBase** out, const char* text, DisplayFont* font, int flags) {
    if (out == nullptr) return 1;
    *out = nullptr;
    if (textCreators_ == nullptr) return 6;
    int r = textCreators_->CreateTextImage(out, text, font, flags);
    if (r == 0 && *out != nullptr) AdoptResource(*out);
    return r;
}

// The font gets no owner tag, so neither of the destroy functions that work by tag reaches it. It
// lives until DestroyFont or DestroyAllFonts.
int Display::CreateGdiFont(DisplayFont** out, const char* face, int32_t height) {
    if (out == nullptr) return 1;
    *out = nullptr;
    if (textCreators_ == nullptr) return 2;
    int r = textCreators_->CreateGdiFont(out, face, height);
    if (r == 0 && *out != nullptr) AdoptFont(*out);
    return r;
}

int Display::CreateGlyphFont(DisplayFont** out, const char* face, int32_t height) {
    if (out == nullptr) return 1;
    *out = nullptr;
    if (textCreators_ == nullptr) return 2;
    int r = textCreators_->CreateGlyphFont(out, face, height);
    if (r == 0 && *out != nullptr) AdoptFont(*out);
    return r;
}

// Makes the users of an image let go of it before it is deleted. The image must still be alive,
// since the casts below read its type, and should already be off resources_, as both callers of
// DeleteResource arrange.
void Display::Unbind(const ImageBase* image) {
    for (Drawable* d : drawables_) {
        auto* sprite = dynamic_cast<Sprite*>(d);
        if (sprite != nullptr && sprite->GetImage() == image) {
            sprite->Reset();
            sprite->SetDirty(true);
        }
    }
    // A reset item would fail its draw and stop the render list: it is hidden as well.
    const auto* texture = dynamic_cast<const DeviceResource*>(image);
    for (RenderItem* item : renderItems_) {
        if (auto* shown = dynamic_cast<ImageItem*>(item); shown != nullptr && shown->GetImage() == image) {
            shown->Reset();
            shown->SetVisible(false);
        } else if (auto* effect = dynamic_cast<EffectItem*>(item);
                   effect != nullptr && (effect->EffectSurface() == image || effect->Source() == image)) {
            effect->Reset();
            effect->SetVisible(false);
        } else if (auto* quad = dynamic_cast<TexturedQuadItem*>(item);
                   quad != nullptr && texture != nullptr && quad->GetTexture() == texture) {
            // texture is null when the image is not a DeviceResource; the null test above keeps a
            // quad that has no texture from matching it.
            quad->Reset();
            quad->SetVisible(false);
        }
    }
    for (ImageBase* r : resources_) {
        // Canvases are found among the resources by a cast; other resources, and canvases without
        // a layer, are skipped.
        auto* canvas = dynamic_cast<Canvas*>(r);
        Layer* layer = canvas != nullptr ? canvas->GetLayer() : nullptr;
        if (layer == nullptr) continue;
        ImageBase* background = nullptr;
        int32_t x = 0, y = 0;
        int red = 0, green = 0, blue = 0;
        layer->GetBackground(&background, &x, &y, &red, &green, &blue);
        // The colour read just before is handed back, so that the layer gives up the picture but
        // keeps its background colour.
        if (background == image) layer->SetBackgroundColor(red, green, blue, false);
    }
    // The screen must not present a canvas that is gone.
    if (screenCanvas_ != nullptr && dynamic_cast<const ImageBase*>(screenCanvas_) == image) {
        // Present holds this lock for its whole run, so taking it here waits for a present in
        // progress to end before the canvas is deleted.
        LockGuard guard(lock_);
        screenCanvas_ = nullptr;
    }
}

// The caller takes the object off resources_ first; this function does not touch that list and
// would leave a dangling entry there.
void Display::DeleteResource(ImageBase* object) {
    Unbind(object);
    delete object;
}

// The tag is the one in force at this moment; changing resourceTag_ later does not move objects
// already adopted to another group.
void Display::AdoptResource(ImageBase* object) {
    object->SetOwnerTag(resourceTag_);
    resources_.push_back(object);
}

// Items share the resource tag, so one DestroyByOwnerTag call can clear both. The tag is stored
// signed and cast back to unsigned for the comparison, which keeps large values intact.
void Display::AdoptRenderItem(RenderItem* item) {
    item->SetOwnerTag(static_cast<int32_t>(resourceTag_));
    renderItems_.push_back(item);
}

void Display::AdoptFont(DisplayFont* font) { fonts_.push_back(font); }

void Display::AdoptDrawable(Drawable* drawable) {
    drawable->SetOwnerTag(static_cast<int32_t>(drawableTag_));
    drawables_.push_back(drawable);
}

// Make allocates the very type that out points to; here a DcCanvas is handed out as a Canvas, so
// the same steps are written by hand.
int Display::CreateCanvas(Canvas** out, int32_t width, int32_t height, int bpp, int layerMode) {
    if (out == nullptr) return 1;
    *out = nullptr;
    auto* canvas = new (std::nothrow) DcCanvas;
    if (canvas == nullptr) return 2;
    if (int r = canvas->Create(width, height, bpp, layerMode); r != 0) {
        delete canvas;
        return r;
    }
    AdoptResource(canvas);
    *out = canvas;
    return 0;
}

int Display::CreateMemoryCanvas(Canvas** out, int32_t width, int32_t height, int bpp, bool withLayer) {
    if (out == nullptr) return 1;
    *out = nullptr;
    auto* canvas = new (std::nothrow) MemoryCanvas;
    if (canvas == nullptr) return 2;
    if (int r = canvas->Create(width, height, bpp, withLayer); r != 0) {
        delete canvas;
        return r;
    }
    AdoptResource(canvas);
    *out = canvas;
    return 0;
}

// Returns 1 for null and 2 for a pointer that is not on the list, such as one already destroyed.
// Taking it off the list comes before DeleteResource, so Unbind no longer meets it there.
int Display::DestroyObject(ImageBase* object) {
    if (object == nullptr) return 1;
    if (!Take(resources_, object)) return 2;
    DeleteResource(object);
    return 0;
}

// The caller's pointer is cleared only on success; after a 1 or 2 it keeps its value. Other copies
// of the pointer are not touched.
int Display::DestroyObjectRef(ImageBase** object) {
    if (object == nullptr) return 1;
    int r = DestroyObject(*object);
    if (r == 0) *object = nullptr;
    return r;
}

int Display::DestroyRenderItem(RenderItem* item) {
    if (item == nullptr) return 1;
    if (!Take(renderItems_, item)) return 2;
    delete item;
    return 0;
}

int Display::DestroyDrawable(Drawable* drawable) {
    if (drawable == nullptr) return 1;
    if (!Take(drawables_, drawable)) return 2;
    delete drawable;
    return 0;
}

int Display::DestroyDrawableRef(Drawable** drawable) {
    if (drawable == nullptr) return 1;
    int r = DestroyDrawable(*drawable);
    if (r == 0) *drawable = nullptr;
    return r;
}

// A null font pointer and a pointer to null both give 1, and the caller's variable is cleared once
// the font is gone.
int Display::DestroyFont(DisplayFont** font) {
    if (font == nullptr || *font == nullptr) return 1;
    if (!Take(fonts_, *font)) return 2;
    delete *font;
    *font = nullptr;
    return 0;
}

// Bit 1 of flags adds the resources to the render items, and bit 2 turns the choice round. With
// tag 5, flags 0 deletes the items tagged 5; flags 3 deletes the items and resources whose tag is
// not 5.
void Display::DestroyByOwnerTag(uint32_t tag, uint32_t flags) {
    const bool invert = (flags & 2) != 0;
    auto doomed = [&](uint32_t t) { return (t == tag) != invert; };
    for (auto it = renderItems_.begin(); it != renderItems_.end();) {
        if (doomed(static_cast<uint32_t>((*it)->GetOwnerTag()))) {
            RenderItem* item = *it;
            // The iterator moves on through erase before the delete, so it no longer refers to the
            // removed entry.
            it = renderItems_.erase(it);
            delete item;
        } else {
            ++it;
        }
    }
    if ((flags & 1) == 0) return;
    for (auto it = resources_.begin(); it != resources_.end();) {
        if (doomed((*it)->GetOwnerTag())) {
            ImageBase* object = *it;
            // The erase must come before DeleteResource, whose Unbind walks this same list. Unbind
            // removes no entries, so the iterator kept here stays valid.
            it = resources_.erase(it);
            DeleteResource(object);
        } else {
            ++it;
        }
    }
}

// Same rule as in DestroyByOwnerTag: with invert false the drawables tagged tag go, with invert
// true the ones with another tag go.
void Display::DestroyDrawablesByOwnerTag(uint32_t tag, bool invert) {
    for (auto it = drawables_.begin(); it != drawables_.end();) {
        if ((static_cast<uint32_t>((*it)->GetOwnerTag()) == tag) != invert) {
            Drawable* d = *it;
            it = drawables_.erase(it);
            delete d;
        } else {
            ++it;
        }
    }
}

// DestroyAllObjects leaves the fonts alone, so they need this call of their own.
void Display::DestroyAllFonts() {
    for (DisplayFont* f : fonts_) delete f;
    fonts_.clear();
}

void Display::DestroyAllDrawables() {
    for (Drawable* d : drawables_) delete d;
    drawables_.clear();
}

// The users go before what they use: items and drawables first, then the screen's pointer, then
// the resources. That order is why the resources can be deleted directly, without an Unbind walk
// for each.
void Display::DestroyAllObjects() {
    for (RenderItem* item : renderItems_) delete item;
    renderItems_.clear();
    DestroyAllDrawables();
    {
        // The lock ends with this block; it waits for a running present, and later presents find
        // no canvas.
        LockGuard guard(lock_);
        screenCanvas_ = nullptr;
    }
    for (ImageBase* r : resources_) delete r;
    resources_.clear();
    RenderList::Clear();
}

// Returns the first nonzero code met, in the order resources, render states, items. If the
// resources give 0, 3 and 5 and the items give 2, the result is 3, though every step has run.
int Display::RestoreResources(bool afterLoss) {
    // Every resource gets its turn: one that fails must not leave the later ones lost.
    int first = 0;
    for (ImageBase* r : resources_) {
        int code = r->Restore(afterLoss ? 1 : 0);
        if (code != 0 && first == 0) first = code;
    }
    int states = ReapplyRenderStates();
    if (states != 0 && first == 0) first = states;
    int items = RestoreAll();
    if (items != 0 && first == 0) first = items;
    return first;
}

}  // namespace pmk
