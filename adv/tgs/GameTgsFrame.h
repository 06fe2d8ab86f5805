#pragma once
// The game's TGS frame: its operations go through a router, with the
// message windows' share answered by the frame's own message windows. The
// other parts of the game layer route theirs into Router() as they land.
#include <array>
#include <memory>
#include <vector>

#include "adv/scene/TgsScene.h"
#include "adv/text/MessageHistoryLog.h"
#include "adv/tgs/FrameChoiceList.h"
#include "adv/tgs/FrameState.h"
#include "adv/tgs/HistoryLogPages.h"
#include "adv/tgs/MessageWaitCursor.h"
#include "adv/tgs/MessageWindowFrame.h"
#include "adv/tgs/SystemCommands.h"
#include "adv/tgs/TgsFrame.h"
#include "adv/tgs/TgsFrameOpsRouter.h"
#include "display/device/Canvas.h"
#include "text_ui/controls/ButtonItem.h"
#include "text_ui/fonts/GlyphFont.h"

namespace pmk {

class PartFactory;
class PopupHintWindow;
class TextViewWidget;

// The frame's operations as its commands reach them: the router's, with the
// switches the commands set on the frame (tint, rule mirrors, the loaded
// rule's number) handed to the scene first, and the rule number the scene
// settles on taken back.
class TgsSceneStateOps final : public TgsFrameOps {
public:
    explicit TgsSceneStateOps(TgsFrameOps& inner) : inner_(inner) {}
    void Bind(TgsFrame* frame, TgsScene* scene, MessageFrameServices* services) {
        frame_ = frame;
        scene_ = scene;
        services_ = services;
    }

