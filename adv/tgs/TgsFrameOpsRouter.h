/*
 * Presents nine separately owned interfaces as one TgsFrameOps object. Setup code hands in the
 * owners through the setters; after that each override tests the one pointer for its slice and
 * passes its arguments and the result through unchanged. The owner pointers are the only state, so
 * the setters may run in any order, and a later call to one replaces the earlier owner from the
 * next operation on. Queries and operations are routed apart: the scene and the message windows
 * each have two pointers, and both must be set for reads to reflect what the operations do.
 * MissingOwners reports the pointers that are still null.
 */
#pragma once
// The frame's operations come from several parts of the game layer (message
// windows, scene, sound, saves); each implements the slice of operations it
// owns and is handed here; every operation forwards to its slice's owner. A
// slice nobody owns yet answers 0 (the queries their defaults), so scenarios
// run through while parts are missing.

#include <utility>
#include <vector>

#include "adv/tgs/TgsFrameOps.h"

namespace pmk {

// The interfaces declare their operations pure virtual, so one added there without a matching
// override here leaves this class abstract, and creating a router stops compiling. A forwarder
// must call the same method on the slice pointer, not on this object, or it would recurse without
// end.
class TgsFrameOpsRouter : public TgsFrameOps {
public:
    // Who answers the scene's queries (sprite slots, screen effects, BGM
    // number) and the message windows' (anchor, writing direction, fonts,
    // history capacity). Null: the defaults.
    void SetSceneQueries(TgsSceneQueries* scene) { scene_ = scene; }
    // Covers the reads only. An object that also implements the window operations has to be handed
    // to SetWindows as well, because the two pointers are independent.
    void SetWindowQueries(TgsWindowQueries* windows) { windows_ = windows; }
    // Who owns each slice of operations (null: nobody, the operations answer 0).
    void SetChoices(TgsChoiceOps* choices) { choices_ = choices; }

