#pragma once
// The frame's operations come from several parts of the game layer (message
// windows, scene, sound, saves); each implements the slice of operations it
// owns and is handed here; every operation forwards to its slice's owner. A
// slice nobody owns yet answers as the null frame does, so scenarios run
// through while parts are missing.

#include "adv/tgs/TgsFrameOps.h"

namespace pmk {

class TgsFrameOpsRouter : public TgsFrameOps {
public:
    // Who answers the scene's queries (sprite slots, screen effects, BGM
    // number) and the message windows' (anchor, writing direction, fonts,
    // history capacity). Null: the defaults.
    void SetSceneQueries(TgsSceneQueries* scene) { scene_ = scene ? scene : &null_; }
    void SetWindowQueries(TgsWindowQueries* windows) { windows_ = windows ? windows : &null_; }
    // Who owns each slice of operations (null: nobody, the operations answer 0).
    void SetChoices(TgsChoiceOps* choices) { choices_ = choices ? choices : &null_; }

    int SetupChoiceList(int32_t set, int32_t resultAddress) override {
        return choices_->SetupChoiceList(set, resultAddress);
    }
    int BeginChoices(int32_t count) override { return choices_->BeginChoices(count); }
    int AddChoice(const char* text, int32_t taken) override { return choices_->AddChoice(text, taken); }
    int EndChoices() override { return choices_->EndChoices(); }
    void SetMusic(TgsMusicOps* owner) { music_ = owner ? owner : &null_; }
    int PlayBgmNumber(int32_t track, int32_t fadeMs, int32_t loop) override { return music_->PlayBgmNumber(track, fadeMs, loop); }
    int StopBgm() override { return music_->StopBgm(); }
    void SetPlayer(TgsPlayerOps* owner) { player_ = owner ? owner : &null_; }
    int WaitForClick(int32_t mode, int32_t pageEnd) override { return player_->WaitForClick(mode, pageEnd); }
    int WaitForChoice() override { return player_->WaitForChoice(); }
    int EndPageVoice(int32_t clicked) override { return player_->EndPageVoice(clicked); }
    void SetHistory(TgsHistoryOps* owner) { history_ = owner ? owner : &null_; }
    int ResizeHistory(int32_t capacity) override { return history_->ResizeHistory(capacity); }
    void SetSettings(TgsSettingsOps* owner) { settings_ = owner ? owner : &null_; }
    int SetChoiceHighlight(int32_t shown) override { return settings_->SetChoiceHighlight(shown); }
    int SetFontEffect(int32_t font, int32_t kind, int32_t shadowX, int32_t shadowY) override { return settings_->SetFontEffect(font, kind, shadowX, shadowY); }
    int SetFontGradient(int32_t font, int32_t on) override { return settings_->SetFontGradient(font, on); }
    int SetFontStyle(int32_t font, int32_t antialias) override { return settings_->SetFontStyle(font, antialias); }
    int RecreateFont(int32_t font, const char* face, int32_t height, int32_t bold) override { return settings_->RecreateFont(font, face, height, bold); }
    int SetTextColour(int32_t colour) override { return settings_->SetTextColour(colour); }
    int SetEdgeColour(int32_t colour) override { return settings_->SetEdgeColour(colour); }
    int SetTextFont(int32_t height, int32_t bold, const char* face) override { return settings_->SetTextFont(height, bold, face); }
    int SetTextFace(const char* face) override { return settings_->SetTextFace(face); }
    int SetNameFace(const char* face) override { return settings_->SetNameFace(face); }
    int SetTextHeight(int32_t height) override { return settings_->SetTextHeight(height); }
    void SetScene(TgsSceneOps* owner) { sceneOps_ = owner ? owner : &null_; }
    int SetSpriteImage(int32_t index, const char* name, int32_t scene, int32_t group, int32_t toFront) override { return sceneOps_->SetSpriteImage(index, name, scene, group, toFront); }
    int PlaceSprite(int32_t index, int32_t place, int32_t outside, int32_t scene, int32_t group) override { return sceneOps_->PlaceSprite(index, place, outside, scene, group); }
    int SetBgColour(int32_t colour, int32_t scene) override { return sceneOps_->SetBgColour(colour, scene); }
    int ClearSprites(int32_t scene, int32_t group) override { return sceneOps_->ClearSprites(scene, group); }
    int Cross(int32_t time) override { return sceneOps_->Cross(time); }
    int SetBgImage(const char* name, int32_t scene) override { return sceneOps_->SetBgImage(name, scene); }
    int SetBgTone(int32_t tone, int32_t mirror1, int32_t mirror2, int32_t letterbox, int32_t scene) override { return sceneOps_->SetBgTone(tone, mirror1, mirror2, letterbox, scene); }
    int SetBgColourValue(int32_t colour, int32_t scene) override { return sceneOps_->SetBgColourValue(colour, scene); }
    int SetBgFilter(int32_t level, int32_t scene) override { return sceneOps_->SetBgFilter(level, scene); }
    int SetBgOffset(int32_t x, int32_t y, int32_t scene) override { return sceneOps_->SetBgOffset(x, y, scene); }
    int FreezeBg(int32_t on, int32_t scene, int32_t withOverlay) override { return sceneOps_->FreezeBg(on, scene, withOverlay); }
    int SetBgViewRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t scene) override { return sceneOps_->SetBgViewRect(x, y, w, h, scene); }
    int ApplyBgZoom(int32_t x, int32_t y, const char* zoomText, int32_t scene) override { return sceneOps_->ApplyBgZoom(x, y, zoomText, scene); }
    int ApplyBgRot(int32_t angle, const char* zoomText, int32_t x, int32_t y, int32_t scene) override { return sceneOps_->ApplyBgRot(angle, zoomText, x, y, scene); }
    int BgZoom(int32_t scene, int32_t x, int32_t y, const char* zoomText, const char* easing, int32_t duration) override { return sceneOps_->BgZoom(scene, x, y, zoomText, easing, duration); }
    int BgRot(int32_t scene, int32_t angle, const char* zoomText, int32_t x, int32_t y, const char* easing, int32_t duration) override { return sceneOps_->BgRot(scene, angle, zoomText, x, y, easing, duration); }
    int BgPanime(int32_t scene, const char* path, int32_t p2, int32_t p3, int32_t p4, int32_t p5, int32_t n) override { return sceneOps_->BgPanime(scene, path, p2, p3, p4, p5, n); }
    int ApplyBgPanime(const char* path, int32_t scene) override { return sceneOps_->ApplyBgPanime(path, scene); }
    int BgBlur(int32_t scene, int32_t x, int32_t y, int32_t p3, int32_t p4, int32_t p5, int32_t p6, int32_t p7, int32_t p8, int32_t p9, int32_t p10, int32_t p11, int32_t p12, int32_t p13, int32_t p14, int32_t p15, int32_t keep, int32_t wait, int32_t skippable) override { return sceneOps_->BgBlur(scene, x, y, p3, p4, p5, p6, p7, p8, p9, p10, p11, p12, p13, p14, p15, keep, wait, skippable); }
    int BgBlurPath(int32_t scene, const char* points, int32_t p2, int32_t p3, int32_t p4, int32_t p5, int32_t p6, int32_t p7, int32_t p8, int32_t p9, int32_t p10, int32_t p11, int32_t keep, int32_t wait, int32_t skippable) override { return sceneOps_->BgBlurPath(scene, points, p2, p3, p4, p5, p6, p7, p8, p9, p10, p11, keep, wait, skippable); }
    int ApplyBgBlurText(int32_t scene, int32_t x, int32_t y, const char* zoomText, const char* angleText) override { return sceneOps_->ApplyBgBlurText(scene, x, y, zoomText, angleText); }
    int KillEffectSlot(int32_t slot) override { return sceneOps_->KillEffectSlot(slot); }
    int WaitEffectSlot(int32_t slot, int32_t skippable) override { return sceneOps_->WaitEffectSlot(slot, skippable); }
    int Noise(int32_t slot, int32_t a, int32_t b, int32_t c) override { return sceneOps_->Noise(slot, a, b, c); }
    int BgRaster(int32_t scene, int32_t variant, int32_t r2, int32_t r3, int32_t r4, int32_t n, int32_t r6, int32_t r7, int32_t r8) override { return sceneOps_->BgRaster(scene, variant, r2, r3, r4, n, r6, r7, r8); }
    int BgLoop(int32_t scene, int32_t l1, int32_t l2, int32_t n) override { return sceneOps_->BgLoop(scene, l1, l2, n); }
    int BgCross(int32_t c0, int32_t n, int32_t c2, int32_t c3) override { return sceneOps_->BgCross(c0, n, c2, c3); }
    int ParticleEffect(int32_t slot, int32_t kind, int32_t e2, int32_t e3, const char* text, int32_t f1, int32_t f2) override { return sceneOps_->ParticleEffect(slot, kind, e2, e3, text, f1, f2); }
    int CommandScreenEffect(int32_t slot, int32_t b1, int32_t b2) override { return sceneOps_->CommandScreenEffect(slot, b1, b2); }
    int StopScreenEffect(int32_t slot, int32_t atOnce) override { return sceneOps_->StopScreenEffect(slot, atOnce); }
    int WaitScreenEffect(int32_t slot, int32_t skippable) override { return sceneOps_->WaitScreenEffect(slot, skippable); }
    int BgAnime(const char* name, int32_t section, int32_t record, int32_t scene) override { return sceneOps_->BgAnime(name, section, record, scene); }
    int ControlBgAnime(int32_t scene, int32_t code, int32_t b, int32_t c) override { return sceneOps_->ControlBgAnime(scene, code, b, c); }
    int WaitBgAnime(int32_t scene, int32_t skippable) override { return sceneOps_->WaitBgAnime(scene, skippable); }
    int SyncBgAnime(int32_t scene) override { return sceneOps_->SyncBgAnime(scene); }
    int LayerParts(const char* table, int32_t priority, int32_t scene, int32_t n, int32_t p4, int32_t p5, int32_t p6) override { return sceneOps_->LayerParts(table, priority, scene, n, p4, p5, p6); }
    int SetSpriteTone(int32_t index, int32_t tone, int32_t mirror1, int32_t mirror2, int32_t scene, int32_t group) override { return sceneOps_->SetSpriteTone(index, tone, mirror1, mirror2, scene, group); }
    int SetSpriteFilter(int32_t index, int32_t level, int32_t scene, int32_t group) override { return sceneOps_->SetSpriteFilter(index, level, scene, group); }
    int MoveSprite(int32_t index, int32_t x, int32_t y, int32_t scene, int32_t group) override { return sceneOps_->MoveSprite(index, x, y, scene, group); }
    int BringSpriteToFront(int32_t index, int32_t scene, int32_t group, int32_t direct) override { return sceneOps_->BringSpriteToFront(index, scene, group, direct); }
    int SendSpriteToBack(int32_t index, int32_t scene, int32_t group, int32_t direct) override { return sceneOps_->SendSpriteToBack(index, scene, group, direct); }
    int SpCfade(int32_t index, const char* name, int32_t place, int32_t time, int32_t toFront, int32_t scene, int32_t group) override { return sceneOps_->SpCfade(index, name, place, time, toFront, scene, group); }
    int SpPanime(int32_t index, const char* path, int32_t p2, int32_t scene, int32_t group, int32_t loop) override { return sceneOps_->SpPanime(index, path, p2, scene, group, loop); }
    int ApplySpPanime(int32_t index, const char* path, int32_t scene, int32_t group) override { return sceneOps_->ApplySpPanime(index, path, scene, group); }
    int SpChange(int32_t index, const char* name, const char* path, int32_t c3, int32_t c4, int32_t toFront, int32_t sizeMode, int32_t scene, int32_t group) override { return sceneOps_->SpChange(index, name, path, c3, c4, toFront, sizeMode, scene, group); }
    int SpPartsFromTable(int32_t index, int32_t number, int32_t scene, int32_t group, int32_t keep) override { return sceneOps_->SpPartsFromTable(index, number, scene, group, keep); }
    int StopSpriteEffect(int32_t index, int32_t scene, int32_t group, int32_t atOnce) override { return sceneOps_->StopSpriteEffect(index, scene, group, atOnce); }
    int WaitSpriteEffect(int32_t index, int32_t skippable, int32_t scene, int32_t group) override { return sceneOps_->WaitSpriteEffect(index, skippable, scene, group); }
    int CopySceneToBack() override { return sceneOps_->CopySceneToBack(); }
    int FinishTransition() override { return sceneOps_->FinishTransition(); }
    int WaitTransition(int32_t skippable) override { return sceneOps_->WaitTransition(skippable); }
    int Rule(int32_t number, int32_t time, int32_t softEdge) override { return sceneOps_->Rule(number, time, softEdge); }
    int Trans(int32_t t0, int32_t time, int32_t preExchange) override { return sceneOps_->Trans(t0, time, preExchange); }
    int IndexedTransition(int32_t index, int32_t time, int32_t i1, int32_t i2, int32_t i3) override { return sceneOps_->IndexedTransition(index, time, i1, i2, i3); }
    int Scroll(int32_t time, int32_t s1, int32_t s2, int32_t s3) override { return sceneOps_->Scroll(time, s1, s2, s3); }
    int Ripple(int32_t time, int32_t r1, int32_t r2, int32_t r3, int32_t r4, int32_t r5, int32_t r6) override { return sceneOps_->Ripple(time, r1, r2, r3, r4, r5, r6); }
    int ScreenQuake(int32_t q0, int32_t q1, int32_t q2, int32_t duration, int32_t q4, int32_t q5, int32_t typeFlag, int32_t boost) override { return sceneOps_->ScreenQuake(q0, q1, q2, duration, q4, q5, typeFlag, boost); }
    int Quake(int32_t q0, int32_t q1, int32_t q2, int32_t n, int32_t q4, int32_t q5, int32_t q6, int32_t q7, int32_t scene, int32_t q9) override { return sceneOps_->Quake(q0, q1, q2, n, q4, q5, q6, q7, scene, q9); }
    int KillBgSecondEffect(int32_t p0) override { return sceneOps_->KillBgSecondEffect(p0); }
    int WaitBgSecondEffect(int32_t p0, int32_t p1) override { return sceneOps_->WaitBgSecondEffect(p0, p1); }
    int FlashToColour(int32_t time, int32_t colour) override { return sceneOps_->FlashToColour(time, colour); }
    int ChangeBgThroughColour(const char* name, int32_t time, int32_t colour) override { return sceneOps_->ChangeBgThroughColour(name, time, colour); }
    int WaitBgmEnd(int32_t skippable) override { return sceneOps_->WaitBgmEnd(skippable); }
    int PlaySe(const char* name, int32_t number, int32_t streamed, int32_t loop) override { return sceneOps_->PlaySe(name, number, streamed, loop); }
    int StopSe(int32_t number) override { return sceneOps_->StopSe(number); }
    int StopChannel(int32_t channel) override { return sceneOps_->StopChannel(channel); }
    int StopAllSe() override { return sceneOps_->StopAllSe(); }
    int PreloadImage(const char* name) override { return sceneOps_->PreloadImage(name); }
    int WaitSeEnd(int32_t number, int32_t skippable, int32_t optionSkip) override { return sceneOps_->WaitSeEnd(number, skippable, optionSkip); }
    int FadeInSe(const char* name, int32_t time, int32_t number, int32_t streamed) override { return sceneOps_->FadeInSe(name, time, number, streamed); }
    int FadeOutSe(int32_t time, int32_t number) override { return sceneOps_->FadeOutSe(time, number); }
    int WaitSeFade(int32_t number, int32_t skippable, int32_t stopOnSkip, int32_t optionSkip) override { return sceneOps_->WaitSeFade(number, skippable, stopOnSkip, optionSkip); }
    int WaitBgmFade(int32_t skippable) override { return sceneOps_->WaitBgmFade(skippable); }
    int PlayVoiceCommand(const char* name, int32_t loop) override { return sceneOps_->PlayVoiceCommand(name, loop); }
    int WindowPanime(const char* path, int32_t p1, int32_t window) override { return sceneOps_->WindowPanime(path, p1, window); }
    int ApplyWindowPanime(const char* path, int32_t window) override { return sceneOps_->ApplyWindowPanime(path, window); }
    int KillWindowMotion(int32_t window) override { return sceneOps_->KillWindowMotion(window); }
    int WaitWindowMotion(int32_t window, int32_t skippable) override { return sceneOps_->WaitWindowMotion(window, skippable); }
    void SetWindows(TgsWindowOps* owner) { windowOps_ = owner ? owner : &null_; }
    int StopSkip() override { return windowOps_->StopSkip(); }
    int SetButtonState(int32_t button, int32_t state) override { return windowOps_->SetButtonState(button, state); }
    int FlushText() override { return windowOps_->FlushText(); }
    int NextLine() override { return windowOps_->NextLine(); }
    int GetTextSpeed() override { return windowOps_->GetTextSpeed(); }
    int CompleteReveal(int32_t window) override { return windowOps_->CompleteReveal(window); }
    int AdvancePageMark() override { return windowOps_->AdvancePageMark(); }
    int WaitClickable(int32_t ms, int32_t clickable) override { return windowOps_->WaitClickable(ms, clickable); }
    int WaitPlain(int32_t ms) override { return windowOps_->WaitPlain(ms); }
    int SetCurrentWindowFlag(int32_t window, int32_t on) override { return windowOps_->SetCurrentWindowFlag(window, on); }
    int OpenHistoryPage() override { return windowOps_->OpenHistoryPage(); }
    int SetWindowVisible(int32_t visible, int32_t window) override { return windowOps_->SetWindowVisible(visible, window); }
    int SetWindowLayout(int32_t mode, int32_t x, int32_t y, int32_t frameChoice, int32_t opacity, int32_t window) override { return windowOps_->SetWindowLayout(mode, x, y, frameChoice, opacity, window); }
    int SetWindowAnchor(int32_t x, int32_t y, int32_t left) override { return windowOps_->SetWindowAnchor(x, y, left); }
    int MarkRubyStart() override { return windowOps_->MarkRubyStart(); }
    int DrawRuby(const char* text) override { return windowOps_->DrawRuby(text); }
    int ClearWindow(int32_t window) override { return windowOps_->ClearWindow(window); }
    int FadeWindows(int32_t show, int32_t duration, int32_t skippable) override { return windowOps_->FadeWindows(show, duration, skippable); }
    int SetWindowsVisible(int32_t visible, int32_t withBar) override { return windowOps_->SetWindowsVisible(visible, withBar); }
    std::optional<TgsSpriteSlotView> GetSpriteSlot(int32_t index, int32_t scene, int32_t group) override {
        return scene_->GetSpriteSlot(index, scene, group);
    }
    bool IsScreenEffectInUse(int32_t slot) override { return scene_->IsScreenEffectInUse(slot); }
    int32_t RememberedBgmNumber() override { return scene_->RememberedBgmNumber(); }
    std::pair<int32_t, int32_t> LayoutAnchor() override { return windows_->LayoutAnchor(); }
    bool IsVerticalWindow() override { return windows_->IsVerticalWindow(); }
    std::vector<std::string> InstalledFaces() override { return windows_->InstalledFaces(); }
    std::string FontFace(int font) override { return windows_->FontFace(font); }
    bool FontBold(int font) override { return windows_->FontBold(font); }
    int32_t FontHeight(int font) override { return windows_->FontHeight(font); }
    int32_t HistoryCapacity() override { return windows_->HistoryCapacity(); }

private:
    TgsNullFrameOps null_;
    TgsSceneQueries* scene_ = &null_;
    TgsWindowQueries* windows_ = &null_;
    TgsChoiceOps* choices_ = &null_;
    TgsWindowOps* windowOps_ = &null_;
    TgsSceneOps* sceneOps_ = &null_;
    TgsSettingsOps* settings_ = &null_;
    TgsHistoryOps* history_ = &null_;
    TgsPlayerOps* player_ = &null_;
    TgsMusicOps* music_ = &null_;
};

}  // namespace pmk
