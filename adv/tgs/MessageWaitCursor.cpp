/*
 * Runs a cel strip as an endless animation by joining a player, held by value here, to an
 * animation task that belongs to a task list. Opening ends whatever ran before. Pausing, resuming,
 * finishing and saving the background do nothing once the task pointer is null, while a move then
 * goes to the player itself.
 */
#include "adv/tgs/MessageWaitCursor.h"

#include <memory>
#include <new>

#include "effects/motion/CelAnimationAction.h"
#include "framework/core/TimerTaskList.h"
#include "graphics/ImageSurface.h"
#include "platform/core/Clock.h"

namespace pmk {

namespace {
// End mode 2: a finished cursor puts back what lay under it.
constexpr int32_t kRestoreBackground = 2;
}  // namespace

MessageWaitCursor::~MessageWaitCursor() { Reset(); }

int MessageWaitCursor::Open(ImageSurface* strip, int32_t cells, int32_t msPerCell, ImageSurface* picture,
                            Drawable* window, TimerTaskList* list) {
    Reset();
    if (!strip || !strip->GetBits() || !picture || !list) return 1;
    if (const int r = player_.OpenWithSource(strip, cells, msPerCell, nullptr, picture, 0, 0, 0, kRestoreBackground,
                                             true);
        r != 0) {
        player_.Reset();
        return r;
    }
    std::unique_ptr<CelAnimationAction> action(new (std::nothrow) CelAnimationAction);
    if (!action) {
        player_.Reset();
        return -1;
    }
    if (const int r = action->Start(list, &player_, window, 0, 0, 0, false, nullptr); r != 0) {
        player_.Reset();
        return r;
    }
    // Once Start succeeds the list owns the action, so the unique_ptr must let go of it. Before
    // that, each failure path resets the player and leaves task_ null.
    list_ = list;
    task_ = action.release();
    task_->SetOwnerSlot(&task_);
    return 0;
}

void MessageWaitCursor::Reset() {
    // The task plays through player_, so it is ended before the player is reset.
    Kill();
    player_.Reset();
}

int32_t MessageWaitCursor::CellHeight() const {
    const ImageSurface* strip = player_.GetSource();
    return strip ? strip->GetHeight() : 0;
}

void MessageWaitCursor::MoveTo(int32_t x, int32_t y) {
    if (auto* a = static_cast<CelAnimationAction*>(task_)) {
        a->MoveTo(x, y, false);
    } else {
        player_.SetPosition(x, y);
    }
}

void MessageWaitCursor::SaveBackground() {
    if (auto* a = static_cast<CelAnimationAction*>(task_)) a->SaveBackground(nullptr);
}

void MessageWaitCursor::Pause() {
    if (task_) task_->Pause(platform::timeGetTime());
}

void MessageWaitCursor::Resume() {
    if (task_) task_->Resume(platform::timeGetTime());
}

void MessageWaitCursor::Finish() {
    if (auto* a = static_cast<CelAnimationAction*>(task_)) a->Finish();
}

void MessageWaitCursor::Kill() {
    if (task_ && list_) list_->Kill(task_);
    // Killing may already have cleared task_ through the owner slot. A task still set here is
    // unlinked, so that it cannot write to this object later.
    if (task_) task_->DetachOwnerLink();
    task_ = nullptr;
    list_ = nullptr;
}

}  // namespace pmk
