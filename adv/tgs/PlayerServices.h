#pragma once
// What the system commands and the player waits need of the application and
// of the screens other parts of the game layer own: the input of the frame,
// the sound channels, the in-game dialog, the save files, the modal screens
// and the choice list. The application supplies them; tests record them.
#include <cstdint>
#include <string>
#include <utility>

namespace pmk {

// Keys by DIK code.
namespace dik {
inline constexpr uint8_t kLeftCtrl = 0x1D, kRightCtrl = 0x9D;
inline constexpr uint8_t kLeftShift = 0x2A, kRightShift = 0x36;
inline constexpr uint8_t kLeftAlt = 0x38, kRightAlt = 0xB8;
inline constexpr uint8_t kF1 = 0x3B;
}  // namespace dik

class PlayerInput {
public:
    virtual ~PlayerInput() = default;
    virtual bool IsKeyDown(uint8_t key) = 0;
    // Down now and not in the frame before.
    virtual bool IsKeyPressed(uint8_t key) = 0;
    // Newly pressed: 0 left, 1 right.
    virtual bool IsMouseButtonPressed(int button) = 0;
    // A mapped input action newly pressed.
    virtual bool IsActionTriggered(uint32_t action) = 0;
    // The application's mouse zone: 2 while the pointer rests on the bottom edge.
    virtual int32_t MouseZone() = 0;
    // Non-zero while one of the application's modal interfaces is open.
    virtual uint8_t ModalState() = 0;
    // The application's menu allows going back to the title.
    virtual bool IsTitleReturnEnabled() = 0;
    // The UI root's update: the clicked element's user word, -1 for none.
    virtual int32_t UpdateUi() = 0;
    virtual std::pair<int32_t, int32_t> CursorPosition() = 0;
    // The normal cursor shape back.
    virtual void RestoreCursor() = 0;
    // Hides the cursor until it moves (shape 0, the cursor-changed byte set).
    virtual void HideCursor() = 0;
    // The UI root's input state reset.
    virtual void ResetInput() = 0;
};

class PlayerSound {
public:
    virtual ~PlayerSound() = default;
    virtual void PlayChannel(int channel) = 0;
    virtual void StopChannel(int channel) = 0;
    virtual void SetChannelPan(int channel, int32_t pan) = 0;
    // Loads the page voice into channel 6 for the five front character
    // sprites' character numbers (-1 empty): the index of the sprite that
    // speaks, -1 none, below -1 the voice cannot play.
    virtual int32_t LoadVoice(const std::string& name, const int32_t characters[5]) = 0;
    // Starts channel 6 as loaded (once, or looping for a listed voice).
    virtual void PlayVoice() = 0;
    // Channel 6 is silent or, for a looping voice, its first pass is over.
    virtual bool IsVoiceOver() = 0;
    virtual bool IsMusicPlaying() = 0;
    virtual void StartBgmDucking() = 0;
};

class PlayerDialog {
public:
    virtual ~PlayerDialog() = default;
    virtual void ShowNotice(const char* text, int32_t ms) = 0;
    virtual void HideNotice() = 0;
    // Holds a running notice still and lets it go on, where it was.
    virtual void PauseNotice() = 0;
    virtual void ResumeNotice() = 0;
    // A Yes/No box: 1 yes, 0 no, -1 the game is ending.
    virtual int Ask(const char* text) = 0;
};

enum class SaveFileCheck { kWhole, kMissing, kDamaged };

class PlayerSaves {
public:
    virtual ~PlayerSaves() = default;
    // Writes a save of the kind into the slot (-1 the automatic one): 0, else a failure.
    virtual int WriteSaveFile(int32_t kind, int32_t slot) = 0;
    // The slot's file (-1: the newest automatic one of the kind), checked whole as a load reads
    // it; for a whole file its path and, when asked, its comment (separator kind 1).
    virtual SaveFileCheck FindSaveFile(int32_t kind, int32_t slot, std::string* path, std::string* comment) = 0;
    // Keeps the state at a choice for going back to it: true on success.
    virtual bool RememberState() = 0;
    // The program-wide message string the main script loads from.
    virtual void SetMessageString(const std::string& text) = 0;
};

class PlayerScreens {
public:
    virtual ~PlayerScreens() = default;
    // The text history screen: negative when the game is ending.
    virtual int ShowTextHistory() = 0;
    // The system menu screen's result (as a system command's).
    virtual int ShowSystemMenu() = 0;
    // Adds a scene snapshot to the history log when it keeps any: the page of a voice.
    virtual void AddHistorySnapshot() = 0;
};

// The choice list the choice command set up.
class PlayerChoices {
public:
    virtual ~PlayerChoices() = default;
    virtual void Show() = 0;
    virtual int32_t Count() = 0;
    // Where the pointer glides to for the item: a point of its row a click takes.
    virtual std::pair<int32_t, int32_t> ItemPoint(int32_t item) = 0;
    virtual void Select(int32_t item) = 0;
    // Moves every other item to the chosen one's point in ms and waits for
    // the last (then kills the rest): -1 when the game is ending.
    virtual int GatherItems(int32_t chosen, int32_t ms) = 0;
    // Hides the list, sets its count to 0 and releases it.
    virtual void Close() = 0;
    // Lays a shown list out again after the settings changed.
    virtual void Relayout() = 0;
    // The click catcher under the windows.
    virtual void SetClickCatcher(bool enabled) = 0;
    // Glides the mouse cursor to a point: -1 when the game is ending.
    virtual int GlideCursorTo(int32_t x, int32_t y) = 0;
};

struct PlayerServices {
    PlayerInput* input = nullptr;
    PlayerSound* sound = nullptr;
    PlayerDialog* dialog = nullptr;
    PlayerSaves* saves = nullptr;
    PlayerScreens* screens = nullptr;
    PlayerChoices* choices = nullptr;
};

}  // namespace pmk
