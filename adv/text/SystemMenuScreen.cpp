/*
 * Runs the system menu as one blocking call. A Menu object lives on the stack while RunSystemMenu
 * runs: Run puts the panel and its parts on screen, Loop steps frames and reads input, and Choose
 * turns a clicked part into a result, through Ask where a question comes first. Results go out
 * through End, which undoes what Run set up, except for a missing UI root and a confirmed quit.
 * ShowItems and Close share items_, fading_ and shown_, which say what is faded and how.
 */
#include "adv/text/SystemMenuScreen.h"

#include <array>

#include "display/scene/DrawList.h"
#include "display/scene/Sprite.h"
#include "framework/core/TimerResolution.h"
#include "framework/input/ActionMap.h"
#include "framework/input/MouseDevice.h"
#include "graphics/ImageSurface.h"
#include "text_ui/controls/UiContainer.h"
#include "text_ui/controls/UiElement.h"

namespace pmk {

namespace {

constexpr int32_t kParts = 10;
constexpr int32_t kPanelWidth = 144;
constexpr int32_t kPanelHeight = 273;
constexpr int32_t kScreenWidth = 1024;
constexpr int32_t kScreenHeight = 576;
constexpr uint32_t kPanelPriority = 900;
constexpr uint32_t kFadeMs = 150;
constexpr uint32_t kQuitFadeMs = 1000;
constexpr uint32_t kCancelButton = 5;
constexpr uint8_t kLeftButton = 0;
constexpr uint8_t kRightButton = 1;
constexpr int32_t kSavePart = 5;

// "次の選択肢までスキップ"
constexpr char kSkipHint[] = "\x8E\x9F\x82\xCC\x91\x49\x91\xF0\x8E\x88\x82\xDC\x82\xC5\x83\x58\x83\x4C\x83\x62\x83\x76";
// "前の選択肢に戻ります。\nよろしいですか？"
constexpr char kAskBack[] =
    "\x91\x4F\x82\xCC\x91\x49\x91\xF0\x8E\x88\x82\xC9\x96\xDF\x82\xE8\x82\xDC\x82\xB7\x81\x42\x0A\x82\xE6\x82\xEB\x82"
    "\xB5\x82\xA2\x82\xC5\x82\xB7\x82\xA9\x81\x48";
// "タイトルに戻ります。\nよろしいですか？"
constexpr char kAskTitle[] =
    "\x83\x5E\x83\x43\x83\x67\x83\x8B\x82\xC9\x96\xDF\x82\xE8\x82\xDC\x82\xB7\x81\x42\x0A\x82\xE6\x82\xEB\x82\xB5\x82"
    "\xA2\x82\xC5\x82\xB7\x82\xA9\x81\x48";
// "ゲームを終了します。\nよろしいですか？"
constexpr char kAskQuit[] =
    "\x83\x51\x81\x5B\x83\x80\x82\xF0\x8F\x49\x97\xB9\x82\xB5\x82\xDC\x82\xB7\x81\x42\x0A\x82\xE6\x82\xEB\x82\xB5\x82"
    "\xA2\x82\xC5\x82\xB7\x82\xA9\x81\x48";

// The panel's top-left corner. moved says it is not at its usual offset from the pointer, corner
// that the pointer stands on the screen's last pixel; Run picks from them how to lead the player
// to the save part.
struct Placement {
    int32_t x = 0, y = 0;
    bool moved = false;
    bool corner = false;
};

// Puts the panel's left side 73 pixels left of the pointer, then pushes it back inside. x = 500
// gives 427 and stays; x = 40 gives -33 and becomes 0; x = 1000 gives 927, whose right side 1071
// is past 1024, and becomes 880. The flag is set but not cleared here, so FitX and FitY can share
// one.
int32_t FitX(int32_t x, bool* moved) {
    int32_t mx = x - 73;
    if (mx < 0) {
        mx = 0;
        *moved = true;
    } else if (mx + kPanelWidth > kScreenWidth) {
        mx = kScreenWidth - kPanelWidth;
        *moved = true;
    }
    return mx;
}

int32_t FitY(int32_t y, bool* moved) {
    int32_t my = y - 154;
    if (my < 0) {
        my = 0;
        *moved = true;
    } else if (my + kPanelHeight > kScreenHeight) {
        my = kScreenHeight - kPanelHeight;
        *moved = true;
    }
    return my;
}

// Next to the pointer, inside the screen; a pointer beyond a side puts the panel against it.
Placement Place(int32_t x, int32_t y, uint8_t edge) {
    Placement p;
    p.corner = x == kScreenWidth - 1 && y == kScreenHeight - 1;
    if (x >= 0 && y >= 0) {
        p.x = FitX(x, &p.moved);
        p.y = FitY(y, &p.moved);
    } else if (x == -2 && y >= 0) {
        // With x at -2 only the height follows the pointer; the edge byte picks the side, 4 for
        // the left and any other value for the right.
        p.y = FitY(y, &p.moved);
        p.x = edge == 4 ? 0 : kScreenWidth - kPanelWidth;
        p.moved = true;
    } else if (y == -2 && x >= 0) {
        p.x = FitX(x, &p.moved);
        p.y = edge == 8 ? 0 : kScreenHeight - kPanelHeight;
        p.moved = true;
    } else {
        // Both coordinates negative, or one negative and not -2, such as the -1 Run starts with:
        // the top right corner.
        p.x = kScreenWidth - kPanelWidth;
        p.y = 0;
        p.moved = true;
    }
    return p;
}

class Menu {
public:
    explicit Menu(SystemMenuHost& host) : host_(host), root_(host.UiRoot()) {}

