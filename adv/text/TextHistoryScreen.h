#pragma once
// The text history screen: a modal loop over the history pages, drawn with
// the frame's history window, a scroll bar, a return button and a voice bar
// per voiced group that plays the voice again and shows, behind the text, a
// picture of the scene as it was then. The frame, the menu, the sounds, the
// input and the display are reached through TextHistoryHost.
#include <array>
#include <cstdint>
#include <memory>

#include "adv/text/TextHistoryPage.h"
#include "display/scene/Sprite.h"
#include "graphics/ImageSurface.h"

namespace pmk {

class BarControl;
class DrawList;
class ImageButtonPart;
class MessageTextWindow;
class ScrollBarControl;
class UiContainer;

// What the player did since the last frame step. The buttons are the game's
// input buttons: 5 cancel, 11 hide the window, 18 and 19 a line up and down.
struct TextHistoryInput {
    bool cancel = false;
    bool rightPressed = false;  // newly pressed
    bool hide = false;
    bool lineUp = false;
    bool lineDown = false;
    bool pageUpKey = false;
    bool pageDownKey = false;
    bool homeKey = false;
    bool endKey = false;
    bool wheelUp = false;
    bool wheelDown = false;
    int32_t cursorX = -1;
    int32_t cursorY = -1;
};

struct TextHistorySettings {
    bool animate = true;  // fades in and out
    bool duckBgmForVoice = false;
    bool stopVoiceOnAdvance = false;
};

class TextHistoryHost {
public:
    virtual ~TextHistoryHost() = default;
    // One application frame step: 0 when the game is ending.
    virtual int FrameStep() = 0;
    virtual TextHistoryInput ReadInput() = 0;
    // The user word of the control clicked since the last call, -1 none.
    virtual int32_t TakeClickedWord() = 0;
    virtual UiContainer& Root() = 0;
    virtual DrawList* FrameDrawList() = 0;
    // Menu commands: 1 save, 2 load, 3 return to title.
    virtual bool IsMenuCommandEnabled(int kind) = 0;
    virtual void SetMenuCommandEnabled(int kind, bool enabled) = 0;
    // The history window becomes the current one with the history fonts and
    // flag; Leave puts back what Enter found.
    virtual MessageTextWindow& EnterHistory() = 0;
    virtual void LeaveHistory() = 0;
    virtual void SetWindowsVisible(bool visible, bool withBar) = 0;
    virtual void PlaySound(int channel) = 0;
    // Channel 6's pan centred and the voice played: true when it plays.
    virtual bool PlayVoice(const char* name) = 0;
    // Starts music ducking for channel 6 when music is playing.
    virtual void DuckMusicForVoice() = 0;
    virtual void UnloadVoice() = 0;
    // The first picture of the past: a running transition finished, the
    // screen effects paused, a 1024 x 576 canvas made the screen with *picture
    // as its background. Its draw list, or null when it cannot be made.
    virtual DrawList* OpenSnapshotCanvas(ImageSurface** picture) = 0;
    virtual void InvalidateSnapshot() = 0;
    // The frame's canvas is the screen again; finalPicture (null: none
    // wanted) receives what the snapshot canvas showed last.
    virtual void CloseSnapshotCanvas(ImageSurface* finalPicture) = 0;
    virtual void ResumeScreenEffects() = 0;
};

class TextHistoryScreen {
public:
    static constexpr int kBarCount = 16;
    static constexpr int32_t kFadeMs = 200;

    TextHistoryScreen(TextHistoryHost& host, HistorySource& history, const TextHistorySettings& settings);
    ~TextHistoryScreen();
    TextHistoryScreen(const TextHistoryScreen&) = delete;
    TextHistoryScreen& operator=(const TextHistoryScreen&) = delete;

    // Runs the screen: 0 the player left it; -1 the game is ending.
    int Run();

    // What the running screen shows (for the host and tests).
    int32_t Position() const { return position_; }
    int32_t TotalHeight() const { return total_; }
    BarControl* Bar(int i) const { return bars_[static_cast<size_t>(i)].get(); }
    ScrollBarControl* ScrollBar() const { return scroll_.get(); }
    ImageButtonPart* ReturnButton() const { return return_.get(); }
    TextHistoryPage* Page() const { return page_.get(); }
    bool ShowsSnapshot() const { return snapshotList_ != nullptr; }

private:
    enum Step { kStay, kLeave, kLeaveQuietly, kEnd };
    void Open();
    Step Loop();
    Step OnClick(int32_t word);
    Step OnInput(const TextHistoryInput& input);
    Step HideUntilBack();
    void ShowItems(bool visible, bool withScrollBar);
    void LayoutPage();
    void ShowSnapshot(int32_t entry);
    // 0 done; 1 the game ended during the fade.
    int FadeItems(bool in);
    int FadeOut(Sprite* sprite);
    int Leave();
    // Takes the screen's items out of the snapshot canvas and has the host
    // take it down; last receives its final picture (null: not wanted).
    void CloseSnapshot(ImageSurface* last);
    void Release();

    TextHistoryHost& host_;
    HistorySource& history_;
    TextHistorySettings settings_;
    MessageTextWindow* window_ = nullptr;
    DrawList* list_ = nullptr;
    std::unique_ptr<TextHistoryPage> page_;
    ImageSurface frameImage_, separator_, voiceMark_;
    Sprite frameSprite_;
    std::array<std::unique_ptr<BarControl>, kBarCount> bars_;
    std::unique_ptr<ScrollBarControl> scroll_;
    std::unique_ptr<ImageButtonPart> return_;
    std::array<bool, 4> menuEnabled_{};
    bool pushed_ = false;
    bool windowInserted_ = false;
    bool voicePlayed_ = false;
    int32_t position_ = 0;
    int32_t total_ = -7;
    int32_t step_ = 0;
    DrawList* snapshotList_ = nullptr;
    ImageSurface* snapshotPicture_ = nullptr;
};

// Runs the text history screen once.
int RunHistoryScreen(TextHistoryHost& host, HistorySource& history, const TextHistorySettings& settings);

}  // namespace pmk
