#pragma once
// Glides the system cursor to a logical point over time, with easing: a
// timed task on the frame loop's task list. Only one glide runs at a time.
#include <cstdint>

#include "framework/core/TaskBase.h"
#include "framework/core/TimerTaskList.h"
#include "framework/input/LogicalMousePosition.h"

namespace pmk {

class CursorMoveAction : public TaskBase {
public:
    CursorMoveAction() = default;

    int32_t GetTypeCode() const override { return kTypeCursorGlide; }
    // 0 registered (the list owns the task from then on), 1 no task list or
    // no application, 2 the list refused it, -1 the application is not active
    // (mode 2 then jumps to the target at once). Exponent: 0 linear, > 0
    // ease-in, < 0 ease-out. Mode: 0 an interrupted glide stays where it is,
    // 1 it finishes at the target while the application is active, 2 always.
    int Start(TimerTaskList* list, LogicalMousePosition* app, int32_t x, int32_t y, uint32_t duration, double exponent,
              uint8_t mode);
    // 1 finished, 0 running.
    int Update(uint32_t now) override;
    void Finish() override;

    uint8_t GetState() const { return state_; }
    // The eased elapsed time for an elapsed time e of duration d (e <= d).
    static uint32_t Ease(uint32_t e, uint32_t d, double exponent);

private:
    bool AppActive() const { return app_ && app_->GetHost()->IsActive(); }

    uint32_t duration_ = 0;
    uint32_t startTick_ = 0;
    uint8_t state_ = 0;  // 0 not started, 1 running, 2 finished
    LogicalMousePosition* app_ = nullptr;
    int32_t dx_ = 0;
    int32_t dy_ = 0;
    int32_t startX_ = 0;
    int32_t startY_ = 0;
    double exponent_ = 0.0;
    uint8_t mode_ = 0;
};

}  // namespace pmk
