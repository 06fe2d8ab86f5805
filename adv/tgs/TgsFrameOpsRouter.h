#pragma once
// The frame's operations come from several parts of the game layer (message
// windows, scene, sound, saves); each implements the operations it owns as a
// TgsFrameOps of its own and is routed here by operation. An operation nobody
// owns answers as the null frame does, so scenarios run through while parts
// are missing.
#include <array>
#include <iterator>
#include <span>

#include "adv/tgs/TgsFrameOps.h"

namespace pmk {

class TgsFrameOpsRouter : public TgsFrameOps {
public:
    TgsFrameOpsRouter();

    // `owner` answers these operations from now on (null: back to the default).
    void Route(std::initializer_list<TgsOp> operations, TgsFrameOps* owner);
    void Route(std::span<const TgsOp> operations, TgsFrameOps* owner);
    // Who answers the scene's queries (sprite slots, screen effects, BGM
    // number) and the message windows' (anchor, writing direction, fonts,
    // history capacity). Null: the defaults.
    void SetSceneQueries(TgsFrameOps* scene) { scene_ = scene ? scene : &null_; }
    void SetWindowQueries(TgsFrameOps* windows) { windows_ = windows ? windows : &null_; }
    // Who builds the choice lists (null: nobody, the operations answer 0).
    void SetChoices(TgsChoiceOps* choices) { choices_ = choices ? choices : &null_; }

    int Call(TgsOp operation, std::initializer_list<TgsOpValue> args) override;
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
    static constexpr size_t kOpCount = std::size(kTgsOpNames);
    TgsNullFrameOps null_;
    std::array<TgsFrameOps*, kOpCount> owners_{};
    TgsFrameOps* scene_ = &null_;
    TgsFrameOps* windows_ = &null_;
    TgsChoiceOps* choices_ = &null_;
    TgsSettingsOps* settings_ = &null_;
    TgsHistoryOps* history_ = &null_;
    TgsPlayerOps* player_ = &null_;
    TgsMusicOps* music_ = &null_;
};

}  // namespace pmk
