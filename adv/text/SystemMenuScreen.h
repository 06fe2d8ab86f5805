#pragma once
// The system menu: the small panel of ten entries the player opens during a
// run (auto play, skip, back to the previous choice, history, hide the
// window, save, load, settings, return to title, quit). It opens next to the
// pointer, fades in and out, asks before going back, returning to the title
// or quitting, and answers which entry was chosen; the frame's system-command
// dispatch carries the entry out.
#include <cstdint>
#include <vector>

namespace pmk {

class Drawable;
class DrawList;
class UiContainer;
class UiElement;

// What the menu needs of the frame and the application.
class SystemMenuHost {
public:
    virtual ~SystemMenuHost() = default;
    // One frame step; 0 when the game must end.
    virtual int RunFramePass() = 0;
    virtual UiContainer* UiRoot() = 0;
    // The root's clicked word, which then reads -1.
    virtual int32_t TakeClickedValue() = 0;
    virtual void RestoreCursor() = 0;
    // The parts of "SYS/SM_BG.GMP" (user word = index) made in the part factory's group 5 on the overlay
    // list at priority 899 and added to the root; false when the map cannot be had.
    virtual bool LoadMenuParts(std::vector<UiElement*>* parts) = 0;
    virtual void DeleteMenuParts() = 0;
    // The drawable a part shows; null when it has none.
    virtual Drawable* PartDrawable(UiElement* part) = 0;
    virtual void SetChecked(UiElement* part, bool checked) = 0;
    // Where the panel picture goes; null leaves it undrawn.
    virtual DrawList* OverlayList() = 0;
    virtual void PlaySound(int32_t channel) = 0;
    // The frame's auto-mode byte and system buttons, the application's menu commands (0 settings, 1
    // save, 2 load, 3 return to title) and pointer-edge byte (4 beyond the left side, 8 beyond the top).
    virtual bool AutoMode() = 0;
    virtual bool SystemButtonEnabled(int32_t button) = 0;
    virtual bool MenuCommandEnabled(int32_t kind) = 0;
    virtual uint8_t PointerEdge() = 0;
    // The frame's pending end action (1 return to title, 3 back to the choice).
    virtual void SetPendingEndAction(int32_t action) = 0;
    // Auto mode's advance wait starts afresh.
    virtual void RestartAutoWait() = 0;
    // Settings: option8_2 (nothing fades), confirmBackToChoice, soundKind2Enabled.
    virtual bool NoFades() = 0;
    virtual bool ConfirmBackToChoice() = 0;
    virtual bool SoundKind2Enabled() = 0;
    // -1 when the game ended during the glide.
    virtual int GlideCursorTo(int32_t x, int32_t y) = 0;
    // A Yes/No question in the in-game dialog: its answer (1 yes, -1 the game ends).
    virtual int Ask(const char* question) = 0;
    // The fade of the menu's drawables: false when it cannot be started.
    virtual bool StartFade(uint32_t entries) = 0;
    virtual void FadeEntry(uint32_t index, Drawable* drawable, bool show, uint32_t ms) = 0;
    virtual bool FadeRunning() = 0;
    virtual void KillFade() = 0;
    // Quitting: music to silence over ms, the screen's transition ended unapplied, the scene's
    // effects killed, the scene blacked out, and the picture crossed to it.
    virtual void FadeOutMusic(uint32_t ms) = 0;
    virtual void EndScreenTransition() = 0;
    virtual void KillSceneEffects() = 0;
    virtual void BlackOutScene() = 0;
    virtual int CrossAndWait(uint32_t ms) = 0;
};

// The system menu's results.
enum SystemMenuResult : int32_t {
    kMenuQuit = -2,  // also the game ending while the menu is open
    kMenuClosed = -1,
    kMenuBackToChoice = 5,
    kMenuTitle = 7,
    kMenuSkip = 8,
    kMenuAuto = 9,
    kMenuHistory = 10,
    kMenuHideWindow = 11,
    kMenuSave = 12,
    kMenuLoad = 13,
    kMenuSettings = 14,
};

// Opens the menu, runs it until it closes and answers a SystemMenuResult.
int RunSystemMenu(SystemMenuHost& host);

}  // namespace pmk
