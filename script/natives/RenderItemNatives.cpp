/*
 * Lets scripts create, list, change, animate and destroy the display's render items. A native
 * typically reads its arguments by slot, then tests Faulted() and its pointers, and acts after
 * that, so a bad call changes nothing. Creators pass the item made by gDisplay to Made, which
 * turns it into the handle later natives resolve. Natives that depend on the item's class go
 * through Shape, Quad or As, which check the kind and then cast; a kind that does not fit gives
 * the native's failure answer. The motion natives gather settings and keys and leave the lifetime
 * of the action to StartMotion.
 */
#include "script/natives/RenderItemNatives.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "display/items/RenderSurfaceItem.h"
#include "display/items/RenderTextureQuadItem.h"
#include "display/device/DeviceResource.h"
#include "display/device/Display.h"
#include "display/items/EffectItem.h"
#include "display/items/GradientQuadItem.h"
#include "display/items/ImageItem.h"
#include "display/items/StateItems.h"
#include "display/items/TexturedQuadItem.h"
#include "display/items/TriangleItem.h"
#include "display/items/VertexListItem.h"
#include "framework/core/TaskBase.h"
#include "resources/ImageBase.h"
#include "script/natives/ImageNatives.h"
#include "script/natives/ScriptObjectLookup.h"
#include "script/natives/ScriptWrites.h"

