/*
 * Turns the frame operations that commands call into calls on a TgsScene, and holds the scene's
 * construction, teardown, reset and sprite query. A router calls the TgsSceneOps interface; the
 * adapter behind it converts the plain numbers into the flags and colours the scene takes, then
 * hands the call on. The adapter keeps no state of its own, so whatever an operation changes lives
 * in the scene it refers to. RouteSceneOps connects both sides, and the scene must stay alive for
 * as long as the router may use it.
 */
#include "adv/scene/TgsScene.h"

#include <vector>

#include "adv/scene/PartsAnchor.h"
#include "adv/tgs/TgsFrameOpsRouter.h"
#include "display/scene/Sprite.h"
#include "framework/core/TimerTaskList.h"
#include "media/SoundManager.h"
#include "resources/ImageLoaderManager.h"

namespace pmk {

// The scene's frame operations, as the commands give their arguments.
class TgsScene::Operations final : public TgsSceneOps {
public:
    // The adapter borrows the scene that owns it through operations_, so the reference is good for
    // the adapter's whole life. Where the scene's method returns nothing, the operation answers 0;
    // otherwise the scene's own result goes back unchanged.
    explicit Operations(TgsScene& scene) : scene_(scene) {}

    // Flags arrive as 32-bit numbers and any nonzero value counts as set, so a toFront of 1, 2 or
    // -1 gives true. The same test is used for the other flags that the scene takes as bool.
    int SetSpriteImage(int32_t index, const char* name, int32_t scene, int32_t group, int32_t toFront) override {
        return scene_.SetSpriteImage(index, name, scene, group, toFront != 0);
    }
    int PlaceSprite(int32_t index, int32_t place, int32_t outside, int32_t scene, int32_t group) override {
        return scene_.PlaceSprite(index, place, outside != 0, scene, group);
    }
    // The cast keeps the bit pattern of the colour: a signed -1 arrives as 0xFFFFFFFF, so a colour
    // with its top bit set survives the trip through int32_t.
    int SetBgColour(int32_t colour, int32_t scene) override {
        scene_.SetBgColour(static_cast<uint32_t>(colour), scene);
        return 0;
    }
    int ClearSprites(int32_t scene, int32_t group) override {
        scene_.ClearSprites(scene, group);
        return 0;
    }
    int Cross(int32_t time) override { return scene_.Cross(time); }
    int SetBgImage(const char* name, int32_t scene) override { return scene_.SetBgImage(name, scene); }
    int SetBgTone(int32_t tone, int32_t mirror1, int32_t mirror2, int32_t letterbox, int32_t scene) override {
        return scene_.SetBgTone(tone, mirror1 != 0, mirror2 != 0, letterbox != 0, scene);
    }
    int SetBgColourValue(int32_t colour, int32_t scene) override {
        scene_.SetBgColourValue(static_cast<uint32_t>(colour), scene);
        return 0;
    }
    int SetBgFilter(int32_t level, int32_t scene) override { return scene_.SetBgFilter(level, scene); }
    int SetBgOffset(int32_t x, int32_t y, int32_t scene) override {
        scene_.SetBgOffset(x, y, scene);
        return 0;
    }
    int FreezeBg(int32_t on, int32_t scene, int32_t withOverlay) override {
        scene_.FreezeBg(on != 0, scene, withOverlay != 0);
        return 0;
    }
    int SetBgViewRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t scene) override {
        return scene_.SetBgViewRect(x, y, w, h, scene);
    }
    // The scene is the last argument here but the first in BgZoom, and it stands among plain
    // integers, so a swapped order would still compile. ApplyBgRot and BgRot differ in the same
    // way.
    int ApplyBgZoom(int32_t x, int32_t y, const char* zoomText, int32_t scene) override {
        return scene_.ApplyBgZoom(x, y, zoomText, scene);
    }
    int ApplyBgRot(int32_t angle, const char* zoomText, int32_t x, int32_t y, int32_t scene) override {
        return scene_.ApplyBgRot(angle, zoomText, x, y, scene);
    }
    int BgZoom(int32_t scene, int32_t x, int32_t y, const char* zoomText, const char* easing,
               int32_t duration) override {
        return scene_.BgZoom(scene, x, y, zoomText, easing, duration);
    }
    int BgRot(int32_t scene, int32_t angle, const char* zoomText, int32_t x, int32_t y, const char* easing,
              int32_t duration) override {
        return scene_.BgRot(scene, angle, zoomText, x, y, easing, duration);
    }
    int BgPanime(int32_t scene, const char* path, int32_t p2, int32_t p3, int32_t p4, int32_t p5, int32_t n) override {
        return scene_.BgPanime(scene, path, p2, p3, p4, p5, n);
    }
    int ApplyBgPanime(const char* path, int32_t scene) override { return scene_.ApplyBgPanime(path, scene); }
    // Scene and position go separately, while the other thirteen values are packed in this fixed
    // order, startZoom first and firstDelay last. The scene's method sees them by position only,
    // so moving one shifts the meaning of those after it. The vector is a temporary that lives
    // until the call returns; its texts are the caller's pointers.
    int BgBlur(int32_t scene, int32_t x, int32_t y, const char* startZoom, const char* startAngle, const char* endZoom,
               const char* endAngle, int32_t duration, int32_t opacity, int32_t easing, int32_t sourceImage,
               int32_t sourceOp16, int32_t sourceOp14, int32_t intoBackground, int32_t filter, int32_t firstDelay,
               int32_t keep, int32_t wait, int32_t skippable) override {
        return scene_.BgBlur(
            scene, x, y,
            std::vector<TgsOpValue>{startZoom, startAngle, endZoom, endAngle, duration, opacity, easing, sourceImage,
                                    sourceOp16, sourceOp14, intoBackground, filter, firstDelay},
            keep != 0, wait != 0, skippable != 0);
    }
    // The path text takes the place of the position and of the zoom and angle texts, so only ten
    // numbers are packed, from smooth to firstDelay. Duration is therefore the second word here
    // but the fifth in BgBlur; the two lists can't be exchanged.
    int BgBlurPath(int32_t scene, const char* points, int32_t smooth, int32_t duration, int32_t opacity, int32_t easing,
                   int32_t sourceImage, int32_t sourceOp16, int32_t sourceOp14, int32_t intoBackground, int32_t filter,
                   int32_t firstDelay, int32_t keep, int32_t wait, int32_t skippable) override {
        return scene_.BgBlurPath(scene, points,
                                 Words({smooth, duration, opacity, easing, sourceImage, sourceOp16, sourceOp14,
                                        intoBackground, filter, firstDelay}),
                                 keep != 0, wait != 0, skippable != 0);
    }
    int ApplyBgBlurText(int32_t scene, int32_t x, int32_t y, const char* zoomText, const char* angleText) override {
        return scene_.ApplyBgBlurText(scene, x, y, zoomText, angleText);
    }
    // The slot number picks a background, not a screen slot: Bg() takes 0 as scene 0 and any other
    // value as scene 1, so 2 also reaches scene 1. Only that record's main effect is ended; its
    // secondEffect and animeEffect have commands of their own.
    int KillEffectSlot(int32_t slot) override {
        scene_.KillEffectSlot(scene_.Bg(slot).effect);
        return 0;
    }
    // Waits on the same background slot that KillEffectSlot ends, chosen by the same rule, and
    // gives back the result of the wait.
    int WaitEffectSlot(int32_t slot, int32_t skippable) override {
        return scene_.WaitEffectSlot(scene_.Bg(slot).effect, skippable != 0);
    }
    int Noise(int32_t slot, int32_t a, int32_t b, int32_t c) override { return scene_.Noise(slot, a, b, c); }
    int BgRaster(int32_t scene, int32_t variant, int32_t r2, int32_t r3, int32_t r4, int32_t n, int32_t r6, int32_t r7,
                 int32_t r8) override {
        return scene_.BgRaster(scene, variant, r2, r3, r4, n, r6, r7, r8);
    }
    int BgLoop(int32_t scene, int32_t l1, int32_t l2, int32_t n) override { return scene_.BgLoop(scene, l1, l2, n); }
    int BgCross(int32_t c0, int32_t n, int32_t c2, int32_t c3) override { return scene_.BgCross(c0, n, c2, c3); }
    int ParticleEffect(int32_t slot, int32_t kind, int32_t e2, int32_t e3, const char* text, int32_t f1,
                       int32_t f2) override {
        return scene_.ParticleEffect(slot, kind, e2, e3, text, f1, f2);
    }
    int CommandScreenEffect(int32_t slot, int32_t b1, int32_t b2) override {
        return scene_.CommandScreenEffect(slot, b1, b2);
    }
    // Here the slot is one of the scene's own screen slots, a separate set from the background
    // effects that KillEffectSlot and WaitEffectSlot reach.
    int StopScreenEffect(int32_t slot, int32_t atOnce) override { return scene_.StopScreenEffect(slot, atOnce != 0); }
    int WaitScreenEffect(int32_t slot, int32_t skippable) override {
        return scene_.WaitScreenEffect(slot, skippable != 0);
    }
    int BgAnime(const char* name, int32_t section, int32_t record, int32_t scene) override {
        return scene_.BgAnime(name, section, record, scene);
    }
    int ControlBgAnime(int32_t scene, int32_t code, int32_t b, int32_t c) override {
        return scene_.ControlBgAnime(scene, code, b, c);
    }
    int WaitBgAnime(int32_t scene, int32_t skippable) override { return scene_.WaitBgAnime(scene, skippable != 0); }
    int SyncBgAnime(int32_t scene) override { return scene_.SyncBgAnime(scene); }
    int LayerParts(const char* table, int32_t priority, int32_t scene, int32_t n, int32_t p4, int32_t p5,
                   int32_t p6) override {
        return scene_.LayerParts(table, priority, scene, n, p4, p5, p6);
    }
    int SetSpriteTone(int32_t index, int32_t tone, int32_t mirror1, int32_t mirror2, int32_t scene,
                      int32_t group) override {
        return scene_.SetSpriteTone(index, tone, mirror1 != 0, mirror2 != 0, scene, group);
    }
    int SetSpriteFilter(int32_t index, int32_t level, int32_t scene, int32_t group) override {
        return scene_.SetSpriteFilter(index, level, scene, group);
    }
    int MoveSprite(int32_t index, int32_t x, int32_t y, int32_t scene, int32_t group) override {
        return scene_.MoveSprite(index, x, y, scene, group);
    }
    int BringSpriteToFront(int32_t index, int32_t scene, int32_t group, int32_t direct) override {
        return scene_.BringSpriteToFront(index, scene, group, direct != 0);
    }
    int SendSpriteToBack(int32_t index, int32_t scene, int32_t group, int32_t direct) override {
        return scene_.SendSpriteToBack(index, scene, group, direct != 0);
    }
    int SpCfade(int32_t index, const char* name, int32_t place, int32_t time, int32_t toFront, int32_t scene,
                int32_t group) override {
        return scene_.SpCfade(index, name, place, time, toFront != 0, scene, group);
    }
    int SpPanime(int32_t index, const char* path, int32_t p2, int32_t scene, int32_t group, int32_t loop) override {
        return scene_.SpPanime(index, path, p2, scene, group, loop != 0);
    }
    int ApplySpPanime(int32_t index, const char* path, int32_t scene, int32_t group) override {
        return scene_.ApplySpPanime(index, path, scene, group);
    }
    int SpChange(int32_t index, const char* name, const char* path, int32_t c3, int32_t c4, int32_t toFront,
                 int32_t sizeMode, int32_t scene, int32_t group) override {
        return scene_.SpChange(index, name, path, c3, c4, toFront != 0, sizeMode, scene, group);
    }
    int SpPartsFromTable(int32_t index, int32_t number, int32_t scene, int32_t group, int32_t keep) override {
        return scene_.SpPartsFromTable(index, number, scene, group, keep != 0);
    }
    int StopSpriteEffect(int32_t index, int32_t scene, int32_t group, int32_t atOnce) override {
        return scene_.StopSpriteEffect(index, scene, group, atOnce != 0);
    }
    int WaitSpriteEffect(int32_t index, int32_t skippable, int32_t scene, int32_t group) override {
        return scene_.WaitSpriteEffect(index, skippable != 0, scene, group);
    }
    int CopySceneToBack() override {
        scene_.CopySceneToBack();
        return 0;
    }
    int FinishTransition() override {
        scene_.FinishTransition();
        return 0;
    }
    int WaitTransition(int32_t skippable) override { return scene_.WaitTransition(skippable != 0); }
    int Rule(int32_t number, int32_t time, int32_t softEdge) override { return scene_.Rule(number, time, softEdge); }
    int Trans(int32_t t0, int32_t time, int32_t preExchange) override { return scene_.Trans(t0, time, preExchange); }
    int IndexedTransition(int32_t index, int32_t time, int32_t i1, int32_t i2, int32_t i3) override {
        return scene_.IndexedTransition(index, time, i1, i2, i3);
    }
    int Scroll(int32_t time, int32_t s1, int32_t s2, int32_t s3) override { return scene_.Scroll(time, s1, s2, s3); }
    int Ripple(int32_t time, int32_t r1, int32_t r2, int32_t r3, int32_t r4, int32_t r5, int32_t r6) override {
        return scene_.Ripple(time, r1, r2, r3, r4, r5, r6);
    }
    // The last two numbers become bools, while fillBorders stays a number and goes through with
    // its value intact.
    int ScreenQuake(int32_t swing, int32_t amplitudeX, int32_t amplitudeY, int32_t duration, int32_t endFactor,
                    int32_t fillBorders, int32_t typeFlag, int32_t boost) override {
        return scene_.ScreenQuake(swing, amplitudeX, amplitudeY, duration, endFactor, fillBorders, typeFlag != 0,
                                  boost != 0);
    }
    // Unlike ScreenQuake, nothing is narrowed to a bool: shakeCurrent, shakeNext and boost reach
    // the scene with their full values, so a 2 stays distinct from a 1.
    int Quake(int32_t swing, int32_t amplitudeX, int32_t amplitudeY, int32_t n, int32_t endFactor, int32_t workImage,
              int32_t shakeCurrent, int32_t shakeNext, int32_t scene, int32_t boost) override {
        return scene_.Quake(swing, amplitudeX, amplitudeY, n, endFactor, workImage, shakeCurrent, shakeNext, scene,
                            boost);
    }
    // Ends the record's secondEffect, the one kept for the background quake, and leaves its main
    // effect running. That separate slot lets both exist on one background.
    int KillBgSecondEffect(int32_t scene) override {
        scene_.KillBgSecondEffect(scene);
        return 0;
    }
    int WaitBgSecondEffect(int32_t scene, int32_t skippable) override {
        return scene_.WaitBgSecondEffect(scene, skippable != 0);
    }
    int FlashToColour(int32_t time, int32_t colour) override {
        return scene_.FlashToColour(time, static_cast<uint32_t>(colour));
    }
    int ChangeBgThroughColour(const char* name, int32_t time, int32_t colour) override {
        return scene_.ChangeBgThroughColour(name, time, static_cast<uint32_t>(colour));
    }
    int WaitBgmEnd(int32_t skippable) override { return scene_.WaitBgmEnd(skippable != 0); }
    int PlaySe(const char* name, int32_t number, int32_t streamed, int32_t loop) override {
        return scene_.PlaySe(name, number, streamed != 0, loop != 0);
    }
    int StopSe(int32_t number) override { return scene_.StopSe(number); }
    // Goes by channel straight to the sound manager instead of through a TgsScene method; as a
    // nested class the adapter may read the private deps_. Without a sound manager the answer is
    // 1.
    int StopChannel(int32_t channel) override {
        return scene_.deps_.sound != nullptr ? scene_.deps_.sound->StopChannel(channel) : 1;
    }
    int StopAllSe() override {
        scene_.StopAllSe();
        return 0;
    }
    // Uses the global image loader, so no state of this scene is read or changed. The answer is 1
    // when there is no loader.
    int PreloadImage(const char* name) override {
        return gImageLoaderManager ? gImageLoaderManager->PreloadImage(name) : 1;
    }
    int WaitSeEnd(int32_t number, int32_t skippable, int32_t optionSkip) override {
        return scene_.WaitSeEnd(number, skippable != 0, optionSkip != 0);
    }
    int FadeInSe(const char* name, int32_t time, int32_t number, int32_t streamed) override {
        return scene_.FadeInSe(name, time, number, streamed != 0);
    }
    int FadeOutSe(int32_t time, int32_t number) override { return scene_.FadeOutSe(time, number); }
    int WaitSeFade(int32_t number, int32_t skippable, int32_t stopOnSkip, int32_t optionSkip) override {
        return scene_.WaitSeFade(number, skippable != 0, stopOnSkip != 0, optionSkip != 0);
    }
    int WaitBgmFade(int32_t skippable) override { return scene_.WaitBgmFade(skippable != 0); }
    int PlayVoiceCommand(const char* name, int32_t loop) override { return scene_.PlayVoiceCommand(name, loop != 0); }
    int WindowPanime(const char* path, int32_t p1, int32_t window) override {
        return scene_.WindowPanime(path, p1, window);
    }
    int ApplyWindowPanime(const char* path, int32_t window) override { return scene_.ApplyWindowPanime(path, window); }
    int KillWindowMotion(int32_t window) override {
        scene_.KillWindowMotion(window);
        return 0;
    }
    int WaitWindowMotion(int32_t window, int32_t skippable) override {
        return scene_.WaitWindowMotion(window, skippable != 0);
    }

private:
    // Builds one TgsOpValue from each number and keeps their order, so the list {1, 200} gives two
    // values with 200 at index 1.
    static std::vector<TgsOpValue> Words(std::initializer_list<int32_t> words) {
        return std::vector<TgsOpValue>(words.begin(), words.end());
    }