    int SetupChoiceList(int32_t set, int32_t resultAddress) override {
        return Synced([&] { return inner_.SetupChoiceList(set, resultAddress); });
    }
    int BeginChoices(int32_t count) override {
        return Synced([&] { return inner_.BeginChoices(count); });
    }
    int AddChoice(const char* text, int32_t taken) override {
        return Synced([&] { return inner_.AddChoice(text, taken); });
    }
    int EndChoices() override {
        return Synced([&] { return inner_.EndChoices(); });
    }
    int StopSkip() override {
        return Synced([&] { return inner_.StopSkip(); });
    }
    int SetButtonState(int32_t button, int32_t state) override {
        return Synced([&] { return inner_.SetButtonState(button, state); });
    }
    int FlushText() override {
        return Synced([&] { return inner_.FlushText(); });
    }
    int NextLine() override {
        return Synced([&] { return inner_.NextLine(); });
    }
    int GetTextSpeed() override {
        return Synced([&] { return inner_.GetTextSpeed(); });
    }
    int CompleteReveal(int32_t window) override {
        return Synced([&] { return inner_.CompleteReveal(window); });
    }
    int AdvancePageMark() override {
        return Synced([&] { return inner_.AdvancePageMark(); });
    }
    int WaitClickable(int32_t ms, int32_t clickable) override {
        return Synced([&] { return inner_.WaitClickable(ms, clickable); });
    }
    int WaitPlain(int32_t ms) override {
        return Synced([&] { return inner_.WaitPlain(ms); });
    }
    int SetCurrentWindowFlag(int32_t window, int32_t on) override {
        return Synced([&] { return inner_.SetCurrentWindowFlag(window, on); });
    }
    int OpenHistoryPage() override {
        return Synced([&] { return inner_.OpenHistoryPage(); });
    }
    int SetWindowVisible(int32_t visible, int32_t window) override {
        return Synced([&] { return inner_.SetWindowVisible(visible, window); });
    }
    int SetWindowLayout(int32_t mode, int32_t x, int32_t y, int32_t frameChoice, int32_t opacity,
                        int32_t window) override {
        return Synced([&] { return inner_.SetWindowLayout(mode, x, y, frameChoice, opacity, window); });
    }
    int SetWindowAnchor(int32_t x, int32_t y, int32_t left) override {
        return Synced([&] { return inner_.SetWindowAnchor(x, y, left); });
    }
    int MarkRubyStart() override {
        return Synced([&] { return inner_.MarkRubyStart(); });
    }
    int DrawRuby(const char* text) override {
        return Synced([&] { return inner_.DrawRuby(text); });
    }
    int ClearWindow(int32_t window) override {
        return Synced([&] { return inner_.ClearWindow(window); });
    }
    int FadeWindows(int32_t show, int32_t duration, int32_t skippable) override {
        return Synced([&] { return inner_.FadeWindows(show, duration, skippable); });
    }
    int SetWindowsVisible(int32_t visible, int32_t withBar) override {
        return Synced([&] { return inner_.SetWindowsVisible(visible, withBar); });
    }
    int SetSpriteImage(int32_t index, const char* name, int32_t scene, int32_t group, int32_t toFront) override {
        return Synced([&] { return inner_.SetSpriteImage(index, name, scene, group, toFront); });
    }
    int PlaceSprite(int32_t index, int32_t place, int32_t outside, int32_t scene, int32_t group) override {
        return Synced([&] { return inner_.PlaceSprite(index, place, outside, scene, group); });
    }
    int SetBgColour(int32_t colour, int32_t scene) override {
        return Synced([&] { return inner_.SetBgColour(colour, scene); });
    }
    int ClearSprites(int32_t scene, int32_t group) override {
        return Synced([&] { return inner_.ClearSprites(scene, group); });
    }
    int Cross(int32_t time) override {
        return Synced([&] { return inner_.Cross(time); });
    }
    int SetBgImage(const char* name, int32_t scene) override {
        return Synced([&] { return inner_.SetBgImage(name, scene); });
    }
    int SetBgTone(int32_t tone, int32_t mirror1, int32_t mirror2, int32_t letterbox, int32_t scene) override {
        return Synced([&] { return inner_.SetBgTone(tone, mirror1, mirror2, letterbox, scene); });
    }
    int SetBgColourValue(int32_t colour, int32_t scene) override {
        return Synced([&] { return inner_.SetBgColourValue(colour, scene); });
    }
    int SetBgFilter(int32_t level, int32_t scene) override {
        return Synced([&] { return inner_.SetBgFilter(level, scene); });
    }
    int SetBgOffset(int32_t x, int32_t y, int32_t scene) override {
        return Synced([&] { return inner_.SetBgOffset(x, y, scene); });
    }
    int FreezeBg(int32_t on, int32_t scene, int32_t withOverlay) override {
        return Synced([&] { return inner_.FreezeBg(on, scene, withOverlay); });
    }
    int SetBgViewRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t scene) override {
        return Synced([&] { return inner_.SetBgViewRect(x, y, w, h, scene); });
    }
    int ApplyBgZoom(int32_t x, int32_t y, const char* zoomText, int32_t scene) override {
        return Synced([&] { return inner_.ApplyBgZoom(x, y, zoomText, scene); });
    }
    int ApplyBgRot(int32_t angle, const char* zoomText, int32_t x, int32_t y, int32_t scene) override {
        return Synced([&] { return inner_.ApplyBgRot(angle, zoomText, x, y, scene); });
    }
    int BgZoom(int32_t scene, int32_t x, int32_t y, const char* zoomText, const char* easing,
               int32_t duration) override {
        return Synced([&] { return inner_.BgZoom(scene, x, y, zoomText, easing, duration); });
    }
    int BgRot(int32_t scene, int32_t angle, const char* zoomText, int32_t x, int32_t y, const char* easing,
              int32_t duration) override {
        return Synced([&] { return inner_.BgRot(scene, angle, zoomText, x, y, easing, duration); });
    }
    int BgPanime(int32_t scene, const char* path, int32_t p2, int32_t p3, int32_t p4, int32_t p5, int32_t n) override {
        return Synced([&] { return inner_.BgPanime(scene, path, p2, p3, p4, p5, n); });
    }
    int ApplyBgPanime(const char* path, int32_t scene) override {
        return Synced([&] { return inner_.ApplyBgPanime(path, scene); });
    }
    int BgBlur(int32_t scene, int32_t x, int32_t y, const char* startZoom, const char* startAngle, const char* endZoom,
               const char* endAngle, int32_t duration, int32_t opacity, int32_t easing, int32_t sourceImage,
               int32_t sourceOp16, int32_t sourceOp14, int32_t intoBackground, int32_t filter, int32_t firstDelay,
               int32_t keep, int32_t wait, int32_t skippable) override {
        return Synced([&] {
            return inner_.BgBlur(scene, x, y, startZoom, startAngle, endZoom, endAngle, duration, opacity, easing,
                                 sourceImage, sourceOp16, sourceOp14, intoBackground, filter, firstDelay, keep, wait,
                                 skippable);
        });
    }
    int BgBlurPath(int32_t scene, const char* points, int32_t smooth, int32_t duration, int32_t opacity, int32_t easing,
                   int32_t sourceImage, int32_t sourceOp16, int32_t sourceOp14, int32_t intoBackground, int32_t filter,
                   int32_t firstDelay, int32_t keep, int32_t wait, int32_t skippable) override {
        return Synced([&] {
            return inner_.BgBlurPath(scene, points, smooth, duration, opacity, easing, sourceImage, sourceOp16,
                                     sourceOp14, intoBackground, filter, firstDelay, keep, wait, skippable);
        });
    }
    int ApplyBgBlurText(int32_t scene, int32_t x, int32_t y, const char* zoomText, const char* angleText) override {
        return Synced([&] { return inner_.ApplyBgBlurText(scene, x, y, zoomText, angleText); });
    }
    int KillEffectSlot(int32_t slot) override {
        return Synced([&] { return inner_.KillEffectSlot(slot); });
    }
    int WaitEffectSlot(int32_t slot, int32_t skippable) override {
        return Synced([&] { return inner_.WaitEffectSlot(slot, skippable); });
    }
    int Noise(int32_t slot, int32_t a, int32_t b, int32_t c) override {
        return Synced([&] { return inner_.Noise(slot, a, b, c); });
    }
    int BgRaster(int32_t scene, int32_t variant, int32_t r2, int32_t r3, int32_t r4, int32_t n, int32_t r6, int32_t r7,
                 int32_t r8) override {
        return Synced([&] { return inner_.BgRaster(scene, variant, r2, r3, r4, n, r6, r7, r8); });
    }
    int BgLoop(int32_t scene, int32_t l1, int32_t l2, int32_t n) override {
        return Synced([&] { return inner_.BgLoop(scene, l1, l2, n); });
    }
    int BgCross(int32_t c0, int32_t n, int32_t c2, int32_t c3) override {
        return Synced([&] { return inner_.BgCross(c0, n, c2, c3); });
    }
    int ParticleEffect(int32_t slot, int32_t kind, int32_t e2, int32_t e3, const char* text, int32_t f1,
                       int32_t f2) override {
        return Synced([&] { return inner_.ParticleEffect(slot, kind, e2, e3, text, f1, f2); });
    }
    int CommandScreenEffect(int32_t slot, int32_t b1, int32_t b2) override {
        return Synced([&] { return inner_.CommandScreenEffect(slot, b1, b2); });
    }
    int StopScreenEffect(int32_t slot, int32_t atOnce) override {
        return Synced([&] { return inner_.StopScreenEffect(slot, atOnce); });
    }
    int WaitScreenEffect(int32_t slot, int32_t skippable) override {
        return Synced([&] { return inner_.WaitScreenEffect(slot, skippable); });
    }
    int BgAnime(const char* name, int32_t section, int32_t record, int32_t scene) override {
        return Synced([&] { return inner_.BgAnime(name, section, record, scene); });
    }
    int ControlBgAnime(int32_t scene, int32_t code, int32_t b, int32_t c) override {
        return Synced([&] { return inner_.ControlBgAnime(scene, code, b, c); });
    }
    int WaitBgAnime(int32_t scene, int32_t skippable) override {
        return Synced([&] { return inner_.WaitBgAnime(scene, skippable); });
    }
    int SyncBgAnime(int32_t scene) override {
        return Synced([&] { return inner_.SyncBgAnime(scene); });
    }
    int LayerParts(const char* table, int32_t priority, int32_t scene, int32_t n, int32_t p4, int32_t p5,
                   int32_t p6) override {
        return Synced([&] { return inner_.LayerParts(table, priority, scene, n, p4, p5, p6); });
    }
    int SetSpriteTone(int32_t index, int32_t tone, int32_t mirror1, int32_t mirror2, int32_t scene,
                      int32_t group) override {
        return Synced([&] { return inner_.SetSpriteTone(index, tone, mirror1, mirror2, scene, group); });
    }
    int SetSpriteFilter(int32_t index, int32_t level, int32_t scene, int32_t group) override {
        return Synced([&] { return inner_.SetSpriteFilter(index, level, scene, group); });
    }
    int MoveSprite(int32_t index, int32_t x, int32_t y, int32_t scene, int32_t group) override {
        return Synced([&] { return inner_.MoveSprite(index, x, y, scene, group); });
    }
    int BringSpriteToFront(int32_t index, int32_t scene, int32_t group, int32_t direct) override {
        return Synced([&] { return inner_.BringSpriteToFront(index, scene, group, direct); });
    }
    int SendSpriteToBack(int32_t index, int32_t scene, int32_t group, int32_t direct) override {
        return Synced([&] { return inner_.SendSpriteToBack(index, scene, group, direct); });
    }
    int SpCfade(int32_t index, const char* name, int32_t place, int32_t time, int32_t toFront, int32_t scene,
                int32_t group) override {
        return Synced([&] { return inner_.SpCfade(index, name, place, time, toFront, scene, group); });
    }
    int SpPanime(int32_t index, const char* path, int32_t p2, int32_t scene, int32_t group, int32_t loop) override {
        return Synced([&] { return inner_.SpPanime(index, path, p2, scene, group, loop); });
    }
    int ApplySpPanime(int32_t index, const char* path, int32_t scene, int32_t group) override {
        return Synced([&] { return inner_.ApplySpPanime(index, path, scene, group); });
    }
    int SpChange(int32_t index, const char* name, const char* path, int32_t c3, int32_t c4, int32_t toFront,
                 int32_t sizeMode, int32_t scene, int32_t group) override {
        return Synced([&] { return inner_.SpChange(index, name, path, c3, c4, toFront, sizeMode, scene, group); });
    }
    int SpPartsFromTable(int32_t index, int32_t number, int32_t scene, int32_t group, int32_t keep) override {
        return Synced([&] { return inner_.SpPartsFromTable(index, number, scene, group, keep); });
    }
    int StopSpriteEffect(int32_t index, int32_t scene, int32_t group, int32_t atOnce) override {
        return Synced([&] { return inner_.StopSpriteEffect(index, scene, group, atOnce); });
    }
    int WaitSpriteEffect(int32_t index, int32_t skippable, int32_t scene, int32_t group) override {
        return Synced([&] { return inner_.WaitSpriteEffect(index, skippable, scene, group); });
    }
    int CopySceneToBack() override {
        return Synced([&] { return inner_.CopySceneToBack(); });
    }
    int FinishTransition() override {
        return Synced([&] { return inner_.FinishTransition(); });
    }
    int WaitTransition(int32_t skippable) override {
        return Synced([&] { return inner_.WaitTransition(skippable); });
    }
    int Rule(int32_t number, int32_t time, int32_t softEdge) override {
        return Synced([&] { return inner_.Rule(number, time, softEdge); });
    }
    int Trans(int32_t t0, int32_t time, int32_t preExchange) override {
        return Synced([&] { return inner_.Trans(t0, time, preExchange); });
    }
    int IndexedTransition(int32_t index, int32_t time, int32_t i1, int32_t i2, int32_t i3) override {
        return Synced([&] { return inner_.IndexedTransition(index, time, i1, i2, i3); });
    }
    int Scroll(int32_t time, int32_t s1, int32_t s2, int32_t s3) override {
        return Synced([&] { return inner_.Scroll(time, s1, s2, s3); });
    }
    int Ripple(int32_t time, int32_t r1, int32_t r2, int32_t r3, int32_t r4, int32_t r5, int32_t r6) override {
        return Synced([&] { return inner_.Ripple(time, r1, r2, r3, r4, r5, r6); });
    }
    int ScreenQuake(int32_t swing, int32_t amplitudeX, int32_t amplitudeY, int32_t duration, int32_t endFactor,
                    int32_t fillBorders, int32_t typeFlag, int32_t boost) override {
        return Synced([&] {
            return inner_.ScreenQuake(swing, amplitudeX, amplitudeY, duration, endFactor, fillBorders, typeFlag, boost);
        });
    }
    int Quake(int32_t swing, int32_t amplitudeX, int32_t amplitudeY, int32_t n, int32_t endFactor, int32_t workImage,
              int32_t shakeCurrent, int32_t shakeNext, int32_t scene, int32_t boost) override {
        return Synced([&] {
            return inner_.Quake(swing, amplitudeX, amplitudeY, n, endFactor, workImage, shakeCurrent, shakeNext, scene,
                                boost);
        });
    }
    int KillBgSecondEffect(int32_t scene) override {
        return Synced([&] { return inner_.KillBgSecondEffect(scene); });
    }
    int WaitBgSecondEffect(int32_t scene, int32_t skippable) override {
        return Synced([&] { return inner_.WaitBgSecondEffect(scene, skippable); });
    }
    int FlashToColour(int32_t time, int32_t colour) override {
        return Synced([&] { return inner_.FlashToColour(time, colour); });
    }
    int ChangeBgThroughColour(const char* name, int32_t time, int32_t colour) override {
        return Synced([&] { return inner_.ChangeBgThroughColour(name, time, colour); });
    }
    int WaitBgmEnd(int32_t skippable) override {
        return Synced([&] { return inner_.WaitBgmEnd(skippable); });
    }
    int PlaySe(const char* name, int32_t number, int32_t streamed, int32_t loop) override {
        return Synced([&] { return inner_.PlaySe(name, number, streamed, loop); });
    }
    int StopSe(int32_t number) override {
        return Synced([&] { return inner_.StopSe(number); });
    }
    int StopChannel(int32_t channel) override {
        return Synced([&] { return inner_.StopChannel(channel); });
    }
    int StopAllSe() override {
        return Synced([&] { return inner_.StopAllSe(); });
    }
    int PreloadImage(const char* name) override {
        return Synced([&] { return inner_.PreloadImage(name); });
    }
    int WaitSeEnd(int32_t number, int32_t skippable, int32_t optionSkip) override {
        return Synced([&] { return inner_.WaitSeEnd(number, skippable, optionSkip); });
    }
    int FadeInSe(const char* name, int32_t time, int32_t number, int32_t streamed) override {
        return Synced([&] { return inner_.FadeInSe(name, time, number, streamed); });
    }
    int FadeOutSe(int32_t time, int32_t number) override {
        return Synced([&] { return inner_.FadeOutSe(time, number); });
    }
    int WaitSeFade(int32_t number, int32_t skippable, int32_t stopOnSkip, int32_t optionSkip) override {
        return Synced([&] { return inner_.WaitSeFade(number, skippable, stopOnSkip, optionSkip); });
    }
    int WaitBgmFade(int32_t skippable) override {
        return Synced([&] { return inner_.WaitBgmFade(skippable); });
    }
    int PlayVoiceCommand(const char* name, int32_t loop) override {
        return Synced([&] { return inner_.PlayVoiceCommand(name, loop); });
    }
    int WindowPanime(const char* path, int32_t p1, int32_t window) override {
        return Synced([&] { return inner_.WindowPanime(path, p1, window); });
    }
    int ApplyWindowPanime(const char* path, int32_t window) override {
        return Synced([&] { return inner_.ApplyWindowPanime(path, window); });
    }
    int KillWindowMotion(int32_t window) override {
        return Synced([&] { return inner_.KillWindowMotion(window); });
    }
    int WaitWindowMotion(int32_t window, int32_t skippable) override {
        return Synced([&] { return inner_.WaitWindowMotion(window, skippable); });
    }
    int SetChoiceHighlight(int32_t shown) override {
        return Synced([&] { return inner_.SetChoiceHighlight(shown); });
    }
    int SetFontEffect(int32_t font, int32_t kind, int32_t shadowX, int32_t shadowY) override {
        return Synced([&] { return inner_.SetFontEffect(font, kind, shadowX, shadowY); });
    }
    int SetFontGradient(int32_t font, int32_t on) override {
        return Synced([&] { return inner_.SetFontGradient(font, on); });
    }
    int SetFontStyle(int32_t font, int32_t antialias) override {
        return Synced([&] { return inner_.SetFontStyle(font, antialias); });
    }
    int RecreateFont(int32_t font, const char* face, int32_t height, int32_t bold) override {
        return Synced([&] { return inner_.RecreateFont(font, face, height, bold); });
    }
    int SetTextColour(int32_t colour) override {
        return Synced([&] { return inner_.SetTextColour(colour); });
    }
    int SetEdgeColour(int32_t colour) override {
        return Synced([&] { return inner_.SetEdgeColour(colour); });
    }
    int SetTextFont(int32_t height, int32_t bold, const char* face) override {
        return Synced([&] { return inner_.SetTextFont(height, bold, face); });
    }
    int SetTextFace(const char* face) override {
        return Synced([&] { return inner_.SetTextFace(face); });
    }
    int SetNameFace(const char* face) override {
        return Synced([&] { return inner_.SetNameFace(face); });
    }
    int SetTextHeight(int32_t height) override {
        return Synced([&] { return inner_.SetTextHeight(height); });
    }
    int ResizeHistory(int32_t capacity) override {
        return Synced([&] { return inner_.ResizeHistory(capacity); });
    }
    int WaitForClick(int32_t mode, int32_t pageEnd) override {
        return Synced([&] { return inner_.WaitForClick(mode, pageEnd); });
    }
    int WaitForChoice() override {
        return Synced([&] { return inner_.WaitForChoice(); });
    }
    int EndPageVoice(int32_t clicked) override {
        return Synced([&] { return inner_.EndPageVoice(clicked); });
    }
    int PlayBgmNumber(int32_t track, int32_t fadeMs, int32_t loop) override {
        return Synced([&] { return inner_.PlayBgmNumber(track, fadeMs, loop); });
    }
    int StopBgm() override {
        return Synced([&] { return inner_.StopBgm(); });
    }
    std::optional<TgsSpriteSlotView> GetSpriteSlot(int32_t index, int32_t scene, int32_t group) override {
        return inner_.GetSpriteSlot(index, scene, group);
    }
    bool IsScreenEffectInUse(int32_t slot) override { return inner_.IsScreenEffectInUse(slot); }
    int32_t RememberedBgmNumber() override { return inner_.RememberedBgmNumber(); }
    std::pair<int32_t, int32_t> LayoutAnchor() override { return inner_.LayoutAnchor(); }
    bool IsVerticalWindow() override { return inner_.IsVerticalWindow(); }
    std::vector<std::string> InstalledFaces() override { return inner_.InstalledFaces(); }
    std::string FontFace(int font) override { return inner_.FontFace(font); }
    bool FontBold(int font) override { return inner_.FontBold(font); }
    int32_t FontHeight(int font) override { return inner_.FontHeight(font); }
    int32_t HistoryCapacity() override { return inner_.HistoryCapacity(); }

private:
    template <class Operation>
    int Synced(Operation operation);

