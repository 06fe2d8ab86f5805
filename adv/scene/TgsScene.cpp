#include "adv/scene/TgsScene.h"

#include <vector>

#include "adv/scene/PartsAnchor.h"
#include "adv/tgs/TgsFrameOpsRouter.h"
#include "display/scene/Sprite.h"
#include "framework/core/TimerTaskList.h"
#include "media/SoundManager.h"
#include "resources/ImageLoaderManager.h"

namespace pmk {

TgsScene::TgsScene(const SceneDeps& deps) : deps_(deps) {
    bg_ = {&bgRecords_[0], &bgRecords_[1]};
    for (size_t i = 0; i < groupPtr0_.size(); ++i) groupPtr0_[i] = &group0_[i];
    for (size_t i = 0; i < groupPtr1_.size(); ++i) groupPtr1_[i] = &group1_[i];
    for (size_t i = 0; i < groupPtr2_.size(); ++i) groupPtr2_[i] = &group2_[i];
    Reset();
}

TgsScene::~TgsScene() {
    // Effects point at the slots; end them before the slots go.
    auto kill = [this](EffectSlot& s) { KillEffectSlot(s); };
    for (BgSlotRecord& r : bgRecords_) {
        kill(r.effect);
        kill(r.secondEffect);
        kill(r.animeEffect);
    }
    for (SpriteSlotRecord& r : group0_) kill(r.effect);
    for (SpriteSlotRecord& r : group1_) kill(r.effect);
    for (SpriteSlotRecord& r : group2_) kill(r.effect);
    for (EffectSlot& s : screenSlots_) kill(s);
    for (auto& w : windowSlots_) {
        kill(w[0]);
        kill(w[1]);
    }
}

void TgsScene::Reset() {
    for (int scene = 0; scene < 2; ++scene) {
        for (int g = 0; g < kGroups; ++g) {
            int count = 0;
            uint32_t base = 0;
            SpriteSlotRecord** half = GetSpriteGroup(g, scene, &count, &base);
            for (int k = 0; k < count; ++k) half[k]->priority = base + 100 * static_cast<uint32_t>(k);
        }
    }
    sceneChange = 0;
}

std::optional<TgsSpriteSlotView> TgsScene::GetSpriteSlot(int32_t index, int32_t scene, int32_t group) {
    SpriteSlotRecord* slot = GetSpriteSlotRecord(index, scene, group);
    if (slot == nullptr) return std::nullopt;
    TgsSpriteSlotView v;
    v.character = slot->character;
    v.hasImage = static_cast<bool>(slot->image);
    v.x = slot->x;
    v.y = slot->y;
    v.originX = slot->originX;
    v.originY = slot->originY;
    if (slot->image) {
        if (auto a = FindPartsAnchor(slot->image->GetExtraData(), slot->image->GetExtraDataSize(), 0)) {
            v.partsAnchor = std::make_pair(a->x, a->y);
        }
    }
    return v;
}

namespace {

// The call's arguments by position; absent ones read as 0 or null.
class OpArgs {
public:
    explicit OpArgs(std::initializer_list<TgsOpValue> args) : args_(args) {}
    int32_t I(size_t k) const { return k < args_.size() ? args_[k].value : 0; }
    bool B(size_t k) const { return I(k) != 0; }
    const char* T(size_t k) const { return k < args_.size() && args_[k].isText ? args_[k].text : nullptr; }
    std::vector<TgsOpValue> Slice(size_t from, size_t count) const {
        std::vector<TgsOpValue> out;
        for (size_t k = from; k < from + count; ++k) out.push_back(k < args_.size() ? args_[k] : TgsOpValue(0));
        return out;
    }

private:
    std::vector<TgsOpValue> args_;
};

constexpr TgsOp kSceneOps[] = {
    TgsOp::SetSpriteImage,
    TgsOp::PlaceSprite,
    TgsOp::SetBgColour,
    TgsOp::ClearSprites,
    TgsOp::Cross,
    TgsOp::SetBgImage,
    TgsOp::SetBgTone,
    TgsOp::SetBgColourValue,
    TgsOp::SetBgFilter,
    TgsOp::SetBgOffset,
    TgsOp::FreezeBg,
    TgsOp::SetBgViewRect,
    TgsOp::ApplyBgZoom,
    TgsOp::ApplyBgRot,
    TgsOp::BgZoom,
    TgsOp::BgRot,
    TgsOp::BgPanime,
    TgsOp::ApplyBgPanime,
    TgsOp::BgBlur,
    TgsOp::BgBlurPath,
    TgsOp::ApplyBgBlurText,
    TgsOp::KillEffectSlot,
    TgsOp::WaitEffectSlot,
    TgsOp::Noise,
    TgsOp::BgRaster,
    TgsOp::BgLoop,
    TgsOp::BgCross,
    TgsOp::ParticleEffect,
    TgsOp::CommandScreenEffect,
    TgsOp::StopScreenEffect,
    TgsOp::WaitScreenEffect,
    TgsOp::BgAnime,
    TgsOp::ControlBgAnime,
    TgsOp::WaitBgAnime,
    TgsOp::SyncBgAnime,
    TgsOp::LayerParts,
    TgsOp::SetSpriteTone,
    TgsOp::SetSpriteFilter,
    TgsOp::MoveSprite,
    TgsOp::BringSpriteToFront,
    TgsOp::SendSpriteToBack,
    TgsOp::SpCfade,
    TgsOp::SpPanime,
    TgsOp::ApplySpPanime,
    TgsOp::SpChange,
    TgsOp::SpPartsFromTable,
    TgsOp::StopSpriteEffect,
    TgsOp::WaitSpriteEffect,
    TgsOp::PreloadImage,
    TgsOp::CopySceneToBack,
    TgsOp::FinishTransition,
    TgsOp::WaitTransition,
    TgsOp::Rule,
    TgsOp::Trans,
    TgsOp::IndexedTransition,
    TgsOp::Scroll,
    TgsOp::Ripple,
    TgsOp::ScreenQuake,
    TgsOp::Quake,
    TgsOp::KillBgSecondEffect,
    TgsOp::WaitBgSecondEffect,
    TgsOp::FlashToColour,
    TgsOp::ChangeBgThroughColour,
    TgsOp::WaitBgmEnd,
    TgsOp::PlaySe,
    TgsOp::StopSe,
    TgsOp::StopChannel,
    TgsOp::StopAllSe,
    TgsOp::WaitSeEnd,
    TgsOp::FadeInSe,
    TgsOp::FadeOutSe,
    TgsOp::WaitSeFade,
    TgsOp::WaitBgmFade,
    TgsOp::PlayVoiceCommand,
    TgsOp::WindowPanime,
    TgsOp::ApplyWindowPanime,
    TgsOp::KillWindowMotion,
    TgsOp::WaitWindowMotion,
};

}  // namespace

int TgsScene::Call(TgsOp op, std::initializer_list<TgsOpValue> list) {
    const OpArgs a(list);
    switch (op) {
    case TgsOp::SetSpriteImage: return SetSpriteImage(a.I(0), a.T(1), a.I(2), a.I(3), a.B(4));
    case TgsOp::PlaceSprite: return PlaceSprite(a.I(0), a.I(1), a.B(2), a.I(3), a.I(4));
    case TgsOp::SetBgColour: SetBgColour(static_cast<uint32_t>(a.I(0)), a.I(1)); return 0;
    case TgsOp::ClearSprites: ClearSprites(a.I(0), a.I(1)); return 0;
    case TgsOp::Cross: return Cross(a.I(0));
    case TgsOp::SetBgImage: return SetBgImage(a.T(0), a.I(1));
    case TgsOp::SetBgTone: return SetBgTone(a.I(0), a.B(1), a.B(2), a.B(3), a.I(4));
    case TgsOp::SetBgColourValue: SetBgColourValue(static_cast<uint32_t>(a.I(0)), a.I(1)); return 0;
    case TgsOp::SetBgFilter: return SetBgFilter(a.I(0), a.I(1));
    case TgsOp::SetBgOffset: SetBgOffset(a.I(0), a.I(1), a.I(2)); return 0;
    case TgsOp::FreezeBg: FreezeBg(a.B(0), a.I(1), a.B(2)); return 0;
    case TgsOp::SetBgViewRect: return SetBgViewRect(a.I(0), a.I(1), a.I(2), a.I(3), a.I(4));
    case TgsOp::ApplyBgZoom: return ApplyBgZoom(a.I(0), a.I(1), a.T(2), a.I(3));
    case TgsOp::ApplyBgRot: return ApplyBgRot(a.I(0), a.T(1), a.I(2), a.I(3), a.I(4));
    case TgsOp::BgZoom: return BgZoom(a.I(0), a.I(1), a.I(2), a.T(3), a.T(4), a.I(5));
    case TgsOp::BgRot: return BgRot(a.I(0), a.I(1), a.T(2), a.I(3), a.I(4), a.T(5), a.I(6));
    case TgsOp::BgPanime: return BgPanime(a.I(0), a.T(1), a.I(2), a.I(3), a.I(4), a.I(5), a.I(6));
    case TgsOp::ApplyBgPanime: return ApplyBgPanime(a.T(0), a.I(1));
    case TgsOp::BgBlur: return BgBlur(a.I(0), a.I(1), a.I(2), a.Slice(3, 13), a.B(16), a.B(17), a.B(18));
    case TgsOp::BgBlurPath: return BgBlurPath(a.I(0), a.T(1), a.Slice(2, 10), a.B(12), a.B(13), a.B(14));
    case TgsOp::ApplyBgBlurText: return ApplyBgBlurText(a.I(0), a.I(1), a.I(2), a.T(3), a.T(4));
    // The commands name the background effect by its scene.
    case TgsOp::KillEffectSlot: KillEffectSlot(Bg(a.I(0)).effect); return 0;
    case TgsOp::WaitEffectSlot: return WaitEffectSlot(Bg(a.I(0)).effect, a.B(1));
    case TgsOp::Noise: return Noise(a.I(0), a.I(1), a.I(2), a.I(3));
    case TgsOp::BgRaster: return BgRaster(a.I(0), a.I(1), a.I(2), a.I(3), a.I(4), a.I(5), a.I(6), a.I(7), a.I(8));
    case TgsOp::BgLoop: return BgLoop(a.I(0), a.I(1), a.I(2), a.I(3));
    case TgsOp::BgCross: return BgCross(a.I(0), a.I(1), a.I(2), a.I(3));
    case TgsOp::ParticleEffect: return ParticleEffect(a.I(0), a.I(1), a.I(2), a.I(3), a.T(4), a.I(5), a.I(6));
    case TgsOp::CommandScreenEffect: return CommandScreenEffect(a.I(0), a.I(1), a.I(2));
    case TgsOp::StopScreenEffect: return StopScreenEffect(a.I(0), a.B(1));
    case TgsOp::WaitScreenEffect: return WaitScreenEffect(a.I(0), a.B(1));
    case TgsOp::BgAnime: return BgAnime(a.T(0), a.I(1), a.I(2), a.I(3));
    case TgsOp::ControlBgAnime: return ControlBgAnime(a.I(0), a.I(1), a.I(2), a.I(3));
    case TgsOp::WaitBgAnime: return WaitBgAnime(a.I(0), a.B(1));
    case TgsOp::SyncBgAnime: return SyncBgAnime(a.I(0));
    case TgsOp::LayerParts: return LayerParts(a.T(0), a.I(1), a.I(2), a.I(3), a.I(4), a.I(5), a.I(6));
    case TgsOp::SetSpriteTone: return SetSpriteTone(a.I(0), a.I(1), a.B(2), a.B(3), a.I(4), a.I(5));
    case TgsOp::SetSpriteFilter: return SetSpriteFilter(a.I(0), a.I(1), a.I(2), a.I(3));
    case TgsOp::MoveSprite: return MoveSprite(a.I(0), a.I(1), a.I(2), a.I(3), a.I(4));
    case TgsOp::BringSpriteToFront: return BringSpriteToFront(a.I(0), a.I(1), a.I(2), a.B(3));
    case TgsOp::SendSpriteToBack: return SendSpriteToBack(a.I(0), a.I(1), a.I(2), a.B(3));
    case TgsOp::SpCfade: return SpCfade(a.I(0), a.T(1), a.I(2), a.I(3), a.B(4), a.I(5), a.I(6));
    case TgsOp::SpPanime: return SpPanime(a.I(0), a.T(1), a.I(2), a.I(3), a.I(4), a.B(5));
    case TgsOp::ApplySpPanime: return ApplySpPanime(a.I(0), a.T(1), a.I(2), a.I(3));
    case TgsOp::SpChange: return SpChange(a.I(0), a.T(1), a.T(2), a.I(3), a.I(4), a.B(5), a.I(6), a.I(7), a.I(8));
    case TgsOp::SpPartsFromTable: return SpPartsFromTable(a.I(0), a.I(1), a.I(2), a.I(3), a.B(4));
    case TgsOp::StopSpriteEffect: return StopSpriteEffect(a.I(0), a.I(1), a.I(2), a.B(3));
    case TgsOp::WaitSpriteEffect: return WaitSpriteEffect(a.I(0), a.B(1), a.I(2), a.I(3));
    case TgsOp::CopySceneToBack: CopySceneToBack(); return 0;
    case TgsOp::FinishTransition: FinishTransition(); return 0;
    case TgsOp::WaitTransition: return WaitTransition(a.B(0));
    case TgsOp::Rule: return Rule(a.I(0), a.I(1), a.I(2));
    case TgsOp::Trans: return Trans(a.I(0), a.I(1), a.I(2));
    case TgsOp::IndexedTransition: return IndexedTransition(a.I(0), a.I(1), a.I(2), a.I(3), a.I(4));
    case TgsOp::Scroll: return Scroll(a.I(0), a.I(1), a.I(2), a.I(3));
    case TgsOp::Ripple: return Ripple(a.I(0), a.I(1), a.I(2), a.I(3), a.I(4), a.I(5), a.I(6));
    case TgsOp::ScreenQuake: return ScreenQuake(a.I(0), a.I(1), a.I(2), a.I(3), a.I(4), a.I(5), a.B(6), a.B(7));
    case TgsOp::Quake: return Quake(a.I(0), a.I(1), a.I(2), a.I(3), a.I(4), a.I(5), a.I(6), a.I(7), a.I(8), a.I(9));
    case TgsOp::KillBgSecondEffect: KillBgSecondEffect(a.I(0)); return 0;
    case TgsOp::WaitBgSecondEffect: return WaitBgSecondEffect(a.I(0), a.B(1));
    case TgsOp::FlashToColour: return FlashToColour(a.I(0), static_cast<uint32_t>(a.I(1)));
    case TgsOp::ChangeBgThroughColour: return ChangeBgThroughColour(a.T(0), a.I(1), static_cast<uint32_t>(a.I(2)));
    case TgsOp::WaitBgmEnd: return WaitBgmEnd(a.B(0));
    case TgsOp::PlaySe: return PlaySe(a.T(0), a.I(1), a.B(2), a.B(3));
    case TgsOp::StopSe: return StopSe(a.I(0));
    case TgsOp::StopChannel: return deps_.sound != nullptr ? deps_.sound->StopChannel(a.I(0)) : 1;
    case TgsOp::StopAllSe: StopAllSe(); return 0;
    case TgsOp::PreloadImage: return gImageLoaderManager ? gImageLoaderManager->PreloadImage(a.T(0)) : 1;
    case TgsOp::WaitSeEnd: return WaitSeEnd(a.I(0), a.B(1), a.B(2));
    case TgsOp::FadeInSe: return FadeInSe(a.T(0), a.I(1), a.I(2), a.B(3));
    case TgsOp::FadeOutSe: return FadeOutSe(a.I(0), a.I(1));
    case TgsOp::WaitSeFade: return WaitSeFade(a.I(0), a.B(1), a.B(2), a.B(3));
    case TgsOp::WaitBgmFade: return WaitBgmFade(a.B(0));
    case TgsOp::PlayVoiceCommand: return PlayVoiceCommand(a.T(0), a.B(1));
    case TgsOp::WindowPanime: return WindowPanime(a.T(0), a.I(1), a.I(2));
    case TgsOp::ApplyWindowPanime: return ApplyWindowPanime(a.T(0), a.I(1));
    case TgsOp::KillWindowMotion: KillWindowMotion(a.I(0)); return 0;
    case TgsOp::WaitWindowMotion: return WaitWindowMotion(a.I(0), a.B(1));
    default: return TgsNullFrameOps::Call(op, list);
    }
}

void RouteSceneOps(TgsFrameOpsRouter& router, TgsScene& scene) {
    for (TgsOp op : kSceneOps) router.Route({op}, &scene);
    router.SetSceneQueries(&scene);
}

}  // namespace pmk
