/*
 * Lets scripts edit the scene of a canvas-like object. An object handle is resolved to its image,
 * then to the canvas and the canvas's layer, and the native then acts on the layer's own draw
 * list, its optional overlay list or its background. Operations on a single drawable try the own
 * list first and turn to the overlay when that fails, while bulk operations run over both. The
 * answer for an object without a layer differs by native (0, -1 or -2), so it has to be kept per
 * native. Apart from the global banded-redraw switch, the state lives in the layers and canvases.
 */
#include "script/natives/LayerNatives.h"

#include "display/device/Canvas.h"
#include "display/scene/Drawable.h"
#include "display/scene/Layer.h"
#include "effects/base/CanvasLookup.h"
#include "graphics/ImageSurface.h"
#include "script/natives/ScriptObjectLookup.h"

namespace pmk {

namespace {

// For the native that needs the canvas itself, whether or not it has a layer yet.
Canvas* CanvasAt(NativeArgs& args, int k) { return GetImageCanvas(args.handle<ImageBase>(k)); }

Layer* LayerAt(NativeArgs& args, int k) { return GetObjectLayer(args.i32(k)); }

// Shared by both insertion natives; afterEquals chooses the list method. Answers -1 without a
// layer and 4 when the overlay is asked for but the canvas has none; otherwise the list's own
// result.
int32_t Insert(NativeArgs& args, bool afterEquals) {
    Layer* layer = LayerAt(args, 0);
    if (!layer) return -1;
    Drawable* d = args.handle<Drawable>(1);
    const int32_t priority = args.i32(2);
    auto insert = [&](DrawList* list, uint32_t p, int32_t group) {
        return afterEquals ? list->InsertAfterEquals(d, p, group) : list->Insert(d, p, group);
    };
    // -1 is the plain insertion: front of priority 0 in the own list.
    if (priority == -1) return insert(layer->GetDrawList(), 0, 0);
    // Slots 3 and 4 are read only from here on, so a script passing -1 need not fill them. Other
    // negative priorities are converted to unsigned: -2 becomes 4294967294.
    const int32_t group = args.i32(3);
    if (args.i32(4) == 0) return insert(layer->GetDrawList(), static_cast<uint32_t>(priority), group);
    DrawList* overlay = layer->GetOverlayList();
    return overlay ? insert(overlay, static_cast<uint32_t>(priority), group) : 4;
}

// The drawable's list is not given by the script, so the own list is tried first and the overlay
// only if that one reports failure. 0 means that neither list made the change, or that a handle
// did not resolve.
int32_t SetPriority(NativeArgs& args, bool afterEquals) {
    Layer* layer = LayerAt(args, 0);
    Drawable* d = args.handle<Drawable>(1);
    if (!layer || !d) return 0;
    const uint32_t priority = args.u32(2);
    const bool keepIfSame = args.i32(3) != 0;
    auto move = [&](DrawList* list) {
        return afterEquals ? list->SetPriorityAfterEquals(d, priority, keepIfSame)
                           : list->SetPriority(d, priority, keepIfSame);
    };
    if (move(layer->GetDrawList())) return 1;
    DrawList* overlay = layer->GetOverlayList();
    return overlay && move(overlay) ? 1 : 0;
}

// Own list first, then the overlay when there is one.
template <class Op>
void ForBothLists(Layer* layer, Op op) {
    op(layer->GetDrawList());
    if (DrawList* overlay = layer->GetOverlayList()) op(overlay);
}

}  // namespace

Layer* GetObjectLayer(int32_t handle) {
    Canvas* canvas = GetImageCanvas(ScriptHandles().Resolve<ImageBase>(handle));
    return canvas ? canvas->GetLayer() : nullptr;
}

int32_t Native_InsertDrawable(NativeArgs& args) { return Insert(args, false); }

int32_t Native_InsertDrawableAfter(NativeArgs& args) { return Insert(args, true); }

// Stops at the first list that held the drawable, so one call takes it out of one list at most.
int32_t Native_RemoveDrawable(NativeArgs& args) {
    Layer* layer = LayerAt(args, 0);
    Drawable* d = args.handle<Drawable>(1);
    if (!layer || !d) return 0;
    if (layer->GetDrawList()->Remove(d)) return 1;
    DrawList* overlay = layer->GetOverlayList();
    return overlay && overlay->Remove(d) ? 1 : 0;
}

int32_t Native_RemoveDrawablesByPriority(NativeArgs& args) {
    if (Layer* layer = LayerAt(args, 0)) {
        const uint32_t priority = args.u32(1);
        // The flag is judged by its low byte, so 256 does not invert. The same goes for the flag
        // in the next native and in Native_SetDrawablesVisible, whereas other flags here test the
        // whole slot.
        const bool invert = static_cast<uint8_t>(args.i32(2)) != 0;
        ForBothLists(layer, [&](DrawList* list) { list->RemoveByPriority(priority, invert); });
    }
    return 0;
}

int32_t Native_RemoveDrawablesWhere(NativeArgs& args) {
    if (Layer* layer = LayerAt(args, 0)) {
        const int32_t group = args.i32(1), tag = args.i32(2);
        const bool invert = static_cast<uint8_t>(args.i32(3)) != 0;
        ForBothLists(layer, [&](DrawList* list) { list->RemoveWhere(group, tag, invert); });
    }
    return 0;
}

int32_t Native_SetDrawablePriority(NativeArgs& args) { return SetPriority(args, false); }

int32_t Native_SetDrawablePriorityAfter(NativeArgs& args) { return SetPriority(args, true); }

int32_t Native_ClearDrawLists(NativeArgs& args) {
    if (Layer* layer = LayerAt(args, 0)) ForBothLists(layer, [](DrawList* list) { list->Clear(); });
    return 0;
}

int32_t Native_SetDrawablesVisible(NativeArgs& args) {
    Layer* layer = LayerAt(args, 0);
    if (!layer) return 0;
    const bool visible = args.i32(1) != 0;
    const int32_t priority = args.i32(2);
    // These defaults go to the lists when the group slot is omitted; -1 is what stands for any
    // group and any tag.
    int32_t group = -1, tag = -1;
    bool invert = false;
    // 0xffff as the group: every group and tag, and the last two slots are not read.
    if (!args.Omitted(3)) {
        group = args.i32(3);
        tag = args.i32(4);
        invert = static_cast<uint8_t>(args.i32(5)) != 0;
    }
    ForBothLists(layer, [&](DrawList* list) { list->SetVisibleWhere(visible, priority, group, tag, invert); });
    return 0;
}

int32_t Native_SetLayerBackgroundImage(NativeArgs& args) {
    Layer* layer = LayerAt(args, 0);
    if (!layer) return 0;
    const int32_t object = args.i32(1);
    ImageBase* image = GetObjectImage(object);
    // Handle 0 is allowed and passes a null image on to the layer. A nonzero handle without an
    // image is refused, and the background stays as it was.
    if (object != 0 && !image) return 0;
    return layer->SetBackgroundImage(image, args.i32(2), args.i32(3), args.i32(4) != 0) ? 1 : 0;
}

int32_t Native_SetLayerBackgroundColor(NativeArgs& args) {
    Layer* layer = LayerAt(args, 0);
    if (!layer) return 0;
    const uint32_t word = args.u32(1);
    // Cutting the mode to a byte comes before the comparison, so 256 acts as mode 0. Modes 0 and 1
    // share the pixel call and differ in its flag; 2 and above take the word as a colour word.
    const uint8_t mode = static_cast<uint8_t>(args.i32(2));
    if (mode >= 2) {
        layer->SetBackgroundColorWord(word);
    } else {
        layer->SetBackgroundPixel(word, mode == 1);
    }
    return 1;
}

// Three outcomes: -1 for no layer, 0 when the layer turns the offset down, and otherwise the
// result of marking the whole layer dirty, which is done only after an accepted change.
int32_t Native_SetLayerBackgroundOffset(NativeArgs& args) {
    Layer* layer = LayerAt(args, 0);
    if (!layer) return -1;
    if (!layer->SetBackgroundOffset(args.i32(1), args.i32(2))) return 0;
    return layer->InvalidateAll();
}

int32_t Native_SetLayerBackgroundStretch(NativeArgs& args) {
    Layer* layer = LayerAt(args, 0);
    if (!layer) return -1;
    const int32_t x = args.i32(1), y = args.i32(2), w = args.i32(3), h = args.i32(4);
    Rect source;
    // An omitted slot 5 means the whole source: slots 6 to 8 are then not read and the layer gets
    // a null rectangle.
    const bool whole = args.Omitted(5);
    if (!whole) source = Rect{args.i32(5), args.i32(6), args.i32(7), args.i32(8)};
    // Tested after the last slot is read, so a bad argument leaves the layer unchanged.
    if (args.Faulted()) return 0;
    return layer->SetBackgroundStretch(x, y, w, h, whole ? nullptr : &source) ? 1 : 0;
}

int32_t Native_SetLayerBackgroundPivot(NativeArgs& args) {
    Layer* layer = LayerAt(args, 0);
    if (!layer) return -1;
    return layer->SetBackgroundPivot(args.i32(1), args.i32(2), args.i32(3)) ? 1 : 0;
}

int32_t Native_SetLayerBackgroundRotation(NativeArgs& args) {
    Layer* layer = LayerAt(args, 0);
    if (!layer) return -1;
    // The zoom is a float in slot 4, widened to the double the layer takes; the other slots are
    // integers.
    const double zoom = static_cast<double>(args.f32(4));
    return layer->SetBackgroundRotation(args.i32(1), args.i32(2), args.i32(3), zoom) ? 1 : 0;
}

int32_t Native_GetLayerBackground(NativeArgs& args) {
    Layer* layer = LayerAt(args, 0);
    if (!layer) return 0;
    ImageBase* image = nullptr;
    int32_t x = 0, y = 0;
    int r = 0, g = 0, b = 0;
    layer->GetBackground(&image, &x, &y, &r, &g, &b);
    // The image goes back to the script as a handle, 0 for none. The order matches slots 1 to 6,
    // and the loop skips any slot without a reference, so a script can ask for just some of the
    // values.
    const int32_t values[6] = {image ? ScriptHandles().HandleOf<ImageBase>(image) : 0, x, y, r, g, b};
    for (int i = 0; i < 6; ++i) {
        if (ScriptRef out = args.ref(1 + i)) out.Set(values[i]);
    }
    return 1;
}

int32_t Native_InvalidateLayer(NativeArgs& args) {
    Layer* layer = LayerAt(args, 0);
    return layer ? layer->InvalidateAll() : -1;
}

int32_t Native_InvalidateLayerRect(NativeArgs& args) {
    Layer* layer = LayerAt(args, 0);
    if (!layer) return 0;
    // Built from four coordinates in slots 1 to 4; a fault in any of them ends the call before the
    // layer is marked.
    Rect rect{args.i32(1), args.i32(2), args.i32(3), args.i32(4)};
    if (args.Faulted()) return 0;
    layer->InvalidateClippedRect(&rect);
    return 1;
}

int32_t Native_SetCanvasLayerMode(NativeArgs& args) {
    Canvas* canvas = CanvasAt(args, 0);
    return canvas && canvas->SetLayerMode(args.i32(1) != 0) ? 1 : 0;
}

int32_t Native_RedrawLayer(NativeArgs& args) {
    Layer* layer = LayerAt(args, 0);
    return layer ? layer->Redraw(nullptr, nullptr, 0, 0) : -1;
}

// Tells its two lookup failures apart: -2 for no layer, -1 when the target is not an ImageSurface.
// The cast also rejects images of other kinds, as the layer draws into a surface.
int32_t Native_RenderLayerTo(NativeArgs& args) {
    Layer* layer = LayerAt(args, 0);
    if (!layer) return -2;
    auto* image = dynamic_cast<ImageSurface*>(GetObjectImage(args.i32(1)));
    if (!image) return -1;
    return layer->RenderTo(image, static_cast<uint8_t>(args.i32(2)), args.i32(3), args.i32(4) != 0);
}

// Only the switches are set, stored as 0 or 1; nothing is marked dirty or redrawn here. The same
// holds for the background switch below.
int32_t Native_SetLayerListsHidden(NativeArgs& args) {
    Layer* layer = LayerAt(args, 0);
    if (!layer) return -1;
    layer->hideDrawList = args.i32(1) != 0 ? 1 : 0;
    layer->hideOverlayList = args.i32(2) != 0 ? 1 : 0;
    return 0;
}

int32_t Native_SetLayerBackgroundHidden(NativeArgs& args) {
    Layer* layer = LayerAt(args, 0);
    if (!layer) return -1;
    layer->hideBackground = args.i32(1) != 0 ? 1 : 0;
    return 0;
}

// Takes no object: slot 0 is the flag, and the switch is one global rather than a field of a
// layer.
int32_t Native_SetBandedRedraw(NativeArgs& args) {
    gBandedRedraw = args.i32(0) != 0 ? 1 : 0;
    return 0;
}

}  // namespace pmk