    TgsFrameOps& inner_;
    TgsFrame* frame_ = nullptr;
    TgsScene* scene_ = nullptr;
    MessageFrameServices* services_ = nullptr;  // the game's settings the scene reads
};

template <class Operation>
int TgsSceneStateOps::Synced(Operation operation) {
    if (frame_ && scene_) {
        scene_->tintSwitch = frame_->tintSwitch;
        scene_->ruleMirror1 = frame_->ruleMirrorH;
        scene_->ruleMirror2 = frame_->ruleMirrorV;
        scene_->ruleNumber = frame_->ruleNumber;
        // The settings sheet may have changed them since the last command.
        if (services_) services_->ReadSceneSettings(scene_->settings);
    }
    const int r = operation();
    if (frame_ && scene_) frame_->ruleNumber = scene_->ruleNumber;
    return r;
}

// Built before the frame, which keeps a pointer to them.
struct TgsRouterHolder {
    TgsFrameOpsRouter router;
    TgsSceneStateOps stateOps{router};
};

class GameTgsFrame : private TgsRouterHolder, public TgsFrame, private SceneHost {
public:
    // The services and settings must outlive the frame. The scene takes its
    // canvases, registries, task lists and sound from sceneDeps (its host and
    // voice table are the frame's own).
    GameTgsFrame(GameScriptHost& host, MessageFrameServices& services, MessageWindowSettings& settings,
                 const SceneDeps& sceneDeps = {});

