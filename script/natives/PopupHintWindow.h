#pragma once
// The script UI root: the one container through which the main script's UI
// parts (and the game's own screens) get input. It takes the cursor, the
// devices and the screen size from the application, plays control sounds,
// keeps the value the last clicked part reported, and shows a hovered part's
// hint as a bubble that follows the cursor in the overlay list of the canvas
// the UI is shown on.
//
// The owner canvas and the hint font belong to scripts, which may release
// them at any time: both are kept as script handles and resolved at each use,
// so a released one reads as none.
#include <cstdint>

#include "display/scene/Sprite.h"
#include "graphics/ImageSurface.h"
#include "text_ui/controls/ImageControlBase.h"
#include "text_ui/controls/UiContainer.h"

namespace pmk {

class Canvas;
class FontBase;
class ImageBase;
class SoundManager;
class TextInput;

class PopupHintWindow : public UiContainer {
public:
    // The highest shape scripts may set.
    static constexpr int32_t kMaxCursorShape = 6;

    PopupHintWindow();
    ~PopupHintWindow() override;

    void SetCursorPos(int32_t x, int32_t y) override;
    // -1, -1 without an application.
    void GetCursorPos(int32_t* x, int32_t* y) override;
    bool SetCursorShape(int32_t shape) override;
    int GetCursorShape() override { return cursorShape_; }
    void SetCursorVisible(bool visible) override;
    void RestartHoverTimer() override;
    int GetScreenWidth() override;
    int GetScreenHeight() override;
    uint8_t GetFocusCursorMode() override { return 2; }
    void ParkCursor() override { SetCursorPos(GetScreenWidth() - 1, GetScreenHeight() - 1); }
    // -2 without a sound manager, for a negative index that names no
    // configured channel, or for a configured channel below 0; otherwise the
    // manager's answer for playing the channel once.
    int PlayControlSound(const char* soundName, int32_t soundNumber, int32_t, int32_t) override;
    void SetClickedValue(int32_t value) override { clickedValue_ = value; }
    void SetImeOpen(bool open) override;
    ActionMap* GetActionMap() override;
    KeyboardDevice* GetKeyboard() override;
    MouseDevice* GetMouse() override;
    void ResetInputState() override;
    void ShowHint(const char* text, int32_t x, int32_t y) override;
    void HideHintWindow() override { hintSprite_.SetVisible(0); }
    bool PreUpdate(uint32_t now, bool* moved, int32_t x, int32_t y) override;
    bool HandleTextInput(UiElement* focused) override;

    // canvasObject: an image object of kinds 7-10 (null none), kept by its
    // script handle. The hint leaves the old owner's list at once and joins
    // the new owner's overlay list with the next hint.
    void SetOwner(ImageBase* canvasObject);
    // Kept by its script handle; null none.
    void SetHintFont(FontBase* font);
    // Each null once released.
    Canvas* OwnerCanvas() const;
    FontBase* HintFont() const;
    void SetSoundManager(SoundManager* manager) { soundManager_ = manager; }
    // Where typed text and the IME's open state go; null drops both.
    void SetTextInput(TextInput* input) { textInput_ = input; }

    int32_t GetClickedValue() const { return clickedValue_; }
    // The clicked value, which then reads -1.
    int32_t TakeClickedValue();
    // Handed to the scroll bars that report through a listener.
    ScrollListener* GetClickListener() { return &listener_; }

    const ImageSurface& HintImage() const { return hintImage_; }
    const Sprite& HintSprite() const { return hintSprite_; }
    int32_t HintOffsetX() const { return hintOffsetX_; }
    int32_t HintOffsetY() const { return hintOffsetY_; }

private:
    class ContainerClickListener : public ScrollListener {
    public:
        explicit ContainerClickListener(PopupHintWindow* owner) : owner_(owner) {}
        void OnActivated(ImageControlBase* bar, int32_t position) override;
        void OnLimit(ImageControlBase*) override {}

    private:
        PopupHintWindow* owner_;
    };

    // Where the bubble goes for the cursor at (cx, cy) on the owner canvas.
    void PlaceHint(Canvas* canvas, int32_t cx, int32_t cy, int32_t* x, int32_t* y) const;
    bool DrawBubble(FontBase* font, const char* text);

    int32_t ownerObject_ = 0;
    int32_t fontHandle_ = 0;
    ImageSurface hintImage_;
    Sprite hintSprite_;
    int32_t cursorShape_ = 0;
    int32_t hintOffsetX_ = 0;
    int32_t hintOffsetY_ = 22;
    int32_t clickedValue_ = -1;
    SoundManager* soundManager_ = nullptr;
    int32_t controlSounds_[3] = {-1, -1, -1};
    ContainerClickListener listener_{this};
    TextInput* textInput_ = nullptr;
};

}  // namespace pmk
