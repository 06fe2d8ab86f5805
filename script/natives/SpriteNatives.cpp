/*
 * Lets scripts create, change, animate and destroy the display's drawables, which are sprites and
 * rect items. Scripts hold handles registered under the common Drawable type; small lookup helpers
 * resolve them and check the kind before a sprite or rect item call is made. Motions take a longer
 * path: the slots become an options struct and a set of keys, the factory builds an action, and
 * StartMotion starts it and passes its ownership to the task list. The display and the motion
 * factory are globals that may be null, and the natives needing them then return a failure value
 * or do nothing.
 */
#include "script/natives/SpriteNatives.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "display/device/Display.h"
#include "display/scene/RectItem.h"
#include "display/scene/Sprite.h"
#include "graphics/ImageSurface.h"
#include "script/natives/PathMotionActions.h"
#include "script/natives/ScriptObjectLookup.h"
#include "script/natives/ScriptWrites.h"

namespace pmk {

namespace {

// Borrowed: it is set through SetPathMotionFactory and not deleted here. While it is null, the
// motion natives return 0.
PathMotionFactory* gMotionFactory = nullptr;

Drawable* DrawableAt(NativeArgs& args, int k) { return args.handle<Drawable>(k); }

Sprite* SpriteAt(NativeArgs& args, int k) {
    Drawable* d = DrawableAt(args, k);
    // The kind test has to come before the cast, since any drawable's handle resolves here. A rect
    // item passed to a sprite native therefore gives null and takes that native's failure path.
    return d && d->GetKind() == Drawable::kSprite ? static_cast<Sprite*>(d) : nullptr;
}

RectItem* RectItemAt(NativeArgs& args, int k) {
    Drawable* d = DrawableAt(args, k);
    return d && d->GetKind() == Drawable::kRectItem ? static_cast<RectItem*>(d) : nullptr;
}

// The drawables whose stretch the natives may set: sprites and rect items.
Drawable* StretchableAt(NativeArgs& args, int k) {
    Drawable* d = DrawableAt(args, k);
    if (!d) return nullptr;
    const int kind = d->GetKind();
    return kind == Drawable::kSprite || kind == Drawable::kRectItem ? d : nullptr;
}

// Registers as Drawable, the same type DrawableAt resolves, whatever the real kind is.
int32_t DrawableHandle(Drawable* d) { return d ? ScriptHandles().HandleOf<Drawable>(d) : 0; }

// Reads four slots in a row as left, top, right, bottom. It doesn't test for a fault, so callers
// do that before using the rectangle.
Rect RectAt(NativeArgs& args, int first) {
    return Rect{args.i32(first), args.i32(first + 1), args.i32(first + 2), args.i32(first + 3)};
}

// A decimal text slot; a null text gives the fallback.
double DecimalAt(NativeArgs& args, int k, double fallback) {
    const char* text = args.str(k);
    // The fallback covers only a null text. Text that doesn't start with a number gives 0.0 from
    // strtod, not the fallback: with a fallback of 1.0, "1.5" gives 1.5 and "abc" gives 0.0.
    return text ? std::strtod(text, nullptr) : fallback;
}

// Keys, then the start; an action refused at either step is deleted here.
int32_t StartMotion(std::unique_ptr<PathMotionAction> action, Drawable* target, int keyResult) {
    // Returning early here destroys the action through the unique_ptr, which is how refused keys
    // and a refused start are cleaned up.
    if (!action || keyResult != 0) return 0;
    if (action->StartOnSprite(target) != 0) return 0;
    // From the successful start until release() both the task list and the unique_ptr refer to the
    // action. Don't add a return between them, or the list would be left with a deleted action.
    // The handle is read first because the pointer is gone after the release.
    const int32_t handle = action->TaskHandle();
    (void)action.release();  // the task list owns it now
    return handle;
}

// The integer key triples of the array forms, copied whole out of script
// memory (a range leaving it faults the call); empty for no keys.
std::vector<int32_t> KeyTriples(NativeArgs& args, int arraySlot, int countSlot) {
    const int32_t count = args.i32(countSlot);
    const uint32_t address = args.u32(arraySlot);
    if (count <= 0 || address == 0) return {};
    // Each key is three 4-byte integers, so 3 keys take 36 bytes and fill 9 vector elements. The
    // product is made in 64 bits because a large positive count times 12 doesn't fit in 32; the
    // range is checked before the vector is allocated, so a wild count allocates nothing.
    const uint64_t size = uint64_t{12} * static_cast<uint32_t>(count);
    const uint8_t* bytes = ReadableSpan(args, address, size);
    if (!bytes) return {};
    std::vector<int32_t> keys(static_cast<size_t>(count) * 3);
    std::memcpy(keys.data(), bytes, static_cast<size_t>(size));
    return keys;
}

// Slots of the move action from first (move mode, spline, easing text, loop, boost).
MoveMotionOptions MoveOptions(NativeArgs& args, int interval, int delay, int first) {
    // The interval and delay slots are passed in because the text and array forms place them
    // differently; the show flag always follows the delay. If the slot at first is omitted, the
    // options from there on keep the struct's defaults. If it is present, all five slots are read,
    // so a script gives the whole group or none of it.
    MoveMotionOptions o;
    o.interval = args.u32(interval);
    o.delay = args.u32(delay);
    o.showWhileRunning = args.i32(delay + 1) != 0;
    if (args.Omitted(first)) return o;
    o.moveMode = static_cast<uint8_t>(args.i32(first));
    o.spline = args.i32(first + 1) != 0;
    o.easing = DecimalAt(args, first + 2, 0.0);
    o.loop = args.i32(first + 3) != 0;
    o.boost = args.i32(first + 4) != 0;
    return o;
}

// Slots of the size action from first (anchors, fixed origin, alpha, easing text, loop, boost).
SizeMotionOptions SizeOptions(NativeArgs& args, int interval, int delay, int first) {
    SizeMotionOptions o;
    o.interval = args.u32(interval);
    o.delay = args.u32(delay);
    o.showWhileRunning = args.i32(delay + 1) != 0;
    // The same rule as in MoveOptions, for a group of seven slots: one test on the first decides
    // for all.
    if (args.Omitted(first)) return o;
    o.horizontalAnchor = static_cast<uint8_t>(args.i32(first));
    o.verticalAnchor = args.i32(first + 1);
    o.fixedOrigin = args.i32(first + 2) != 0;
    o.animateAlpha = args.i32(first + 3) != 0;
    o.easing = DecimalAt(args, first + 4, 0.0);
    o.loop = args.i32(first + 5) != 0;
    o.boost = args.i32(first + 6) != 0;
    return o;
}

}  // namespace

void SetPathMotionFactory(PathMotionFactory* factory) { gMotionFactory = factory; }
PathMotionFactory* GetPathMotionFactory() { return gMotionFactory; }

int32_t Native_CreateSprite(NativeArgs& args) {
    ImageBase* image = GetObjectImage(args.i32(0));
    if (!image || !gDisplay) return 0;
    Sprite* sprite = nullptr;
    int result;
    if (args.Omitted(1)) {
        // With no rectangle given, a null source and position 0, 0 are passed, and slots 1 to 6
        // are not read.
        result = gDisplay->CreateSprite(&sprite, image, nullptr, 0, 0);
    } else {
        const Rect source = RectAt(args, 1);
        const int32_t x = args.i32(5), y = args.i32(6);
        if (args.Faulted()) return 0;
        result = gDisplay->CreateSprite(&sprite, image, &source, x, y);
    }
    return result == 0 ? DrawableHandle(sprite) : 0;
}

int32_t Native_CreateSpriteCopy(NativeArgs& args) {
    Sprite* source = SpriteAt(args, 0);
    if (!source || !gDisplay) return 0;
    Sprite* copy = nullptr;
    return gDisplay->CreateSpriteCopy(&copy, source) == 0 ? DrawableHandle(copy) : 0;
}

int32_t Native_CreateRectItem(NativeArgs& args) {
    // The colour sits in slot 2, between the size and the position, which is why the slots aren't
    // read in one run.
    const int32_t w = args.i32(0), h = args.i32(1), x = args.i32(3), y = args.i32(4);
    const uint32_t argb = args.u32(2);
    if (!gDisplay || args.Faulted()) return 0;
    RectItem* item = nullptr;
    return gDisplay->CreateRectItem(&item, w, h, argb, x, y) == 0 ? DrawableHandle(item) : 0;
}

int32_t Native_DestroyAllDrawables(NativeArgs&) {
    if (gDisplay) gDisplay->DestroyAllDrawables();
    return 0;
}

int32_t Native_SetDrawableOwnerTag(NativeArgs& args) {
    if (!gDisplay) return 0;
    // This tag belongs to the display, not to one drawable; Native_SetDrawableTag changes a single
    // one. The old value is returned so that a script can put it back later.
    const uint32_t previous = gDisplay->GetDrawableTag();
    gDisplay->SetDrawableTag(args.u32(0));
    return static_cast<int32_t>(previous);
}

int32_t Native_DestroyDrawablesByOwnerTag(NativeArgs& args) {
    // Only the low byte of slot 1 counts as the flag, so 256 is false here, while
    // Native_SetDrawableVisible tests the whole word and takes 256 as true.
    if (gDisplay) gDisplay->DestroyDrawablesByOwnerTag(args.u32(0), static_cast<uint8_t>(args.i32(1)) != 0);
    return 0;
}

// Works on the script's variable: an empty one answers 1, a stale handle 2. The variable is zeroed
// only after the display reports success, so a failed call leaves the handle in place.
int32_t Native_DestroyDrawable(NativeArgs& args) {
    ScriptRef variable = args.ref(0);
    if (!variable || variable.Get() == 0) return 1;
    // A handle that no longer resolves names nothing the display holds.
    Drawable* d = ScriptHandles().Resolve<Drawable>(variable.Get());
    if (!d || !gDisplay) return 2;
    const int result = gDisplay->DestroyDrawable(d);
    if (result == 0) variable.Set(0);
    return result;
}

int32_t Native_SetDrawableVisible(NativeArgs& args) {
    if (Drawable* d = DrawableAt(args, 0)) d->SetVisible(args.i32(1) != 0 ? 1 : 0);
    return 0;
}

int32_t Native_GetDrawableState(NativeArgs& args) {
    Drawable* d = DrawableAt(args, 0);
    // 0 means no drawable or one that is in no owner list; only a listed drawable is told apart as
    // hidden (1) or visible (2).
    if (!d || !d->GetOwnerList()) return 0;
    return d->IsVisible() ? 2 : 1;
}

int32_t Native_MarkDrawableDirty(NativeArgs& args) {
    Drawable* d = DrawableAt(args, 0);
    if (!d) return 0;
    d->SetDirty(true);
    return 1;
}

int32_t Native_InvalidateDrawableRect(NativeArgs& args) {
    Drawable* d = DrawableAt(args, 0);
    if (!d) return 0;
    Rect rect = RectAt(args, 1);
    if (args.Faulted()) return 0;
    return d->InvalidateImageRect(&rect) ? 1 : 0;
}

int32_t Native_SetDrawableBlendMode(NativeArgs& args) {
    Drawable* d = DrawableAt(args, 0);
    return d ? d->SetBlendMode(static_cast<uint8_t>(args.i32(1))) : -2;
}

int32_t Native_SetDrawableAlpha(NativeArgs& args) {
    Drawable* d = DrawableAt(args, 0);
    if (!d) return -2;
    d->SetAlpha(static_cast<uint8_t>(args.i32(1)));
    return 0;
}

int32_t Native_SetDrawablePosition(NativeArgs& args) {
    Drawable* d = DrawableAt(args, 0);
    return d && d->SetPosition(args.i32(1), args.i32(2)) ? 1 : 0;
}

int32_t Native_SetDrawableTag(NativeArgs& args) {
    Drawable* d = DrawableAt(args, 0);
    if (!d) return 0;
    const int32_t previous = d->GetOwnerTag();
    d->SetOwnerTag(args.i32(1));
    return previous;
}

int32_t Native_MoveDrawable(NativeArgs& args) {
    Drawable* d = DrawableAt(args, 0);
    return d && d->MoveBy(args.i32(1), args.i32(2)) ? 1 : 0;
}

int32_t Native_HitTestDrawable(NativeArgs& args) {
    Drawable* d = DrawableAt(args, 0);
    // As with the owner tag call, only the low byte of slot 3 decides the flag.
    return d && d->HitTest(args.i32(1), args.i32(2), static_cast<uint8_t>(args.i32(3)) != 0) ? 1 : 0;
}

int32_t Native_DrawablesIntersect(NativeArgs& args) {
    Drawable* d = DrawableAt(args, 0);
    Drawable* other = DrawableAt(args, 1);
    return d && other && d->Intersects(other) ? 1 : 0;
}

int32_t Native_GetDrawableBounds(NativeArgs& args) {
    Drawable* d = DrawableAt(args, 0);
    if (!d) return 0;
    Rect bounds;
    d->GetBounds(&bounds);
    const int32_t values[4] = {bounds.left, bounds.top, bounds.right, bounds.bottom};
    for (int i = 0; i < 4; ++i) {
        // Each of the slots 1 to 4 may hold a null reference, which is skipped, so a script can
        // ask for single edges.
        if (ScriptRef out = args.ref(1 + i)) out.Set(values[i]);
    }
    return 1;
}

int32_t Native_DrawDrawableTo(NativeArgs& args) {
    // The cast does two jobs: a missing image and an image that isn't an ImageSurface both come
    // out null and answer -1. A missing drawable answers -2.
    auto* target = dynamic_cast<ImageSurface*>(GetObjectImage(args.i32(0)));
    if (!target) return -1;
    Drawable* d = DrawableAt(args, 1);
    return d ? d->DrawTo(target) : -2;
}

int32_t Native_StartSpriteMotionText(NativeArgs& args) {
    Drawable* d = DrawableAt(args, 0);
    // Text form layout: interval in 1, key text in 2, delay in 3, show flag in 4, options from 5.
    // The array form needs two slots for its keys, so there the delay moves to 4 and the options
    // to 6. The size motions use the same two layouts.
    const MoveMotionOptions options = MoveOptions(args, 1, 3, 5);
    const char* keys = args.str(2);
    if (!d || !gMotionFactory || args.Faulted()) return 0;
    auto action = gMotionFactory->CreateMove(options);
    // A null action gets -1 here, which StartMotion turns into 0 without touching the target.
    const int keyResult = action ? action->SetKeysFromText(keys) : -1;
    return StartMotion(std::move(action), d, keyResult);
}

int32_t Native_StartSpriteMotion(NativeArgs& args) {
    Drawable* d = DrawableAt(args, 0);
    const MoveMotionOptions options = MoveOptions(args, 1, 4, 6);
    const std::vector<int32_t> keys = KeyTriples(args, 2, 3);
    if (!d || !gMotionFactory || args.Faulted()) return 0;
    auto action = gMotionFactory->CreateMove(options);
    // Dividing by 3 gives back the number of keys. A count of 0 or less, or a null address,
    // arrives as zero keys and a null pointer, and the action decides whether to accept that; an
    // unreadable array has already returned above as a fault.
    const int keyResult =
        action ? action->SetKeys(static_cast<int32_t>(keys.size() / 3), keys.empty() ? nullptr : keys.data()) : -1;
    return StartMotion(std::move(action), d, keyResult);
}

int32_t Native_StartSpriteSizeMotionText(NativeArgs& args) {
    Drawable* d = DrawableAt(args, 0);
    const SizeMotionOptions options = SizeOptions(args, 1, 3, 5);
    const char* keys = args.str(2);
    if (!d || !gMotionFactory || args.Faulted()) return 0;
    auto action = gMotionFactory->CreateSize(options);
    const int keyResult = action ? action->SetKeysFromText(keys) : -1;
    return StartMotion(std::move(action), d, keyResult);
}

int32_t Native_StartSpriteSizeMotion(NativeArgs& args) {
    Drawable* d = DrawableAt(args, 0);
    const SizeMotionOptions options = SizeOptions(args, 1, 4, 6);
    const std::vector<int32_t> keys = KeyTriples(args, 2, 3);
    if (!d || !gMotionFactory || args.Faulted()) return 0;
    auto action = gMotionFactory->CreateSize(options);
    const int keyResult =
        action ? action->SetKeys(static_cast<int32_t>(keys.size() / 3), keys.empty() ? nullptr : keys.data()) : -1;
    return StartMotion(std::move(action), d, keyResult);
}

int32_t Native_StartSpriteRotateZoom(NativeArgs& args) {
    Drawable* d = DrawableAt(args, 0);
    RotateZoomMotionOptions options;
    options.interval = args.u32(1);
    options.delay = args.u32(3);
    options.showWhileRunning = args.i32(4) != 0;
    // Slot 5 decides for the whole group of 5 to 9, as in the other motions. Keys exist only as
    // text for this motion.
    if (!args.Omitted(5)) {
        options.animateZoom = args.i32(5) != 0;
        options.animateAlpha = args.i32(6) != 0;
        options.easing = DecimalAt(args, 7, 0.0);
        options.loop = args.i32(8) != 0;
        options.boost = args.i32(9) != 0;
    }
    const char* keys = args.str(2);
    if (!d || !gMotionFactory || args.Faulted()) return 0;
    auto action = gMotionFactory->CreateRotateZoom(options);
    const int keyResult = action ? action->SetKeysFromText(keys) : -1;
    return StartMotion(std::move(action), d, keyResult);
}

int32_t Native_SetDrawableStretch(NativeArgs& args) {
    // Uses the check for both kinds, so sprites and rect items can be stretched while any other
    // kind answers 0.
    Drawable* d = StretchableAt(args, 0);
    return d && d->SetStretchSize(args.i32(1), args.i32(2)) ? 1 : 0;
}

int32_t Native_SetDrawableStretchPosition(NativeArgs& args) {
    Drawable* d = StretchableAt(args, 0);
    return d && d->SetStretchSizeAndPosition(args.i32(1), args.i32(2), args.i32(3), args.i32(4)) ? 1 : 0;
}

int32_t Native_PrepareSpriteWorkImage(NativeArgs& args) {
    Sprite* s = SpriteAt(args, 0);
    return s ? s->PrepareWorkImage(args.i32(1), args.i32(2)) : -2;
}

int32_t Native_SetSpriteSourceRect(NativeArgs& args) {
    Sprite* s = SpriteAt(args, 0);
    if (!s) return -1;
    const Rect rect = RectAt(args, 1);
    if (args.Faulted()) return -1;
    return s->SetSourceRect(&rect);
}

int32_t Native_SetSpriteSourceOffset(NativeArgs& args) {
    Sprite* s = SpriteAt(args, 0);
    return s ? s->SetSourceOffset(args.i32(1), args.i32(2)) : -1;
}

int32_t Native_SetSpriteFilter(NativeArgs& args) {
    Sprite* s = SpriteAt(args, 0);
    return s && s->SetStretchFilter(static_cast<uint8_t>(args.i32(1))) ? 1 : 0;
}

int32_t Native_SetSpritePivot(NativeArgs& args) {
    Sprite* s = SpriteAt(args, 0);
    if (!s) return 0;
    const int32_t anchor = args.i32(1);
    // For anchors 0 to 4 the slots 2 and 3 are not read at all and the pivot gets 0, 0, so a
    // script may leave them out. Any other anchor, such as 5 or -1, takes x and y from those
    // slots.
    const bool corner = anchor >= 0 && anchor <= 4;
    const int32_t x = corner ? 0 : args.i32(2);
    const int32_t y = corner ? 0 : args.i32(3);
    return s->SetPivot(anchor, x, y) ? 1 : 0;
}

int32_t Native_SetSpriteRotation(NativeArgs& args) {
    Sprite* s = SpriteAt(args, 0);
    if (!s) return 0;
    const int32_t angle = args.i32(1);
    // A null zoom text means 1.0. The fault test follows so that a bad text slot can't reach
    // SetRotation.
    const double zoom = DecimalAt(args, 2, 1.0);
    if (args.Faulted()) return 0;
    return s->SetRotation(angle, zoom) ? 1 : 0;
}

int32_t Native_ReserveSpriteRotation(NativeArgs& args) {
    Sprite* s = SpriteAt(args, 0);
    if (!s) return -2;
    const double zoom = DecimalAt(args, 1, 1.0);
    if (args.Faulted()) return -2;
    return s->ReserveRotationImage(zoom);
}

int32_t Native_FreeSpriteWorkImage(NativeArgs& args) {
    Sprite* s = SpriteAt(args, 0);
    if (!s) return 0;
    s->FreeWorkImage();
    return 1;
}

int32_t Native_SetSpriteImage(NativeArgs& args) {
    Sprite* s = SpriteAt(args, 0);
    if (!s) return -1;
    ImageBase* image = GetObjectImage(args.i32(1));
    if (!image) return -2;
    // Slot 2 has two roles: it selects the mode and is also the left edge of the source rectangle
    // in slots 2 to 5. Both special values must be tested before RectAt; -1 replaces the image
    // through ReplaceImage, and the omitted marker sets it with a null source at 0, 0. A rectangle
    // whose left edge is -1 therefore can't be passed.
    const int32_t mode = args.i32(2);
    if (mode == -1) return s->ReplaceImage(image);
    if (mode == NativeArgs::kOmittedArgument) return s->SetImage(image, nullptr, 0, 0);
    const Rect source = RectAt(args, 2);
    const int32_t x = args.i32(6), y = args.i32(7);
    if (args.Faulted()) return -1;
    return s->SetImage(image, &source, x, y);
}

int32_t Native_InvalidateSpriteFromImage(NativeArgs& args) {
    Sprite* s = SpriteAt(args, 0);
    return s && s->InvalidateFromImage(args.i32(1) != 0) ? 1 : 0;
}

int32_t Native_SetRectItemColor(NativeArgs& args) {
    RectItem* r = RectItemAt(args, 0);
    // A sprite's handle gives null here, so the rect item natives answer 0 for it and leave it
    // unchanged.
    return r && r->SetColor(args.u32(1)) ? 1 : 0;
}

int32_t Native_SetRectItemSize(NativeArgs& args) {
    RectItem* r = RectItemAt(args, 0);
    return r && r->SetSize(args.i32(1), args.i32(2)) ? 1 : 0;
}

int32_t Native_SetRectItemSizePosition(NativeArgs& args) {
    RectItem* r = RectItemAt(args, 0);
    return r && r->SetSizeAndPosition(args.i32(1), args.i32(2), args.i32(3), args.i32(4)) ? 1 : 0;
}

}  // namespace pmk
