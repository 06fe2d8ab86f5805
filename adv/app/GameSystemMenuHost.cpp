/*
 * Gives the system menu what it needs from the game: frame passes, its parts, fades, questions and
 * the clearing of the scene. The menu's parts are made by the shared part factory under a group
 * number of their own, which is also how they are deleted. One fade task at a time is tracked in
 * fade_: StartFade creates it, FadeEntry fills it, FadeRunning polls it and KillFade ends it.
 * Methods that find no layer, player or sound manager do nothing or report failure.
 */
#include "adv/app/GameSystemMenuHost.h"

#include "adv/app/GameApplication.h"
#include "adv/app/InGameDialog.h"
#include "adv/scene/TgsScene.h"
#include "adv/tgs/GameTgsFrame.h"
#include "display/device/Canvas.h"
#include "display/scene/Layer.h"
#include "effects/sprite/SpFadeEffect.h"
#include "media/SoundManager.h"
#include "script/natives/ImageMapNatives.h"
#include "script/natives/ScriptGlobals.h"
#include "text_ui/PartFactory.h"
#include "text_ui/controls/CheckButtonControl.h"
#include "text_ui/controls/ImageButtonPart.h"

namespace pmk {

namespace {
constexpr const char* kMenuMap = "SYS/SM_BG.GMP";

// Built anew from the configuration bytes for each question, so a setting changed while the menu
// is open shows in the next answer.
PlayerOptions Options(GameApplication& app) { return PlayerOptions(app.appConfig.Bytes()); }
}  // namespace

int GameSystemMenuHost::RunFramePass() { return app_.RunFramePass(); }

UiContainer* GameSystemMenuHost::UiRoot() { return &gScriptUiContainer; }

int32_t GameSystemMenuHost::TakeClickedValue() { return gScriptUiContainer.TakeClickedValue(); }

void GameSystemMenuHost::RestoreCursor() { frame_.MessageWindows().RestoreCursor(); }

bool GameSystemMenuHost::LoadMenuParts(std::vector<UiElement*>* parts) {
    Canvas* screen = frame_.ScreenCanvas();
    Layer* layer = screen ? screen->GetLayer() : nullptr;
    if (!layer) return false;
    // The factory is shared, so its group, list choice and target are saved here and put back
    // below before the result is looked at. Otherwise parts made later by other code would land in
    // the menu's group.
    const int32_t group = gPartFactory.GetGroupId();
    const bool overlay = gPartFactory.GetUseSecondList();
    Layer* target = gPartFactory.GetTarget();
    gPartFactory.SetGroupId(kPartGroup);
    gPartFactory.SetUseSecondList(true);
    if (target != layer) gPartFactory.SetTarget(layer);
    // Each entry reports its index when clicked: the menu tells its entries apart by it.
    const int r = LoadPartsFromMap(gPartFactory, gScriptUiContainer, kMenuMap, kPartPriority, parts, 0);
    // The variable still holds the old target, so this test comes out as it did before loading and
    // undoes exactly the change made there.
    if (target != layer) gPartFactory.SetTarget(target);
    gPartFactory.SetGroupId(group);
    gPartFactory.SetUseSecondList(overlay);
    if (r != 0) {
        // A load that failed halfway may have made some parts already. They are deleted by group,
        // and the list is cleared so that the caller keeps no pointers to them.
        DeleteMenuParts();
        parts->clear();
        return false;
    }
    return true;
}

// Selects by group number alone, so pointers obtained from LoadMenuParts must not be used
// afterwards.
void GameSystemMenuHost::DeleteMenuParts() { gPartFactory.DeletePartsByGroup(kPartGroup, false); }

Drawable* GameSystemMenuHost::PartDrawable(UiElement* part) {
    // The result points into the part itself and is good only as long as the part exists. Parts of
    // other kinds give null, which the caller has to handle.
    if (auto* button = dynamic_cast<ImageButtonPart*>(part)) return &button->GetSprite();
    if (auto* check = dynamic_cast<CheckButtonControl*>(part)) return &check->GetSprite();
    return nullptr;
}

void GameSystemMenuHost::SetChecked(UiElement* part, bool checked) {
    if (auto* toggle = dynamic_cast<ToggleButtonBase*>(part)) toggle->SetChecked(checked);
}

DrawList* GameSystemMenuHost::OverlayList() {
    Canvas* screen = frame_.ScreenCanvas();
    Layer* layer = screen ? screen->GetLayer() : nullptr;
    return layer ? layer->GetOverlayList() : nullptr;
}

void GameSystemMenuHost::PlaySound(int32_t channel) {
    if (gSoundManager) gSoundManager->PlayChannel(channel, false);
}

bool GameSystemMenuHost::AutoMode() { return frame_.MessageWindows().autoMode; }

bool GameSystemMenuHost::SystemButtonEnabled(int32_t button) {
    // The range is tested before ButtonState is called, so a number outside it reads as a disabled
    // button.
    return button >= 0 && button < SystemButtons::kCount && frame_.MessageWindows().ButtonState(button) != 0;
}

bool GameSystemMenuHost::MenuCommandEnabled(int32_t kind) {
    // Kinds 0 to 3 are looked up; any other number counts as disabled and never reaches the array.
    return kind >= 0 && kind < 4 && app_.menuEnabled[kind] != 0;
}

uint8_t GameSystemMenuHost::PointerEdge() { return static_cast<uint8_t>(app_.mouseTracker.GetEdge()); }

void GameSystemMenuHost::SetPendingEndAction(int32_t action) {
    if (SystemCommands* player = frame_.Player()) player->SetPendingAction(action);
}

void GameSystemMenuHost::RestartAutoWait() {
    if (SystemCommands* player = frame_.Player()) player->RestartAutoWait();
}

bool GameSystemMenuHost::NoFades() { return Options(app_).option8_2() != 0; }

bool GameSystemMenuHost::ConfirmBackToChoice() { return Options(app_).confirmBackToChoice() != 0; }

bool GameSystemMenuHost::SoundKind2Enabled() { return Options(app_).soundKind2Enabled() != 0; }

int GameSystemMenuHost::GlideCursorTo(int32_t x, int32_t y) {
    // Only -1 is passed on; every other result of the glide becomes 0.
    return frame_.MessageWindows().GlideCursorTo(x, y) == -1 ? -1 : 0;
}

int GameSystemMenuHost::Ask(const char* question) {
    InGameDialog* dialog = GetInGameDialog(0);
    if (!dialog) return 0;
    const int r = dialog->Show(2, question, -1, -1, 0, nullptr);
    // Yes is 1 and -1 is kept apart for the caller. Any other result becomes 0, the same answer as
    // a missing dialog.
    return r == 1 ? 1 : r == -1 ? -1 : 0;
}

bool GameSystemMenuHost::StartFade(uint32_t entries) {
    // Ends the previous fade first, so fade_ never loses track of a task that is still running.
    KillFade();
    if (!gEffectTaskList) return false;
    auto* fade = static_cast<SpFadeEffect*>(SpFadeEffect::Create(0));
    if (!fade) return false;
    const ArgWord args[3] = {static_cast<ArgWord>(entries), 0, 0};
    if (fade->SetupV(gEffectTaskList, nullptr, args) != 0) {
        // After a failed setup the object is deleted here, and fade_ stays null from the KillFade
        // above.
        delete fade;
        return false;
    }
    fade_ = fade;
    // The task gets the address of fade_, not its value, so this host must stay where it is while
    // the fade lives.
    fade->SetOwnerSlot(&fade_);
    return true;
}

void GameSystemMenuHost::FadeEntry(uint32_t index, Drawable* drawable, bool show, uint32_t ms) {
    // The cast is sound because StartFade stores nothing but an SpFadeEffect in fade_. Without a
    // fade the call is ignored.
    if (auto* fade = static_cast<SpFadeEffect*>(fade_)) fade->SetEntry(index, drawable, show, ms, 0, false, 0, 0, 0.0);
}

bool GameSystemMenuHost::FadeRunning() {
    auto* fade = static_cast<SpFadeEffect*>(fade_);
    return fade && fade->Running();
}

void GameSystemMenuHost::KillFade() {
    // The task is ended through its list, not deleted directly. The pointer is cleared afterwards,
    // so calling this again does no harm.
    if (fade_ && gEffectTaskList) gEffectTaskList->Kill(fade_);
    fade_ = nullptr;
}

void GameSystemMenuHost::FadeOutMusic(uint32_t ms) {
    frame_.Ops().PlayBgmNumber(0, static_cast<int32_t>(ms), 1);
}

void GameSystemMenuHost::EndScreenTransition() {
    Canvas* screen = frame_.ScreenCanvas();
    if (!screen || !screen->IsTransitioning()) return;
    // The picture stays as the transition last showed it.
    if (ImageSurface* work = screen->GetWorkImage()) screen->GetImage()->Blt(work, 0, 0, nullptr, 0);
    // Ended only after the copy above, while the work image still holds what was last shown.
    screen->EndTransition(false);
}

void GameSystemMenuHost::KillSceneEffects() {
    TgsScene& scene = frame_.Scene();
    // Covers the screen slots and then both effect slots of backgrounds 0 and 1.
    for (int slot = 0; slot < TgsScene::kScreenSlots; ++slot) scene.KillEffectSlot(scene.ScreenSlot(slot));
    for (int bg = 0; bg < 2; ++bg) {
        scene.KillEffectSlot(scene.Bg(bg).effect);
        scene.KillEffectSlot(scene.Bg(bg).secondEffect);
    }
}

void GameSystemMenuHost::BlackOutScene() {
    Canvas* next = frame_.Scene().SceneCanvas(1);
    Layer* layer = next ? next->GetLayer() : nullptr;
    if (!layer) return;
    // Black alone would not be enough: the canvas's lists would still draw over it, and a
    // background image would remain, so both are taken away first.
    next->SetHideLists(true, true);
    layer->SetBackgroundImage(nullptr, 0, 0, false);
    layer->SetBackgroundColor(0, 0, 0, true);
}

int GameSystemMenuHost::CrossAndWait(uint32_t ms) {
    return frame_.Scene().CrossAndWait(static_cast<int32_t>(ms), 0, 0);
}

}  // namespace pmk
