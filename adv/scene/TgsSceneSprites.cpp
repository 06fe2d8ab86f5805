// Effects on sprites (cross-fade, motion paths, image change, parts) and the
// message windows' motion paths.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "adv/scene/PartsAnchor.h"
#include "adv/scene/TgsScene.h"
#include "display/device/Canvas.h"
#include "effects/base/EffectArgs.h"
#include "framework/core/PathHelpers.h"
#include "framework/core/Saturate.h"
#include "framework/core/TimerTaskList.h"
#include "platform/text/ShiftJis.h"
#include "resources/DcpObjectManager.h"
#include "resources/EffectObject.h"

namespace pmk {

namespace {

// Ignores case. A null on either side counts as different, so an absent name does not match a
// slot.
bool SameName(const char* a, const char* b) { return a != nullptr && b != nullptr && platform::lstrcmpiA(a, b) == 0; }

// The last character of the name without path and extension (0 when none).
char SizeLetter(const char* name) {
    // Just the last dot is cut, so "dir/face_m.png" gives "face_m" and then 'M'. The case change
    // is plain ASCII arithmetic: 'm' is 109, less 32 is 77.
    char last[260];
    if (name == nullptr || !GetLastPathElement(name, last, sizeof last, false)) return 0;
    if (char* dot = std::strrchr(last, '.')) *dot = 0;
    const size_t n = std::strlen(last);
    if (n == 0) return 0;
    const char c = last[n - 1];
    return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
}

// Distinct numbers for the size letters let SpChange compare two pictures; 0 means that the name
// carries no known size.
int SizeValue(char letter) { return letter == 'S' ? 2 : letter == 'M' ? 3 : letter == 'X' ? 4 : 0; }

// What a motion path reports of its end.
struct PathEnd {
    int32_t x = 0, y = 0;
    // Stays negative unless the path reports a value, and TakeEnd then leaves position and alpha
    // as they are.
    int32_t alpha = -1;
    int32_t order = 0;  // 1 "F", 2 "B"
    // The paths report these three as floats.
    float zoom = 0.0F;
    float angle = 0.0F;  // in turns
    int32_t pivotX = 0, pivotY = 0;
    float transformed = 0.0F;
};

// The effect writes through these pointers by position, so their order and types must match what
// it reports. The PathEnd must outlive the call.
void QueryPathEnd(EffectObject* effect, PathEnd* e) {
    QueryEffect(effect,
                {ToArgWord(&e->x), ToArgWord(&e->y), ToArgWord(&e->alpha), ToArgWord(&e->order), ToArgWord(&e->zoom),
                 ToArgWord(&e->angle), ToArgWord(&e->pivotX), ToArgWord(&e->pivotY), ToArgWord(&e->transformed)});
}

// Writes the end of a path into the slot. The reported position is relative to the slot's origin:
// origin 300 and x -20 give 280. The sums are made in 64 bits and saturated so that extreme values
// cannot wrap.
void TakeEnd(SpriteSlotRecord* slot, const PathEnd& e, bool transform) {
    if (e.alpha >= 0) {
        slot->x = SaturateToInt32(int64_t{slot->originX} + e.x);
        slot->y = SaturateToInt32(int64_t{slot->originY} + e.y);
        slot->alpha = static_cast<uint8_t>(e.alpha);
    }
    if (transform) {
        slot->zoom = e.zoom;
        // The slot counts 512 steps to a turn, so a reported 0.25 turns becomes 128.
        slot->angle = SaturateToInt32(static_cast<double>(e.angle) * 512.0);
        slot->pivotX = e.pivotX;
        slot->pivotY = e.pivotY;
    }
}

}  // namespace

// Sprites in a group lie 100 apart: base 1000 with 5 sprites gives front 1000 and back 1400, so
// smaller numbers are nearer the front. These are globals shared with the window paths, so they
// must be set before a path effect starts.
void TgsScene::SetPathPriorities(int group) {
    int count = 0;
    uint32_t base = 0;
    GetSpriteGroup(group, 0, &count, &base);
    gPathFrontPriority = static_cast<int32_t>(base);
    gPathBackPriority = static_cast<int32_t>(base + 100 * static_cast<uint32_t>(count - 1));
}

// Swaps the slot's picture at once and leaves the fade to an effect holding both sprites. Returns
// 1 for no slot, 2 for an empty slot without a name, 4 when the new image fails and 5 when the
// effect does not start.
int TgsScene::SpCfade(int index, const char* name, int place, int32_t time, bool toFront, int scene, int group) {
    FinishTransition();
    SpriteSlotRecord* slot = GetSpriteSlotRecord(index, scene, group);
    if (slot == nullptr) return 1;
    if (slot->sprite) {
        UnshareSpriteImage(scene, slot, Partner(slot, scene, group, index));
        if (SameName(name, slot->name)) {
            // The same picture without a tone and without a new place leaves nothing to do, and a
            // running effect goes on undisturbed.
            if (slot->tone == 0 && place < 0) return 0;
            slot->name[0] = 0;  // loaded again, then faded onto itself
        }
    } else {
        if (name == nullptr) return 2;
        if (place < 0) place = 0;
    }
    KillEffectSlot(slot->effect);
    slot->pendingKind = 0;
    // The old picture stays shown until the effect takes it over.
    std::unique_ptr<SceneSprite> oldSprite = std::move(slot->sprite);
    SceneImagePtr oldImage = std::move(slot->image);
    if (SetSpriteImage(index, name, scene, group, toFront) > 0) return 4;
    if (name != nullptr && place >= 0) PlaceSprite(index, place, false, scene, group);
    // When skipping, the new picture is already in place and the old one goes with the locals.
    if (IsSkipping()) return 0;
    if (StartNamedEffect(
            slot->effect, "sp_cfade", static_cast<void*>(SceneCanvas(scene)),
            {ToArgWord(static_cast<Drawable*>(slot->sprite.get())), ToArgWord(static_cast<Drawable*>(oldSprite.get())),
             static_cast<ArgWord>(slot->priority), time, 1}) != 0) {
        return 5;
    }
    (void)oldSprite.release();  // the effect deletes it; its claim frees the image
    // The slot's new sprite remains owned by the slot; just the old one has been handed to the
    // effect.
    return 0;
}

// Puts the sprite straight at the end of a path without running it, by calling the plugin's assist
// function for the end values. Returns 1 for no slot, 2 for no sprite, -2 for no assist function,
// or the function's own nonzero result.
int TgsScene::ApplySpPanime(int index, const char* path, int scene, int group) {
    FinishTransition();
    SpriteSlotRecord* slot = GetSpriteSlotRecord(index, scene, group);
    if (slot == nullptr) return 1;
    if (!slot->sprite) return 2;
    KillEffectSlot(slot->effect);
    slot->pendingKind = 0;
    PluginAssistFunc assist = deps_.effects != nullptr ? deps_.effects->FindAssistFunc("sp_panime") : nullptr;
    if (assist == nullptr) return -2;
    PathEnd e;
    const int r = assist(1, ToArgWord(static_cast<Drawable*>(slot->sprite.get())), ToArgWord(path), ToArgWord(&e.x),
                         ToArgWord(&e.y), ToArgWord(&e.alpha), ToArgWord(&e.order), ToArgWord(&e.zoom),
                         ToArgWord(&e.angle), ToArgWord(&e.pivotX), ToArgWord(&e.pivotY));
    if (r != 0) return r;
    // This call has no pointer for the transformed flag, so a nonzero zoom or angle stands in for
    // it.
    TakeEnd(slot, e, e.zoom != 0.0F || e.angle != 0.0F);
    if (e.order == 1) BringSpriteToFront(index, scene, group, true);
    if (e.order == 2) SendSpriteToBack(index, scene, group, true);
    return 0;
}

// Starts the path as an effect, or jumps to its end through ApplySpPanime. Errors from the jump
// are raised by 4, so its 1 comes out as 5 and its -2 as 2.
int TgsScene::SpPanime(int index, const char* path, int32_t p2, int scene, int group, bool loop) {
    FinishTransition();
    SpriteSlotRecord* slot = GetSpriteSlotRecord(index, scene, group);
    if (slot == nullptr) return 1;
    if (!slot->sprite) return 2;
    // A looping path must fit pendingText with its terminating zero. Checking before the kill
    // means that a refused path leaves the current effect running.
    if (loop && path != nullptr && std::strlen(path) >= sizeof slot->pendingText) return 3;
    // A looping path is part of the picture: it runs even while skipping.
    const bool skip = !loop && IsSkipping();
    KillEffectSlot(slot->effect);
    slot->pendingKind = 0;
    if (!skip && settings.effectsEnabled) {
        SetPathPriorities(group);
        if (StartNamedEffect(slot->effect, "sp_panime", static_cast<void*>(SceneCanvas(scene)),
                             {ToArgWord(static_cast<Drawable*>(slot->sprite.get())), ToArgWord(path), p2, loop ? 1 : 0,
                              loop ? 0 : 1}) != 0) {
            return 4;
        }
        PathEnd e;
        // The end is asked for right after the start, so the slot already holds the final
        // position, alpha and order while the picture is still moving.
        QueryPathEnd(slot->effect.Get(), &e);
        TakeEnd(slot, e, e.transformed != 0.0F);
        if (e.order == 1) BringSpriteToFront(index, scene, group, false);
        if (e.order == 2) SendSpriteToBack(index, scene, group, false);
    } else {
        const int r = ApplySpPanime(index, path, scene, group);
        if (r != 0) return r + 4;
    }
    // Recorded whether the path runs or was just applied, so a loop is remembered even with
    // effects off. Kind 1 is what StopSpriteEffect and WaitSpriteEffect look for.
    if (loop) {
        slot->pendingKind = 1;
        CopyField(slot->pendingText, path);
        slot->pendingArgument = p2;
    }
    return 0;
}

// Replaces the picture and moves it along a path in one effect. Returns 1 for bad arguments, 2 for
// no sprite, 3 when the same untoned picture is already shown, 4 when the image fails and 5 when
// the effect does not start. Errors from the jump when skipping are raised by 5.
int TgsScene::SpChange(int index, const char* name, const char* path, int32_t c3, int32_t c4, bool toFront,
                       int sizeMode, int scene, int group) {
    FinishTransition();
    SpriteSlotRecord* slot = GetSpriteSlotRecord(index, scene, group);
    if (slot == nullptr || name == nullptr || c3 > 2) return 1;
    if (!slot->sprite) return 2;
    UnshareSpriteImage(scene, slot, Partner(slot, scene, group, index));
    if (SameName(name, slot->name) && slot->tone == 0) return 3;
    KillEffectSlot(slot->effect);
    slot->pendingKind = 0;
    // Size and character must be read before SetSpriteImage overwrites the slot's name and
    // character.
    const int oldSize = SizeValue(SizeLetter(slot->name));
    const int32_t oldCharacter = slot->character;
    std::unique_ptr<SceneSprite> oldSprite = std::move(slot->sprite);
    SceneImagePtr oldImage = std::move(slot->image);
    if (SetSpriteImage(index, name, scene, group, toFront) > 0) return 4;
    int32_t sizeFlag = sizeMode;
    // From 2 up the flag is worked out here: same character, known new size, different from the
    // old. Going from a name ending in S to one ending in M compares 2 with 3 and gives 1; a new
    // name without a size letter gives 0. Lower modes are passed on unchanged.
    if (sizeMode >= 2) {
        const int newSize = SizeValue(SizeLetter(slot->name));
        sizeFlag = slot->character == oldCharacter && newSize != oldSize && newSize != 0 ? 1 : 0;
    }
    if (IsSkipping() || !settings.effectsEnabled) {
        // Frees the old sprite before the new one is put at the path's end, as no effect will take
        // it over.
        oldSprite.reset();
        const int r = ApplySpPanime(index, path, scene, group);
        return r != 0 ? r + 5 : 0;
    }
    SetPathPriorities(group);
    if (StartNamedEffect(
            slot->effect, "sp_change", static_cast<void*>(SceneCanvas(scene)),
            {ToArgWord(static_cast<Drawable*>(slot->sprite.get())), ToArgWord(static_cast<Drawable*>(oldSprite.get())),
             ToArgWord(path), c3, static_cast<ArgWord>(slot->priority), sizeFlag, c4, 1}) != 0) {
        return 5;
    }
    (void)oldSprite.release();
    PathEnd e;
    QueryPathEnd(slot->effect.Get(), &e);
    // The unchanged zoom is 1.0 in this test, whereas ApplySpPanime treats 0 as no zoom.
    TakeEnd(slot, e, e.zoom != 1.0F || e.angle != 0.0F);
    if (e.order == 1) BringSpriteToFront(index, scene, group, false);
    if (e.order == 2) SendSpriteToBack(index, scene, group, false);
    return 0;
}

// Places a parts effect at an anchor found in the picture's extra data. Returns 1 for no slot, 2
// for no image, 3 for a character outside 0 to 7 and 4 when the effect does not start. The
// previous effect is already gone when 3 is returned.
int TgsScene::SpPartsFromTable(int index, int32_t number, int scene, int group, bool keep) {
    FinishTransition();
    SpriteSlotRecord* slot = GetSpriteSlotRecord(index, scene, group);
    if (slot == nullptr) return 1;
    if (!slot->image) return 2;
    KillEffectSlot(slot->effect);
    slot->pendingKind = 0;
    if (slot->character < 0 || slot->character > 7) return 3;
    const char letter = SizeLetter(slot->name);
    // The size letter picks the block of tables: number 5 gives 25 for S, 85 for X and 45 for the
    // rest, hence "SYS/CA025.TXT" for S.
    const int32_t table = (letter == 'S' ? 20 : letter == 'X' ? 80 : 40) + number;
    char tableName[32];
    std::snprintf(tableName, sizeof tableName, "SYS/CA0%02d.TXT", static_cast<int>(table));
    PartsAnchor anchor;
    // Without a matching entry the default PartsAnchor stands.
    if (auto a = FindPartsAnchor(slot->image->GetExtraData(), slot->image->GetExtraDataSize(), table)) anchor = *a;
    // Kept parts are shown even while skipping, since they stay with the picture; passing ones are
    // left out.
    if ((keep || !IsSkipping()) && settings.effectsEnabled && slot->sprite) {
        double zoom = 1.0;
        double ax = anchor.x, ay = anchor.y;
        if (slot->zoom != 0.0F || slot->angle != 0) {
            // The parts follow the picture's zoom about its pivot.
            zoom = slot->zoom != 0.0F ? slot->zoom : 1.0;
            ax = slot->pivotX + (ax - slot->pivotX) * zoom;
            ay = slot->pivotY + (ay - slot->pivotY) * zoom;
        }
        ArgWord zoomLow = 0, zoomHigh = 0;
        // The effect's arguments are single words, so the double travels as two.
        DoubleToWords(zoom, &zoomLow, &zoomHigh);
        // Priority less 1 puts the parts just in front of their sprite, within the gap of 100 to
        // its neighbour.
        if (StartNamedEffect(
                slot->effect, "sp_parts", static_cast<void*>(SceneCanvas(scene)),
                {ToArgWord(tableName), SaturateToInt32(int64_t{SaturateToInt32(ax)} + slot->sprite->GetX()),
                 SaturateToInt32(int64_t{SaturateToInt32(ay)} + slot->sprite->GetY()),
                 static_cast<ArgWord>(slot->priority) - 1, keep ? 1 : 0, zoomLow, zoomHigh, keep ? 0 : 1, 0, 0}) != 0) {
            return 4;
        }
    }
    // Recorded even when nothing was started, for instance with effects off. The number is stored,
    // not the table, so the size letter can be applied afresh.
    if (keep) {
        slot->pendingKind = 2;
        slot->pendingArgument = number;
    }
    return 0;
}

// Returns 3 for no slot, 0 when nothing runs and 2 when a kept effect was ended; otherwise the
// result comes from WaitEffectSlot.
int TgsScene::WaitSpriteEffect(int index, bool skippable, int scene, int group) {
    SpriteSlotRecord* slot = GetSpriteSlotRecord(index, scene, group);
    if (slot == nullptr) return 3;
    if (!slot->effect) return 0;
    if (slot->pendingKind != 0) {
        // A kept path or parts table never ends by itself.
        KillEffectSlot(slot->effect);
        slot->pendingKind = 0;
        return 2;
    }
    return WaitEffectSlot(slot->effect, skippable);
}

// A looping path can be told to stop and left in its slot; other effects are killed outright, as
// are loops when atOnce is set.
int TgsScene::StopSpriteEffect(int index, int scene, int group, bool atOnce) {
    FinishTransition();
    SpriteSlotRecord* slot = GetSpriteSlotRecord(index, scene, group);
    if (slot == nullptr) return 1;
    const int32_t pending = slot->pendingKind;
    // With the kind cleared, a later WaitSpriteEffect waits for the path to finish instead of
    // killing it. The old value is saved first because the choice below depends on it.
    slot->pendingKind = 0;
    if (atOnce || pending != 1) {
        KillEffectSlot(slot->effect);
        return 0;
    }
    // The task list is asked first because the slot may still point to a task that has already
    // left it.
    if (!slot->effect || deps_.effectTasks == nullptr || !deps_.effectTasks->Contains(slot->effect.task)) return 1;
    return CommandEffect(slot->effect.Get(), {0});
}

// A negative number means the current window. The result is -1 without windows or outside 0 to
// kWindows - 1, so callers can index windowSlots_ with what remains.
int TgsScene::WindowIndex(int window) {
    if (deps_.windows == nullptr) return -1;
    const int w = window < 0 ? deps_.windows->CurrentWindow() : window;
    return w >= 0 && w < kWindows ? w : -1;
}

// Runs a path on a window and, in a second slot, on its plate. Returns 1 for no window, 2 when the
// window refuses motion and 3 when the path does not start; errors from ApplyWindowPanime are
// raised by 3.
int TgsScene::WindowPanime(const char* path, int32_t p1, int window) {
    FinishTransition();
    const int w = WindowIndex(window);
    if (w < 0) return 1;
    SceneWindows& windows = *deps_.windows;
    if (windows.RefusesMotion(w)) return 2;
    Drawable* drawable = windows.WindowDrawable(w);
    Drawable* plate = windows.PlateDrawable(w);
    KillWindowMotion(w);
    if (IsSkipping() || !settings.effectsEnabled || drawable == nullptr) {
        const int r = ApplyWindowPanime(path, w);
        return r != 0 ? r + 3 : 0;
    }
    // The path's presets start from where the window is now.
    if (ImageSurface* image = windows.WindowImage(w)) {
        image->SetOffsetX(drawable->GetX());
        image->SetOffsetY(drawable->GetY());
    }
    // A window has no sprite group to be ordered in, so front and back are the same. Sprite paths
    // set both globals again before they start.
    gPathFrontPriority = gPathBackPriority = 10000;
    auto& slots = windowSlots_[static_cast<size_t>(w)];
    if (StartNamedEffect(slots[0], "sp_panime", static_cast<void*>(deps_.screen),
                         {ToArgWord(drawable), ToArgWord(path), p1, 0, 1}) != 0) {
        return 3;
    }
    PathEnd e;
    QueryPathEnd(slots[0].Get(), &e);
    const uint8_t mode = windows.AnchorMode(w);
    const int32_t width = windows.WindowWidth(w);
    // The path reports the left edge, while the anchor may be the middle or the right edge. With x
    // 100 and width 400, mode 0 gives 300, mode 2 gives 500 and other modes 100.
    const int32_t ax = SaturateToInt32(int64_t{e.x} + (mode == 0 ? width / 2 : mode == 2 ? width : 0));
    if (e.transformed != 0.0F) {
        windows.SetMotionEnd(w, e.zoom, SaturateToInt32(static_cast<double>(e.angle) * 512.0), e.pivotX, e.pivotY);
    }
    windows.SetAnchor(w, mode, ax, e.y);
    // The plate follows the same path, but its result is not checked: the command succeeds once
    // the window itself moves.
    if (plate != nullptr) {
        StartNamedEffect(slots[1], "sp_panime", static_cast<void*>(deps_.screen),
                         {ToArgWord(plate), ToArgWord(path), p1, 0, 1});
    }
    return 0;
}

// The window counterpart of ApplySpPanime: it sets the end state through the assist function and
// starts no effect. Zeros take the place of the alpha and order pointers, as neither is used for
// windows.
int TgsScene::ApplyWindowPanime(const char* path, int window) {
    const int w = WindowIndex(window);
    if (w < 0) return 1;
    SceneWindows& windows = *deps_.windows;
    if (windows.RefusesMotion(w)) return 2;
    PluginAssistFunc assist = deps_.effects != nullptr ? deps_.effects->FindAssistFunc("sp_panime") : nullptr;
    if (assist == nullptr) return -2;
    Drawable* drawable = windows.WindowDrawable(w);
    PathEnd e;
    const int r =
        assist(1, ToArgWord(drawable), ToArgWord(path), ToArgWord(&e.x), ToArgWord(&e.y), ArgWord{0}, ArgWord{0},
               ToArgWord(&e.zoom), ToArgWord(&e.angle), ToArgWord(&e.pivotX), ToArgWord(&e.pivotY));
    if (r != 0) return r;
    const uint8_t mode = windows.AnchorMode(w);
    const int32_t width = windows.WindowWidth(w);
    if (e.zoom != 0.0F || e.angle != 0.0F) {
        windows.SetMotionEnd(w, e.zoom, SaturateToInt32(static_cast<double>(e.angle) * 512.0), e.pivotX, e.pivotY);
    }
    windows.SetAnchor(w, mode, SaturateToInt32(int64_t{e.x} + (mode == 0 ? width / 2 : mode == 2 ? width : 0)), e.y);
    // The plate goes through the same path, but its end values are not asked for, since the anchor
    // is kept for the window alone.
    if (Drawable* plate = windows.PlateDrawable(w)) {
        assist(1, ToArgWord(plate), ToArgWord(path), ArgWord{0}, ArgWord{0}, ArgWord{0}, ArgWord{0}, ArgWord{0},
               ArgWord{0}, ArgWord{0}, ArgWord{0});
    }
    return 0;
}

int TgsScene::WaitWindowMotion(int window, bool skippable) {
    const int w = WindowIndex(window);
    if (w < 0) return 2;
    auto& slots = windowSlots_[static_cast<size_t>(w)];
    // Just the window's own path is waited for. The plate's is killed afterwards whatever the
    // result, so it does not outlast the window's motion.
    const int r = WaitEffectSlot(slots[0], skippable);
    KillEffectSlot(slots[1]);
    slots[0].task = nullptr;
    return r;
}

// WindowPanime calls this before starting a new path, so that two paths do not move the same
// window or plate at once.
void TgsScene::KillWindowMotion(int window) {
    const int w = WindowIndex(window);
    if (w < 0) return;
    KillEffectSlot(windowSlots_[static_cast<size_t>(w)][0]);
    KillEffectSlot(windowSlots_[static_cast<size_t>(w)][1]);
}

}  // namespace pmk