    // The fallback 0 is also the success code, so a caller cannot tell an unrouted choice list
    // from one that was set up. Nothing is written to resultAddress in that case, and the script
    // int keeps its old value.
    int SetupChoiceList(int32_t set, int32_t resultAddress) override {
        return choices_ ? choices_->SetupChoiceList(set, resultAddress) : 0;
    }
    // The calls of one choice list are forwarded one by one; the router keeps no count of the
    // items and does not check that a list was set up or closed.
    int BeginChoices(int32_t count) override { return choices_ ? choices_->BeginChoices(count) : 0; }
    // The text pointer is passed on without a copy, here and in the other operations that take
    // text, so it has to stay valid until the call returns. A null text goes through as it is.
    int AddChoice(const char* text, int32_t taken) override { return choices_ ? choices_->AddChoice(text, taken) : 0; }
    int EndChoices() override { return choices_ ? choices_->EndChoices() : 0; }
    void SetMusic(TgsMusicOps* owner) { music_ = owner; }
    // Starting and stopping music by track number goes to the music owner, but WaitBgmEnd and
    // WaitBgmFade go to the scene owner and RememberedBgmNumber to the scene queries. The three
    // have to work on the same player for a wait or a read to match the track started here.
    int PlayBgmNumber(int32_t track, int32_t fadeMs, int32_t loop) override {
        return music_ ? music_->PlayBgmNumber(track, fadeMs, loop) : 0;
    }
    int StopBgm() override { return music_ ? music_->StopBgm() : 0; }
    void SetPlayer(TgsPlayerOps* owner) { player_ = owner; }
    // A positive result from the owner means a pending action and reaches the caller untouched.
    // With no player the answer is 0, so the script carries on at once instead of stopping for a
    // click.
    int WaitForClick(int32_t mode, int32_t pageEnd) override {
        return player_ ? player_->WaitForClick(mode, pageEnd) : 0;
    }
    // The list itself is built through the choices owner, while the wait for the pick is the
    // player's. Routing one without the other gives either a list nobody waits on or a wait with
    // no list behind it.
    int WaitForChoice() override { return player_ ? player_->WaitForChoice() : 0; }
    int EndPageVoice(int32_t clicked) override { return player_ ? player_->EndPageVoice(clicked) : 0; }
    void SetHistory(TgsHistoryOps* owner) { history_ = owner; }
    // The size is changed through the history owner but read back by HistoryCapacity through the
    // window queries. With only the history routed, ResizeHistory(50) reaches its owner and
    // HistoryCapacity still answers 0.
    int ResizeHistory(int32_t capacity) override { return history_ ? history_->ResizeHistory(capacity) : 0; }
    void SetSettings(TgsSettingsOps* owner) { settings_ = owner; }
    // Belongs to the settings owner although it concerns the choice list, so SetChoices alone does
    // not route it.
    int SetChoiceHighlight(int32_t shown) override { return settings_ ? settings_->SetChoiceHighlight(shown) : 0; }
    int SetFontEffect(int32_t font, int32_t kind, int32_t shadowX, int32_t shadowY) override {
        return settings_ ? settings_->SetFontEffect(font, kind, shadowX, shadowY) : 0;
    }
    int SetFontGradient(int32_t font, int32_t on) override {
        return settings_ ? settings_->SetFontGradient(font, on) : 0;
    }
    int SetFontStyle(int32_t font, int32_t antialias) override {
        return settings_ ? settings_->SetFontStyle(font, antialias) : 0;
    }
    // The face, weight and height set here are read back through FontFace, FontBold and
    // FontHeight, which ask the window queries and not the settings owner. Both have to refer to
    // the same fonts.
    int RecreateFont(int32_t font, const char* face, int32_t height, int32_t bold) override {
        return settings_ ? settings_->RecreateFont(font, face, height, bold) : 0;
    }
    int SetTextColour(int32_t colour) override { return settings_ ? settings_->SetTextColour(colour) : 0; }
    int SetEdgeColour(int32_t colour) override { return settings_ ? settings_->SetEdgeColour(colour) : 0; }
    // The order differs from RecreateFont: height, bold, face here against face, height, bold
    // there. Height and bold are both int32_t, so the compiler does not notice when those two are
    // swapped.
    int SetTextFont(int32_t height, int32_t bold, const char* face) override {
        return settings_ ? settings_->SetTextFont(height, bold, face) : 0;
    }
    int SetTextFace(const char* face) override { return settings_ ? settings_->SetTextFace(face) : 0; }
    int SetNameFace(const char* face) override { return settings_ ? settings_->SetNameFace(face) : 0; }
    int SetTextHeight(int32_t height) override { return settings_ ? settings_->SetTextHeight(height) : 0; }
    // Sets the operations only; GetSpriteSlot, IsScreenEffectInUse and RememberedBgmNumber keep
    // their defaults until SetSceneQueries is called too.
    void SetScene(TgsSceneOps* owner) { sceneOps_ = owner; }
    // What this changes is read back by GetSpriteSlot through the separate scene queries pointer,
    // with the same three keys but in the order index, scene, group.
    int SetSpriteImage(int32_t index, const char* name, int32_t scene, int32_t group, int32_t toFront) override {
        return sceneOps_ ? sceneOps_->SetSpriteImage(index, name, scene, group, toFront) : 0;
    }
    int PlaceSprite(int32_t index, int32_t place, int32_t outside, int32_t scene, int32_t group) override {
        return sceneOps_ ? sceneOps_->PlaceSprite(index, place, outside, scene, group) : 0;
    }
    int SetBgColour(int32_t colour, int32_t scene) override {
        return sceneOps_ ? sceneOps_->SetBgColour(colour, scene) : 0;
    }
    int ClearSprites(int32_t scene, int32_t group) override {
        return sceneOps_ ? sceneOps_->ClearSprites(scene, group) : 0;
    }
    int Cross(int32_t time) override { return sceneOps_ ? sceneOps_->Cross(time) : 0; }
    int SetBgImage(const char* name, int32_t scene) override {
        return sceneOps_ ? sceneOps_->SetBgImage(name, scene) : 0;
    }
    int SetBgTone(int32_t tone, int32_t mirror1, int32_t mirror2, int32_t letterbox, int32_t scene) override {
        return sceneOps_ ? sceneOps_->SetBgTone(tone, mirror1, mirror2, letterbox, scene) : 0;
    }
    int SetBgColourValue(int32_t colour, int32_t scene) override {
        return sceneOps_ ? sceneOps_->SetBgColourValue(colour, scene) : 0;
    }
    int SetBgFilter(int32_t level, int32_t scene) override {
        return sceneOps_ ? sceneOps_->SetBgFilter(level, scene) : 0;
    }
    int SetBgOffset(int32_t x, int32_t y, int32_t scene) override {
        return sceneOps_ ? sceneOps_->SetBgOffset(x, y, scene) : 0;
    }
    int FreezeBg(int32_t on, int32_t scene, int32_t withOverlay) override {
        return sceneOps_ ? sceneOps_->FreezeBg(on, scene, withOverlay) : 0;
    }
    int SetBgViewRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t scene) override {
        return sceneOps_ ? sceneOps_->SetBgViewRect(x, y, w, h, scene) : 0;
    }
    // The scene comes last here and first in BgZoom. For scene 1 at (10, 20) the calls are
    // ApplyBgZoom(10, 20, zoom, 1) and BgZoom(1, 10, 20, zoom, easing, duration); mixing the
    // orders up still compiles, since scene, x and y are all int32_t.
    int ApplyBgZoom(int32_t x, int32_t y, const char* zoomText, int32_t scene) override {
        return sceneOps_ ? sceneOps_->ApplyBgZoom(x, y, zoomText, scene) : 0;
    }
    int ApplyBgRot(int32_t angle, const char* zoomText, int32_t x, int32_t y, int32_t scene) override {
        return sceneOps_ ? sceneOps_->ApplyBgRot(angle, zoomText, x, y, scene) : 0;
    }
    int BgZoom(int32_t scene, int32_t x, int32_t y, const char* zoomText, const char* easing,
               int32_t duration) override {
        return sceneOps_ ? sceneOps_->BgZoom(scene, x, y, zoomText, easing, duration) : 0;
    }
    // After the leading scene the order is angle, zoom text, x, y as in ApplyBgRot, which takes
    // the scene last. Note that x and y follow the zoom text here but precede it in BgZoom.
    int BgRot(int32_t scene, int32_t angle, const char* zoomText, int32_t x, int32_t y, const char* easing,
              int32_t duration) override {
        return sceneOps_ ? sceneOps_->BgRot(scene, angle, zoomText, x, y, easing, duration) : 0;
    }
    int BgPanime(int32_t scene, const char* path, int32_t p2, int32_t p3, int32_t p4, int32_t p5, int32_t n) override {
        return sceneOps_ ? sceneOps_->BgPanime(scene, path, p2, p3, p4, p5, n) : 0;
    }
    int ApplyBgPanime(const char* path, int32_t scene) override {
        return sceneOps_ ? sceneOps_->ApplyBgPanime(path, scene) : 0;
    }
    // Of the nineteen arguments, fifteen are int32_t and four are texts, in the order start zoom,
    // start angle, end zoom, end angle. A transposed pair of the same type compiles without
    // complaint, so check a change against the interface argument by argument.
    int BgBlur(int32_t scene, int32_t x, int32_t y, const char* startZoom, const char* startAngle, const char* endZoom,
               const char* endAngle, int32_t duration, int32_t opacity, int32_t easing, int32_t sourceImage,
               int32_t sourceOp16, int32_t sourceOp14, int32_t intoBackground, int32_t filter, int32_t firstDelay,
               int32_t keep, int32_t wait, int32_t skippable) override {
        return sceneOps_ ? sceneOps_->BgBlur(scene, x, y, startZoom, startAngle, endZoom, endAngle, duration, opacity,
                                             easing, sourceImage, sourceOp16, sourceOp14, intoBackground, filter,
                                             firstDelay, keep, wait, skippable)
                         : 0;
    }
    // From duration on, the twelve arguments are the same and in the same order as in BgBlur. Only
    // the front differs: a points text and the smooth flag replace the centre and the four zoom
    // and angle texts. Keep the two tails in step when one changes.
    int BgBlurPath(int32_t scene, const char* points, int32_t smooth, int32_t duration, int32_t opacity, int32_t easing,
                   int32_t sourceImage, int32_t sourceOp16, int32_t sourceOp14, int32_t intoBackground, int32_t filter,
                   int32_t firstDelay, int32_t keep, int32_t wait, int32_t skippable) override {
        return sceneOps_
                   ? sceneOps_->BgBlurPath(scene, points, smooth, duration, opacity, easing, sourceImage, sourceOp16,
                                           sourceOp14, intoBackground, filter, firstDelay, keep, wait, skippable)
                   : 0;
    }
    int ApplyBgBlurText(int32_t scene, int32_t x, int32_t y, const char* zoomText, const char* angleText) override {
        return sceneOps_ ? sceneOps_->ApplyBgBlurText(scene, x, y, zoomText, angleText) : 0;
    }
    int KillEffectSlot(int32_t slot) override { return sceneOps_ ? sceneOps_->KillEffectSlot(slot) : 0; }
    // Like the other waits, this passes a pending result on and leaves it to the caller to act on
    // it; the router neither loops nor retries.
    int WaitEffectSlot(int32_t slot, int32_t skippable) override {
        return sceneOps_ ? sceneOps_->WaitEffectSlot(slot, skippable) : 0;
    }
    int Noise(int32_t slot, int32_t a, int32_t b, int32_t c) override {
        return sceneOps_ ? sceneOps_->Noise(slot, a, b, c) : 0;
    }
    int BgRaster(int32_t scene, int32_t variant, int32_t r2, int32_t r3, int32_t r4, int32_t n, int32_t r6, int32_t r7,
                 int32_t r8) override {
        return sceneOps_ ? sceneOps_->BgRaster(scene, variant, r2, r3, r4, n, r6, r7, r8) : 0;
    }
    int BgLoop(int32_t scene, int32_t l1, int32_t l2, int32_t n) override {
        return sceneOps_ ? sceneOps_->BgLoop(scene, l1, l2, n) : 0;
    }
    // Takes no scene argument, unlike BgRaster and BgLoop, whose first argument is the scene. The
    // first value here is c0 and the second is n.
    int BgCross(int32_t c0, int32_t n, int32_t c2, int32_t c3) override {
        return sceneOps_ ? sceneOps_->BgCross(c0, n, c2, c3) : 0;
    }
    int ParticleEffect(int32_t slot, int32_t kind, int32_t e2, int32_t e3, const char* text, int32_t f1,
                       int32_t f2) override {
        return sceneOps_ ? sceneOps_->ParticleEffect(slot, kind, e2, e3, text, f1, f2) : 0;
    }
    // Whether the slot is occupied is asked through IsScreenEffectInUse, which uses the scene
    // queries pointer. If only the scene operations are routed, an effect started here still reads
    // as not in use.
    int CommandScreenEffect(int32_t slot, int32_t b1, int32_t b2) override {
        return sceneOps_ ? sceneOps_->CommandScreenEffect(slot, b1, b2) : 0;
    }
    int StopScreenEffect(int32_t slot, int32_t atOnce) override {
        return sceneOps_ ? sceneOps_->StopScreenEffect(slot, atOnce) : 0;
    }
    int WaitScreenEffect(int32_t slot, int32_t skippable) override {
        return sceneOps_ ? sceneOps_->WaitScreenEffect(slot, skippable) : 0;
    }
    int BgAnime(const char* name, int32_t section, int32_t record, int32_t scene) override {
        return sceneOps_ ? sceneOps_->BgAnime(name, section, record, scene) : 0;
    }
    int ControlBgAnime(int32_t scene, int32_t code, int32_t b, int32_t c) override {
        return sceneOps_ ? sceneOps_->ControlBgAnime(scene, code, b, c) : 0;
    }
    int WaitBgAnime(int32_t scene, int32_t skippable) override {
        return sceneOps_ ? sceneOps_->WaitBgAnime(scene, skippable) : 0;
    }
    int SyncBgAnime(int32_t scene) override { return sceneOps_ ? sceneOps_->SyncBgAnime(scene) : 0; }
    int LayerParts(const char* table, int32_t priority, int32_t scene, int32_t n, int32_t p4, int32_t p5,
                   int32_t p6) override {
        return sceneOps_ ? sceneOps_->LayerParts(table, priority, scene, n, p4, p5, p6) : 0;
    }
    int SetSpriteTone(int32_t index, int32_t tone, int32_t mirror1, int32_t mirror2, int32_t scene,
                      int32_t group) override {
        return sceneOps_ ? sceneOps_->SetSpriteTone(index, tone, mirror1, mirror2, scene, group) : 0;
    }
    int SetSpriteFilter(int32_t index, int32_t level, int32_t scene, int32_t group) override {
        return sceneOps_ ? sceneOps_->SetSpriteFilter(index, level, scene, group) : 0;
    }
    int MoveSprite(int32_t index, int32_t x, int32_t y, int32_t scene, int32_t group) override {
        return sceneOps_ ? sceneOps_->MoveSprite(index, x, y, scene, group) : 0;
    }
    int BringSpriteToFront(int32_t index, int32_t scene, int32_t group, int32_t direct) override {
        return sceneOps_ ? sceneOps_->BringSpriteToFront(index, scene, group, direct) : 0;
    }
    int SendSpriteToBack(int32_t index, int32_t scene, int32_t group, int32_t direct) override {
        return sceneOps_ ? sceneOps_->SendSpriteToBack(index, scene, group, direct) : 0;
    }
    int SpCfade(int32_t index, const char* name, int32_t place, int32_t time, int32_t toFront, int32_t scene,
                int32_t group) override {
        return sceneOps_ ? sceneOps_->SpCfade(index, name, place, time, toFront, scene, group) : 0;
    }
    // The fields after the path are p2, scene, group, loop, so loop stands behind the scene and
    // group pair, while in SpCfade and SpChange that pair ends the list.
    int SpPanime(int32_t index, const char* path, int32_t p2, int32_t scene, int32_t group, int32_t loop) override {
        return sceneOps_ ? sceneOps_->SpPanime(index, path, p2, scene, group, loop) : 0;
    }
    int ApplySpPanime(int32_t index, const char* path, int32_t scene, int32_t group) override {
        return sceneOps_ ? sceneOps_->ApplySpPanime(index, path, scene, group) : 0;
    }
    int SpChange(int32_t index, const char* name, const char* path, int32_t c3, int32_t c4, int32_t toFront,
                 int32_t sizeMode, int32_t scene, int32_t group) override {
        return sceneOps_ ? sceneOps_->SpChange(index, name, path, c3, c4, toFront, sizeMode, scene, group) : 0;
    }
    int SpPartsFromTable(int32_t index, int32_t number, int32_t scene, int32_t group, int32_t keep) override {
        return sceneOps_ ? sceneOps_->SpPartsFromTable(index, number, scene, group, keep) : 0;
    }
    // The flag comes last here, but WaitSpriteEffect takes its flag second. For sprite 3 in scene
    // 0, group 1 the calls are StopSpriteEffect(3, 0, 1, atOnce) and WaitSpriteEffect(3,
    // skippable, 0, 1).
    int StopSpriteEffect(int32_t index, int32_t scene, int32_t group, int32_t atOnce) override {
        return sceneOps_ ? sceneOps_->StopSpriteEffect(index, scene, group, atOnce) : 0;
    }
    int WaitSpriteEffect(int32_t index, int32_t skippable, int32_t scene, int32_t group) override {
        return sceneOps_ ? sceneOps_->WaitSpriteEffect(index, skippable, scene, group) : 0;
    }
    int CopySceneToBack() override { return sceneOps_ ? sceneOps_->CopySceneToBack() : 0; }
    int FinishTransition() override { return sceneOps_ ? sceneOps_->FinishTransition() : 0; }
    // Without a scene owner the transition operations and this wait all answer 0, so a script
    // passes straight through a transition as if it had finished.
    int WaitTransition(int32_t skippable) override { return sceneOps_ ? sceneOps_->WaitTransition(skippable) : 0; }
    int Rule(int32_t number, int32_t time, int32_t softEdge) override {
        return sceneOps_ ? sceneOps_->Rule(number, time, softEdge) : 0;
    }
    int Trans(int32_t t0, int32_t time, int32_t preExchange) override {
        return sceneOps_ ? sceneOps_->Trans(t0, time, preExchange) : 0;
    }
    int IndexedTransition(int32_t index, int32_t time, int32_t i1, int32_t i2, int32_t i3) override {
        return sceneOps_ ? sceneOps_->IndexedTransition(index, time, i1, i2, i3) : 0;
    }
    int Scroll(int32_t time, int32_t s1, int32_t s2, int32_t s3) override {
        return sceneOps_ ? sceneOps_->Scroll(time, s1, s2, s3) : 0;
    }
    int Ripple(int32_t time, int32_t r1, int32_t r2, int32_t r3, int32_t r4, int32_t r5, int32_t r6) override {
        return sceneOps_ ? sceneOps_->Ripple(time, r1, r2, r3, r4, r5, r6) : 0;
    }
    int ScreenQuake(int32_t swing, int32_t amplitudeX, int32_t amplitudeY, int32_t duration, int32_t endFactor,
                    int32_t fillBorders, int32_t typeFlag, int32_t boost) override {
        return sceneOps_ ? sceneOps_->ScreenQuake(swing, amplitudeX, amplitudeY, duration, endFactor, fillBorders,
                                                  typeFlag, boost)
                         : 0;
    }
    // Shares its first three arguments, endFactor in fifth place and boost in last place with
    // ScreenQuake. The fourth is n here and duration there, and the arguments between endFactor
    // and boost differ, so a call cannot be moved from one to the other by changing the name.
    int Quake(int32_t swing, int32_t amplitudeX, int32_t amplitudeY, int32_t n, int32_t endFactor, int32_t workImage,
              int32_t shakeCurrent, int32_t shakeNext, int32_t scene, int32_t boost) override {
        return sceneOps_ ? sceneOps_->Quake(swing, amplitudeX, amplitudeY, n, endFactor, workImage, shakeCurrent,
                                            shakeNext, scene, boost)
                         : 0;
    }
    int KillBgSecondEffect(int32_t scene) override { return sceneOps_ ? sceneOps_->KillBgSecondEffect(scene) : 0; }
    int WaitBgSecondEffect(int32_t scene, int32_t skippable) override {
        return sceneOps_ ? sceneOps_->WaitBgSecondEffect(scene, skippable) : 0;
    }
    int FlashToColour(int32_t time, int32_t colour) override {
        return sceneOps_ ? sceneOps_->FlashToColour(time, colour) : 0;
    }
    int ChangeBgThroughColour(const char* name, int32_t time, int32_t colour) override {
        return sceneOps_ ? sceneOps_->ChangeBgThroughColour(name, time, colour) : 0;
    }
    // Answered by the scene owner, not by the music owner that PlayBgmNumber and StopBgm go to.
    // With music routed and no scene, the track starts and this wait returns 0 at once.
    int WaitBgmEnd(int32_t skippable) override { return sceneOps_ ? sceneOps_->WaitBgmEnd(skippable) : 0; }
    int PlaySe(const char* name, int32_t number, int32_t streamed, int32_t loop) override {
        return sceneOps_ ? sceneOps_->PlaySe(name, number, streamed, loop) : 0;
    }
    int StopSe(int32_t number) override { return sceneOps_ ? sceneOps_->StopSe(number) : 0; }
    int StopChannel(int32_t channel) override { return sceneOps_ ? sceneOps_->StopChannel(channel) : 0; }
    int StopAllSe() override { return sceneOps_ ? sceneOps_->StopAllSe() : 0; }
    int PreloadImage(const char* name) override { return sceneOps_ ? sceneOps_->PreloadImage(name) : 0; }
    int WaitSeEnd(int32_t number, int32_t skippable, int32_t optionSkip) override {
        return sceneOps_ ? sceneOps_->WaitSeEnd(number, skippable, optionSkip) : 0;
    }
    // The time pushes the number and the streamed flag one place back compared with PlaySe:
    // PlaySe(name, 2, 1, 0) uses number 2, while the same 2 in this call would be the time.
    int FadeInSe(const char* name, int32_t time, int32_t number, int32_t streamed) override {
        return sceneOps_ ? sceneOps_->FadeInSe(name, time, number, streamed) : 0;
    }
    int FadeOutSe(int32_t time, int32_t number) override { return sceneOps_ ? sceneOps_->FadeOutSe(time, number) : 0; }
    int WaitSeFade(int32_t number, int32_t skippable, int32_t stopOnSkip, int32_t optionSkip) override {
        return sceneOps_ ? sceneOps_->WaitSeFade(number, skippable, stopOnSkip, optionSkip) : 0;
    }
    int WaitBgmFade(int32_t skippable) override { return sceneOps_ ? sceneOps_->WaitBgmFade(skippable) : 0; }
    // Voice playback by command is a scene operation, but ending the page's voice is the player's
    // EndPageVoice, so the two owners have to share the voice they act on.
    int PlayVoiceCommand(const char* name, int32_t loop) override {
        return sceneOps_ ? sceneOps_->PlayVoiceCommand(name, loop) : 0;
    }
    // The window motions belong to the scene owner even though they take a window number.
    // SetWindows does not route this one or the three that follow.
    int WindowPanime(const char* path, int32_t p1, int32_t window) override {
        return sceneOps_ ? sceneOps_->WindowPanime(path, p1, window) : 0;
    }
    int ApplyWindowPanime(const char* path, int32_t window) override {
        return sceneOps_ ? sceneOps_->ApplyWindowPanime(path, window) : 0;
    }
    int KillWindowMotion(int32_t window) override { return sceneOps_ ? sceneOps_->KillWindowMotion(window) : 0; }
    int WaitWindowMotion(int32_t window, int32_t skippable) override {
        return sceneOps_ ? sceneOps_->WaitWindowMotion(window, skippable) : 0;
    }
    // Routes text, waits, ruby, layout and visibility. The reads in the window queries are not
    // covered by it and keep their defaults until SetWindowQueries is called.
    void SetWindows(TgsWindowOps* owner) { windowOps_ = owner; }
    int StopSkip() override { return windowOps_ ? windowOps_->StopSkip() : 0; }
    int SetButtonState(int32_t button, int32_t state) override {
        return windowOps_ ? windowOps_->SetButtonState(button, state) : 0;
    }
    int FlushText() override { return windowOps_ ? windowOps_->FlushText() : 0; }
    int NextLine() override { return windowOps_ ? windowOps_->NextLine() : 0; }
    // The owner's number is returned as it is. An unrouted call gives 0, which the caller cannot
    // tell from an owner that answered 0.
    int GetTextSpeed() override { return windowOps_ ? windowOps_->GetTextSpeed() : 0; }
    int CompleteReveal(int32_t window) override { return windowOps_ ? windowOps_->CompleteReveal(window) : 0; }
    int AdvancePageMark() override { return windowOps_ ? windowOps_->AdvancePageMark() : 0; }
    // With no window owner neither this wait nor WaitPlain lets any time pass: WaitPlain(500)
    // answers 0 immediately.
    int WaitClickable(int32_t ms, int32_t clickable) override {
        return windowOps_ ? windowOps_->WaitClickable(ms, clickable) : 0;
    }
    int WaitPlain(int32_t ms) override { return windowOps_ ? windowOps_->WaitPlain(ms) : 0; }
    int SetCurrentWindowFlag(int32_t window, int32_t on) override {
        return windowOps_ ? windowOps_->SetCurrentWindowFlag(window, on) : 0;
    }
    int OpenHistoryPage() override { return windowOps_ ? windowOps_->OpenHistoryPage() : 0; }
    // Easily confused with SetWindowsVisible, which differs by one letter and also takes two
    // int32_t values. The second value is a window number here and the withBar flag there, so the
    // wrong name compiles and passes a window number as a flag.
    int SetWindowVisible(int32_t visible, int32_t window) override {
        return windowOps_ ? windowOps_->SetWindowVisible(visible, window) : 0;
    }
    int SetWindowLayout(int32_t mode, int32_t x, int32_t y, int32_t frameChoice, int32_t opacity,
                        int32_t window) override {
        return windowOps_ ? windowOps_->SetWindowLayout(mode, x, y, frameChoice, opacity, window) : 0;
    }
    // Written through the window operations, while LayoutAnchor reads through the window queries.
    // The left value is not part of the pair that LayoutAnchor returns.
    int SetWindowAnchor(int32_t x, int32_t y, int32_t left) override {
        return windowOps_ ? windowOps_->SetWindowAnchor(x, y, left) : 0;
    }
    int MarkRubyStart() override { return windowOps_ ? windowOps_->MarkRubyStart() : 0; }
    int DrawRuby(const char* text) override { return windowOps_ ? windowOps_->DrawRuby(text) : 0; }
    int ClearWindow(int32_t window) override { return windowOps_ ? windowOps_->ClearWindow(window) : 0; }
    int FadeWindows(int32_t show, int32_t duration, int32_t skippable) override {
        return windowOps_ ? windowOps_->FadeWindows(show, duration, skippable) : 0;
    }
    int SetWindowsVisible(int32_t visible, int32_t withBar) override {
        return windowOps_ ? windowOps_->SetWindowsVisible(visible, withBar) : 0;
    }
    // An empty result covers both a slot that does not exist and scene queries that were never
    // set, so callers have to test the optional before using it. A slot that exists but is empty
    // comes back filled in, with character -1.
    std::optional<TgsSpriteSlotView> GetSpriteSlot(int32_t index, int32_t scene, int32_t group) override {
        return scene_ ? scene_->GetSpriteSlot(index, scene, group) : std::nullopt;
    }
    bool IsScreenEffectInUse(int32_t slot) override { return scene_ ? scene_->IsScreenEffectInUse(slot) : false; }
    // The default 0 is the interface's value for no music, so an unrouted read looks the same as
    // silence, even when a track was started through the music owner.
    int32_t RememberedBgmNumber() override { return scene_ ? scene_->RememberedBgmNumber() : 0; }
    // The fallback names the pair type because a bare braced list is not allowed as an operand of
    // the conditional operator.
    std::pair<int32_t, int32_t> LayoutAnchor() override {
        return windows_ ? windows_->LayoutAnchor() : std::pair<int32_t, int32_t>{0, 0};
    }
    bool IsVerticalWindow() override { return windows_ ? windows_->IsVerticalWindow() : false; }
    // The one query whose default is not a fixed value: without window queries it asks the font
    // service's own list, so a font choice has faces to offer before the windows are routed.
    std::vector<std::string> InstalledFaces() override {
        return windows_ ? windows_->InstalledFaces() : InstalledShiftJisFaces();
    }
    std::string FontFace(int font) override { return windows_ ? windows_->FontFace(font) : std::string(); }
    bool FontBold(int font) override { return windows_ ? windows_->FontBold(font) : false; }
    // The fallback is 24 and not 0, unlike the other numeric defaults, so code that computes with
    // the height gets a nonzero size. It is the same for font 0 and font 1.
    int32_t FontHeight(int font) override { return windows_ ? windows_->FontHeight(font) : 24; }
    int32_t HistoryCapacity() override { return windows_ ? windows_->HistoryCapacity() : 0; }

