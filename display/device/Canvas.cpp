/*
 * Holds a picture with an optional layer and overlay list and brings it to a window, a device
 * context or a DirectDraw surface. Presenting prefers a running transition, then the layer, then a
 * plain copy of the changed rectangles. A transition needs its next scene set first; it mixes each
 * frame in a work image that may be lent to the screen and is taken back before being drawn over
 * or freed. Ending it can hand over the next scene's layer or background. Canvases are linked in
 * one list so that a dying one can end transitions leading to it.
 */
#include "display/device/Canvas.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <utility>

#include "display/scene/DrawList.h"
#include "display/scene/Drawable.h"
#include "display/scene/Layer.h"
#include "framework/core/TimerResolution.h"
#include "graphics/DevicePixelFormat.h"
#include "platform/gdi/Screen.h"
#include "resources/TcpObjectManager.h"

namespace pmk {

namespace {

// Guards the list head and the links between canvases, not what the canvases contain.
std::mutex gCanvasesMutex;
Canvas* gCanvases = nullptr;

// Band height of a transition frame for a canvas this wide.
int32_t TransitionBandHeight(int32_t width) {
    // Narrow canvases get taller bands: 100 pixels wide gives 32 rows, 640 gives 8. Below a width
    // of 320 a band stays under 5120 pixels, for example 319 x 16 = 5104.
    if (width < 40) return 128;
    if (width < 80) return 64;
    if (width < 160) return 32;
    if (width < 320) return 16;
    return 8;
}

void DrawListOnTop(const DrawList* list, ImageSurface* into, const Rect& region) {
    if (list == nullptr) return;
    // Runs from tail to head, so the head is drawn last and ends up on top.
    for (const DrawListNode* n = list->Tail(); n != nullptr; n = n->prev) {
        Drawable* d = n->drawable;
        if (d->IsVisible() && d->GetAlpha() != 0) d->DrawClipped(into, region);
    }
}

}  // namespace

Canvas::Canvas() {
    std::lock_guard<std::mutex> guard(gCanvasesMutex);
    nextCanvas_ = gCanvases;
    if (gCanvases != nullptr) gCanvases->prevCanvas_ = this;
    gCanvases = this;
}

Canvas::~Canvas() {
    // Runs before the lock is taken, while the canvas is still whole and linked.
    Release();
    std::lock_guard<std::mutex> guard(gCanvasesMutex);
    // A canvas that moves to this one would read freed pixels: its transition ends here.
    for (Canvas* c = gCanvases; c != nullptr; c = c->nextCanvas_) {
        if (c == this || c->nextScene_ != this) continue;
        // Runs with the mutex held, so neither the transition's Release nor the priority callback
        // may create or destroy a canvas here. Passing false keeps the survivor from exchanging
        // layers with the dying canvas.
        c->EndTransition(false);
        c->nextScene_ = nullptr;
    }
    if (prevCanvas_ != nullptr) {
        prevCanvas_->nextCanvas_ = nextCanvas_;
    } else {
        gCanvases = nextCanvas_;
    }
    if (nextCanvas_ != nullptr) nextCanvas_->prevCanvas_ = prevCanvas_;
}

void Canvas::Release() {
    // Comes first because ending a transition still uses the layer to mark the picture for
    // redrawing. The picture's own pixels are not freed by this method.
    EndTransition(false);
    // The layer goes before the overlay list it points to.
    delete layer_;
    layer_ = nullptr;
    delete overlay_;
    overlay_ = nullptr;
    FreeWorkImage();
    nextScene_ = nullptr;
}

int Canvas::CreateParts(int32_t width, int32_t height, int bpp, int imageFlags, int layerMode) {
    // Drops the parts of an earlier creation, so a canvas can be created again. The steps below
    // throw their result codes, so every failure leaves through one Release and no half-built
    // parts remain.
    Release();
    try {
        if (image_.Create(width, height, bpp, imageFlags) != 0) throw kImageFailed;
        if (layerMode != 0) {
            layer_ = new (std::nothrow) Layer;
            if (layer_ == nullptr) throw kNoMemory;
            if (layer_->SetTarget(&image_, true) != 0) throw kTargetFailed;
            layerMode_ = 1;
            // From here the layer records the changes, so the picture's own list is switched off.
            if (imageFlags & ImageSurface::kDirtyList) image_.SetActiveDirtyList(nullptr);
            if (layerMode == 2) {
                overlay_ = new (std::nothrow) DrawList;
                if (overlay_ == nullptr) throw kNoMemory;
                // The layer only refers to the list; this canvas owns and deletes it.
                layer_->SetOverlayList(overlay_);
            }
        } else {
            layerMode_ = 0;
        }
        image_.FillRect(0, 0, 0, nullptr, nullptr);
        return 0;
    } catch (int code) {
        Release();
        return code;
    } catch (...) {
        Release();
        return kOtherFailure;
    }
}

bool Canvas::SetLayerMode(bool on) {
    bool old = layerMode_ != 0;
    layerMode_ = on ? 1 : 0;
    // Keeps one recorder of changes at a time: the layer when the mode is on, the picture's own
    // list when it is off.
    image_.SetActiveDirtyList(on ? nullptr : image_.GetOwnedDirtyList());
    return old;
}

void Canvas::Invalidate(const Rect* rect) {
    // A layer that exists but is switched off is passed by, and the change goes to the picture. A
    // null rect means the whole of it.
    if (layerMode_ && layer_ != nullptr) {
        layer_->InvalidateRect(rect);
        return;
    }
    Rect whole{0, 0, image_.GetWidth(), image_.GetHeight()};
    image_.MarkChanged(rect != nullptr ? *rect : whole);
}

void Canvas::SetHideBackground(bool hide) {
    if (layer_ != nullptr) layer_->hideBackground = hide ? 1 : 0;
}

void Canvas::SetHideLists(bool drawList, bool overlay) {
    if (layer_ == nullptr) return;
    layer_->hideDrawList = drawList ? 1 : 0;
    layer_->hideOverlayList = overlay ? 1 : 0;
}

void Canvas::ExchangeLayers(Canvas* other) {
    if (other == nullptr || layer_ == nullptr || other->layer_ == nullptr) return;
    Layer* mine = layer_;
    layer_ = other->layer_;
    other->layer_ = mine;
    // The overlay lists stay with their canvases.
    layer_->SetOverlayList(overlay_);
    other->layer_->SetOverlayList(other->overlay_);
    // Each layer still draws into the picture it came from, so both are pointed at their new
    // canvas's image.
    layer_->SetTarget(&image_, true);
    other->layer_->SetTarget(&other->image_, true);
}

void Canvas::SwapBackgrounds(Canvas* other) {
    if (other == nullptr || layer_ == nullptr || other->layer_ == nullptr) return;
    layer_->SwapBackground(other->layer_, true);
}

void Canvas::TakeBackWork() const {
    // The exchange clears the window before the call, so a second call finds nothing to take back.
    if (lentTo_ != nullptr) platform::TakeBackScreen(std::exchange(lentTo_, nullptr));
}

ImageSurface* Canvas::GetWorkImage() const {
    // The caller may draw into the image, so the screen must have stopped reading it.
    TakeBackWork();
    return workImage_;
}

void Canvas::FreeWorkImage() {
    // Both lends have to end before the deletes below, because the screen can read these pixels in
    // place.
    TakeBackWork();
    if (spareLentTo_ != nullptr) platform::TakeBackScreen(std::exchange(spareLentTo_, nullptr));
    delete workImage_;
    workImage_ = nullptr;
    delete spareWork_;
    spareWork_ = nullptr;
}

ImageSurface* Canvas::MakeWorkImage() const {
    auto* work = new (std::nothrow) ImageSurface;
    // A 32-bit frame goes to the screen straight from the work image: the server reads it in place.
    const int flags = ImageSurface::kDibSection | (image_.GetBitsPerPixel() == 32 ? ImageSurface::kSharedPixels : 0);
    if (work == nullptr || work->Create(image_.GetWidth(), image_.GetHeight(), image_.GetBitsPerPixel(), flags) != 0) {
        delete work;
        return nullptr;
    }
    if (image_.GetPalette() != nullptr) work->CopyPalette(&image_);
    return work;
}

platform::HDC Canvas::GetDC() const {
    // During a transition the mixed frame is in the work image, so that is the one a caller gets
    // to draw on or read. It is taken back from the screen first.
    if (transition_ != nullptr && workImage_ != nullptr) {
        TakeBackWork();
        return workImage_->GetDC();
    }
    return image_.GetDC();
}

int Canvas::SetNextScene(Canvas* canvas) {
    // A transition reads both pictures at the same coordinates, so size and depth must match. A
    // refused canvas leaves the previous next scene in place; null clears it.
    if (canvas != nullptr &&
        (canvas->image_.GetWidth() != image_.GetWidth() || canvas->image_.GetHeight() != image_.GetHeight() ||
         canvas->image_.GetBitsPerPixel() != image_.GetBitsPerPixel())) {
        return 1;
    }
    nextScene_ = canvas;
    return 0;
}

// Takes over the transition on success: EndTransition later calls its Release. On a nonzero result
// it is neither stored nor released, so it remains the caller's. A transition already running is
// ended first, by its own apply setting, even if the new one is then refused.
int Canvas::BeginTransition(TransitionObject* transition, int mode, bool applyAtEnd, bool boost) {
    if (transition_ != nullptr) EndTransition(applyAtEnd_ != 0);
    if (layer_ == nullptr) return 1;
    if (transition != nullptr) {
        if (nextScene_ == nullptr) return 2;
        // Kinds below kTransitionSingle also read the next scene; the others draw from the current
        // one alone.
        const bool takesNext = transition->GetKind() < kTransitionSingle;
        Layer* nextLayer = nextScene_->layer_;
        // Modes 1 and 2 take the next picture from the other canvas's layer, while mode 0 reads
        // its finished picture and needs no layer.
        if ((mode == 1 || mode == 2) && takesNext && nextLayer == nullptr) return 3;
        if (mode == 2) {
            ImageBase* background = nullptr;
            layer_->GetBackground(&background, nullptr, nullptr, nullptr, nullptr, nullptr);
            if (background == nullptr) return 4;
            if (takesNext) {
                ImageBase* nextBackground = nullptr;
                nextLayer->GetBackground(&nextBackground, nullptr, nullptr, nullptr, nullptr, nullptr);
                if (nextBackground == nullptr) return 4;
            }
        }
        // The picture still contains the overlay's pixels. The frames redraw it without the
        // overlay, so all of it has to be drawn afresh.
        if (mode == 1 && overlay_ != nullptr && !overlay_->IsEmpty()) layer_->InvalidateAll();
    }
    // A work image left by an earlier transition is used again.
    if (workImage_ == nullptr) {
        workImage_ = MakeWorkImage();
        if (workImage_ == nullptr) {
            FreeWorkImage();
            return 3;
        }
    }
    // Tells TransitionFrame whether it may draw into an image holding an older frame. An untouched
    // pixel would show that older frame, so without a registry the answer is no.
    drawsEveryPixel_ = transition != nullptr && gTransitionRegistry != nullptr &&
                       gTransitionRegistry->DrawsEveryPixel(transition->GetName());
    // Comes after the last check that can fail, so a refused transition leaves the priority as it
    // was.
    if (boost && gRaisePriorityCallback != nullptr) gRaisePriorityCallback();
    transitionMode_ = static_cast<uint8_t>(mode);
    applyAtEnd_ = applyAtEnd ? 1 : 0;
    boost_ = boost ? 1 : 0;
    transition_ = transition;
    return 0;
}

void Canvas::EndTransition(bool apply) {
    if (transition_ == nullptr) return;
    TransitionObject* t = transition_;
    // Cleared before Release, so a call that comes back here returns at once.
    transition_ = nullptr;
    t->Release();
    if (boost_ && gLowerPriorityCallback != nullptr) gLowerPriorityCallback();
    boost_ = 0;
    // Mode 1 hands over the whole layers, mode 2 just the backgrounds, and mode 0 changes neither
    // canvas.
    if (apply && nextScene_ != nullptr) {
        if (transitionMode_ == 1) ExchangeLayers(nextScene_);
        if (transitionMode_ == 2) SwapBackgrounds(nextScene_);
    }
    if (transitionMode_ == 1 || transitionMode_ == 2) {
        // The screen still shows the last mixed frame, so everything is marked for the next
        // present, in whichever of layer and picture records the changes.
        if (layerMode_ && layer_ != nullptr) {
            layer_->InvalidateAll();
        } else {
            image_.MarkWholeImage();
        }
    }
}

int Canvas::PresentWithTransition(platform::HWND hwnd, platform::HDC dc, platform::DirectDrawSurface* surface,
                                  uint32_t format, bool dirtyOnly) {
    // dirtyOnly plays no part here: a transition frame covers the whole picture.
    if (transition_ != nullptr) return TransitionFrame(hwnd, dc, surface, format);
    if (layerMode_ && layer_ != nullptr) {
        // The layer presents what is marked, so a full present marks everything first.
        if (!dirtyOnly) layer_->InvalidateAll();
        if (surface != nullptr) return layer_->PresentToSurface(surface, format, 0, 0);
        return layer_->PresentToWindow(hwnd, dc, nullptr, 0, 0);
    }
    return CopyOut(hwnd, dc, surface, format, dirtyOnly);
}

bool Canvas::PendingBounds(bool dirtyOnly, Rect* out) {
    const Rect whole{0, 0, image_.GetWidth(), image_.GetHeight()};
    if (transition_ != nullptr || !dirtyOnly) {
        *out = whole;
        return true;
    }
    const DirtyRectList* dirty = nullptr;
    if (layerMode_ && layer_ != nullptr) {
        // The layer's list has to be brought up to date before it is read below.
        layer_->CollectDirtyRects();
        dirty = &layer_->GetDirtyRects();
    } else if (image_.IsModified()) {
        dirty = image_.GetActiveDirtyList();
    }
    const DirtyRectNode* head = dirty != nullptr ? dirty->Head() : nullptr;
    if (head == nullptr) return false;
    Rect bounds = head->ToRect();
    // The list is a ring.
    for (const DirtyRectNode* n = head->next; n != nullptr && n != head; n = n->next) {
        const Rect r = n->ToRect();
        // Grows to the smallest rectangle around all of them: (0, 0, 10, 10) and (50, 20, 60, 40)
        // give (0, 0, 60, 40).
        bounds = Rect{std::min(bounds.left, r.left), std::min(bounds.top, r.top), std::max(bounds.right, r.right),
                      std::max(bounds.bottom, r.bottom)};
    }
    *out = Rect{std::max(bounds.left, whole.left), std::max(bounds.top, whole.top), std::min(bounds.right, whole.right),
                std::min(bounds.bottom, whole.bottom)};
    // Changes lying wholly outside the picture leave nothing after the clamping, so the answer is
    // false.
    return !out->IsEmpty();
}

int Canvas::CopyOut(platform::HWND hwnd, platform::HDC dc, platform::DirectDrawSurface* surface, uint32_t format,
                    bool dirtyOnly) {
    DirtyRectList* dirty = image_.GetActiveDirtyList();
    // -1 tells the caller that nothing changed, as opposed to 0 for a copy made.
    if (dirtyOnly && (!image_.IsModified() || dirty == nullptr)) return -1;
    if (dirtyOnly && gMergeDirtyRects) dirty->Merge();
    const Rect whole{0, 0, image_.GetWidth(), image_.GetHeight()};
    // Each rect to copy, without building a list: presenting allocates nothing.
    auto forEachRect = [&](auto&& copy) {
        if (!dirtyOnly) {
            copy(whole);
            return;
        }
        // The list is a ring.
        const DirtyRectNode* head = dirty->Head();
        if (head == nullptr) return;
        const DirtyRectNode* n = head;
        do {
            copy(n->ToRect());
            n = n->next;
        } while (n != head);
    };
    if (surface != nullptr) {
        platform::DDSURFACEDESC2 desc{};
        // One lock serves all the rectangles. When it fails, the changes stay recorded and the
        // next present can try again.
        if (platform::FAILED(surface->Lock(nullptr, &desc, platform::DDLOCK_WAIT, nullptr))) return 2;
        forEachRect([&](const Rect& r) {
            CopyImageToDDrawSurface(surface, format, nullptr, &image_, r.left, r.top, &r, &desc);
        });
        surface->Unlock(nullptr);
    } else {
        // A window takes precedence over the given device context. Only the context opened here is
        // released below; the caller's stays open.
        platform::HDC to = hwnd != nullptr ? platform::GetDC(hwnd) : dc;
        if (to == nullptr) return 1;
        forEachRect([&](const Rect& r) {
            platform::BitBlt(to, r.left, r.top, r.Width(), r.Height(), image_.GetDC(), r.left, r.top,
                             platform::SRCCOPY);
        });
        if (hwnd != nullptr) platform::ReleaseDC(hwnd, to);
    }
    // Reached only after the copy, so an early failure return loses no recorded change.
    if (dirty != nullptr) dirty->Clear();
    image_.SetModified(false);
    return 0;
}

int Canvas::TransitionFrame(platform::HWND hwnd, platform::HDC dc, platform::DirectDrawSurface* surface,
                            uint32_t format) {
    // A nonzero update ends the transition without drawing a frame, and its code goes to the
    // caller.
    if (int r = transition_->Update(NowMs()); r != 0) {
        EndTransition(applyAtEnd_ != 0);
        return r;
    }
    // A 32-bit picture for a window goes to the screen straight from the work image, once all
    // its bands are drawn: copied through the window's frame it would cost a copy of every pixel.
    const bool straight = surface == nullptr && hwnd != nullptr && workImage_->GetBitsPerPixel() == 32;
    // While the screen reads the last frame, this one is drawn into the other image, with no copy.
    if (straight && drawsEveryPixel_ && lentTo_ == hwnd) {
        // Made on first need. If that fails, the frame is drawn into the current image after
        // TakeBackWork below.
        if (spareWork_ == nullptr) spareWork_ = MakeWorkImage();
        if (spareWork_ != nullptr) {
            // The spare may itself still be lent from the frame before last.
            if (spareLentTo_ != nullptr) platform::TakeBackScreen(std::exchange(spareLentTo_, nullptr));
            std::swap(workImage_, spareWork_);
            // The lend follows its image: after the swap lentTo_ is null, so TakeBackWork leaves
            // the frame on the screen alone.
            spareLentTo_ = std::exchange(lentTo_, nullptr);
        }
    }
    // The frame before may still be read from the work image, which is drawn over below.
    TakeBackWork();
    const int kind = transition_->GetKind();
    const bool takesNext = kind < kTransitionSingle;
    const ImageBase* current = &image_;
    const ImageBase* next = nullptr;
    const DrawList* onTop[2] = {nullptr, nullptr};
    Layer* nextLayer = nextScene_ != nullptr ? nextScene_->layer_ : nullptr;
    const bool layered = layerMode_ && layer_ != nullptr;
    // The mode chooses what is mixed: 0 the finished pictures, 1 the pictures redrawn without
    // overlays, otherwise the backgrounds alone. The lists in onTop are drawn over the mix and so
    // do not take part in it.
    switch (transitionMode_) {
    case 0:
        if (takesNext && nextScene_ != nullptr) next = &nextScene_->image_;
        if (layered && !layer_->hideOverlayList) onTop[0] = layer_->GetOverlayList();
        break;
    case 1:
        if (layered) {
            // Both pictures without their overlays; the overlay goes on top of the mix.
            auto redrawBare = [](Layer* layer) {
                DrawList* overlay = layer->GetOverlayList();
                // Detached just for this redraw and put back afterwards, so the layer keeps its
                // overlay for ordinary presents.
                layer->SetOverlayList(nullptr);
                layer->Redraw(nullptr, nullptr, 0, 0);
                layer->SetOverlayList(overlay);
            };
            if (takesNext && nextLayer != nullptr) redrawBare(nextLayer);
            redrawBare(layer_);
            if (!layer_->hideOverlayList) onTop[0] = layer_->GetOverlayList();
        }
        if (takesNext && nextLayer != nullptr) next = nextLayer->GetTarget();
        break;
    default: {
        ImageBase* background = nullptr;
        if (layer_ != nullptr) layer_->GetBackground(&background, nullptr, nullptr, nullptr, nullptr, nullptr);
        current = background;
        if (takesNext && nextLayer != nullptr) {
            ImageBase* nextBackground = nullptr;
            nextLayer->GetBackground(&nextBackground, nullptr, nullptr, nullptr, nullptr, nullptr);
            next = nextBackground;
        }
        if (layered) {
            // The array order matters: the overlay is drawn after the draw list and so covers it.
            if (!layer_->hideDrawList) onTop[0] = layer_->GetDrawList();
            if (!layer_->hideOverlayList) onTop[1] = layer_->GetOverlayList();
        }
        break;
    }
    }
    platform::DDSURFACEDESC2 desc{};
    platform::HDC to = nullptr;
    if (straight) {
        // Nothing to hold: the window's DC is never opened.
    } else if (surface != nullptr) {
        if (platform::FAILED(surface->Lock(nullptr, &desc, platform::DDLOCK_WAIT, nullptr))) return 1;
        // Pictures below 32 bits are converted through a palette, so one is set up if missing. The
        // surface is already locked and has to be unlocked on failure.
        if (image_.GetBitsPerPixel() != 32 && image_.GetPalette() == nullptr &&
            image_.SetPalette(nullptr, 256, 0) != 0) {
            surface->Unlock(nullptr);
            return 2;
        }
    } else {
        to = hwnd != nullptr ? platform::GetDC(hwnd) : dc;
        if (to == nullptr) return 1;
    }
    const int32_t width = image_.GetWidth();
    const int32_t height = image_.GetHeight();
    // Transitions that need the whole frame, or banding switched off, get a single step of the
    // full height. Otherwise a 640 x 480 canvas is drawn in 480 / 8 = 60 bands.
    const int32_t step = (kind & kTransitionWhole) != 0 || !gBandedRedraw ? height : TransitionBandHeight(width);
    auto* bits = static_cast<uint8_t*>(desc.lpSurface);
    for (int32_t top = 0; top < height; top += step) {
        // The last band is cut to fit: with 16-row bands and a height of 100, it starts at 96 and
        // has 4 rows.
        const Rect region{0, top, width, std::min(top + step, height)};
        TransitionDrawRecord record;
        record.x = region.left;
        record.y = region.top;
        record.width = region.Width();
        record.height = region.Height();
        record.destination = workImage_;
        record.destinationX = record.currentX = record.nextX = region.left;
        record.destinationY = record.currentY = record.nextY = region.top;
        record.current = current;
        record.next = next;
        transition_->Draw(record);
        // Drawn before the band is copied out, so the screen never shows a band without its lists.
        for (const DrawList* list : onTop) DrawListOnTop(list, workImage_, region);
        if (straight) continue;
        if (surface == nullptr) {
            platform::BitBlt(to, region.left, region.top, region.Width(), region.Height(), workImage_->GetDC(),
                             region.left, region.top, platform::SRCCOPY);
            continue;
        }
        // The source pointer already starts at the band's first row, while the destination is the
        // surface's start and gets the band's offset as coordinates.
        const uint8_t* row = workImage_->GetRowPointer(region.top);
        if (image_.GetBitsPerPixel() == 32) {
            ConvertArgbToFormat(format, bits, region.left, region.top, desc.lPitch, row, workImage_->GetPitch(),
                                region.Width(), region.Height());
        } else {
            ConvertPal8ToFormat(format, bits, region.left, region.top, desc.lPitch, row, workImage_->GetPitch(),
                                region.Width(), region.Height(), image_.GetPalette());
        }
    }
    if (straight) {
        // Lent: the screen may read the frame later than now, saving it a copy.
        bool lent = false;
        if (platform::ShowOnScreen(hwnd, reinterpret_cast<const uint32_t*>(workImage_->GetRowPointer(0)),
                                   workImage_->GetPitch(), width, height, nullptr, true, &lent)) {
            // Remembering the window makes the next frame take this image back, or change to the
            // spare one, before drawing.
            lentTo_ = hwnd;
            // The screen holds no older lend of the window now.
            if (lent && spareLentTo_ == hwnd) spareLentTo_ = nullptr;
        }
    } else if (surface != nullptr) {
        surface->Unlock(nullptr);
    } else if (hwnd != nullptr) {
        platform::ReleaseDC(hwnd, to);
    }
    // Asked after the frame has gone out, so the final frame is still shown.
    if (transition_->IsDone() != 0) EndTransition(applyAtEnd_ != 0);
    return 0;
}

int DcCanvas::Create(int32_t width, int32_t height, int bpp, int layerMode) {
    // The DIB section lets GDI copy from the picture, and the dirty list records changes while the
    // layer is off.
    int r = CreateParts(width, height, bpp, ImageSurface::kDibSection | ImageSurface::kDirtyList, layerMode);
    if (r == 0) SetLayout(image_.GetWidth(), image_.GetHeight(), image_.GetPitch());
    return r;
}

bool Canvas::RecreatePicture(int bpp, int imageFlags) {
    // Keeps the size and changes the depth. On failure the layer, overlay and work images are
    // released too.
    if (image_.Create(image_.GetWidth(), image_.GetHeight(), bpp, imageFlags) != 0) {
        Release();
        return false;
    }
    // Restores the rule SetLayerMode keeps: the picture's list is active only while the layer mode
    // is off.
    image_.SetActiveDirtyList(layerMode_ ? nullptr : image_.GetOwnedDirtyList());
    if (layer_ != nullptr) layer_->SetTarget(&image_, true);
    return true;
}

int Canvas::PresentMirror(platform::DirectDrawSurface* surface, uint32_t format, bool dirtyOnly) {
    if (transition_ != nullptr) {
        // The frame's result is dropped, so a mirror reports 0 throughout a transition.
        PresentWithTransition(nullptr, nullptr, surface, format, dirtyOnly);
        return 0;
    }
    const int r = PresentWithTransition(nullptr, nullptr, surface, format, dirtyOnly);
    // Failure codes move up by one, so 1 becomes 2. Without a layer, -1 for nothing changed passes
    // through as it is.
    if (layerMode_ && layer_ != nullptr) return r == 0 ? 0 : r + 1;  // nothing dirty (-1) is 0
    return r;
}

int DcCanvas::Recreate(int bpp) {
    // Without pixels there is no earlier size to create the picture from again.
    if (image_.GetBits() == nullptr) return 1;
    if (!RecreatePicture(bpp, ImageSurface::kDibSection | ImageSurface::kDirtyList)) return 2;
    SetLayout(image_.GetWidth(), image_.GetHeight(), image_.GetPitch());
    return 0;
}

bool DcCanvas::SetLayerMode(bool on) { return Canvas::SetLayerMode(on); }

int MemoryCanvas::Create(int32_t width, int32_t height, int bpp, bool withLayer) {
    // No image flags: the picture has neither a DIB section nor a dirty list. The layer comes
    // without an overlay list.
    int r = CreateParts(width, height, bpp, 0, withLayer ? 1 : 0);
    if (r == 0) SetLayout(image_.GetWidth(), image_.GetHeight(), image_.GetPitch());
    return r;
}

int MemoryCanvas::Recreate(int bpp) {
    if (image_.GetBits() == nullptr) return 1;
    if (image_.Create(image_.GetWidth(), image_.GetHeight(), bpp, 0) != 0) {
        Release();
        return 2;
    }
    // The layer is pointed at the picture again after its pixels were replaced, and the layout is
    // then read anew because the pitch depends on the depth.
    if (layer_ != nullptr) layer_->SetTarget(&image_, true);
    SetLayout(image_.GetWidth(), image_.GetHeight(), image_.GetPitch());
    return 0;
}

bool MemoryCanvas::SetLayerMode(bool on) {
    bool old = layerMode_ != 0;
    // Only the flag changes, since this picture was created without a dirty list to switch.
    layerMode_ = on ? 1 : 0;
    return old;
}

void MemoryCanvas::Invalidate(const Rect* rect) {
    // With no active layer there is nothing to record the change in, so the call does nothing.
    if (layerMode_ && layer_ != nullptr) layer_->InvalidateRect(rect);
}

}  // namespace pmk