    TgsScene& scene_;
};

// The adapter is made on the first call and later calls return the same object, so a pointer taken
// from an earlier call still fits. It goes away with the scene.
TgsSceneOps& TgsScene::SceneOps() {
    if (!operations_) operations_ = std::make_unique<Operations>(*this);
    return *operations_;
}

// The pointer arrays must be filled before Reset, which reaches the sprite records through
// GetSpriteGroup. The canvases in the copied deps may be replaced later by SetCanvases.
TgsScene::TgsScene(const SceneDeps& deps) : deps_(deps) {
    bg_ = {&bgRecords_[0], &bgRecords_[1]};
    // Each pointer starts at the record of the same index, scene 0's half first: of the ten in
    // group 0, entries 0 to 4 belong to scene 0 and 5 to 9 to scene 1. Groups 1 and 2 have three
    // per scene.
    for (size_t i = 0; i < groupPtr0_.size(); ++i) groupPtr0_[i] = &group0_[i];
    for (size_t i = 0; i < groupPtr1_.size(); ++i) groupPtr1_[i] = &group1_[i];
    for (size_t i = 0; i < groupPtr2_.size(); ++i) groupPtr2_[i] = &group2_[i];
    Reset();
}

TgsScene::~TgsScene() {
    // Effects point at the slots; end them before the slots go.
    auto kill = [this](EffectSlot& s) { KillEffectSlot(s); };
    // Walks the records themselves, not the pointers, so each slot is visited once however the
    // scenes were exchanged. The members are destroyed after this body, so an anime effect ends
    // while its animation data still exists.
    for (BgSlotRecord& r : bgRecords_) {
        kill(r.effect);
        kill(r.secondEffect);
        kill(r.animeEffect);
    }
    // The sprites and images in these records are still alive here; they are freed only with the
    // members, once the effects are gone.
    for (SpriteSlotRecord& r : group0_) kill(r.effect);
    for (SpriteSlotRecord& r : group1_) kill(r.effect);
    for (SpriteSlotRecord& r : group2_) kill(r.effect);
    for (EffectSlot& s : screenSlots_) kill(s);
    // Each window has two effect slots, and both have to be ended.
    for (auto& w : windowSlots_) {
        kill(w[0]);
        kill(w[1]);
    }
}