    // The slices nobody owns, by name: a game that leaves one unrouted shows
    // here instead of answering its operations with 0.
    std::vector<const char*> MissingOwners() const {
        // Stays empty when all nine pointers are set, which makes an empty result the check for
        // complete routing. It says nothing about whether the owners are ready to be called.
        std::vector<const char*> missing;
        // The pointers have unrelated types, so they are converted to const void* to fit one
        // table. Here they are only compared with null and must not be cast back. A new slice
        // needs a row of its own, or its missing owner goes unreported.
        const std::pair<const void*, const char*> owners[] = {
            {scene_, "scene queries"}, {windows_, "window queries"}, {choices_, "choices"},
            {windowOps_, "windows"},   {sceneOps_, "scene"},         {settings_, "settings"},
            {history_, "history"},     {player_, "player"},          {music_, "music"}};
        // The names come out in table order, not in the order the setters ran. With only the scene
        // queries and the music unset, the result is "scene queries", then "music".
        for (const auto& [owner, name] : owners) {
            if (!owner) missing.push_back(name);
        }
        // The entries point to string literals, so they stay valid after the router is gone and
        // must not be freed.
        return missing;
    }

private:
    // This and the pointers below are borrowed: the router does not delete them, so an owner has
    // to outlive its use here or be replaced with null first. Copying a router copies the
    // pointers, and both copies then forward to the same owners.
    TgsSceneQueries* scene_ = nullptr;
    TgsWindowQueries* windows_ = nullptr;
    TgsChoiceOps* choices_ = nullptr;
    // Holds the operations, where windows_ holds the reads. A forwarder added for a window
    // operation has to test and call this one.
    TgsWindowOps* windowOps_ = nullptr;
    // The counterpart of scene_ for the operations. The two may point to the same object or to
    // different ones; nothing here ties them together.
    TgsSceneOps* sceneOps_ = nullptr;
    TgsSettingsOps* settings_ = nullptr;
    TgsHistoryOps* history_ = nullptr;
    TgsPlayerOps* player_ = nullptr;
    TgsMusicOps* music_ = nullptr;
};

}  // namespace pmk
