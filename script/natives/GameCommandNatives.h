#pragma once
// The in-game dialogs (57) and the game commands of native 58: BGM by track
// number, the frame task list's tasks, the cursor glide, the in-game dialog
// and the TGS frame's queries. BGM by number and the cursor glide are also
// the game layer's own operations.
#include <cstdint>

#include "script/natives/NativeArgs.h"

namespace pmk {

class ImageBase;
class InGameDialog;
class TaskBase;
class TimerTaskList;

// What these natives reach of the game layer, which installs itself at
// start-up; without it the dialogs are missing and the queries answer 0.
class GameCommandServices {
public:
    virtual ~GameCommandServices() = default;
    // Dialogs 0 and 1; null for others.
    virtual InGameDialog* GetInGameDialog(int n) = 0;
    // On dialog 0.
    virtual int32_t ShowNotice(const char* text, int32_t a2) = 0;
    virtual int32_t MoveCursorToItem(int32_t item, bool wait, int32_t* result) = 0;
    // flags (the low two bits choose the buttons), text, x, y (-1 centres), a5, the canvas to show on.
    virtual int32_t ShowDialog(uint32_t flags, const char* text, int32_t x, int32_t y, int32_t a5,
                               ImageBase* canvas) = 0;
    // TgsFrame::RestoreCursor when a frame exists.
    virtual void RestoreCursor() = 0;
    // Either of the frame's two state bytes that query 3 reads is set.
    virtual bool FrameStateSet() = 0;
};

extern GameCommandServices* gGameCommandServices;

// The BGM track number last asked for (0 silence).
int32_t CurrentBgmNumber();
// Whether that track was asked to loop (true for silence).
bool CurrentBgmLoops();
// Track n plays "BGM\BGMnn.OGG", or the intro "BGMnnA" and loop "BGMnnB"
// when the single file is missing; track 0 stops. The current track again
// does nothing (0 stops again). Without fade: 1 when the play failed, else
// 0; with fade the music fades (in, out or across) and the result is 0.
int32_t PlayBgmNumber(int32_t track, uint32_t fadeMs, bool loop);
// 0 without a glide when cursor moving is off, or (unless always) when the
// cursor rests at the screen's bottom-right corner; else the glide's start
// code, the glide in *out when it runs.
int StartCursorGlide(int32_t x, int32_t y, uint32_t durationMs, bool always, uint8_t mode, TaskBase** out);

int32_t Native_GetInGameDialog(NativeArgs& args);  // 57
int32_t Native_GameCommand(NativeArgs& args);      // 58

}  // namespace pmk
