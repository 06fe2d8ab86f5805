/*
 * Connects the script UI to the application: cursor, keyboard, sound and typed-text requests go to
 * services found through gAppNativeServices or set on the window, and a missing service gives a
 * fallback answer. ShowHint draws the text into hintImage_, lists hintSprite_ in the owner
 * canvas's overlay and shows it; PreUpdate then moves the shown bubble along with the cursor.
 * SetCursorShape takes part in this, since each shape brings the vertical distance that PlaceHint
 * keeps from the cursor. The owner canvas and the font are resolved from handles at each use, so
 * the result has to be tested every time and not stored.
 */
#include "script/natives/PopupHintWindow.h"

#include "display/device/Canvas.h"
#include "display/scene/DrawList.h"
#include "display/scene/Layer.h"
#include "effects/base/CanvasLookup.h"
#include "framework/app/Application.h"
#include "framework/core/TimerResolution.h"
#include "framework/input/InputManager.h"
#include "framework/input/MouseDevice.h"
#include "framework/input/TextInput.h"
#include "media/SoundManager.h"
#include "script/natives/AppNativeServices.h"
#include "script/natives/ScriptHandleTable.h"
#include "text_ui/fonts/FontBase.h"
#include "text_ui/fonts/SurfaceText.h"

namespace pmk {

namespace {

// The bubble's look: its body, its one-pixel frame and the shadow to the right and below.
constexpr uint32_t kBubbleFill = 0xD0FFFFE1;
constexpr uint32_t kBubbleFrame = 0xFF445F97;
constexpr uint32_t kBubbleShadow = 0x80000000;
// Room around the text: 3 pixels inside the frame on the left and top, the rest for frame and shadow.
constexpr int32_t kBubbleMargin = 10;
// Counts the frame pixel, so the margin of 10 splits into 3 before the text, 3 after it and 4 for
// the shadow.
constexpr int32_t kTextInset = 3;
constexpr int32_t kShadow = 4;

struct CursorShape {
    uint8_t standardShape;  // used when resource is 0
    uint32_t resource;      // the program's own cursor
    // Distance from the cursor position down to the bubble's top, unless PlaceHint flips the
    // bubble above the cursor.
    int32_t hintOffsetY;
};

// By script shape 0-6; 2 is the arrow as 0 is.
constexpr CursorShape kCursorShapes[PopupHintWindow::kMaxCursorShape + 1] = {
    {0, 0, 20}, {0, 120, 24}, {0, 0, 20}, {5, 0, 22}, {3, 0, 9}, {0, 121, 4}, {7, 0, 22},
};

InputManager* Input() { return gAppNativeServices ? gAppNativeServices->Input() : nullptr; }

}  // namespace

PopupHintWindow::PopupHintWindow() { hintSprite_.SetVisible(0); }

// The overlay list belongs to a canvas this window does not own, so the sprite leaves it before
// the members are destroyed.
PopupHintWindow::~PopupHintWindow() { hintSprite_.RemoveFromList(); }

void PopupHintWindow::SetCursorPos(int32_t x, int32_t y) {
    if (gAppNativeServices) gAppNativeServices->SetCursorPosition(x, y);
}

void PopupHintWindow::GetCursorPos(int32_t* x, int32_t* y) {
    int32_t px = -1, py = -1;
    if (gAppNativeServices) gAppNativeServices->GetCursorPosition(&px, &py);
    if (x) *x = px;
    if (y) *y = py;
}

// A repeated shape returns early without touching the device. Without a mouse the shape and its
// hint offset are still recorded, so the bubble's placement does not depend on a device being
// present.
bool PopupHintWindow::SetCursorShape(int32_t shape) {
    if (shape == cursorShape_) return true;
    if (shape < 0 || shape > kMaxCursorShape) return false;
    const CursorShape& s = kCursorShapes[shape];
    if (MouseDevice* mouse = GetMouse()) {
        // The module is looked up just for shapes with a resource, such as shape 1 with resource
        // 120; the standard shapes pass null.
        void* module = s.resource && gAppNativeServices ? gAppNativeServices->ProgramModule() : nullptr;
        mouse->SetCursorShape(s.standardShape, static_cast<platform::HINSTANCE>(module), s.resource);
        mouse->SetAnimatedCursor(nullptr, 0, 0, false, 0, 0);
    }
    hintOffsetY_ = s.hintOffsetY;
    cursorShape_ = shape;
    return true;
}

void PopupHintWindow::SetCursorVisible(bool visible) {
    MouseDevice* mouse = GetMouse();
    if (!mouse) return;
    void* window = gAppNativeServices ? gAppNativeServices->MainWindow() : nullptr;
    mouse->SetCursorVisible(visible, static_cast<platform::HWND>(window), kMsgShowCursor);
}

void PopupHintWindow::RestartHoverTimer() { StartHoverTimer(NowMs()); }

int PopupHintWindow::GetScreenWidth() { return gApplication ? gApplication->GetLogicalWidth() : 0; }

int PopupHintWindow::GetScreenHeight() { return gApplication ? gApplication->GetLogicalHeight() : 0; }

// A number of 0 or more is the channel itself. A negative one from kSoundClick to kSoundLeave is
// turned into an index of controlSounds_, kSoundClick giving 0.
int PopupHintWindow::PlayControlSound(const char*, int32_t soundNumber, int32_t, int32_t) {
    if (!soundManager_) return -2;
    int32_t channel = soundNumber;
    if (channel < 0) {
        if (channel < kSoundClick || channel > kSoundLeave) return -2;
        channel = controlSounds_[channel - kSoundClick];
        if (channel < 0) return -2;
    }
    return soundManager_->PlayChannel(channel, false);
}

void PopupHintWindow::SetImeOpen(bool open) {
    if (textInput_) textInput_->SetTextInputImeOpen(open);
}

ActionMap* PopupHintWindow::GetActionMap() { return gAppNativeServices ? gAppNativeServices->Actions() : nullptr; }

KeyboardDevice* PopupHintWindow::GetKeyboard() { return Input() ? Input()->GetKeyboard() : nullptr; }

MouseDevice* PopupHintWindow::GetMouse() { return Input() ? Input()->GetMouse() : nullptr; }

void PopupHintWindow::ResetInputState() {
    clickedValue_ = -1;
    UiContainer::ResetInputState();
}

// Reading and clearing in one step reports a click once; a second call reads -1 until another part
// is clicked.
int32_t PopupHintWindow::TakeClickedValue() {
    const int32_t value = clickedValue_;
    clickedValue_ = -1;
    return value;
}

bool PopupHintWindow::HandleTextInput(UiElement* focused) {
    return textInput_ && focused && textInput_->DeliverTextInput(focused);
}

void PopupHintWindow::SetOwner(ImageBase* canvasObject) {
    // ShowHint inserts the sprite only when it is in no list, so without this removal the hint
    // would stay in the old canvas's overlay.
    hintSprite_.RemoveFromList();
    ownerObject_ = canvasObject ? ScriptHandles().HandleOf<ImageBase>(canvasObject) : 0;
}

void PopupHintWindow::SetHintFont(FontBase* font) { fontHandle_ = font ? ScriptHandles().HandleOf<FontBase>(font) : 0; }

Canvas* PopupHintWindow::OwnerCanvas() const {
    return GetImageCanvas(ScriptHandles().Resolve<ImageBase>(ownerObject_));
}

FontBase* PopupHintWindow::HintFont() const { return ScriptHandles().Resolve<FontBase>(fontHandle_); }

void PopupHintWindow::PlaceHint(Canvas* canvas, int32_t cx, int32_t cy, int32_t* x, int32_t* y) const {
    const int32_t w = hintImage_.GetWidth(), h = hintImage_.GetHeight();
    *x = cx + hintOffsetX_;
    *y = cy + hintOffsetY_;
    const ImageSurface* image = canvas->GetImage();
    // Slides left to end at the canvas edge: a bubble 60 wide at x 600 on a 640-wide canvas moves
    // to 580.
    if (*x + w > image->GetWidth()) *x = image->GetWidth() - w;
    // Flips above the cursor instead of sliding up, which would cover it: with cy 470, offset 22,
    // h 22 and a canvas 480 high, 514 is too low, so y becomes 448.
    if (*y + h > image->GetHeight()) *y = cy - h;
}

// Redraws hintImage_ at a size fitted to the text. A measured 50 by 12 gives an image of 60 by 22:
// frame on columns 0 to 55 and rows 0 to 17, body inside it, shadow on columns 56 to 59 and rows
// 18 to 21.
bool PopupHintWindow::DrawBubble(FontBase* font, const char* text) {
    platform::SIZE size{};
    font->MeasureText(text, &size, nullptr, nullptr, true, nullptr);
    Rect r{};
    font->GetRotatedRect(&r, 0, 0, size.cx, size.cy);
    const int32_t w = r.Width() + kBubbleMargin, h = r.Height() + kBubbleMargin;
    if (hintImage_.Create(w, h, 32, 0) != 0) return false;
    hintImage_.FillArgb(0, 0, w, h, 0);
    hintImage_.FillArgb(1, 1, w - 6, h - 6, kBubbleFill);
    // The frame encloses (0, 0)-(w - 5, h - 5); the shadow takes the last four columns and rows.
    hintImage_.FillArgb(0, 0, w - kShadow, 1, kBubbleFrame);
    hintImage_.FillArgb(0, h - 5, w - kShadow, 1, kBubbleFrame);
    hintImage_.FillArgb(0, 1, 1, h - 6, kBubbleFrame);
    hintImage_.FillArgb(w - 5, 1, 1, h - 6, kBubbleFrame);
    // The shadow starts 4 pixels down and 4 pixels in, so these two corner squares stay
    // transparent and the bubble looks raised.
    hintImage_.FillArgb(w - kShadow, 0, kShadow, kShadow, 0);
    hintImage_.FillArgb(0, h - kShadow, kShadow, kShadow, 0);
    hintImage_.FillArgb(w - kShadow, kShadow, kShadow, h - 2 * kShadow, kBubbleShadow);
    hintImage_.FillArgb(kShadow, h - kShadow, w - kShadow, kShadow, kBubbleShadow);
    // A rotated font's rectangle may start away from 0; subtracting its left and top brings the
    // text back to the inset. With left -5 the drawing starts at x 8.
    DrawTextBlended(hintImage_, kTextInset - r.left, kTextInset - r.top, text, font);
    return true;
}

void PopupHintWindow::ShowHint(const char* text, int32_t x, int32_t y) {
    FontBase* font = HintFont();
    Canvas* canvas = OwnerCanvas();
    Layer* layer = canvas ? canvas->GetLayer() : nullptr;
    if (!font || !layer || !text) return;
    // Drawn before the sprite is listed, so a failed image creation does not list an empty sprite.
    if (!DrawBubble(font, text)) return;
    if (!hintSprite_.GetOwnerList()) {
        DrawList* overlay = layer->GetOverlayList();
        if (!overlay) return;
        overlay->Insert(&hintSprite_, 0, 255);
    }
    int32_t px = 0, py = 0;
    PlaceHint(canvas, x, y, &px, &py);
    hintSprite_.SetImage(&hintImage_, nullptr, px, py);
    hintSprite_.SetBlendMode(2);
    hintSprite_.SetVisible(1);
}

bool PopupHintWindow::PreUpdate(uint32_t now, bool*, int32_t x, int32_t y) {
    if (IsHintShown() && hintSprite_.IsVisible()) {
        if (Canvas* canvas = OwnerCanvas()) {
            int32_t px = 0, py = 0;
            PlaceHint(canvas, x, y, &px, &py);
            hintSprite_.SetPosition(px, py);
        }
    }
    // The count is read again on each pass, because a child's OnFrame may change the list of
    // children.
    for (size_t i = 0; i < ChildCount(); ++i) {
        UiElement* child = ChildAt(i);
        if (child && child->IsEnabled() && child->IsVisible()) child->OnFrame(now);
    }
    return true;
}

void PopupHintWindow::ContainerClickListener::OnActivated(ImageControlBase* bar, int32_t) {
    // The bar's user word is the value a script later takes with TakeClickedValue.
    if (bar) owner_->SetClickedValue(bar->GetUserWord());
}

}  // namespace pmk