    ~GameTgsFrame() override;

    // The screen: the given canvas (a DcCanvas object) or the frame's own,
    // the message fonts, the frame images and DATA/BG.TXT. 0; 1 no UI root;
    // 2 the given canvas has no layer.
    int BuildScreen(ImageBase* canvas) override;
    // Puts the run's screen up (windows, choice list, bar, the buttons of
    // SYS/SYS_FRAM.GMP) and starts the windows' run state, rebuilding a
    // loaded scene: 0; -2 no screen; -1 the game ended while it faded in.
    int BeginRun(bool resume) override;
    // Takes the run's screen down again and ends the run.
    void EndRun() override;
    // The whole picture into the frame's last-picture image, which the screen layer shows as
    // its background once the run is taken down, until the next run or picture replaces it:
    // 0; 1 no screen layer or no image for it.
    int SnapshotScreen() override;
    void Suspend() override;

    // The player's commands and waits over the application's services and
    // its configuration record (both outlive the frame). Without a choice
    // list of the application's the frame's own answers.
    void AttachPlayer(const PlayerServices& services, const uint8_t* config);
    SystemCommands* Player() { return player_.get(); }
    bool IsScreenBuilt() const { return built_; }
    Canvas* ScreenCanvas() const { return screen_; }
    TextViewWidget* ChoiceList() const { return choices_.get(); }
    // The choices the choice command set up, as the choice wait uses them.
    FrameChoiceList& Choices() { return choiceList_; }
    MessageWaitCursor& WaitCursor(int window) { return cursors_[static_cast<size_t>(window)]; }
    // The full-screen button that takes clicks on the scene.
    ButtonItem& ClickCatcher() { return clickCatcher_; }
    GlyphFont& TextFont() { return textFont_; }
    GlyphFont& NameFont() { return nameFont_; }
    // The fonts the page's own commands change: the history fonts while history pages are
    // rendered, else the message fonts.
    GlyphFont& CurrentTextFont() { return historyRendering ? historyTextFont_ : textFont_; }
    GlyphFont& CurrentNameFont() { return historyRendering ? historyNameFont_ : nameFont_; }
    // Undoes a page's font change once it is laid out: white text, the edge colour and the
    // sizes of the frame's fonts (a changed face re-creates them from the settings).
    void RefreshMessageFonts();
    const std::vector<int32_t>& BgVariants() const { return bgVariants_; }