    int Run() {
        if (!root_) return kMenuClosed;
        host_.RestoreCursor();
        pushed_ = root_->PushChildList() == 0;
        std::vector<UiElement*> parts;
        // The code below indexes parts_ up to 9 without checking, so a shorter set is given up
        // here, and End deletes what was made.
        if (!host_.LoadMenuParts(&parts) || parts.size() < static_cast<size_t>(kParts)) return End(kMenuClosed);
        parts.resize(kParts);
        parts_ = parts;

        int32_t px = -1, py = -1;
        root_->GetCursorPos(&px, &py);
        const Placement at = Place(px, py, host_.PointerEdge());
        if (panelImage_.LoadImage("SYS/SM_BASE.OZG", nullptr, 0, 0) == 0 &&
            panel_.SetImage(&panelImage_, nullptr, at.x, at.y) == 0) {
            if (DrawList* overlay = host_.OverlayList()) overlay->Insert(&panel_, kPanelPriority, 0);
        }
        panel_.SetPosition(at.x, at.y);
        for (int32_t i = 0; i < kParts; ++i) {
            UiElement* part = parts_[i];
            part->SetPosition(part->GetX() + at.x, part->GetY() + at.y);
            items_[i] = host_.PartDrawable(part);
        }
        items_[kParts] = &panel_;

        host_.SetChecked(parts_[0], host_.AutoMode());
        // Indexed by part. Menu commands 1, 2, 0 and 3 stand at parts 5 to 8, matching the cases
        // in Choose; parts 4 and 9 cannot be disabled.
        const bool enabled[kParts] = {
            host_.SystemButtonEnabled(6), host_.SystemButtonEnabled(5), host_.SystemButtonEnabled(2),
            host_.SystemButtonEnabled(7), true,
            host_.MenuCommandEnabled(1), host_.MenuCommandEnabled(2), host_.MenuCommandEnabled(0),
            host_.MenuCommandEnabled(3), true,
        };
        for (int32_t i = 0; i < kParts; ++i)
            if (!enabled[i]) parts_[i]->SetEnabled(false);
        if (enabled[1]) parts_[1]->SetName(kSkipHint);

        host_.PlaySound(1);
        fading_ = !host_.NoFades() && host_.StartFade(kParts + 1);
        ShowItems(true);
        // Tested before moved, which is set here as well: at 1023, 575 the panel goes to 880, 303.
        // In the corner the save part gets the focus and no glide is asked for; in the other moved
        // cases the pointer glides to a point 61, 10 inside that part.
        if (at.corner) {
            root_->SetFocus(parts_[kSavePart]);
        } else if (at.moved) {
            UiElement* save = parts_[kSavePart];
            if (host_.GlideCursorTo(save->GetX() + 61, save->GetY() + 10) == -1) return End(kMenuQuit);
        }
        return Loop();
    }

private:
    int Loop() {
        for (;;) {
            if (host_.RunFramePass() == 0) return End(kMenuQuit);
            root_->Update(NowMs());
            // A click on a part is handled before the buttons are read, so the same press cannot
            // also close the menu. A value of 10 or more belongs to no part: input is reset and
            // the buttons are still read.
            const int32_t clicked = host_.TakeClickedValue();
            if (clicked >= kParts) root_->ResetInputState();
            if (clicked >= 0 && clicked < kParts) {
                const int result = Choose(clicked);
                if (result != kNoChoice) return result;
                continue;
            }
            ActionMap* actions = root_->GetActionMap();
            MouseDevice* mouse = root_->GetMouse();
            bool close = (actions && actions->IsTriggered(kCancelButton)) || (mouse && mouse->IsPressed(kRightButton));
            if (!close && mouse && mouse->IsPressed(kLeftButton)) {
                int32_t x = -1, y = -1;
                root_->GetCursorPos(&x, &y);
                close = !panel_.HitTest(x, y, false);
            }
            if (close) return Close();
        }
    }

