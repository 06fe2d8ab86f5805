#include "adv/app/InGameDialog.h"

#include <algorithm>
#include <new>
#include <utility>

#include "display/scene/DrawList.h"
#include "display/scene/Layer.h"
#include "effects/motion/PathActions.h"
#include "framework/core/ObjectRevocation.h"
#include "framework/core/TimerResolution.h"
#include "framework/core/TimerTaskList.h"
#include "framework/input/ActionMap.h"
#include "framework/input/MouseDevice.h"
#include "resources/ImageLoaderManager.h"
#include "text_ui/controls/ImageButtonPart.h"
#include "text_ui/controls/UiContainer.h"
#include "text_ui/controls/UiElement.h"
#include "text_ui/fonts/GdiFont.h"
#include "text_ui/fonts/GlyphFont.h"
#include "text_ui/fonts/SurfaceText.h"

namespace pmk {

namespace {

InGameDialog* gDialogs[2] = {nullptr, nullptr};

constexpr char kGothic[] = "\x82\x6C\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4E";           // ＭＳ ゴシック
constexpr char kPGothic[] = "\x82\x6C\x82\x72 \x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E";  // ＭＳ Ｐゴシック

constexpr const char* kImages[] = {"SYS/IF_OK.OZG",  "SYS/IF_CANCL.OZG", "SYS/IF_YES.OZG",  "SYS/IF_NO.OZG",
                                   "SYS/IF_OK2.OZG", "SYS/IF_LT.OZG",    "SYS/IF_RT.OZG",   "SYS/IF_LB.OZG",
                                   "SYS/IF_RB.OZG",  "SYS/IF_LBAR.OZG",  "SYS/IF_RBAR.OZG", "SYS/IF_TBAR.OZG",
                                   "SYS/IF_BBAR.OZG"};

constexpr uint32_t kPriority = 100;
constexpr uint32_t kInnerFill = 0xC047A4C5;
constexpr int32_t kMinTextWidth = 194;
constexpr int32_t kMinTextHeight = 69;
constexpr int32_t kButtonWidth = 70;
constexpr uint32_t kZoomMs = 140;
constexpr uint32_t kGlideMs = 140;
constexpr uint32_t kNoticeStepMs = 400;
constexpr int32_t kNoticeX = 12;
constexpr int32_t kNoticeY = 576;
// Corners are 5 pixels square, edges 5 thick.
constexpr int32_t kEdge = 5;

constexpr uint32_t kCancelButton = 5;
constexpr uint8_t kRightButton = 1;

// Whether the decide button was pressed this frame on a key or a pad: a mouse button bound to it
// clicks where the pointer is, and the buttons under it answer that themselves.
bool DecidedByKey(const ActionMap* actions) {
    if (!actions || !actions->IsTriggered(kUiDecideButton)) return false;
    uint8_t key = 0;
    InputDevice* device = nullptr;
    for (uint32_t n = 0; actions->GetBinding(kUiDecideButton, -1, n, &key, &device) == 0; ++n) {
        if (device && !dynamic_cast<const MouseDevice*>(device) && device->IsPressed(key)) return true;
    }
    return false;
}

struct ButtonSet {
    const char* files[2];
    int32_t count;
    int32_t gap;    // from the first button's left to the second's
    int32_t width;  // of the whole set
};

const ButtonSet& SetOf(uint32_t flags) {
    static constexpr ButtonSet kSingle{{"SYS/IF_OK2.OZG", nullptr}, 1, 0, 70};
    static constexpr ButtonSet kOkCancel{{"SYS/IF_OK.OZG", "SYS/IF_CANCL.OZG"}, 2, 110, 180};
    static constexpr ButtonSet kYesNo{{"SYS/IF_YES.OZG", "SYS/IF_NO.OZG"}, 2, 82, 152};
    switch (flags & InGameDialog::kButtonSetMask) {
    case 0: return kSingle;
    case 1: return kOkCancel;
    default: return kYesNo;
    }
}

// A piece of the frame; a missing one leaves its part empty.
struct Piece {
    explicit Piece(const char* name) { loaded = image.LoadImage(name, nullptr, 0, 0) == 0; }
    ImageSurface image;
    bool loaded = false;
};

void SetUpFont(FontBase& font, int32_t height, bool bold, const char* face) { font.SetFont(height, bold, false, face); }

}  // namespace

std::unique_ptr<FontBase> InGameDialogHost::MakeFont(bool glyphCache) {
    if (glyphCache) return std::unique_ptr<FontBase>(new (std::nothrow) GlyphFont);
    return std::unique_ptr<FontBase>(new (std::nothrow) GdiFont);
}

struct InGameDialog::Box {
    UiContainer* root = nullptr;
    DrawList* list = nullptr;
    int32_t textW = 0, textH = 0;  // F and H: the text's size, at least the minimum
    int32_t width = 0, height = 0;
    int32_t x = 0, y = 0;
    ButtonSet set{};
    ImageSurface image;
    ImageSurface zoomImage;  // the box with the buttons drawn in, while it zooms
    Sprite sprite;
    ImageButtonPart buttons[2];
    int32_t clicked[2] = {0, 0};
    bool pushed = false;