    TgsFrameOpsRouter& Router() { return router; }
    MessageWindowFrame& MessageWindows() { return windows_; }
    TgsScene& Scene() { return *scene_; }
    MessageHistoryLog& History() { return history_; }

    // The configuration's user settings onto the message fonts, the choice
    // list and the history, with the application's settings-changed byte.
    using TgsFrame::ApplyUserConfig;
    int ApplyUserConfig(bool choiceList, bool fonts, bool historySize, bool onlyIfChanged,
                        bool clearChanged) override;

    // The frame's part of a saved game (the machine's state, then the frame state parts).
    uint32_t GetFrameStateSize(bool history) override;
    int SaveFrameState(std::vector<uint8_t>* out, bool history) override;
    int LoadFrameState(ByteReader& in, bool keepHistory) override;
    std::string SaveTitle() override { return saveTitle; }
    // The current window's page for a save's excerpt: 0; 1 no text; 2 nothing remains.
    int BuildTextExcerpt(std::string* out) override;
    // The screen's picture averaged into the thumbnail: 0; 1 no screen.
    int RenderSaveThumbnail(SaveSlotHeader* header, bool withoutWindows) override;
    // The screen of a loaded game rebuilt from what the load left (the
    // resumed run does it first): sprites with their pending paths and parts,
    // backgrounds with their animation, look and view, the lasting screen
    // effects and quake, looping sounds, the windows and music; faded in
    // over 500 ms unless option0_0 is set or something moves on its own,
    // the player's notice held still meanwhile.
    // 0; -1 the game is ending during the fade.
    int RebuildScene();
    static constexpr int32_t kLoadFadeMs = 500;
    // What the last load left for the scene's rebuild; null when none.
    const FrameStateParts* LoadedState() const { return loadedTail_.get(); }

private:
    // Music by track number: the scripts' own player, whose number the scene remembers.
    class MusicOps : public TgsMusicOps {
    public:
        explicit MusicOps(TgsScene& scene) : scene_(scene) {}
        int PlayBgmNumber(int32_t track, int32_t fadeMs, int32_t loop) override;
        int StopBgm() override;