    static constexpr int kNoChoice = 1000;

    int Choose(int32_t part) {
        switch (part) {
        case 0: return End(kMenuAuto);
        case 1: return End(kMenuSkip);
        case 2:
            // Without the setting no question is asked. An answer of 1 goes on, -1 ends the game
            // and others close the menu; the pending action is set only afterwards, so a refusal
            // leaves it alone.
            if (host_.ConfirmBackToChoice()) {
                const int answer = Ask(kAskBack);
                if (answer != 1) return answer == -1 ? End(kMenuQuit) : Close();
            }
            host_.SetPendingEndAction(3);
            return End(kMenuBackToChoice);
        case 3: return End(kMenuHistory);
        case 4: return End(kMenuHideWindow);
        case 5: return End(kMenuSave);
        case 6: return End(kMenuLoad);
        case 7: return End(kMenuSettings);
        case 8: {
            const int answer = Ask(kAskTitle);
            if (answer != 1) return answer == -1 ? End(kMenuQuit) : Close();
            host_.SetPendingEndAction(1);
            return End(kMenuTitle);
        }
        case 9: {
            const int answer = Ask(kAskQuit);
            if (answer != 1) return answer == -1 ? End(kMenuQuit) : Close();
            return Quit();
        }
        default: return kNoChoice;
        }
    }

    // Hides the menu before asking, which clears shown_, so a Close after a refusal does not start
    // the fade a second time.
    int Ask(const char* question) {
        host_.PlaySound(1);
        ShowItems(false);
        return host_.Ask(question);
    }

    // Each item to the opposite state first, so the fade has somewhere to go from.
    void ShowItems(bool show) {
        // The index is also the fade entry's number, so an item without a drawable leaves its
        // entry unused instead of shifting the rest.
        for (uint32_t i = 0; i < items_.size(); ++i) {
            Drawable* item = items_[i];
            if (!item) continue;
            if (fading_) {
                item->SetVisible(show ? 0 : 1);
                host_.FadeEntry(i, item, show, kFadeMs);
            } else {
                item->SetVisible(show ? 1 : 0);
            }
        }
        shown_ = show;
    }

    // Waits for the fade to finish, since End kills it and would cut it short; the game ending
    // meanwhile turns the result into a quit.
    int Close() {
        host_.PlaySound(1);
        if (fading_ && shown_) {
            ShowItems(false);
            while (host_.FadeRunning())
                if (host_.RunFramePass() == 0) return End(kMenuQuit);
        }
        return End(kMenuClosed);
    }

    // The game ends from here: the menu is left as it stands.
    int Quit() {
        if (host_.SoundKind2Enabled()) {
            host_.FadeOutMusic(kQuitFadeMs);
            host_.EndScreenTransition();
            host_.KillSceneEffects();
            host_.BlackOutScene();
            host_.CrossAndWait(kQuitFadeMs);
        }
        return kMenuQuit;
    }

    // The fade is killed first because it was given raw pointers to the drawables of the parts
    // deleted next. Early exits of Run come here too, hence the test of pushed_.
    int End(int result) {
        host_.KillFade();
        host_.DeleteMenuParts();
        if (pushed_) root_->PopChildList();
        if (host_.AutoMode()) host_.RestartAutoWait();
        panel_.RemoveFromList();
        return result;
    }

    SystemMenuHost& host_;
    UiContainer* root_;
    bool pushed_ = false;
    bool fading_ = false;
    bool shown_ = false;
    std::vector<UiElement*> parts_;
    std::array<Drawable*, kParts + 1> items_{};
    ImageSurface panelImage_;
    Sprite panel_;
};

}  // namespace

int RunSystemMenu(SystemMenuHost& host) {
    Menu menu(host);
    return menu.Run();
}

}  // namespace pmk