// Sets only the slot priorities and the scene-change byte. Images, sprites, positions and running
// effects stay as they are, so this doesn't empty a scene.
void TgsScene::Reset() {
    for (int scene = 0; scene < 2; ++scene) {
        for (int g = 0; g < kGroups; ++g) {
            int count = 0;
            uint32_t base = 0;
            SpriteSlotRecord** half = GetSpriteGroup(g, scene, &count, &base);
            // Priorities step by 100 from the group's base, so with a base of 1000 the first three
            // slots get 1000, 1100 and 1200. The gaps leave room for values between neighbours.
            // While count is 0, half isn't read.
            for (int k = 0; k < count; ++k) half[k]->priority = base + 100 * static_cast<uint32_t>(k);
        }
    }
    sceneChange = 0;
}

// Returns a snapshot that doesn't follow later changes to the slot. No value means that no record
// was found for these numbers; a slot that exists without an image still gives a view, with
// hasImage false.
std::optional<TgsSpriteSlotView> TgsScene::GetSpriteSlot(int32_t index, int32_t scene, int32_t group) {
    SpriteSlotRecord* slot = GetSpriteSlotRecord(index, scene, group);
    if (slot == nullptr) return std::nullopt;
    TgsSpriteSlotView v;
    v.character = slot->character;
    // Only the presence of the image is reported; the view takes no claim on it and can't keep it
    // alive.
    v.hasImage = static_cast<bool>(slot->image);
    v.x = slot->x;
    v.y = slot->y;
    v.originX = slot->originX;
    v.originY = slot->originY;
    // The anchor is looked up in the extra data carried by the image, so it needs one. If the
    // lookup finds nothing, partsAnchor keeps its default and the rest of the view is still valid.
    if (slot->image) {
        if (auto a = FindPartsAnchor(slot->image->GetExtraData(), slot->image->GetExtraDataSize(), 0)) {
            v.partsAnchor = std::make_pair(a->x, a->y);
        }
    }
    return v;
}

// The router gets two pointers: the adapter for operations, made now if needed, and the scene
// itself for queries, as it implements that interface directly. Both depend on the same scene, so
// both must be replaced together when another scene takes over.
void RouteSceneOps(TgsFrameOpsRouter& router, TgsScene& scene) {
    router.SetScene(&scene.SceneOps());
    router.SetSceneQueries(&scene);
}

}  // namespace pmk