    private:
        TgsScene& scene_;
    };

    // The user settings' operations on the message fonts (0 text, 1 name) and the choice list, and
    // the in-text font changes (colour, edge, face, height) until the fonts are refreshed.
    class SettingsOps : public TgsSettingsOps {
    public:
        explicit SettingsOps(GameTgsFrame& frame) : frame_(frame) {}
        int SetChoiceHighlight(int32_t shown) override;
        int SetFontEffect(int32_t font, int32_t kind, int32_t shadowX, int32_t shadowY) override;
        int SetFontGradient(int32_t font, int32_t on) override;
        int SetFontStyle(int32_t font, int32_t antialias) override;
        int RecreateFont(int32_t font, const char* face, int32_t height, int32_t bold) override;
        int SetTextColour(int32_t colour) override;
        int SetEdgeColour(int32_t colour) override;
        int SetTextFont(int32_t height, int32_t bold, const char* face) override;
        int SetTextFace(const char* face) override;
        int SetNameFace(const char* face) override;
        int SetTextHeight(int32_t height) override;

    private:
        // The message font 0 (text) or 1 (name); null for any other number.
        GlyphFont* Font(int32_t font);
        GameTgsFrame& frame_;
    };

    bool IsSkipRequested(int flags) override { return windows_.IsSkipRequested(flags); }
    bool IsSkipMode() override { return windows_.skipMode || windows_.readSkip; }
    bool IsFastForwardKeyDown() override { return services_.IsFastForwardKeyDown(); }
    int RunFramePass() override { return services_.RunFramePass(); }
    void SetLateFrameCounting(bool on) override { services_.SetLateFrameCounting(on); }
    void PlayBgmTrack(int32_t track, uint32_t fadeMs, bool loop) override {
        router.PlayBgmNumber(track, static_cast<int32_t>(fadeMs), loop ? 1 : 0);
    }

