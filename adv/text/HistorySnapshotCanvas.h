#pragma once
// The screen the text history shows a past picture on: a 1024 x 576 canvas
// whose layer shows the picture as its background and the screen's items in
// its draw list, presented instead of the frame's canvas while it is open.
// The screen effects stand still meanwhile; the caller finishes a running
// transition before opening it.
#include <cstdint>
#include <memory>

#include "graphics/ImageSurface.h"

namespace pmk {

class Canvas;
class DcCanvas;
class Display;
class DrawList;
class TimerTaskList;

class HistorySnapshotCanvas {
public:
    static constexpr int32_t kScreenEffectType = 14003;

    // effects: the list whose screen effects pause while the canvas is open (null: none).
    HistorySnapshotCanvas(Display& display, TimerTaskList* effects);
    ~HistorySnapshotCanvas();
    HistorySnapshotCanvas(const HistorySnapshotCanvas&) = delete;
    HistorySnapshotCanvas& operator=(const HistorySnapshotCanvas&) = delete;

    // Makes the canvas the display's screen: its draw list and, through
    // picture, its background image; null when it cannot be made.
    DrawList* Open(ImageSurface** picture);
    void Invalidate();
    // Puts the screen canvas that Open found back; last (null: not wanted)
    // receives the picture the canvas last presented. Whatever was put in
    // its draw list must have left it: the list goes with the canvas.
    void Close(ImageSurface* last);
    void ResumeEffects();
    bool IsOpen() const { return canvas_ != nullptr; }

private:
    Display& display_;
    TimerTaskList* effects_;
    Canvas* previous_ = nullptr;
    std::unique_ptr<DcCanvas> canvas_;
    ImageSurface picture_;
};

}  // namespace pmk