namespace pmk {

// The list StartMotion hands to StartOnItem; null until it is set from elsewhere.
TimerTaskList* gItemMotionTaskList = nullptr;

namespace {

// Keeps the low 8 bits, so -1 reads as 255 and 256 as 0. Range tests on the result need no lower
// bound.
int Byte(NativeArgs& args, int k) { return args.i32(k) & 0xFF; }
// Drops the top byte: 0xFF112233 becomes 0x112233. Alpha is set through natives of its own.
uint32_t Rgb(NativeArgs& args, int k) { return args.u32(k) & 0xFFFFFF; }

RenderItem* ItemAt(NativeArgs& args, int k) { return args.handle<RenderItem>(k); }
int Kind(const RenderItem* item) { return item->GetKind() & 0xFF; }

// Common end of the creators: a display result of 0 means success, and any other result, or a null
// item, becomes handle 0 for the script.
int32_t Made(int result, RenderItem* item) {
    return result == 0 && item ? ScriptHandles().HandleOf<RenderItem>(item) : 0;
}

// The coloured shapes (kinds 4 to 8): op is called with the item as its class.
template <class Op>
bool Shape(RenderItem* item, Op op) {
    // The kind picks the class and dynamic_cast confirms it. The comma expression drops whatever
    // op returns, so true means that op ran, not that it changed something. A generic op is
    // compiled for all four classes, so a method that one of them lacks must sit behind an if
    // constexpr, as in the blend mode and corner natives.
    if (!item) return false;
    switch (Kind(item)) {
    case RenderItem::kTexturedQuad:
    // Render-texture quads are reached through TexturedQuadItem, so op sees the same type for both
    // kinds.
    case RenderItem::kRenderTextureQuad:
        if (auto* quad = dynamic_cast<TexturedQuadItem*>(item)) return op(*quad), true;
        break;
    case RenderItem::kGradientQuad:
        if (auto* gradient = dynamic_cast<GradientQuadItem*>(item)) return op(*gradient), true;
        break;
    case RenderItem::kVertexList:
        if (auto* list = dynamic_cast<VertexListItem*>(item)) return op(*list), true;
        break;
    case RenderItem::kTriangle:
        if (auto* triangle = dynamic_cast<TriangleItem*>(item)) return op(*triangle), true;
        break;
    default: break;
    }
    return false;
}

// The four-cornered ones (kinds 4, 5 and 6).
template <class Op>
bool Quad(RenderItem* item, Op op) {
    // Works as Shape does but refuses vertex lists and triangles, so op may call methods that take
    // four corner values.
    if (!item) return false;
    const int kind = Kind(item);
    if (kind == RenderItem::kTexturedQuad || kind == RenderItem::kRenderTextureQuad) {
        if (auto* quad = dynamic_cast<TexturedQuadItem*>(item)) return op(*quad), true;
    } else if (kind == RenderItem::kGradientQuad) {
        if (auto* gradient = dynamic_cast<GradientQuadItem*>(item)) return op(*gradient), true;
    }
    return false;
}

// One class by its kinds; null for a null item or another kind.
template <class T>
T* As(RenderItem* item, int kind, int otherKind = -1) {
    // Kind gives 0 to 255, so the default otherKind of -1 matches no item and leaves a single
    // accepted kind.
    if (!item) return nullptr;
    const int k = Kind(item);
    return k == kind || k == otherKind ? dynamic_cast<T*>(item) : nullptr;
}

EffectItem* EffectAt(NativeArgs& args, int k) { return As<EffectItem>(ItemAt(args, k), RenderItem::kEffect); }

// rect, x, y from first; 0xFFFF in the rect: the whole source at (0, 0).
struct Placement {
    // Points at rectValue of the same object once a rectangle was given. Copying a filled
    // Placement would leave the copy's pointer on the original, so it is filled in place and
    // passed on from there.
    const Rect* rect = nullptr;
    Rect rectValue;
    int32_t x = 0;
    int32_t y = 0;
};
void ReadPlacement(NativeArgs& args, int first, Placement* p) {
    // Leaving here keeps the defaults: null rectangle, x 0, y 0. Otherwise the rectangle takes
    // four slots and the position two; with first 1 these are slots 1 to 4, then 5 and 6.
    if (args.Omitted(first)) return;
    p->rectValue = RectAt(args, first);
    p->rect = &p->rectValue;
    p->x = args.i32(first + 4);
    p->y = args.i32(first + 5);
}

// Mapped by the vertex-list native to the device's primitive types.
constexpr uint8_t kPrimitiveTypes[] = {4, 5, 6, 2, 3, 1};

// Shared by both insert natives; beforeEquals chooses the display call that places the item ahead
// of those with the same priority. A fault, a missing item or a missing display answers kNullItem.
int32_t Insert(NativeArgs& args, bool beforeEquals) {
    RenderItem* item = ItemAt(args, 0);
    int32_t priority = args.i32(1);
    int32_t group = Byte(args, 2);
    if (args.Faulted() || !item || !gDisplay) return RenderList::kNullItem;
    // Must come before the unsigned cast, which would turn -1 into 4294967295. It also resets the
    // group, whatever slot 2 held.
    if (priority == -1) priority = group = 0;
    const auto p = static_cast<uint32_t>(priority);
    return beforeEquals ? gDisplay->InsertBeforeEquals(item, p, group) : gDisplay->Insert(item, p, group);
}

// Shared by both priority natives, with beforeEquals as in Insert. Only bit 0 of slot 2 counts for
// keep, so 1 and 3 set it and 2 does not.
int32_t MovePriority(NativeArgs& args, bool beforeEquals) {
    RenderItem* item = ItemAt(args, 0);
    const auto priority = args.u32(1);
    const bool keep = (args.i32(2) & 1) != 0;
    if (args.Faulted() || !item || !gDisplay) return 0;
    return (beforeEquals ? gDisplay->SetPriorityBeforeEquals(item, priority, keep)
                         : gDisplay->SetPriority(item, priority, keep))
               ? 1
               : 0;
}

// The settings of an item motion from the slots after the keys (delay first).
ItemMotionActions::Settings MotionSettings(NativeArgs& args, uint32_t interval, int delay) {
    ItemMotionActions::Settings s;
    s.interval = interval;
    s.delay = args.u32(delay);
    s.showWhileRunning = args.i32(delay + 1) != 0;
    // One omitted slot stands for the rest of the options, which then keep the defaults of
    // Settings. For the text native delay is 3, so the test is on slot 5 and the options end at
    // slot 9.
    if (!args.Omitted(delay + 2)) {
        s.moveMode = static_cast<uint8_t>(args.i32(delay + 2));
        s.spline = args.i32(delay + 3) != 0;
        const char* easing = args.str(delay + 4);
        // Easing arrives as text such as "0.5", since numeric script arguments are integers. Null
        // text, or text that does not start with a number, gives 0.0.
        s.easing = easing ? std::atof(easing) : 0.0;
        s.loop = args.i32(delay + 5) != 0;
        s.boost = args.i32(delay + 6) != 0;
    }
    return s;
}

// Builds, keys and starts the action; its handle, or 0 with no action left behind.
template <class Keys>
int32_t StartMotion(RenderItem* item, const ItemMotionActions::Settings& settings, Keys keys) {
    // The action is created, given its keys and then started, in that order. Until the start
    // succeeds this function has to discard it on each failing path; afterwards it must not,
    // because the task list is using it. The handle is made last, so a script cannot get one for a
    // discarded action.
    ItemMotionActions* actions = gItemMotionActions;
    if (!item || !actions) return 0;
    TaskBase* action = actions->Create(settings);
    if (!action) return 0;
    // keys runs before this function returns, which is why callers may pass lambdas that capture
    // their locals by reference.
    if (keys(*actions, action) != 0) {
        actions->Discard(action);
        return 0;
    }
    const int started = actions->StartOnItem(action, gItemMotionTaskList, item);
    if (started != 0) {
        // Interval 0 applies the last key at once (-2) and leaves the action unlisted, as a refusal does.
        actions->Discard(action);
        return 0;
    }
    return ScriptHandles().HandleOf<TaskBase>(action);
}

}  // namespace

int32_t Native_CreateImageItem(NativeArgs& args) {
    ImageBase* image = args.handle<ImageBase>(0);
    Placement p;
    ReadPlacement(args, 1, &p);
    if (args.Faulted() || !gDisplay) return 0;
    ImageItem* item = nullptr;
    // The image is not tested here; the display's result decides, and Made turns a refusal into 0.
    const int r = gDisplay->CreateImageItem(&item, image, p.rect, p.x, p.y);
    return Made(r, item);
}

int32_t Native_CreateTexturedQuadItem(NativeArgs& args) {
    // An image that is no device resource casts to null, as a null image does, and the display
    // call gets that null.
    auto* texture = dynamic_cast<DeviceResource*>(args.handle<ImageBase>(0));
    Placement p;
    ReadPlacement(args, 1, &p);
    if (args.Faulted() || !gDisplay) return 0;
    TexturedQuadItem* item = nullptr;
    const int r = gDisplay->CreateTexturedQuadItem(&item, texture, p.rect, p.x, p.y);
    return Made(r, item);
}

int32_t Native_CreateRenderSurfaceItem(NativeArgs& args) {
    ImageBase* surface = args.handle<ImageBase>(0);
    Placement p;
    ReadPlacement(args, 1, &p);
    if (args.Faulted() || !gDisplay) return 0;
    RenderSurfaceItem* item = nullptr;
    const int r = gDisplay->CreateRenderSurfaceItem(&item, surface, p.rect, p.x, p.y);
    return Made(r, item);
}

int32_t Native_CreateRenderTextureQuadItem(NativeArgs& args) {
    auto* texture = dynamic_cast<DeviceResource*>(args.handle<ImageBase>(0));
    Placement p;
    ReadPlacement(args, 1, &p);
    if (args.Faulted() || !gDisplay) return 0;
    RenderTextureQuadItem* item = nullptr;
    const int r = gDisplay->CreateRenderTextureQuadItem(&item, texture, p.rect, p.x, p.y);
    return Made(r, item);
}

int32_t Native_CreateVertexListItem(NativeArgs& args) {
    // An index into kPrimitiveTypes, not a device type: 0 selects type 4 and 5 selects type 1. The
    // test against 5 below keeps it inside the table.
    const int primitive = Byte(args, 0);
    const uint32_t argb = args.u32(1);
    const int32_t count = args.i32(2);
    if (args.Faulted() || primitive > 5 || count <= 0 || !gDisplay) return 0;
    // The pairs follow in the call's own block; a count beyond it is a bad script.
    const uint64_t needed = (3 + 2 * uint64_t(count)) * 4;
    // Three leading slots plus two per vertex, at 4 bytes each: 4 vertices need 44 bytes. The sum
    // is done in 64 bits so that a huge count cannot wrap to a small size, and it is tested before
    // any memory is requested.
    if (needed > args.Arena().BlockRoom(args.Block())) {
        args.Fault();
        return 0;
    }
    // The nothrow form turns a failed allocation into a null pointer and so into answer 0, with no
    // exception passing through the script call.
    std::unique_ptr<int32_t[]> xs(new (std::nothrow) int32_t[size_t(count)]);
    std::unique_ptr<int32_t[]> ys(new (std::nothrow) int32_t[size_t(count)]);
    if (!xs || !ys) return 0;
    for (int32_t i = 0; i < count; ++i) {
        // Pair i sits in slots 3 + 2i and 4 + 2i, so the second vertex comes from slots 5 and 6.
        xs[i] = args.i32(3 + 2 * i);
        ys[i] = args.i32(4 + 2 * i);
    }
    // Tested again because the loop has read more slots; up to here the unique_ptrs still free
    // both arrays.
    if (args.Faulted()) return 0;
    VertexListItem* item = nullptr;
    // The item (or the factory, when it fails) owns the arrays from here.
    const int r = gDisplay->CreateVertexListItem(&item, count, xs.release(), ys.release(), argb,
                                                 kPrimitiveTypes[primitive], true);
    return Made(r, item);
}

int32_t Native_CreateGradientQuadItem(NativeArgs& args) {
    const int32_t w = args.i32(0), h = args.i32(1);
    // Keeps all 32 bits, unlike the colour natives, so the colour given at creation carries its
    // alpha.
    const uint32_t argb = args.u32(2);
    const int32_t x = args.i32(3), y = args.i32(4);
    if (args.Faulted() || !gDisplay) return 0;
    GradientQuadItem* item = nullptr;
    const int r = gDisplay->CreateGradientQuadItem(&item, w, h, argb, x, y);
    return Made(r, item);
}

int32_t Native_CreateTriangleItem(NativeArgs& args) {
    int32_t v[6];
    // Slots 0 to 5 hold the coordinates of the three corners, followed by the colour and the
    // position.
    for (int i = 0; i < 6; ++i) v[i] = args.i32(i);
    const uint32_t argb = args.u32(6);
    const int32_t x = args.i32(7), y = args.i32(8);
    if (args.Faulted() || !gDisplay) return 0;
    TriangleItem* item = nullptr;
    const int r = gDisplay->CreateTriangleItem(&item, v[0], v[1], v[2], v[3], v[4], v[5], argb, x, y);
    return Made(r, item);
}

int32_t Native_CreateRenderStateItem(NativeArgs&) {
    // No arguments are read, so the display is the one thing to test.
    if (!gDisplay) return 0;
    RenderStateItem* item = nullptr;
    const int r = gDisplay->CreateRenderStateItem(&item);
    return Made(r, item);
}

int32_t Native_CreateBlendStageItem(NativeArgs&) {
    if (!gDisplay) return 0;
    BlendStageItem* item = nullptr;
    const int r = gDisplay->CreateBlendStageItem(&item);
    return Made(r, item);
}

int32_t Native_CreateEffectItem(NativeArgs& args) {
    bool badTarget = false;
    // The target is optional. badTarget separates a value that names no image, which refuses the
    // call, from a deliberate none, which goes on as null.
    ImageBase* target = args.handleOrNone<ImageBase>(0, &badTarget);
    ImageBase* source = args.handle<ImageBase>(1);
    const int32_t pattern = args.i32(2);
    int32_t x = args.i32(3);
    int32_t y = 0, progress = 0;
    // An omitted x ends the argument list: slots 4 and 5 are not read, and y and progress stay 0.
    if (x == NativeArgs::kOmittedArgument) {
        x = 0;
    } else {
        y = args.i32(4);
        progress = args.i32(5);
    }
    if (args.Faulted() || badTarget || !source || !gDisplay) return 0;
    auto deviceSurface = [](const ImageBase* image) {
        const uint8_t kind = image->GetKind();
        return kind == kImageDeviceSurface || kind == kImageTextSurface;
    };
    // Both images must be device or text surfaces. The source was tested for null above, and a
    // null target skips the kind test.
    if (!deviceSurface(source) || (target && !deviceSurface(target))) return 0;
    EffectItem* item = nullptr;
    const int r = gDisplay->CreateEffectItem(&item, target, source, pattern, x, y, progress);
    return Made(r, item);
}

int32_t Native_DestroyRenderItem(NativeArgs& args) {
    // Takes the script's variable and not its value, so the handle in it can be cleared. No
    // variable, or one holding 0, answers 1.
    ScriptRef ref = args.ref(0);
    if (!ref) return 1;
    const int32_t handle = ref.Get();
    if (handle == 0) return 1;
    RenderItem* item = ScriptHandles().Resolve<RenderItem>(handle);
    // A stale or foreign value is no item of the display's.
    if (!item || !gDisplay) return 2;
    const int r = gDisplay->DestroyRenderItem(item);
    // Cleared on success alone, so the script keeps its handle when the display refuses.
    if (r == 0) ref.Set(0);
    return r;
}

int32_t Native_InsertRenderItem(NativeArgs& args) { return Insert(args, false); }

int32_t Native_InsertRenderItemBefore(NativeArgs& args) { return Insert(args, true); }

int32_t Native_RemoveRenderItem(NativeArgs& args) {
    RenderItem* item = ItemAt(args, 0);
    // The script gets 0 whether or not there was an item to remove.
    if (item && gDisplay) gDisplay->Remove(item);
    return 0;
}

int32_t Native_RemoveRenderItemsByPriority(NativeArgs& args) {
    const uint32_t priority = args.u32(0);
    if (!args.Faulted() && gDisplay) gDisplay->RemoveByPriority(priority);
    return 0;
}

int32_t Native_RemoveRenderItemsByGroup(NativeArgs& args) {
    const int32_t group = Byte(args, 0);
    if (!args.Faulted() && gDisplay) gDisplay->RemoveByGroup(group);
    return 0;
}

int32_t Native_SetRenderItemVisible(NativeArgs& args) {
    RenderItem* item = ItemAt(args, 0);
    // Bit 0 alone counts, so 2 hides the item. The answer 1 says that the item was found, not that
    // its state changed.
    const bool visible = (args.i32(1) & 1) != 0;
    if (!item || args.Faulted()) return 0;
    item->SetVisible(visible);
    return 1;
}

int32_t Native_IsRenderItemVisible(NativeArgs& args) {
    RenderItem* item = ItemAt(args, 0);
    return item && item->IsVisible() ? 1 : 0;
}

int32_t Native_SetRenderItemsVisible(NativeArgs& args) {
    const bool visible = (args.i32(0) & 1) != 0;
    int32_t priority = args.i32(1);
    int32_t group = -1;
    // An omitted priority passes -1 for both filters and leaves slot 2 unread. When a priority is
    // given, the group is cut to a byte, so a script's -1 arrives as 255 and not as the -1 used
    // here.
    if (priority == NativeArgs::kOmittedArgument) {
        priority = -1;
    } else {
        group = Byte(args, 2);
    }
    if (!args.Faulted() && gDisplay) gDisplay->SetVisibleWhere(visible, priority, group);
    return 0;
}

int32_t Native_SetRenderItemPriority(NativeArgs& args) { return MovePriority(args, false); }

int32_t Native_SetRenderItemPriorityBefore(NativeArgs& args) { return MovePriority(args, true); }

int32_t Native_SetRenderItemSource(NativeArgs& args) {
    RenderItem* item = ItemAt(args, 0);
    ImageBase* source = args.handle<ImageBase>(1);
    if (!item || args.Faulted()) return -1;
    // Each group of kinds has its own way to take a new source, and the item's own answer goes
    // back to the script. -1 also covers kinds without a source, such as gradients and triangles.
    switch (Kind(item)) {
    case RenderItem::kImage:
    case RenderItem::kRenderSurface:
        if (auto* image = dynamic_cast<ImageItem*>(item)) return image->SwapImage(source);
        break;
    case RenderItem::kTexturedQuad:
    case RenderItem::kRenderTextureQuad:
        if (auto* quad = dynamic_cast<TexturedQuadItem*>(item))
            return quad->SwapTexture(dynamic_cast<DeviceResource*>(source));
        break;
    case RenderItem::kEffect:
        if (auto* effect = dynamic_cast<EffectItem*>(item)) return effect->SetSource(source);
        break;
    default: break;
    }
    return -1;
}

int32_t Native_SetRenderItemSourceRect(NativeArgs& args) {
    RenderItem* item = ItemAt(args, 0);
    const int32_t x = args.i32(1), y = args.i32(2);
    // Backs the pointer from OptionalRect, so it has to live until the item has taken the
    // rectangle.
    Rect storage;
    const Rect* rect = OptionalRect(args, 3, &storage);
    if (!item || args.Faulted()) return 0;
    bool done = false;
    // Three classes share this native, and the item decides success. Other kinds leave done false
    // and answer 0.
    if (auto* image = As<ImageItem>(item, RenderItem::kImage, RenderItem::kRenderSurface)) {
        done = image->SetPlacement(x, y, rect);
    } else if (auto* quad = As<TexturedQuadItem>(item, RenderItem::kTexturedQuad, RenderItem::kRenderTextureQuad)) {
        done = quad->SetTextureRect(x, y, rect);
    } else if (auto* effect = As<EffectItem>(item, RenderItem::kEffect)) {
        done = effect->SetViewRect(x, y, rect);
    }
    return done ? 1 : 0;
}

int32_t Native_SetRenderItemPosition(NativeArgs& args) {
    RenderItem* item = ItemAt(args, 0);
    const int32_t x = args.i32(1), y = args.i32(2);
    if (!item || args.Faulted()) return 0;
    item->SetPosition(x, y);
    return 1;
}

int32_t Native_SetRenderItemStretch(NativeArgs& args) {
    RenderItem* item = ItemAt(args, 0);
    const int32_t w = args.i32(1), h = args.i32(2);
    if (!item || args.Faulted()) return 0;
    item->SetStretchSize(w, h);
    return 1;
}

int32_t Native_SetRenderItemSizePosition(NativeArgs& args) {
    RenderItem* item = ItemAt(args, 0);
    // Size comes before position in the slots: width, height, x, y.
    const int32_t w = args.i32(1), h = args.i32(2), x = args.i32(3), y = args.i32(4);
    if (!item || args.Faulted()) return 0;
    item->SetStretchSizeAndPosition(w, h, x, y);
    return 1;
}

int32_t Native_MoveRenderItem(NativeArgs& args) {
    RenderItem* item = ItemAt(args, 0);
    const int32_t dx = args.i32(1), dy = args.i32(2);
    if (!item || args.Faulted()) return 0;
    item->MoveBy(dx, dy);
    return 1;
}

int32_t Native_HitTestRenderItem(NativeArgs& args) {
    RenderItem* item = ItemAt(args, 0);
    const int32_t x = args.i32(1), y = args.i32(2);
    const bool testPixel = Byte(args, 3) != 0;
    if (!item || args.Faulted()) return 0;
    return item->HitTest(x, y, testPixel) ? 1 : 0;
}

int32_t Native_RenderItemsOverlap(NativeArgs& args) {
    RenderItem* item = ItemAt(args, 0);
    RenderItem* other = ItemAt(args, 1);
    if (!item || args.Faulted()) return 0;
    return item->Intersects(other) ? 1 : 0;
}

int32_t Native_SetRenderItemRotation(NativeArgs& args) {
    const int32_t angle = args.i32(1);
    const int anchor = Byte(args, 2);
    if (args.Faulted()) return 0;
    // The item is resolved after the fault test; when it is null or of another kind, Shape returns
    // false and the script gets 0.
    return Shape(ItemAt(args, 0), [&](auto& it) { it.SetRotation(angle, anchor); }) ? 1 : 0;
}

int32_t Native_SetRenderItemBlendStates(NativeArgs& args) {
    const auto enable = static_cast<uint8_t>(args.i32(1) & 1);
    // Both factors are cut to 8 bits, so 258 arrives as 2.
    const auto src = static_cast<uint8_t>(args.i32(2));
    const auto dest = static_cast<uint8_t>(args.i32(3));
    if (args.Faulted()) return 0;
    return Shape(ItemAt(args, 0), [&](auto& it) { it.SetBlendStates(enable, src, dest); }) ? 1 : 0;
}

int32_t Native_SetRenderItemBlendMode(NativeArgs& args) {
    const bool additive = Byte(args, 1) != 0;
    const int32_t alpha = Byte(args, 2);
    const int32_t brightness = args.i32(3);
    if (args.Faulted()) return 0;
    return Shape(ItemAt(args, 0),
                 [&](auto& it) {
                     // Resolved at compile time for each class: those whose SetBlendMode takes a
                     // brightness get it, and for the others the script's brightness has no
                     // effect.
                     if constexpr (requires { it.SetBlendMode(additive, alpha, brightness); }) {
                         it.SetBlendMode(additive, alpha, brightness);
                     } else {
                         it.SetBlendMode(additive, alpha);
                     }
                 })
               ? 1
               : 0;
}

int32_t Native_SetRenderItemColor(NativeArgs& args) {
    const uint32_t rgb = Rgb(args, 1);
    if (args.Faulted()) return 0;
    return Shape(ItemAt(args, 0), [&](auto& it) { it.SetColor(rgb); }) ? 1 : 0;
}

int32_t Native_SetRenderItemCornerColor(NativeArgs& args) {
    const int32_t index = args.i32(1);
    const uint32_t rgb = Rgb(args, 2);
    if (args.Faulted()) return 0;
    return Shape(ItemAt(args, 0),
                 [&](auto& it) {
                     // Classes with SetCornerColor take an unsigned index, so -1 reaches them as
                     // 4294967295; the others get it signed through SetVertexColor. The 0u in the
                     // test just gives the argument type.
                     if constexpr (requires { it.SetCornerColor(0u, rgb); }) {
                         it.SetCornerColor(static_cast<uint32_t>(index), rgb);
                     } else {
                         it.SetVertexColor(index, rgb);
                     }
                 })
               ? 1
               : 0;
}

int32_t Native_SetRenderItemCornerColors(NativeArgs& args) {
    uint32_t c[4];
    for (int i = 0; i < 4; ++i) c[i] = Rgb(args, 1 + i);
    if (args.Faulted()) return 0;
    // Four colours need four corners, so this goes through Quad, and a vertex list or triangle
    // answers 0.
    return Quad(ItemAt(args, 0), [&](auto& it) { it.SetCornerColors(c[0], c[1], c[2], c[3]); }) ? 1 : 0;
}

int32_t Native_SetTriangleColors(NativeArgs& args) {
    auto* triangle = As<TriangleItem>(ItemAt(args, 0), RenderItem::kTriangle);
    const uint32_t c0 = Rgb(args, 1), c1 = Rgb(args, 2), c2 = Rgb(args, 3);
    if (!triangle || args.Faulted()) return 0;
    triangle->SetVertexColors(c0, c1, c2);
    return 1;
}

int32_t Native_SetRenderItemAlpha(NativeArgs& args) {
    // Not masked here, unlike the alpha of the blend mode native: 300 reaches SetAlpha as 300,
    // while there it becomes 44.
    const int32_t alpha = args.i32(1);
    if (args.Faulted()) return 0;
    return Shape(ItemAt(args, 0), [&](auto& it) { it.SetAlpha(alpha); }) ? 1 : 0;
}

int32_t Native_SetRenderItemCornerAlpha(NativeArgs& args) {
    const int32_t index = args.i32(1);
    const int32_t alpha = args.i32(2);
    if (args.Faulted()) return 0;
    return Shape(ItemAt(args, 0),
                 [&](auto& it) {
                     // Chosen per class as for the corner colour, with SetVertexAlpha for the
                     // classes that number vertices and not corners.
                     if constexpr (requires { it.SetCornerAlpha(0u, alpha); }) {
                         it.SetCornerAlpha(static_cast<uint32_t>(index), alpha);
                     } else {
                         it.SetVertexAlpha(index, alpha);
                     }
                 })
               ? 1
               : 0;
}

int32_t Native_SetRenderItemCornerAlphas(NativeArgs& args) {
    int32_t a[4];
    // Slots 1 to 4 in corner order, passed on unmasked.
    for (int i = 0; i < 4; ++i) a[i] = args.i32(1 + i);
    if (args.Faulted()) return 0;
    return Quad(ItemAt(args, 0), [&](auto& it) { it.SetCornerAlphas(a[0], a[1], a[2], a[3]); }) ? 1 : 0;
}

int32_t Native_SetTriangleAlphas(NativeArgs& args) {
    auto* triangle = As<TriangleItem>(ItemAt(args, 0), RenderItem::kTriangle);
    const int32_t a0 = args.i32(1), a1 = args.i32(2), a2 = args.i32(3);
    if (!triangle || args.Faulted()) return 0;
    triangle->SetVertexAlphas(a0, a1, a2);
    return 1;
}

int32_t Native_SetQuadColorStage(NativeArgs& args) {
    auto* quad = As<TexturedQuadItem>(ItemAt(args, 0), RenderItem::kTexturedQuad, RenderItem::kRenderTextureQuad);
    // Operation and both arguments are cut to 8 bits before they reach the quad; the alpha stage
    // native does the same.
    const auto op = static_cast<uint8_t>(args.i32(1));
    const auto a1 = static_cast<uint8_t>(args.i32(2)), a2 = static_cast<uint8_t>(args.i32(3));
    if (!quad || args.Faulted()) return 0;
    quad->SetColorStage(op, a1, a2);
    return 1;
}

int32_t Native_SetQuadAlphaStage(NativeArgs& args) {
    auto* quad = As<TexturedQuadItem>(ItemAt(args, 0), RenderItem::kTexturedQuad, RenderItem::kRenderTextureQuad);
    const auto op = static_cast<uint8_t>(args.i32(1));
    const auto a1 = static_cast<uint8_t>(args.i32(2)), a2 = static_cast<uint8_t>(args.i32(3));
    if (!quad || args.Faulted()) return 0;
    quad->SetAlphaStage(op, a1, a2);
    return 1;
}

int32_t Native_SetQuadCorners(NativeArgs& args) {
    auto* quad = As<TexturedQuadItem>(ItemAt(args, 0), RenderItem::kTexturedQuad, RenderItem::kRenderTextureQuad);
    int32_t v[8];
    // Slots 1 to 8 hold the eight corner values, which go to SetCorners in the script's order.
    for (int i = 0; i < 8; ++i) v[i] = args.i32(1 + i);
    if (!quad || args.Faulted()) return 0;
    quad->SetCorners(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
    return 1;
}

int32_t Native_SetGradientSize(NativeArgs& args) {
    auto* gradient = As<GradientQuadItem>(ItemAt(args, 0), RenderItem::kGradientQuad);
    const int32_t w = args.i32(1), h = args.i32(2);
    if (!gradient || args.Faulted()) return 0;
    gradient->SetSize(w, h);
    return 1;
}

int32_t Native_SetGradientSizePosition(NativeArgs& args) {
    auto* gradient = As<GradientQuadItem>(ItemAt(args, 0), RenderItem::kGradientQuad);
    const int32_t w = args.i32(1), h = args.i32(2), x = args.i32(3), y = args.i32(4);
    if (!gradient || args.Faulted()) return 0;
    gradient->SetSizeAndPosition(w, h, x, y);
    return 1;
}

int32_t Native_SetVertexPrimitive(NativeArgs& args) {
    auto* list = As<VertexListItem>(ItemAt(args, 0), RenderItem::kVertexList);
    // Goes to the item as the type itself, cut to 8 bits. It does not pass through
    // kPrimitiveTypes, so the numbers here are not those of the creating native.
    const auto type = static_cast<uint8_t>(args.i32(1));
    if (!list || args.Faulted()) return 0;
    list->SetPrimitiveType(type);
    return 1;
}

int32_t Native_SetRenderItemVertex(NativeArgs& args) {
    RenderItem* item = ItemAt(args, 0);
    const int32_t index = args.i32(1), x = args.i32(2), y = args.i32(3);
    if (!item || args.Faulted()) return 0;
    // The item judges the index, and its refusal becomes 0, the same answer as for a kind without
    // editable vertices.
    if (auto* list = As<VertexListItem>(item, RenderItem::kVertexList)) return list->SetVertex(index, x, y) ? 1 : 0;
    if (auto* triangle = As<TriangleItem>(item, RenderItem::kTriangle)) return triangle->SetVertex(index, x, y) ? 1 : 0;
    return 0;
}

int32_t Native_SetVertexLine(NativeArgs& args) {
    auto* list = As<VertexListItem>(ItemAt(args, 0), RenderItem::kVertexList);
    int32_t v[4];
    for (int i = 0; i < 4; ++i) v[i] = args.i32(1 + i);
    if (!list || args.Faulted()) return 0;
    return list->SetLine(v[0], v[1], v[2], v[3]) ? 1 : 0;
}

int32_t Native_SetTriangleVertices(NativeArgs& args) {
    auto* triangle = As<TriangleItem>(ItemAt(args, 0), RenderItem::kTriangle);
    int32_t v[6];
    for (int i = 0; i < 6; ++i) v[i] = args.i32(1 + i);
    if (!triangle || args.Faulted()) return 0;
    triangle->SetVertices(v[0], v[1], v[2], v[3], v[4], v[5]);
    return 1;
}

int32_t Native_SetEffectItemProgress(NativeArgs& args) {
    EffectItem* effect = EffectAt(args, 0);
    const int32_t progress = args.i32(1);
    // -1 marks a missing effect or a fault here, because the effect's own answer is returned as it
    // is.
    if (!effect || args.Faulted()) return -1;
    return effect->SetProgress(progress);
}

int32_t Native_SetEffectItemPattern(NativeArgs& args) {
    EffectItem* effect = EffectAt(args, 0);
    const int32_t pattern = args.i32(1);
    if (!effect || args.Faulted()) return 0;
    return effect->SetPattern(pattern) ? 1 : 0;
}

int32_t Native_SetEffectItemTarget(NativeArgs& args) {
    EffectItem* effect = EffectAt(args, 0);
    bool invalid = false;
    // A deliberate none leaves invalid false and passes a null target on to the effect.
    ImageBase* target = args.handleOrNone<ImageBase>(1, &invalid);
    // A value that names no image changes nothing rather than dropping the target.
    if (!effect || invalid || args.Faulted()) return -1;
    return effect->SetTarget(target);
}

int32_t Native_SetEffectItemDrawOffset(NativeArgs& args) {
    EffectItem* effect = EffectAt(args, 0);
    const int32_t x = args.i32(1), y = args.i32(2);
    if (!effect || args.Faulted()) return 0;
    effect->SetDrawOffset(x, y);
    return 1;
}

int32_t Native_MoveEffectItemDrawOffset(NativeArgs& args) {
    EffectItem* effect = EffectAt(args, 0);
    const int32_t dx = args.i32(1), dy = args.i32(2);
    if (!effect || args.Faulted()) return 0;
    // Adds to the present offset, where the native above replaces it.
    effect->MoveDrawOffset(dx, dy);
    return 1;
}

int32_t Native_GetRenderItemRect(NativeArgs& args) {
    RenderItem* item = ItemAt(args, 0);
    ScriptRef out[4];
    // The references are collected first and written after GetBounds has succeeded, so a failed
    // call leaves the script's variables as they were.
    for (int i = 0; i < 4; ++i) out[i] = args.ref(1 + i);
    Rect bounds;
    if (!item || args.Faulted() || !item->GetBounds(&bounds)) return 0;
    const int32_t values[4] = {bounds.left, bounds.top, bounds.right, bounds.bottom};
    // A reference that names no variable is skipped, so a script can ask for some of the four
    // edges.
    for (int i = 0; i < 4; ++i)
        if (out[i]) out[i].Set(values[i]);
    return 1;
}

int32_t Native_StartItemMotionText(NativeArgs& args) {
    RenderItem* item = ItemAt(args, 0);
    const uint32_t interval = args.u32(1);
    const char* text = args.str(2);
    // The settings start at slot 3, right after the key text; in the array form below they start
    // at slot 4, as the keys take an address and a count.
    const ItemMotionActions::Settings settings = MotionSettings(args, interval, 3);
    if (args.Faulted()) return 0;
    return StartMotion(item, settings,
                       [&](ItemMotionActions& a, TaskBase* action) { return a.SetKeysFromText(action, text); });
}

int32_t Native_StartItemMotion(NativeArgs& args) {
    RenderItem* item = ItemAt(args, 0);
    const uint32_t interval = args.u32(1);
    const uint32_t keys = args.u32(2);
    const int32_t count = args.i32(3);
    const ItemMotionActions::Settings settings = MotionSettings(args, interval, 4);
    if (args.Faulted()) return 0;
    // The key array must lie inside its block; copied, since script words carry no alignment.
    std::vector<int32_t> triples;
    // Without keys the vector stays empty, and SetKeys gets a null pointer with the count as
    // given, leaving the refusal to it.
    if (count > 0 && keys != 0) {
        // A key is three 4-byte integers, so 2 keys span 24 bytes and fill 6 elements. The 64-bit
        // product keeps a large count from wrapping past the span check: 400000000 keys make
        // 4800000000 bytes, more than 32 bits hold.
        const uint8_t* bytes = WritableSpan(args, keys, uint64_t(count) * 12);
        if (!bytes) return 0;
        triples.resize(size_t(count) * 3);
        std::memcpy(triples.data(), bytes, triples.size() * 4);
    }
    return StartMotion(item, settings, [&](ItemMotionActions& a, TaskBase* action) {
        return a.SetKeys(action, count, triples.empty() ? nullptr : triples.data());
    });
}

}  // namespace pmk