    // The first button's left edge from the box's.
    int32_t ButtonOffset(int32_t i) const { return (textW + 32 - set.width) / 2 + 5 + (i == 1 ? set.gap : 0); }
    int32_t ButtonTop() const { return textH + 63 - 38; }
    void PlaceAll() {
        sprite.SetPosition(x, y);
        for (int32_t i = 0; i < set.count; ++i) buttons[i].SetPosition(x + ButtonOffset(i), y + ButtonTop());
    }
};

InGameDialog::InGameDialog(InGameDialogHost& host) : host_(host) {}

InGameDialog::~InGameDialog() {
    HideNotice();
    RevokeObjectHandle(this);
}

void InGameDialog::Init() {
    hintFont_ = host_.MakeFont(true);
    if (hintFont_) {
        SetUpFont(*hintFont_, 14, false, kGothic);
        hintFont_->textColor = {0, 0, 0};
        hintFont_->lineSpacing = 3;
        host_.SetHintFont(hintFont_.get());
    }
    if (UiContainer* root = host_.UiRoot()) root->SetHintMode(host_.ShowPopupHints(), host_.PopupHintDelay(), 0);
    noticeFont_ = host_.MakeFont(false);
    if (noticeFont_) {
        SetUpFont(*noticeFont_, 16, true, kPGothic);
        noticeFont_->textColor = {255, 240, 0};
        noticeFont_->effect = TextEffect::Edge;
        noticeFont_->effectColor = {0, 0, 0};
        noticeFont_->shadowX = noticeFont_->shadowY = 0;
    }
    messageFont_ = host_.MakeFont(true);
    if (messageFont_) {
        SetUpFont(*messageFont_, 19, false, kGothic);
        messageFont_->textColor = {255, 255, 255};
        messageFont_->effect = TextEffect::Edge;
        messageFont_->effectColor = {34, 75, 179};
        messageFont_->shadowX = messageFont_->shadowY = 0;
        messageFont_->lineSpacing = 4;
    }
    if (gImageLoaderManager)
        for (const char* name : kImages) gImageLoaderManager->PreloadImage(name);
    initialised_ = true;
}

int InGameDialog::Show(uint32_t flags, const char* text, int32_t x, int32_t y, int32_t defaultButton, Layer* layer) {
    if (!layer) layer = host_.DefaultLayer();
    UiContainer* root = host_.UiRoot();
    if (!layer || !root || !layer->GetTarget()) return -2;
    if (!text) text = "";

    Box box;
    box.root = root;
    // In front of the scene: the overlay list when the layer has one.
    box.list = layer->GetOverlayList() ? layer->GetOverlayList() : layer->GetDrawList();
    box.set = SetOf(flags);
    box.pushed = root->PushChildList() == 0;

    int32_t w = 0, h = 0;
    if (messageFont_ && *text) {
        platform::SIZE size{};
        messageFont_->MeasureText(text, &size, nullptr, nullptr, true, nullptr);
        w = size.cx;
        h = size.cy;
    }
    box.textW = std::max(w, kMinTextWidth);
    box.textH = std::max(h, kMinTextHeight);
    box.width = box.textW + 42;
    box.height = box.textH + 63;
    box.x = x == -1 ? (982 - box.textW) / 2 : x;
    box.y = y == -1 ? (513 - box.textH) / 2 : y;
    if (x == -2) box.x = (982 - box.textW) / 2;

    // The frame, the translucent inside and the text.
    if (box.image.Create(box.width, box.height, 32, 0) == 0) {
        box.image.FillArgb(0, 0, box.width, box.height, 0);
        const int32_t right = box.textW + 37, bottom = box.textH + 58;
        const auto corner = [&](const char* name, int32_t cx, int32_t cy) {
            Piece piece(name);
            if (piece.loaded) box.image.Blt(&piece.image, cx, cy, nullptr, 0);
        };
        corner("SYS/IF_LT.OZG", 0, 0);
        corner("SYS/IF_RT.OZG", right, 0);
        corner("SYS/IF_LB.OZG", 0, bottom);
        corner("SYS/IF_RB.OZG", right, bottom);
        const Rect column{0, 0, 1, kEdge}, row{0, 0, kEdge, 1};
        Piece top("SYS/IF_TBAR.OZG"), base("SYS/IF_BBAR.OZG"), left("SYS/IF_LBAR.OZG"), rightBar("SYS/IF_RBAR.OZG");
        for (int32_t cx = kEdge; cx <= box.textW + 36; ++cx) {
            if (top.loaded) box.image.Blt(&top.image, cx, 0, &column, 0);
            if (base.loaded) box.image.Blt(&base.image, cx, bottom, &column, 0);
        }
        for (int32_t cy = kEdge; cy <= box.textH + 57; ++cy) {
            if (left.loaded) box.image.Blt(&left.image, 0, cy, &row, 0);
            if (rightBar.loaded) box.image.Blt(&rightBar.image, right, cy, &row, 0);
        }
        box.image.FillArgb(kEdge, kEdge, box.textW + 32, box.textH + 53, kInnerFill);
        if (messageFont_ && *text) {
            const int32_t tx = w < kMinTextWidth ? 23 + (kMinTextWidth - w) / 2 : 23;
            const int32_t ty = h < kMinTextHeight ? 17 + (kMinTextHeight - h) / 2 : 17;
            DrawTextBlended(box.image, tx, ty, text, messageFont_.get());
        }
        if (box.sprite.SetImage(&box.image, nullptr, box.x, box.y) == 0) {
            box.sprite.SetBlendMode(2);
            box.sprite.SetAlpha(255);
            box.list->Insert(&box.sprite, kPriority, 0);
            box.sprite.SetVisible(1);
        }
    }

    for (int32_t i = 0; i < box.set.count; ++i) {
        ImageButtonPart& button = box.buttons[i];
        // Normal, hover and pressed frames side by side.
        button.CreateFromFile(box.list, kPriority, box.set.files[i], false, true, box.x + box.ButtonOffset(i),
                              box.y + box.ButtonTop(), 2, 255, -1, -1, 0);
        button.SetNotify(nullptr, 0, nullptr, &box.clicked[i], nullptr, nullptr, nullptr, nullptr, nullptr, -1, -1, -1);
        root->AddChild(&button, -1);
    }

    if (x == -2) {
        int32_t cx = -1, cy = -1;
        root->GetCursorPos(&cx, &cy);
        if (cx >= 0 && cy >= 0 && cx < kScreenWidth && cy < kScreenHeight) {
            const int32_t d = std::clamp(defaultButton, 0, box.set.count - 1);
            const ImageButtonPart& b = box.buttons[d];
            const int32_t bw = b.IsCreated() ? b.GetWidth() : kButtonWidth;
            const int32_t bh = b.IsCreated() ? b.GetHeight() : 0;
            box.x = std::clamp(cx - bw / 2 - box.ButtonOffset(d) - 2, 0, kScreenWidth - box.width) + 2;
            box.y = std::clamp(cy - box.ButtonTop() - bh / 2, 0, kScreenHeight - box.height);
        }
        box.PlaceAll();
    }

    const int result = Run(box, flags, defaultButton);
    if (box.pushed) root->PopChildList();
    return result;
}

void InGameDialog::DrawButtonsInto(Box& box) {
    if (box.zoomImage.CreateCopy(&box.image, 0) != 0) return;
    for (int32_t i = 0; i < box.set.count; ++i) {
        ImageButtonPart& button = box.buttons[i];
        if (!button.IsCreated()) continue;
        const Rect frame{0, 0, button.GetWidth(), button.GetHeight()};
        box.zoomImage.BltAlphaOver(&button.GetOwnImage(), 255, box.ButtonOffset(i), box.ButtonTop(), &frame);
    }
    box.sprite.ReplaceImage(&box.zoomImage);
}

bool InGameDialog::Zoom(Box& box, bool open) {
    TimerTaskList* tasks = host_.EffectTasks();
    DrawButtonsInto(box);
    for (int32_t i = 0; i < box.set.count; ++i) box.buttons[i].SetVisible(false);
    if (open) {
        box.sprite.SetStretchSizeAndPosition(1, 1, box.x + box.width / 2, box.y + box.height / 2);
        box.sprite.SetAlpha(0);
    }
    const int32_t key[3] = {open ? box.width : 1, open ? box.height : 1, open ? 255 : 0};
    auto* action =
        new (std::nothrow) PathSizeAction(kZoomMs, 0, false, open ? -2.0 : 2.0, 1, 1, true, true, false, true);
    if (action && tasks && action->SetKeys(1, key) == 0 && action->StartOnSprite(tasks, &box.sprite) == 0) {
        const int32_t type = action->GetTypeCode();
        // Reads null once the list has deleted the action.
        TaskBase* running = action;
        action->SetOwnerSlot(&running);
        while (running) {
            if (host_.RunFramePass() == 0) {
                tasks->KillByType(type);
                return false;
            }
        }
    } else {
        delete action;
    }
    if (open) {
        box.sprite.SetStretchSize(0, 0);
        box.sprite.SetPosition(box.x, box.y);
        box.sprite.SetAlpha(255);
        box.sprite.ReplaceImage(&box.image);
        for (int32_t i = 0; i < box.set.count; ++i) box.buttons[i].SetVisible(true);
    }
    return true;
}

int InGameDialog::Run(Box& box, uint32_t flags, int32_t defaultButton) {
    const bool zoom = (flags & kZoom) != 0;
    if (zoom && !Zoom(box, true)) return -1;
    if (defaultButton >= 0) {
        const int32_t d = std::min(defaultButton, box.set.count - 1);
        // Return answers the default button at once, as in desktop dialogs: it holds
        // the focus, and the pointer glides onto it from where the player had it (a
        // pointer parked by the focus would stay in the corner, over the system bar).
        box.root->SetFocusKeepingPointer(&box.buttons[d]);
        if (MoveCursorToItem(&box.buttons[d], true, nullptr) == -1) return -1;
    }
    int result = -1;
    for (;;) {
        if (host_.RunFramePass() == 0) return -1;
        const int update = box.root->Update(NowMs());
        if (box.clicked[0] || box.clicked[1]) {
            result = box.clicked[0] ? 1 : 0;
            break;
        }
        ActionMap* actions = box.root->GetActionMap();
        MouseDevice* mouse = box.root->GetMouse();
        if ((actions && actions->IsTriggered(kCancelButton)) || (mouse && mouse->IsPressed(kRightButton))) {
            result = 0;
            break;
        }
        // A lit button takes Return itself; one the pointer left unlit, resting off the buttons, does
        // not, and Return answers with the focused one all the same (the default unless keys moved it).
        if (update != kUiUpdateKey && DecidedByKey(actions)) {
            const UiElement* focused = box.root->GetFocused();
            if (focused == &box.buttons[0] || (box.set.count > 1 && focused == &box.buttons[1])) {
                result = focused == &box.buttons[0] ? 1 : 0;
                break;
            }
        }
    }
    if (result == 1) {
        if (!(flags & kSilentFirst)) host_.PlaySound(box.set.count == 1 ? 1 : 0);
    } else {
        host_.PlaySound(2);
    }
    if (zoom && !Zoom(box, false)) return -1;
    return result;
}

int InGameDialog::ShowNotice(const char* text, uint32_t delayMs) {
    HideNotice();
    if (!text) return 0;
    if (!noticeFont_ || CreateFromText(noticeImage_, text, noticeFont_.get(), 0) != 0) return 1;
    Layer* layer = host_.DefaultLayer();
    if (!layer) return 2;
    // A scene cross swaps the screen's layer with the next scene's: a notice left on the old
    // one would run unseen, so it moves to the layer shown now.
    if (noticeSprite_.GetOwnerList() != layer->GetDrawList()) {
        noticeSprite_.RemoveFromList();
        // Not the scripts' drawable: their clean-ups by owner tag leave it.
        noticeSprite_.SetOwnerTag(-1);
        layer->GetDrawList()->Insert(&noticeSprite_, kPriority, 0);
    }
    if (noticeSprite_.SetImage(&noticeImage_, nullptr, kNoticeX, kNoticeY) != 0) return 1;
    noticeSprite_.SetBlendMode(2);
    noticeSprite_.SetAlpha(0);
    noticeSprite_.SetVisible(1);
    // Rises 25 pixels into view and turns opaque, stays 1.6 s, and goes when the action ends.
    static constexpr int32_t kKeys[15] = {12, 551, 255, 12, 551, 255, 12, 551, 255, 12, 551, 255, 12, 551, 255};
    auto* action = new (std::nothrow)
        PathMoveAction(kNoticeStepMs, delayMs, true, 0.0, PathMoveAction::kPosition, false, false, true);
    if (!action || action->SetKeys(5, kKeys) != 0) {
        delete action;
        return 2;
    }
    if (action->StartOnSprite(host_.EffectTasks(), &noticeSprite_) != 0) {
        delete action;
        noticeSprite_.SetVisible(0);
        return 3;
    }
    notice_ = action;
    action->SetOwnerSlot(&notice_);
    host_.PlaySound(0);
    return 0;
}

int InGameDialog::HideNotice() {
    if (!notice_) return 0;
    TaskBase* notice = notice_;
    // A killed task goes at the list's next walk: it must not clear a later notice then.
    notice->SetOwnerSlot(nullptr);
    notice_ = nullptr;
    TimerTaskList* tasks = host_.EffectTasks();
    return tasks && tasks->Kill(notice) ? 1 : 0;
}

void InGameDialog::PauseNotice() {
    TimerTaskList* tasks = host_.EffectTasks();
    pausedNotice_ = notice_ && tasks && tasks->PauseTask(notice_) ? notice_ : nullptr;
}

void InGameDialog::ResumeNotice() {
    // A notice shown since then was never paused here: it is left as it runs.
    TaskBase* paused = std::exchange(pausedNotice_, nullptr);
    TimerTaskList* tasks = host_.EffectTasks();
    if (paused && paused == notice_ && tasks) tasks->ResumeTask(paused);
}

PathMoveAction* InGameDialog::IsNoticeShowing() const {
    TimerTaskList* tasks = host_.EffectTasks();
    return notice_ && tasks && tasks->Contains(notice_) ? static_cast<PathMoveAction*>(notice_) : nullptr;
}

int InGameDialog::MoveCursorToItem(UiElement* item, bool wait, TaskBase** task) {
    if (task) *task = nullptr;
    UiContainer* root = host_.UiRoot();
    if (!item || !root) return -2;
    int32_t cx = -1, cy = -1;
    root->GetCursorPos(&cx, &cy);
    // The root parks the cursor in the bottom-right corner when keys move the focus: keep it there.
    if (item->GetWidth() <= 0 || item->GetHeight() <= 0 || (cx == kScreenWidth - 1 && cy == kScreenHeight - 1)) {
        root->SetFocus(item);
        return 1;
    }
    TaskBase* glide = nullptr;
    host_.StartCursorGlide(item->GetX() + item->GetWidth() / 2, item->GetY() + item->GetHeight() / 2, kGlideMs, &glide);
    if (task) *task = glide;
    if (wait && glide) {
        TimerTaskList* tasks = host_.MainTasks();
        while (tasks && tasks->Contains(glide))
            if (host_.RunFramePass() == 0) return -1;
    }
    return 0;
}

InGameDialog* GetInGameDialog(int n) { return n == 0 || n == 1 ? gDialogs[n] : nullptr; }

void InstallInGameDialogs(InGameDialog* first, InGameDialog* second) {
    gDialogs[0] = first;
    gDialogs[1] = second;
}

}  // namespace pmk
