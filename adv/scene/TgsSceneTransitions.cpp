// Scene changes: named transitions on the screen canvas, immediate changes
// while skipping, changes through a colour, and the records' exchange.
#include <cstdio>
#include <utility>

#include "adv/scene/TgsScene.h"
#include "display/device/Canvas.h"
#include "display/scene/DrawList.h"
#include "display/scene/Layer.h"
#include "display/scene/Sprite.h"
#include "resources/TcpObjectManager.h"
#include "resources/TransitionObject.h"

namespace pmk {

namespace {

// A time of 0 selects the default of 1000; other values, negative ones included, pass through
// unchanged.
int32_t OrDefault(int32_t time) { return time == 0 ? 1000 : time; }

}  // namespace

// Returns 0 once the canvas runs the transition, 1 without a canvas, 2 when no transition could be
// created, and 3 when the canvas refuses it. The records stay untouched here, so the caller must
// follow success with OnTransitionStarted, and failure with its own fallback.
int TgsScene::StartNamedTransition(Canvas* canvas, const char* keyword, int type, bool apply,
                                   std::initializer_list<ArgWord> args) {
    if (canvas == nullptr) return 1;
    if (deps_.transitions == nullptr) return 2;
    const PaddedArgs block(args);
    TransitionObject* t = deps_.transitions->CreateObjectWithArgs(canvas, keyword, block.words.data());
    if (t == nullptr) return 2;
    // Only a refused transition is released here; after success the canvas is the one using it.
    if (canvas->BeginTransition(t, type, apply, !settings.noPriorityChanges) != 0) {
        t->Release();
        return 3;
    }
    return 0;
}

// The records change sides as soon as the transition starts, not when it ends, so from here on
// slot 0 describes the incoming scene. The sprite groups follow only for a sceneChange of 1.
void TgsScene::OnTransitionStarted() {
    transitionRunning_ = 1;
    SwapBgSlots();
    if (sceneChange == 1) SwapSpriteGroups();
}

// The change without a transition. It exchanges what the screen and the back canvas show and swaps
// the records in the same call, so that record side and canvas side keep matching. A sceneChange
// of 2 moves the backgrounds alone and leaves the sprites where they are.
void TgsScene::CompleteSceneChange() {
    if (deps_.screen != nullptr) {
        if (sceneChange == 2) {
            deps_.screen->SwapBackgrounds(deps_.back);
        } else {
            deps_.screen->ExchangeLayers(deps_.back);
        }
    }
    SwapBgSlots();
    if (sceneChange == 1) SwapSpriteGroups();
}

// Ends a running transition early with the apply setting the canvas holds for it, so the outcome
// is the one chosen at its start. The callers that start a scene change run this first, because a
// new change must begin from settled slots. It also forgets an endless quake.
void TgsScene::FinishTransition() {
    if (transitionRunning_ != 0 && deps_.screen != nullptr && deps_.screen->IsTransitioning()) {
        deps_.screen->EndTransition(deps_.screen->GetApplyAtEnd());
    }
    transitionRunning_ = 0;
    quake_.active = 0;
}

// Returns 0 when the transition is over or an endless quake was ended, 1 when a skip request cut
// it short, and -1 when there is no host or its frame pass returned 0.
int TgsScene::WaitTransition(bool skippable) {
    if (quake_.active != 0) {
        FinishTransition();  // an endless quake is never waited for
        return 0;
    }
    // A pass before each look: the click that ended the page before is still the input's
    // latest press until the next pass, and it must not end the transition the page led to.
    for (bool passed = false;; passed = true) {
        if (deps_.screen == nullptr || !deps_.screen->IsTransitioning()) {
            transitionRunning_ = 0;
            return 0;
        }
        if (passed && skippable && SkipRequestForWait()) {
            deps_.screen->EndTransition(deps_.screen->GetApplyAtEnd());
            // One more pass runs after the early end, before control returns to the caller.
            const int pass = deps_.host != nullptr ? deps_.host->RunFramePass() : 0;
            transitionRunning_ = 0;
            return pass == 0 ? -1 : 1;
        }
        // This exit leaves transitionRunning_ set, so a later FinishTransition can still end the
        // transition.
        if (deps_.host == nullptr || deps_.host->RunFramePass() == 0) return -1;
    }
}

// Keeps the last loaded image in rule_, with ruleNumber as its key, so asking for the same number
// again costs nothing.
int TgsScene::LoadRuleImage(int32_t number) {
    if (number == ruleNumber) return 0;
    char name[32];
    // Number 7 gives SYS\RULE007.OZG. Even the longest int32_t value needs 24 bytes with its NUL,
    // so the buffer is large enough.
    std::snprintf(name, sizeof name, "SYS\\RULE%03d.OZG", static_cast<int>(number));
    // The rule transition reads its levels from an 8-bit surface.
    if (rule_.LoadImage8(name, nullptr, 0, 0) != 0) {
        // Forgetting the number makes the next request load again instead of taking the failed
        // surface for a cached one.
        ruleNumber = -1;
        return 1;
    }
    // Both operations run once per load, since a cached number returns before reaching them.
    if (ruleMirror1) rule_.TvpglOp16(nullptr);
    if (ruleMirror2) rule_.TvpglOp14(nullptr);
    ruleNumber = number;
    return 0;
}

// The pattern the other scene changes follow: settle the previous transition, then either complete
// the change at once when skipping, or start the transition and swap the records. If the start
// fails, the change is still completed at once, and the error code is returned for information.
int TgsScene::Cross(int32_t time) {
    FinishTransition();
    sceneChange = 1;
    if (IsSkipping()) {
        CompleteSceneChange();
        return 0;
    }
    const int r = StartNamedTransition(deps_.screen, "cross", 1, true, {OrDefault(time)});
    if (r != 0) {
        CompleteSceneChange();
        return r;
    }
    OnTransitionStarted();
    return 0;
}

// The previous transition has to be finished before the image is loaded, because a rule transition
// is handed the address of rule_, which loading overwrites. The load comes before the skip test,
// so a missing image yields -1 even while skipping; the scene changes all the same.
int TgsScene::Rule(int32_t number, int32_t time, int32_t softEdge) {
    FinishTransition();
    sceneChange = 1;
    if (LoadRuleImage(number) != 0) {
        CompleteSceneChange();
        return -1;
    }
    if (IsSkipping()) {
        CompleteSceneChange();
        return 0;
    }
    // A softEdge of 0 or less becomes 32.
    const int r = StartNamedTransition(deps_.screen, "rule", 1, true,
                                       {OrDefault(time), ToArgWord(&rule_), softEdge > 0 ? softEdge : 32});
    if (r != 0) {
        CompleteSceneChange();
        return r;
    }
    OnTransitionStarted();
    return 0;
}

// With preExchange set, the layers are exchanged before the transition starts, and it is started
// with apply off so that they are not exchanged a second time at its end.
int TgsScene::Trans(int32_t t0, int32_t time, int32_t preExchange) {
    FinishTransition();
    sceneChange = 1;
    if (IsSkipping()) {
        CompleteSceneChange();
        return 0;
    }
    if (preExchange != 0 && deps_.screen != nullptr) deps_.screen->ExchangeLayers(deps_.screen->GetNextScene());
    const int r = StartNamedTransition(deps_.screen, "trans", 1, preExchange == 0, {OrDefault(time), t0, preExchange});
    if (r != 0) {
        // Undoes the exchange made above; otherwise CompleteSceneChange would start from layers
        // already exchanged.
        if (preExchange != 0 && deps_.screen != nullptr) deps_.screen->ExchangeLayers(deps_.screen->GetNextScene());
        CompleteSceneChange();
        return r;
    }
    OnTransitionStarted();
    return 0;
}

// Picks the keyword by index, for example 3 for "rotaxis", and passes the three values through
// with two trailing zeros.
int TgsScene::IndexedTransition(int32_t index, int32_t time, int32_t i1, int32_t i2, int32_t i3) {
    static constexpr const char* kKeywords[] = {"zoomflip",  "wave",   "mosaic", "rotaxis",
                                                "rotcenter", "addsub", "hblur"};
    FinishTransition();
    sceneChange = 1;
    if (IsSkipping()) {
        CompleteSceneChange();
        return 0;
    }
    // The table has seven entries, so only 0 to 6 may reach the lookup below.
    if (index < 0 || index > 6) return -1;
    const int r = StartNamedTransition(deps_.screen, kKeywords[index], 1, true, {OrDefault(time), i1, i2, i3, 0, 0});
    if (r != 0) {
        CompleteSceneChange();
        return r;
    }
    OnTransitionStarted();
    return 0;
}

int TgsScene::Scroll(int32_t time, int32_t s1, int32_t s2, int32_t s3) {
    FinishTransition();
    sceneChange = 1;
    if (IsSkipping()) {
        CompleteSceneChange();
        return 0;
    }
    // Only the low byte of s1 and s2 is passed on: 257 arrives as 1, and -1 as 255.
    const int r = StartNamedTransition(deps_.screen, "scroll", 1, true, {OrDefault(time), s1 & 0xFF, s2 & 0xFF, s3});
    if (r != 0) {
        CompleteSceneChange();
        return r;
    }
    OnTransitionStarted();
    return 0;
}

int TgsScene::Ripple(int32_t time, int32_t r1, int32_t r2, int32_t r3, int32_t r4, int32_t r5, int32_t r6) {
    FinishTransition();
    sceneChange = 1;
    if (IsSkipping()) {
        CompleteSceneChange();
        return 0;
    }
    // The argument block has its own order: r1 and r5 go to the end, and r6 comes before them.
    const int r = StartNamedTransition(deps_.screen, "ripple", 1, true, {OrDefault(time), r2, r3, r4, r6, r1, r5});
    if (r != 0) {
        CompleteSceneChange();
        return r;
    }
    OnTransitionStarted();
    return 0;
}

// Shakes the screen without changing the scene: apply is off and no records are swapped. A
// duration of 0 means endless; such a quake starts even while skipping and never gets the boost. A
// timed one is dropped while skipping, though both second background effects have been killed by
// then.
int TgsScene::ScreenQuake(int32_t swing, int32_t amplitudeX, int32_t amplitudeY, int32_t duration, int32_t endFactor,
                          int32_t fillBorders, bool typeFlag, bool boost) {
    KillBgSecondEffect(0);
    KillBgSecondEffect(1);
    if (duration != 0) {
        if (IsSkipping()) return 0;
    } else {
        boost = false;
    }
    if (deps_.transitions == nullptr || deps_.screen == nullptr) return 2;
    const PaddedArgs block({swing, amplitudeX, amplitudeY, duration, endFactor, fillBorders & 0xFF});
    TransitionObject* t = deps_.transitions->CreateObjectWithArgs(deps_.screen, "quake", block.words.data());
    if (t == nullptr) return 2;
    if (boost) boost = !settings.noPriorityChanges;
    if (deps_.screen->BeginTransition(t, typeFlag ? 1 : 2, false, boost) != 0) {
        t->Release();
        return 3;
    }
    transitionRunning_ = 1;
    // Only an endless quake is recorded. The active mark is what makes WaitTransition end it
    // instead of looping on it, and FinishTransition clears it.
    if (duration == 0) quake_ = ScreenQuakeRecord{1, swing, amplitudeX, amplitudeY, fillBorders, typeFlag ? 1 : 0};
    return 0;
}

// Takes over the transition, releasing it if it cannot be started. Returns 0 when it ran to its
// end, 1 when skipped, -1 when the frame passes stopped, 2 without a transition and 3 when the
// canvas is absent or refuses it. Unlike the started-and-left transitions, this one swaps the
// records only after the end.
int TgsScene::RunTransitionAndWait(TransitionObject* transition, Canvas* canvas, int type, int skipFlags) {
    if (transition == nullptr) return 2;
    if (canvas == nullptr || canvas->BeginTransition(transition, type, true, !settings.noPriorityChanges) != 0) {
        transition->Release();
        return 3;
    }
    // Every frame of the transition is drawn, late or not.
    const bool pacing = settings.frameSkip && deps_.host != nullptr;
    if (pacing) deps_.host->SetLateFrameCounting(false);
    int result = 0;
    // As the transition wait: a press from before the first pass is not this transition's.
    for (bool passed = false;; passed = true) {
        if (!canvas->IsTransitioning()) break;
        if (passed && skipFlags != 0 && deps_.host != nullptr && deps_.host->IsSkipRequested(skipFlags)) {
            canvas->EndTransition(true);
            result = 1;
            break;
        }
        if (deps_.host == nullptr || deps_.host->RunFramePass() == 0) {
            result = -1;
            break;
        }
    }
    // Every way out of the loop passes here, so late frames are counted again even after a stop.
    if (pacing) deps_.host->SetLateFrameCounting(true);
    if (result == -1) return -1;
    // Type 0 leaves the records alone, 1 swaps backgrounds and sprites, and any other type swaps
    // the backgrounds only.
    if (type != 0) {
        SwapBgSlots();
        if (type == 1) SwapSpriteGroups();
    }
    return result;
}

// A null canvas means the screen. The time is passed as given, without the default of 1000. A
// transition that could not be created is passed on as null, which comes back as 2.
int TgsScene::CrossAndWait(int32_t time, int type, int skipFlags, Canvas* canvas) {
    if (canvas == nullptr) canvas = deps_.screen;
    if (canvas == nullptr || deps_.transitions == nullptr) return 2;
    const PaddedArgs block({time});
    return RunTransitionAndWait(deps_.transitions->CreateObjectWithArgs(canvas, "cross", block.words.data()), canvas,
                                type, skipFlags);
}

// Crosses from an emptied screen image to a rendering of the front layer. The type is 0 because
// the scene itself does not change, and skipFlags is 0, so the fade cannot be skipped.
int TgsScene::FadeInScreen(int32_t time) {
    Canvas* canvas = deps_.screen;
    Canvas* next = canvas != nullptr ? canvas->GetNextScene() : nullptr;
    Layer* layer = SceneLayer(0);
    if (next == nullptr || layer == nullptr || deps_.transitions == nullptr) return 2;
    // The picture goes to the next scene's image for the cross; the windows
    // stay drawn over it by the canvas.
    if (layer->RenderTo(next->GetImage(), 2, -1, false) != 0) return 2;
    canvas->GetImage()->FillArgbRect(0, nullptr);
    // Pending redraws are dropped for the cross, and the whole layer is invalidated afterwards,
    // since the canvas's image was overwritten behind it.
    layer->ClearDirty();
    const int r = CrossAndWait(time, 0, 0, canvas);
    layer->InvalidateAll();
    // The next scene's image no longer shows its own layer.
    if (Layer* nextLayer = next->GetLayer()) nextLayer->InvalidateAll();
    return r == -1 ? -1 : r == 0 ? 0 : 2;
}

// Two crosses: the first brings the colour to the front and, through the swap at its end, puts the
// old scene at the back; the second brings that scene forward again. Only a stopped frame pass
// ends the sequence early; a skipped first cross goes on to the second.
int TgsScene::FlashToColour(int32_t time, uint32_t colour) {
    SetBgColour(colour, 1);
    ClearSprites(1, -1);
    if (IsSkipping()) return 0;
    // Four sixths go to the first cross and two to the second: 900 gives a unit of 150, so 600 and
    // 300. A time of 5 or less counts as 600, which also keeps the unit from becoming 0.
    const int32_t unit = (time > 5 ? time : 600) / 6;
    if (CrossAndWait(4 * unit, 1, 3) == -1) return -1;
    return CrossAndWait(2 * unit, 1, 3) == -1 ? -1 : 0;
}

// Goes to the colour first, then to the new background. An image that fails to load is reported as
// 2, but only after the remaining steps have run. While skipping, the new scene is prepared at the
// back and brought forward in one step.
int TgsScene::ChangeBgThroughColour(const char* name, int32_t time, uint32_t colour) {
    if (IsSkipping()) {
        SetBgColour(colour, 0);
        ClearSprites(0, -1);
        ClearSprites(1, -1);
        const int failed = SetBgImage(name, 1);
        CompleteSceneChange();
        return failed != 0 ? 2 : 0;
    }
    SetBgColour(colour, 1);
    ClearSprites(1, -1);
    // Split five to three: 800 gives 500 and 300. Times below 8 use a unit of 100 and so also last
    // 800.
    const int32_t unit = time < 8 ? 100 : time / 8;
    if (CrossAndWait(5 * unit, 1, 3) == -1) return -1;
    const int failed = SetBgImage(name, 1);
    // The first cross has moved the old scene to the back, so its sprites must go before that side
    // is shown again.
    ClearSprites(1, -1);
    if (CrossAndWait(3 * unit, 1, 3) == -1) return -1;
    return failed != 0 ? 2 : 0;
}

// Exchanges the two background records and rewrites the screen effect records that name a slot in
// their arguments, so each effect keeps following its scene to the other side.
void TgsScene::SwapBgSlots() {
    std::swap(bg_[0], bg_[1]);
    for (ScreenEffectRecord& r : screenRecords_) {
        switch (r.kind) {
        case 2:
        case 4:
        case 5:
        case 6:
        // The slot index flips between 0 and 1.
        case 7: r.args[0] = r.args[0] != 0 ? 0 : 1; break;
        case 8:
            // With args[3] at 2 the record holds a value for each slot, so the pair trades places;
            // otherwise args[3] is a single slot index and flips.
            if (r.args[3] == 2) {
                std::swap(r.args[1], r.args[2]);
            } else {
                r.args[3] = r.args[3] != 0 ? 0 : 1;
            }
            break;
        case 9:
            // Here 0 is left as it is, while 1 and 2 trade places.
            if (r.args[1] != 0) r.args[1] = r.args[1] == 1 ? 2 : 1;
            r.args[2] = r.args[2] != 0 ? 0 : 1;
            break;
        case 1:
        case 10:
        case 11:
        case 12:
        case 13: std::swap(r.args[1], r.args[2]); break;
        case 3: std::swap(r.args[4], r.args[5]); break;
        default: break;
        }
    }
}

// Swaps the pointers in the two halves of each table, entry i with entry i + half: with ten
// entries, 0 trades with 5. The records they point to stay in place.
void TgsScene::SwapSpriteGroups() {
    auto swapHalves = [](auto& ptrs) {
        const size_t half = ptrs.size() / 2;
        for (size_t i = 0; i < half; ++i) std::swap(ptrs[i], ptrs[i + half]);
    };
    swapHalves(groupPtr0_);
    swapHalves(groupPtr1_);
    swapHalves(groupPtr2_);
}

// An empty source slot passes on its priority and nothing else. Otherwise the effects of both
// slots are ended before the old sprite is destroyed and a new one is made as a copy that shares
// the source's image.
void TgsScene::CopySpriteSlot(Layer* layer, SpriteSlotRecord* from, SpriteSlotRecord* to) {
    to->priority = from->priority;
    if (!from->sprite) return;
    KillEffectSlot(from->effect);
    KillEffectSlot(to->effect);
    to->sprite.reset();
    to->image = from->image;
    auto sprite = std::make_unique<SceneSprite>();
    sprite->hold = from->image;
    sprite->CopyFrom(from->sprite.get());
    // The draw list receives the raw pointer; moving the unique_ptr afterwards does not change the
    // sprite's address.
    if (layer != nullptr) layer->GetDrawList()->Insert(sprite.get(), from->priority, 0);
    to->sprite = std::move(sprite);
    // Assigning through the base type copies the saved fields alone and leaves the new sprite and
    // image in place.
    static_cast<SpriteSlotSaved&>(*to) = static_cast<const SpriteSlotSaved&>(*from);
}

// Rebuilds the back side as a copy of the front: colour first, then the background image with its
// placement, then every sprite slot. Without a front image only the colour and the sprites are
// carried over.
void TgsScene::CopySceneToBack() {
    BgSlotRecord& front = Bg(0);
    SetBgColour(front.colour, 1);
    ClearSprites(1, -1);
    if (front.image) {
        BgSlotRecord& back = Bg(1);
        // The back slot's own frozen value must survive the copy of the saved fields.
        const uint8_t frozen = back.frozen;
        back.image = front.image;
        static_cast<BgSlotSaved&>(back) = static_cast<const BgSlotSaved&>(front);
        back.frozen = frozen;
        BgAnime(nullptr, 0, 0, 1);
        if (Layer* layer = SceneLayer(1)) {
            layer->SetBackgroundPixel(0, false);
            layer->SetBackgroundImage(back.image.Get(), back.offsetX, back.offsetY, true);
            // A first view value of -1 means there is no view. A view takes precedence over
            // rotation, which applies only with a zoom other than 0.
            if (back.view[0] != -1) {
                const Rect view{back.view[0], back.view[1], back.view[2], back.view[3]};
                layer->SetBackgroundStretch(0, 0, kScreenWidth, kScreenHeight, &view);
            } else if (back.zoom != 0.0F) {
                layer->SetBackgroundRotation(back.offsetX, back.offsetY, back.angle, back.zoom);
            }
        }
    }
    for (int g = 0; g < kGroups; ++g) {
        int count = 0;
        SpriteSlotRecord** from = GetSpriteGroup(g, 0, &count, nullptr);
        // The count comes from the front side alone, so both sides of a group must have the same
        // number of slots.
        SpriteSlotRecord** to = GetSpriteGroup(g, 1, nullptr, nullptr);
        for (int k = 0; k < count; ++k) CopySpriteSlot(SceneLayer(1), from[k], to[k]);
    }
}

}  // namespace pmk
