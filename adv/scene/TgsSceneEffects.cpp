// Effects started by keyword on the backgrounds and in the screen slots.
#include <cstring>

#include "adv/scene/TgsScene.h"
#include "display/device/Canvas.h"
#include "display/scene/Layer.h"
#include "effects/background/ZoomView.h"
#include "effects/base/CanvasLookup.h"
#include "effects/base/EffectArgs.h"
#include "framework/core/Saturate.h"
#include "framework/core/TimerTaskList.h"
#include "resources/DcpObjectManager.h"
#include "resources/EffectObject.h"

namespace pmk {

namespace {

// Starts, replaces, waits for and ends keyword effects in slots that belong to a background or to
// a numbered screen position, and keeps records of what they leave behind. The usual path of a
// starter is to finish the running transition, free the target slot, pass padded argument words to
// the new effect and write the record after a good start. While the player skips or effects are
// off, several background effects apply their end view directly through an assist function. A
// slot's task pointer can outlast the task, so waits and commands look the task up in the task
// list before they use it.
void* TargetOf(Canvas* canvas) { return static_cast<void*>(canvas); }

// The limit counts bytes: 47 pass, 48 do not, and null counts as fitting. Callers test before they
// stop the old effect, so an overlong text leaves the slot as it was.
bool FitsText(const char* text) { return text == nullptr || std::strlen(text) < 48; }

}  // namespace

// The padded block is a local, so the effect has to read or copy the words before CommandV
// returns.
int CommandEffect(EffectObject* effect, std::initializer_list<ArgWord> args) {
    const PaddedArgs block(args);
    return effect->CommandV(block.words.data());
}

// Some queries answer through the return value, others write through addresses passed as words, as
// BgZoom and BgPanime do with their view and offset.
int QueryEffect(EffectObject* effect, std::initializer_list<ArgWord> args) {
    const PaddedArgs block(args);
    return effect->QueryV(block.words.data());
}

// Decides whether an effect is worth starting, while SkipRequestForWait decides whether a running
// wait is cut short; the two ask the host for different requests, 2 here and 3 there. Without a
// host nothing is skipped.
bool TgsScene::IsSkipping() {
    return deps_.host != nullptr && (deps_.host->IsSkipRequested(2) || deps_.host->IsSkipMode());
}

// Skip mode is tested first, so no request is asked for while the mode is on; IsSkipping asks in
// the opposite order.
bool TgsScene::SkipRequestForWait() {
    return deps_.host != nullptr && (deps_.host->IsSkipMode() || deps_.host->IsSkipRequested(3));
}

int TgsScene::StartNamedEffect(EffectSlot& slot, const char* keyword, void* target,
                               std::initializer_list<ArgWord> args) {
    const PaddedArgs block(args);
    return StartEffectWords(slot, keyword, target, block.words.data());
}

// Returns 0 once the effect sits in the slot, 1 when no object could be made for the keyword and 2
// when its set-up refused. On failure the slot keeps what it held. An effect already there is not
// killed here, so callers that want it gone free the slot first.
int TgsScene::StartEffectWords(EffectSlot& slot, const char* keyword, void* target, const ArgWord* words) {
    if (deps_.effects == nullptr) return 1;
    EffectObject* effect = deps_.effects->CreateObject(keyword);
    if (effect == nullptr) return 1;
    // Settled before SetupV so that the set-up already sees it. A boost state other than
    // kBoostAllowed is left alone.
    if (settings.noPriorityChanges && effect->BoostState() == EffectObject::kBoostAllowed) {
        effect->SetBoostState(EffectObject::kBoostNever);
    }
    // The slot has not taken the effect yet, so a refused one has to be released here or it would
    // leak.
    if (effect->SetupV(deps_.effectTasks, target, words) != 0) {
        effect->Release();
        return 2;
    }
    // An effect still fading out in the slot ends on its own: its end must not empty the slot
    // of the one that takes it now.
    if (slot.task != nullptr) slot.task->DetachOwnerLink();
    slot.task = effect;
    // The effect receives the address of the slot's own pointer, so the slot must stay where it is
    // in memory while the link lasts.
    effect->SetOwnerSlot(&slot.task);
    return 0;
}

// An empty slot is accepted, which lets callers free a slot without testing it.
void TgsScene::KillEffectSlot(EffectSlot& slot) {
    if (slot.task == nullptr) return;
    // Copied first because ending the task can empty slot.task through the owner link.
    TaskBase* task = slot.task;
    if (deps_.effectTasks != nullptr) deps_.effectTasks->Kill(task);
    // A task that is no longer listed leaves its link behind; forget it either way.
    slot.task = nullptr;
}

// Returns 0 when the effect has ended or the slot was empty, 1 when a skip request killed it, and
// -1 when there is no host or a frame pass returned 0. In the -1 case the effect stays in its
// slot.
int TgsScene::WaitEffectSlot(EffectSlot& slot, bool skippable) {
    // Skip requests count only after a pass, as in the transition wait: the press that ended the
    // page before is not this wait's.
    for (bool passed = false; slot.task != nullptr; passed = true) {
        // Looked up again in each round, since the frame pass before may have ended the task; a
        // stale pointer is dropped and counts as a normal end.
        if (deps_.effectTasks == nullptr || !deps_.effectTasks->Contains(slot.task)) {
            slot.task = nullptr;
            return 0;
        }
        if (passed && skippable && SkipRequestForWait()) {
            KillEffectSlot(slot);
            return 1;
        }
        if (deps_.host == nullptr || deps_.host->RunFramePass() == 0) return -1;
    }
    return 0;
}

// Ends what would disturb a change to this background: its own effect, the screen effects bound to
// the scene and, on request, its animation. The setters and starters for backgrounds call it
// before they touch the record.
void TgsScene::ClearBgEffects(int scene, bool stopAnime) {
    FinishTransition();
    BgSlotRecord& bg = Bg(scene);
    KillEffectSlot(bg.effect);
    const int s = SceneIndex(scene);
    for (int k = 0; k < kScreenSlots; ++k) {
        const ScreenEffectRecord& r = screenRecords_[static_cast<size_t>(k)];
        // These kinds store the scene index in args[0]. A BgRaster of variant 1 on scene 1 is
        // recorded as kind 5 with args[0] 1, so clearing scene 1 stops it and clearing scene 0
        // does not. Kind 8 keeps its scene in args[3] and is left running.
        const bool bound = (r.kind == 2 || (r.kind >= 4 && r.kind <= 7)) && SceneIndex(r.args[0]) == s;
        // Kind 9 comes from BgCross, which draws on the whole screen and records no scene, so it
        // is stopped whichever background is cleared.
        if (bound || r.kind == 9 || r.kind < 0) StopScreenEffect(k, true);
    }
    // Mode 1 is set by control codes 1 and 3. The call cannot circle back here with stopAnime set,
    // because code 4 does not go through SetBgColour and SetBgColour itself passes false.
    if (stopAnime && bg.animeEffect && bg.animeMode == 1) ControlBgAnime(scene, 4, 0, 0);
}

// Returns 0 after a kill, 1 for a bad slot or when nothing runs there, and otherwise the effect's
// own answer to the fade command.
int TgsScene::StopScreenEffect(int slot, bool atOnce) {
    if (slot < 0 || slot >= kScreenSlots) return 1;
    ScreenEffectRecord& r = screenRecords_[static_cast<size_t>(slot)];
    EffectSlot& effect = screenSlots_[static_cast<size_t>(slot)];
    const int kind = r.kind;
    // Cleared before the effect is gone, so IsScreenEffectInUse reports the slot as free while the
    // old effect still fades.
    r.kind = 0;
    // Even with atOnce, the higher kinds are asked to fade instead of being killed, as is a quake
    // whose first argument is not 0. Snow, kind 12, fades on the first call; a second call with
    // atOnce finds kind 0, which is below 3, and kills what is left of it.
    if (atOnce && (kind < 3 || (kind == 3 && r.args[0] == 0))) {
        KillEffectSlot(effect);
        return 0;
    }
    if (!effect || deps_.effectTasks == nullptr || !deps_.effectTasks->Contains(effect.task)) return 1;
    // It fades out on its own; the slot keeps it until it ends.
    return CommandEffect(effect.Get(), {0});
}

// Returns 1 when no effect runs in the slot and 2 when its kind takes no such command; in both
// cases the record stays unchanged.
int TgsScene::CommandScreenEffect(int slot, int32_t b1, int32_t b2) {
    FinishTransition();
    if (slot < 0 || slot >= kScreenSlots) return 1;
    ScreenEffectRecord& r = screenRecords_[static_cast<size_t>(slot)];
    EffectSlot& effect = screenSlots_[static_cast<size_t>(slot)];
    if (!effect || deps_.effectTasks == nullptr || !deps_.effectTasks->Contains(effect.task)) return 1;
    // Noise takes the two values bare, while the sprite parts and the particle kinds expect a
    // leading 1 before them.
    if (r.kind == 1) {
        CommandEffect(effect.Get(), {b1, b2});
    } else if (r.kind == 8 || (r.kind >= 10 && r.kind <= 13)) {
        CommandEffect(effect.Get(), {1, b1, b2});
    } else {
        return 2;
    }
    // For the kinds accepted above, args[1] and args[2] hold the same two values that the starter
    // recorded, so the record follows the running effect.
    r.args[1] = b1;
    r.args[2] = b2;
    return 0;
}

// A slot number out of range counts as already finished and does not hold up the caller.
int TgsScene::WaitScreenEffect(int slot, bool skippable) {
    if (slot < 0 || slot >= kScreenSlots) return 0;
    return WaitEffectSlot(screenSlots_[static_cast<size_t>(slot)], skippable);
}

// Reads the record and not the task, so an effect recorded while effects are switched off counts
// as in use.
bool TgsScene::IsScreenEffectInUse(int32_t slot) {
    return slot >= 0 && slot < kScreenSlots && screenRecords_[static_cast<size_t>(slot)].kind != 0;
}

// Starts from a fresh record, so nothing of the slot's previous effect remains. The slot number
// must already be checked; the longest argument list passed is six values, from Quake and
// BgRaster.
void TgsScene::RecordScreen(int slot, int kind, std::initializer_list<int32_t> args, const char* text) {
    ScreenEffectRecord r;
    r.kind = kind;
    size_t i = 0;
    for (int32_t v : args) r.args[i++] = v;
    CopyField(r.text, text);
    screenRecords_[static_cast<size_t>(slot)] = r;
}

// The slot is emptied before the start and the record is written after it, so a failed start
// leaves the slot marked free. With effects switched off the record is still written, and the
// state does not depend on that setting.
int TgsScene::Noise(int slot, int32_t a, int32_t b, int32_t c) {
    FinishTransition();
    if (slot < 0 || slot >= kScreenSlots) return 1;
    StopScreenEffect(slot, true);
    if (settings.effectsEnabled &&
        StartNamedEffect(ScreenSlot(slot), "noise", TargetOf(deps_.screen), {a, 19900, b, c}) != 0) {
        return 2;
    }
    RecordScreen(slot, 1, {a, b, c});
    return 0;
}

// The sign of n picks the form. With n = 500 the quake goes into the scene's second effect slot
// and gets 500 as its fourth word; with n = -2 it goes into screen slot 2, gets 0 there and is
// recorded. The same convention holds for BgRaster, BgLoop and BgCross.
int TgsScene::Quake(int32_t swing, int32_t amplitudeX, int32_t amplitudeY, int32_t n, int32_t endFactor,
                    int32_t workImage, int32_t shakeCurrent, int32_t shakeNext, int scene, int32_t boost) {
    FinishTransition();
    const bool screenForm = n <= 0;
    if (screenForm && -n >= kScreenSlots) return 1;
    EffectSlot* slot = &FreedEffectSlot(n, Bg(scene).secondEffect);
    // The boost word is passed on for the background form; a screen quake gets 0.
    if (screenForm) boost = 0;
    if (settings.effectsEnabled &&
        StartNamedEffect(*slot, "quake", TargetOf(deps_.screen),
                         {swing, amplitudeX, amplitudeY, screenForm ? 0 : n, endFactor, workImage & 0xFF,
                          shakeCurrent & 0xFF, shakeNext & 0xFF, boost & 0xFF}) != 0) {
        return 2;
    }
    // Swing has to stay first in the record, because StopScreenEffect reads args[0] of kind 3 to
    // choose between killing and fading.
    if (screenForm) RecordScreen(-n, 3, {swing, amplitudeX, amplitudeY, workImage, shakeCurrent, shakeNext});
    return 0;
}

// Returns 1 for a bad variant or slot, 2 when the raster does not start and 3 when a haze does
// not.
int TgsScene::BgRaster(int scene, int variant, int32_t r2, int32_t r3, int32_t r4, int32_t n, int32_t r6, int32_t r7,
                       int32_t r8) {
    FinishTransition();
    const bool screenForm = n <= 0;
    if (variant < 0 || variant > 2 || (screenForm && -n >= kScreenSlots)) return 1;
    EffectSlot* slot = nullptr;
    if (screenForm) {
        StopScreenEffect(-n, true);
        slot = &ScreenSlot(-n);
    } else {
        // The background form clears the bound screen effects too, not just the slot it is about
        // to fill; an animation keeps running.
        ClearBgEffects(scene, false);
        slot = &Bg(scene).effect;
    }
    const int32_t duration = screenForm ? 0 : n;
    if (settings.effectsEnabled) {
        void* target = TargetOf(SceneCanvas(scene));
        if (variant == 0) {
            if (StartNamedEffect(*slot, "bg_rast", target, {r2, r3, r4, duration, r6, r7, r8}) != 0) return 2;
        } else {
            // The haze variants send this text in place of r2, though r2 is still recorded in the
            // screen form.
            const char* wave = variant == 1 ? "(1,0,10)" : "(1,0,20)";
            if (StartNamedEffect(*slot, "bg_haze", target, {ToArgWord(wave), r3, r4, duration, r6, r7, r8}) != 0) {
                return 3;
            }
        }
    }
    // Variants 0 to 2 become kinds 4 to 6, inside the range ClearBgEffects tests, which is why the
    // scene index must come first.
    if (screenForm) RecordScreen(-n, 4 + variant, {SceneIndex(scene), r2, r3, r4, r7, r8});
    return 0;
}

// For n of 0 or below, callers must have checked that -n is a valid screen slot, because
// ScreenSlot is indexed with it here. The background slot is then left untouched.
EffectSlot& TgsScene::FreedEffectSlot(int32_t n, EffectSlot& background) {
    if (n <= 0) {
        StopScreenEffect(-n, true);
        return ScreenSlot(-n);
    }
    KillEffectSlot(background);
    return background;
}

// Only the slot that takes the loop is freed; unlike BgRaster, other effects bound to the
// background keep running. The screen form is recorded as kind 7 with the scene first, so
// ClearBgEffects can find it.
int TgsScene::BgLoop(int scene, int32_t l1, int32_t l2, int32_t n) {
    FinishTransition();
    const bool screenForm = n <= 0;
    if (screenForm && -n >= kScreenSlots) return 1;
    EffectSlot* slot = &FreedEffectSlot(n, bgRecords_[0].effect);  // background slot 0's, whatever the scene
    if (settings.effectsEnabled &&
        StartNamedEffect(*slot, "bg_loop", TargetOf(SceneCanvas(scene)), {l1 & 0xFF, l2, screenForm ? 0 : n}) != 0) {
        return 2;
    }
    if (screenForm) RecordScreen(-n, 7, {SceneIndex(scene), l1, l2});
    return 0;
}

// Draws on the screen canvas and takes no scene, so its kind 9 record cannot be matched to a
// background.
int TgsScene::BgCross(int32_t c0, int32_t n, int32_t c2, int32_t c3) {
    FinishTransition();
    const bool screenForm = n <= 0;
    if (screenForm && -n >= kScreenSlots) return 1;
    EffectSlot* slot = &FreedEffectSlot(n, bgRecords_[0].effect);
    // c2 is cut to its low byte while c3 is turned into a plain 0 or 1: a value of 256 arrives as
    // 0 in the first case and as 1 in the second.
    if (settings.effectsEnabled && StartNamedEffect(*slot, "bg_cross", TargetOf(deps_.screen),
                                                    {c0, screenForm ? 0 : n, c2 & 0xFF, c3 != 0 ? 1 : 0}) != 0) {
        return 2;
    }
    if (screenForm) RecordScreen(-n, 9, {c0, c2, c3});
    return 0;
}

// The checks on kind, slot and text come before the old effect is stopped, so a refused call
// leaves it running.
int TgsScene::ParticleEffect(int slot, int kind, int32_t e2, int32_t e3, const char* text, int32_t f1, int32_t f2) {
    // The order fixes the recorded kinds: entry 2, snow, is stored as 12. CommandScreenEffect
    // accepts 10 to 13, so a further keyword needs that range widened as well.
    static constexpr const char* kKeywords[] = {"paper", "light", "snow", "rain"};
    FinishTransition();
    if (kind < 0 || kind > 3 || slot < 0 || slot >= kScreenSlots || !FitsText(text)) return 1;
    StopScreenEffect(slot, true);
    if (settings.effectsEnabled &&
        StartNamedEffect(ScreenSlot(slot), kKeywords[kind], TargetOf(deps_.screen),
                         {e2, 19950, 600, e3 & 0xFF, ToArgWord(text), f1 & 0xFF, f2 & 0xFF}) != 0) {
        return 2;
    }
    RecordScreen(slot, 10 + kind, {e2, f1, f2}, text);
    return 0;
}

// Here n of 0 or above names a screen slot and a negative n means the background, the reverse of
// Quake; BgPanime shares this convention. A scene of 2 or more draws on the whole screen.
int TgsScene::LayerParts(const char* table, int32_t priority, int scene, int32_t n, int32_t p4, int32_t p5,
                         int32_t p6) {
    FinishTransition();
    if (table == nullptr || table[0] == 0 || n >= kScreenSlots) return 1;
    const bool screenForm = n >= 0;
    const bool screenWide = scene >= 2;
    Canvas* canvas = screenWide ? deps_.screen : SceneCanvas(scene);
    // A double does not fit one argument word, so it travels as a low and a high half in two
    // neighbouring words.
    ArgWord zoomLow = 0, zoomHigh = 0;
    DoubleToWords(1.0, &zoomLow, &zoomHigh);
    // Both forms share this list, whose backing array lives until the function returns. The fifth
    // and eighth words are opposites and tell the effect which form it runs in.
    const std::initializer_list<ArgWord> args = {ToArgWord(table),
                                                 0,
                                                 0,
                                                 priority,
                                                 screenForm ? 1 : 0,
                                                 zoomLow,
                                                 zoomHigh,
                                                 screenForm ? 0 : 1,
                                                 p6 & 0xFF,
                                                 screenWide ? 1 : 0,
                                                 p4 & 0xFF,
                                                 p5 & 0xFF};
    if (screenForm) {
        // The length matters for the screen form alone, since that is where the text is copied
        // into a record.
        if (!FitsText(table)) return 3;
        StopScreenEffect(n, true);
        if (settings.effectsEnabled && StartNamedEffect(ScreenSlot(n), "sp_parts", TargetOf(canvas), args) != 0) {
            return 4;
        }
        RecordScreen(n, 8, {priority, p4, p5, screenWide ? 2 : SceneIndex(scene), p6}, table);
        return 0;
    }
    // Tested before the clearing, so a refused call leaves the background's effects running.
    if (p5 != 0) return 2;
    ClearBgEffects(scene, false);
    // This form keeps no record and has no end view, so a skipped call has nothing left to apply.
    if (IsSkipping() || !settings.effectsEnabled) return 0;
    return StartNamedEffect(Bg(scene).effect, "sp_parts", TargetOf(canvas), args) != 0 ? 4 : 0;
}

// Records a zoom-and-turn view: a stretch when it fits the picture, else a rotation.
static void RecordBlurView(BgSlotRecord& bg, int32_t x, int32_t y, int32_t w, int32_t h, double zoom) {
    // The callers pass width and height, while the record holds edges: 10, 20, 400, 300 becomes
    // 10, 20, 410, 320. A height of 0 marks a rotation, where view[0] = -1 says there is no
    // rectangle and a zoom other than 0 says there is a turn.
    bg.offsetX = bg.offsetY = 0;
    if (h != 0) {
        bg.view[0] = x;
        bg.view[1] = y;
        // Added in 64 bits and then held at the ends of the range, so a large x plus w cannot wrap
        // to a negative edge.
        bg.view[2] = SaturateToInt32(int64_t{x} + w);
        bg.view[3] = SaturateToInt32(int64_t{y} + h);
        bg.zoom = 0.0F;
    } else {
        bg.view[0] = -1;
        bg.zoom = static_cast<float>(zoom);
        bg.angle = w;  // the angle index
    }
}

// Puts the end view on the background without running the effect. Returns -2 when the assist
// function cannot be found, otherwise the assist's own code; the record changes only when that is
// 0.
int TgsScene::ApplyBgBlur(int scene, int32_t x, int32_t y, double zoom, double angle) {
    ClearBgEffects(scene, true);
    PluginAssistFunc assist = deps_.effects != nullptr ? deps_.effects->FindAssistFunc("bg_blur") : nullptr;
    if (assist == nullptr) return -2;
    ArgWord zl = 0, zh = 0, al = 0, ah = 0;
    DoubleToWords(zoom, &zl, &zh);
    DoubleToWords(angle, &al, &ah);
    int32_t vx = 0, vy = 0, vw = 0, vh = 0;
    // The assist takes words, so both doubles go in as halves and the four results come back
    // through the addresses of the locals.
    const int r = assist(ToArgWord(GetItemOwner(SceneCanvas(scene))), x, y, zl, zh, al, ah, ToArgWord(&vx),
                         ToArgWord(&vy), ToArgWord(&vw), ToArgWord(&vh));
    if (r != 0) return r;
    RecordBlurView(Bg(scene), vx, vy, vw, vh, zoom);
    return 0;
}

int TgsScene::ApplyBgBlurText(int scene, int32_t x, int32_t y, const char* zoomText, const char* angleText) {
    return ApplyBgBlur(scene, x, y, TextToDouble(zoomText, 1.0), TextToDouble(angleText, 0.0));
}

namespace {

// A text operand travels as its address, so the string has to live as long as the effect may read
// it.
ArgWord WordOf(const TgsOpValue& v) { return v.isText ? ToArgWord(v.text) : static_cast<ArgWord>(v.value); }

// A list that is too short and an operand that is a number both give null, so the callers need no
// length check.
const char* TextOf(const std::vector<TgsOpValue>& words, size_t k) {
    return k < words.size() && words[k].isText ? words[k].text : nullptr;
}

}  // namespace

// With keep, the end view becomes the background's recorded state; without it the effect leaves no
// trace in the record. Returns 1 when the start fails and -1 when the wait is broken off; a wait
// ended by skipping counts as success.
int TgsScene::BgBlur(int scene, int32_t x, int32_t y, const std::vector<TgsOpValue>& words, bool keep, bool wait,
                     bool skippable) {
    // words: b3, b4, zoom text, angle text, b7 to b15.
    FinishTransition();
    ClearBgEffects(scene, false);
    const char* zoomText = TextOf(words, 2);
    const char* angleText = TextOf(words, 3);
    if (IsSkipping() || !settings.effectsEnabled) {
        if (keep) ApplyBgBlurText(scene, x, y, zoomText, angleText);
        return 0;
    }
    PaddedArgs args({0, x, y});
    for (size_t k = 0; k < words.size() && k + 3 < PaddedArgs::kWords - 1; ++k) args.words[k + 3] = WordOf(words[k]);
    // The keep flag follows the last operand. With the 13 operands b3 to b15 it lands at index 16,
    // after the three leading words.
    args.words[3 + words.size()] = keep ? 1 : 0;
    BgSlotRecord& bg = Bg(scene);
    if (StartEffectWords(bg.effect, "bg_blur", TargetOf(SceneCanvas(scene)), args.words.data()) != 0) return 1;
    if (keep) {
        // The end centre, zoom and turn are the ones asked for.
        const double zoom = TextToDouble(zoomText, 1.0);
        int32_t vx = 0, vy = 0, vw = 0, vh = 0;
        // Recorded before the wait, so the state is already right when the wait is cut short. When
        // no view can be computed the old record stays.
        if (ComputeZoomRotateView(SceneLayer(scene), x, y, zoom, TextToDouble(angleText, 0.0), &vx, &vy, &vw, &vh) ==
            0) {
            RecordBlurView(bg, vx, vy, vw, vh, zoom);
        }
        if (wait) return WaitEffectSlot(bg.effect, skippable) < 0 ? -1 : 0;
    }
    return 0;
}

// Like BgBlur, but along a list of points, the last of which gives the end view. That is why the
// list is parsed only when the view is to be kept.
int TgsScene::BgBlurPath(int scene, const char* points, const std::vector<TgsOpValue>& words, bool keep, bool wait,
                         bool skippable) {
    // words: c2 to c11.
    FinishTransition();
    std::vector<ZoomPoint> parsed;
    // Comes before the clearing, so a bad list stops no background effect, and it guarantees that
    // parsed.back() exists wherever keep is set.
    if (keep && ParseZoomPointList(points, &parsed) < 1) return 2;
    ClearBgEffects(scene, false);
    if (IsSkipping() || !settings.effectsEnabled) {
        if (keep)
            ApplyBgBlur(scene, SaturateToInt32(parsed.back().x), SaturateToInt32(parsed.back().y), parsed.back().zoom,
                        0.0);
        return 0;
    }
    PaddedArgs args({ToArgWord(points)});
    for (size_t k = 0; k < words.size() && k + 1 < PaddedArgs::kWords - 1; ++k) args.words[k + 1] = WordOf(words[k]);
    // With the ten operands c2 to c11 the keep flag lands at index 11, behind the point list and
    // the operands.
    args.words[1 + words.size()] = keep ? 1 : 0;
    BgSlotRecord& bg = Bg(scene);
    if (StartEffectWords(bg.effect, "bg_blur", TargetOf(SceneCanvas(scene)), args.words.data()) != 0) return 1;
    if (keep) {
        int32_t vx = 0, vy = 0, vw = 0, vh = 0;
        const ZoomPoint& end = parsed.back();
        if (ComputeZoomRotateView(SceneLayer(scene), SaturateToInt32(end.x), SaturateToInt32(end.y), end.zoom, 0.0, &vx,
                                  &vy, &vw, &vh) == 0) {
            RecordBlurView(bg, vx, vy, vw, vh, end.zoom);
        }
        if (wait) return WaitEffectSlot(bg.effect, skippable) < 0 ? -1 : 0;
    }
    return 0;
}

// Holds the script until the animation enters a loop or stops playing. Returns -1 when the passes
// break off, otherwise 0, also when there is no animation to wait for.
int TgsScene::SyncBgAnime(int scene) {
    FinishTransition();
    BgSlotRecord& bg = Bg(scene);
    if (!bg.animeEffect || bg.animeSection < 0) return 0;
    EffectObject* anime = bg.animeEffect.Get();
    if (QueryEffect(anime, {1}) != 0) return 0;  // already inside a loop
    // The restore position moves to the coming loop mark.
    const int32_t next = QueryEffect(anime, {4});
    if (next >= 0) {
        bg.animeRecord = next;
    } else {
        // No loop mark lies ahead, so the restore position becomes the start of the section that
        // query 5 names; without such a section there is no wait.
        const int32_t section = QueryEffect(anime, {5});
        if (section < 0) return 0;
        bg.animeSection = section;
        bg.animeRecord = 0;
    }
    // The effect is looked up again before each query, because the frame pass may have ended it.
    while (bg.animeEffect && deps_.effectTasks != nullptr && deps_.effectTasks->Contains(bg.animeEffect.task) &&
           QueryEffect(bg.animeEffect.Get(), {0}) == 1 && QueryEffect(bg.animeEffect.Get(), {1}) == 0) {
        if (deps_.host == nullptr || deps_.host->RunFramePass() == 0) return -1;
    }
    return 0;
}

// Works out the end offset without playing the effect. With view[0] at -1 and zoom at 0 the offset
// alone describes where the background lies.
int TgsScene::ApplyBgPanime(const char* path, int scene) {
    ClearBgEffects(scene, true);
    PluginAssistFunc assist = deps_.effects != nullptr ? deps_.effects->FindAssistFunc("bg_panime") : nullptr;
    if (assist == nullptr) return -2;
    int32_t x = 0, y = 0;
    const int r = assist(ToArgWord(GetItemOwner(SceneCanvas(scene))), ToArgWord(path), ToArgWord(&x), ToArgWord(&y));
    if (r != 0) return r;
    BgSlotRecord& bg = Bg(scene);
    bg.offsetX = x;
    bg.offsetY = y;
    bg.view[0] = -1;
    bg.zoom = 0.0F;
    return 0;
}

int TgsScene::BgPanime(int scene, const char* path, int32_t p2, int32_t p3, int32_t p4, int32_t p5, int32_t n) {
    FinishTransition();
    if (path == nullptr || path[0] == 0 || n >= kScreenSlots) return 1;
    const bool screenForm = n >= 0;
    const std::initializer_list<ArgWord> args = {
        ToArgWord(path), p2, p3 & 0xFF, p4 & 0xFF, p5 & 0xFF, screenForm ? 1 : 0, screenForm ? 0 : 1};
    if (screenForm) {
        if (!FitsText(path)) return 2;
        StopScreenEffect(n, true);
        if (settings.effectsEnabled &&
            StartNamedEffect(ScreenSlot(n), "bg_panime", TargetOf(SceneCanvas(scene)), args) != 0) {
            return 3;
        }
        RecordScreen(n, 2, {SceneIndex(scene), p2, p3, p4}, path);
        return 0;
    }
    ClearBgEffects(scene, false);
    if (IsSkipping() || !settings.effectsEnabled) {
        const int r = ApplyBgPanime(path, scene);
        // Moves the error codes up by 4, so a missing assist function, -2, is returned as 2.
        return r != 0 ? r + 4 : 0;
    }
    BgSlotRecord& bg = Bg(scene);
    if (StartNamedEffect(bg.effect, "bg_panime", TargetOf(SceneCanvas(scene)), args) != 0) return 3;
    // Seeded with the present offset, so a query that writes nothing leaves the record unchanged.
    int32_t x = bg.offsetX, y = bg.offsetY;
    QueryEffect(bg.effect.Get(), {ToArgWord(&x), ToArgWord(&y)});
    bg.offsetX = x;
    bg.offsetY = y;
    bg.view[0] = -1;
    bg.zoom = 0.0F;
    return 0;
}

int TgsScene::ApplyBgZoom(int32_t x, int32_t y, const char* zoomText, int scene) {
    ClearBgEffects(scene, true);
    PluginAssistFunc assist = deps_.effects != nullptr ? deps_.effects->FindAssistFunc("bg_zoom") : nullptr;
    if (assist == nullptr) return -2;
    int32_t vx = 0, vy = 0, vw = 0, vh = 0;
    const int r = assist(ToArgWord(GetItemOwner(SceneCanvas(scene))), x, y, ToArgWord(zoomText), ToArgWord(&vx),
                         ToArgWord(&vy), ToArgWord(&vw), ToArgWord(&vh));
    if (r != 0) return r;
    BgSlotRecord& bg = Bg(scene);
    bg.offsetX = bg.offsetY = 0;
    bg.zoom = 0.0F;
    Layer* layer = SceneLayer(scene);
    // A rectangle is recorded only when the layer has a work image, the same test SetBgViewRect
    // uses to see that a stretch took hold.
    if (layer != nullptr && layer->GetWorkImage() != nullptr) {
        bg.view[0] = vx;
        bg.view[1] = vy;
        bg.view[2] = SaturateToInt32(int64_t{vx} + vw);
        bg.view[3] = SaturateToInt32(int64_t{vy} + vh);
    } else {
        bg.view[0] = -1;
    }
    return 0;
}

// The view is recorded right after the start, not when the movement ends, so the record does not
// depend on how long the effect runs.
int TgsScene::BgZoom(int scene, int32_t x, int32_t y, const char* zoomText, const char* easing, int32_t duration) {
    FinishTransition();
    ClearBgEffects(scene, false);
    if (IsSkipping() || !settings.effectsEnabled) {
        ApplyBgZoom(x, y, zoomText, scene);
        return 0;
    }
    BgSlotRecord& bg = Bg(scene);
    if (StartNamedEffect(bg.effect, "bg_zoom", TargetOf(SceneCanvas(scene)),
                         {x, y, ToArgWord(zoomText), ToArgWord(easing), duration}) != 0) {
        return 1;
    }
    int32_t v[4] = {};
    QueryEffect(bg.effect.Get(), {ToArgWord(&v[0]), ToArgWord(&v[1]), ToArgWord(&v[2]), ToArgWord(&v[3])});
    bg.offsetX = bg.offsetY = 0;
    bg.zoom = 0.0F;
    bg.view[0] = v[0];
    bg.view[1] = v[1];
    // The query gives a corner and a size, the record wants edges: 100, 50, 512, 288 is stored as
    // 100, 50, 612, 338.
    bg.view[2] = v[0] + v[2];
    bg.view[3] = v[1] + v[3];
    return 0;
}

int TgsScene::BgRot(int scene, int32_t angle, const char* zoomText, int32_t x, int32_t y, const char* easing,
                    int32_t duration) {
    FinishTransition();
    ClearBgEffects(scene, false);
    if (IsSkipping() || !settings.effectsEnabled) {
        ApplyBgRot(angle, zoomText, x, y, scene);
        return 0;
    }
    BgSlotRecord& bg = Bg(scene);
    if (StartNamedEffect(bg.effect, "bg_rot", TargetOf(SceneCanvas(scene)),
                         {x, y, angle, ToArgWord(zoomText), ToArgWord(easing), duration}) != 0) {
        return 1;
    }
    // Fills the same fields as ApplyBgRot, so a played and a skipped rotation are recorded alike.
    // The offsets hold the point passed to the rotation.
    bg.angle = angle;
    bg.zoom = static_cast<float>(TextToDouble(zoomText, 1.0));
    bg.offsetX = x;
    bg.offsetY = y;
    bg.view[0] = -1;
    return 0;
}

// Replaces the scene's animation; a null or empty name just removes it. Returns 1 when the data
// cannot be loaded and 2 when the effect does not start.
int TgsScene::BgAnime(const char* name, int32_t section, int32_t record, int scene) {
    FinishTransition();
    BgSlotRecord& bg = Bg(scene);
    CopyField(bg.animeName, name);
    bg.animeMode = 0;
    if (section < 0) section = 0;
    ClearBgEffects(scene, false);
    // The effect was given a plain pointer to the data, so it has to end before the data is freed.
    KillEffectSlot(bg.animeEffect);
    bg.anime.reset();
    if (name == nullptr || name[0] == 0) return 0;
    auto data = std::make_unique<QadAnimationData>();
    if (data->Load(name) != 0) return 1;
    if (StartNamedEffect(bg.animeEffect, "bg_anime", TargetOf(SceneCanvas(scene)),
                         {ToArgWord(data.get()), ToArgWord("ANIME"), section, record, 0, 0}) != 0) {
        return 2;
    }
    // Ownership moves only after a good start. The move keeps the object's address, so the pointer
    // handed to the effect stays valid; on a failed start the local frees the data.
    bg.anime = std::move(data);
    bg.animeSection = section;
    bg.animeRecord = record;
    return 0;
}

// Returns 1 for an unknown code and 2 without an animation, otherwise 0, even when the effect
// refuses the command.
int TgsScene::ControlBgAnime(int scene, int code, int32_t b, int32_t c) {
    FinishTransition();
    if (code < 0 || code > 6) return 1;
    BgSlotRecord& bg = Bg(scene);
    if (!bg.animeEffect) return 2;
    const bool stored = bg.animeSection >= 0;
    // The colour change clears the picture behind the animation and has to come before the
    // command, since it can end effects.
    if (code == 1) {
        SetBgColour(0, scene);
        bg.animeMode = 1;
    } else if (code == 3) {
        bg.animeMode = 1;
    } else if (code == 0 || code == 2 || code == 4) {
        if (stored) {
            bg.animeMode = 0;
            if (b < 0) b = 0;
        } else if (code == 0) {
            bg.animeMode = 0;
        }
    }
    // SetBgColour may have ended the effect through its own clearing.
    if (!bg.animeEffect) return 0;
    const int r = CommandEffect(bg.animeEffect.Get(), {code, b, c});
    // Only an accepted code 0 moves the restore position. A b of -3 was raised to 0 above, and
    // that 0 is what gets sent and stored.
    if (r == 0 && code == 0 && stored) {
        bg.animeSection = b;
        bg.animeRecord = c;
    }
    return 0;
}

// Mode 0 is set first, which keeps a later ClearBgEffects from stopping this animation.
int TgsScene::WaitBgAnime(int scene, bool skippable) {
    FinishTransition();
    BgSlotRecord& bg = Bg(scene);
    bg.animeMode = 0;
    for (bool passed = false; bg.animeEffect; passed = true) {
        if (deps_.effectTasks == nullptr || !deps_.effectTasks->Contains(bg.animeEffect.task)) return 0;
        if (QueryEffect(bg.animeEffect.Get(), {0}) != 1) return 0;
        if (passed && skippable && SkipRequestForWait()) {
            // A skip sends command 4 and does not kill the effect, so the animation stays in its
            // slot, unlike in WaitEffectSlot.
            CommandEffect(bg.animeEffect.Get(), {4});
            return 1;
        }
        if (deps_.host == nullptr || deps_.host->RunFramePass() == 0) return -1;
    }
    return 0;
}

}  // namespace pmk
