#pragma once
// The frame's operations come from several parts of the game layer (message
// windows, scene, sound, saves); each implements the operations it owns as a
// TgsFrameOps of its own and is routed here by operation. An operation nobody
// owns answers as the null frame does, so scenarios run through while parts
// are missing.
#include <array>
#include <span>
#include <vector>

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

    int Call(TgsOp operation, std::initializer_list<TgsOpValue> args) override;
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

    // Operations called while nobody owned them, each once, in call order:
    // a game that leaves one unrouted shows here instead of doing nothing.
    const std::vector<TgsOp>& UnownedCalls() const { return unowned_; }

private:
    static constexpr size_t kOpCount = static_cast<size_t>(TgsOp::ResizeHistory) + 1;
    TgsNullFrameOps null_;
    std::array<TgsFrameOps*, kOpCount> owners_{};
    TgsFrameOps* scene_ = &null_;
    TgsFrameOps* windows_ = &null_;
    std::vector<TgsOp> unowned_;
};

}  // namespace pmk