    class PartButton;
    void SetUpFonts();
    void TakeButtons();
    // Before the frame's own screen and back canvases go: nothing may keep aiming at their layers.
    void UnaimOwnScreen();
    // Plays picture 0 (plain) or 1 (auto mode) in window i's wait cursor; a missing picture 1
    // keeps picture 0. A shown cursor is shown again with the new picture.
    void OpenWaitCursor(int window, size_t picture);
    void TearDownScreen();
    // The screen layer (or the next scene's, where a background swap took it) no longer
    // shows the last picture: the background it had before, without a repaint.
    void ForgetLastPicture();
    void WireHistory();
    FrameStateParts GatherFrameState(bool history);
    // The rebuild's steps; each clears *fade when it starts something that moves.
    void RebuildSprites(bool* fade);
    void RebuildBackgrounds(bool* fade);
    void RestoreBgView(int scene, const BgSlotSaved& saved);
    bool HasSprite(int scene);
    // True when the record's effect started again.
    bool RestartScreenEffect(int slot, const ScreenEffectRecord& record);
    void RebuildWindows(const FrameStateParts& loaded);
    void ApplyFrameState(const FrameStateParts& parts, bool keepHistory);

    MessageFrameServices& services_;
    MessageHistoryLog history_;
    HistoryLogPages historyPages_{history_};
    MessageWindowFrame windows_;
    FrameChoiceList choiceList_{*this, windows_, services_, history_};
    std::unique_ptr<TgsScene> scene_;
    MusicOps music_{*scene_};
    SettingsOps settingsOps_{*this};
    std::unique_ptr<FrameStateParts> loadedTail_;
    std::unique_ptr<SystemCommands> player_;
    PlayerDialog* dialog_ = nullptr;  // the player's, for its notice

