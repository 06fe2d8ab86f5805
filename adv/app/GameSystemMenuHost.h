#pragma once
// The system menu in the running game: its parts from the part factory on
// the screen layer's overlay list, its fade on the effect list, the frame's
// auto mode, buttons, cursor and pending action, the application's menu
// commands and pointer edge, and the quit steps on the frame's scene.
#include <cstdint>

#include "adv/text/SystemMenuScreen.h"

namespace pmk {

class GameApplication;
class GameTgsFrame;
class TaskBase;

class GameSystemMenuHost final : public SystemMenuHost {
public:
    static constexpr int32_t kPartGroup = 5;
    static constexpr int32_t kPartPriority = 899;

    GameSystemMenuHost(GameApplication& app, GameTgsFrame& frame) : app_(app), frame_(frame) {}
    ~GameSystemMenuHost() override { KillFade(); }
    GameSystemMenuHost(const GameSystemMenuHost&) = delete;
    GameSystemMenuHost& operator=(const GameSystemMenuHost&) = delete;

    int RunFramePass() override;
    UiContainer* UiRoot() override;
    int32_t TakeClickedValue() override;
    void RestoreCursor() override;
    bool LoadMenuParts(std::vector<UiElement*>* parts) override;
    void DeleteMenuParts() override;
    Drawable* PartDrawable(UiElement* part) override;
    void SetChecked(UiElement* part, bool checked) override;
    DrawList* OverlayList() override;
    void PlaySound(int32_t channel) override;
    bool AutoMode() override;
    bool SystemButtonEnabled(int32_t button) override;
    bool MenuCommandEnabled(int32_t kind) override;
    uint8_t PointerEdge() override;
    void SetPendingEndAction(int32_t action) override;
    void RestartAutoWait() override;
    bool NoFades() override;
    bool ConfirmBackToChoice() override;
    bool SoundKind2Enabled() override;
    int GlideCursorTo(int32_t x, int32_t y) override;
    int Ask(const char* question) override;
    bool StartFade(uint32_t entries) override;
    void FadeEntry(uint32_t index, Drawable* drawable, bool show, uint32_t ms) override;
    bool FadeRunning() override;
    void KillFade() override;
    void FadeOutMusic(uint32_t ms) override;
    void EndScreenTransition() override;
    void KillSceneEffects() override;
    void BlackOutScene() override;
    int CrossAndWait(uint32_t ms) override;

private:
    GameApplication& app_;
    GameTgsFrame& frame_;
    TaskBase* fade_ = nullptr;  // the effect list's; cleared when the list drops it
};

}  // namespace pmk
