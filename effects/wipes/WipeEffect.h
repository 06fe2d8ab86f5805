#pragma once
// A wipe reveals a source image on a target image, or paints a colour
// operation over a rectangle of it, piece by piece over a given time. Wipes
// are tasks on the effect task list; each Update draws only what was gained
// since the last one, so drawing accumulates in the target. Once the end has
// been drawn the wipe is done: any later Update draws nothing and returns 1.
#include <cstdint>

#include "framework/core/Rect.h"
#include "framework/core/TaskBase.h"

namespace pmk {

class ImageSurface;
class TimerTaskList;

enum EWipeKind : int32_t {
    WipeFadeToBlack = 0,
    WipeFadeToWhite = 1,
    WipeRowsFromCentre = 2,
    WipeColumnsFromCentre = 3,
    WipeBoxFromCentre = 4,
    WipeRowsFromEdges = 5,
    WipeColumnsFromEdges = 6,
    WipeBoxFromEdges = 7,
    WipeColourRowsFromCentre = 8,
    WipeColourColumnsFromCentre = 9,
    WipeColourBoxFromCentre = 10,
    WipeColourRowsFromEdges = 11,
    WipeColourColumnsFromEdges = 12,
    WipeColourBoxFromEdges = 13,
    WipeBlindsColumns = 14,
    WipeBlindsColumnsReverse = 15,
    WipeBlindsRows = 16,
    WipeBlindsRowsReverse = 17,
    WipeStaggeredColumns = 18,
    WipeStaggeredColumnsReverse = 19,
    WipeStaggeredRows = 20,
    WipeStaggeredRowsReverse = 21,
    kWipeKindCount = 22,
};

class WipeEffect : public TaskBase {
public:
    ~WipeEffect() override;
    int32_t GetTypeCode() const override { return kTypeWipe; }
    // Draws what the time now adds; 1 once the end has been drawn.
    int Update(uint32_t now) override;
    void Finish() override {}
    // Enters the priority nest once, when a callback is installed.
    void RaisePriority();

    int32_t Kind() const { return kind_; }
    ImageSurface* Target() const { return target_; }
    uint32_t Duration() const { return duration_; }
    uint32_t StartTick() const { return start_; }
    int32_t Progress() const { return progress_; }
    int32_t SecondProgress() const { return second_; }
    uint8_t Operation() const { return mode_; }
    uint16_t Level() const { return level_; }
    bool Done() const { return done_; }

protected:
    friend class WipeFactory;
    // The kind's step; end = the time is up (draw the rest).
    virtual void Step(uint32_t elapsed, bool end) = 0;
    // Draws the part [left, right) x [top, bottom) of the area (relative to its
    // top-left), cut to the area: a sub-rectangle of the source at its target
    // point, or the colour operation on the target.
    void DrawPart(int32_t left, int32_t top, int32_t right, int32_t bottom);
    int32_t AreaWidth() const;
    int32_t AreaHeight() const;
    bool IsSourceKind() const;

    int32_t kind_ = 0;
    uint32_t duration_ = 1;
    uint32_t start_ = 0;
    ImageSurface* target_ = nullptr;
    Rect rect_;
    int32_t progress_ = 0;
    int32_t x_ = 0;
    int32_t y_ = 0;
    ImageSurface* source_ = nullptr;
    Rect sourceRect_;
    uint8_t mode_ = 0;
    uint8_t red_ = 0, green_ = 0, blue_ = 0;
    uint16_t level_ = 0;
    int32_t second_ = 0;
    uint8_t boost_ = 1;
    bool done_ = false;
};

class WipeFactory {
public:
    explicit WipeFactory(TimerTaskList* list = nullptr) : list_(list) {}
    void SetTaskList(TimerTaskList* list) { list_ = list; }
    TimerTaskList* TaskList() const { return list_; }

    // Null without a list or target, for a kind of 22 or more, a source kind
    // without a source, or when the list refuses it. p7..p12 mean what the
    // kind takes: rectangle width, height, operation selector and colour, or
    // mode and source rectangle.
    WipeEffect* Create(int32_t kind, uint32_t duration, ImageSurface* target, ImageSurface* source, int32_t x,
                       int32_t y, int32_t p7, int32_t p8, int32_t p9, int32_t p10, int32_t p11, int32_t p12);
    bool IsRunning(const WipeEffect* wipe) const;
    // Draws the rest at once; the list ends the wipe at its next dispatch. 1 without a list.
    int Complete(WipeEffect* wipe);
    // Stops it where it got; 1 without a list.
    int Cancel(WipeEffect* wipe);

private:
    TimerTaskList* list_;
};

extern WipeFactory* gWipeFactory;

}  // namespace pmk