    TimerTaskList* effectTasks_;  // the bar's fade runs here
    PopupHintWindow* uiRoot_;
    PartFactory* factory_;
    bool built_ = false;
    bool runScreen_ = false;  // the run's parts are up
    Canvas* screen_ = nullptr;
    Canvas* previousScreen_ = nullptr;  // the display's before the frame's own
    std::unique_ptr<DcCanvas> ownScreen_;
    std::unique_ptr<MemoryCanvas> ownBack_;
    std::vector<int32_t> bgVariants_;
    TgsUserSettings userSettings_;
    GlyphFont textFont_, nameFont_, historyTextFont_, historyNameFont_;
    std::unique_ptr<TextViewWidget> choices_;
    ButtonItem clickCatcher_;
    std::array<ImageSurface, 2> cursorImages_;  // SYS/MS_CUR0.OZG, SYS/MS_CUR1.OZG
    std::array<MessageWaitCursor, MessageWindowFrame::kWindowCount> cursors_;
    std::vector<std::unique_ptr<PartButton>> buttonParts_;
    // The last picture of a run that ended for a load or the title: taken before the run's
    // parts go, then the screen layer's background until something else is shown.
    enum class LastPicture : uint8_t { kNone, kTaken, kShown };
    ImageSurface lastPicture_;
    LastPicture lastPictureState_ = LastPicture::kNone;
    uint32_t colourUnderLastPicture_ = 0;
};

}  // namespace pmk
