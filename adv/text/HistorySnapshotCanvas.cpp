/*
 * Lends the display a canvas of its own while a past picture is shown. Open builds it once and
 * returns the same parts until Close; the paused effects stay paused until ResumeEffects is called
 * separately.
 */
#include "adv/text/HistorySnapshotCanvas.h"

#include "display/device/Canvas.h"
#include "display/device/Display.h"
#include "display/scene/Layer.h"
#include "framework/core/TimerTaskList.h"

namespace pmk {

namespace {

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 576;

}  // namespace

HistorySnapshotCanvas::HistorySnapshotCanvas(Display& display, TimerTaskList* effects)
    : display_(display), effects_(effects) {}

HistorySnapshotCanvas::~HistorySnapshotCanvas() { Close(nullptr); }

DrawList* HistorySnapshotCanvas::Open(ImageSurface** picture) {
    if (canvas_ == nullptr) {
        auto canvas = std::make_unique<DcCanvas>();
        // Everything that can fail comes before the pause and the switch, so a failed Open leaves
        // the display as it was and can be tried again.
        if (canvas->Create(kWidth, kHeight, 32, 2) != 0 || canvas->GetLayer() == nullptr ||
            picture_.Create(kWidth, kHeight, 32, 0) != 0)
            return nullptr;
        if (effects_ != nullptr) effects_->PauseByType(kScreenEffectType);
        canvas->GetLayer()->SetBackgroundImage(&picture_, 0, 0, true);
        previous_ = display_.GetScreenCanvas();
        display_.SetScreenCanvas(canvas.get());
        canvas_ = std::move(canvas);
    }
    if (picture != nullptr) *picture = &picture_;
    return canvas_->GetLayer()->GetDrawList();
}

void HistorySnapshotCanvas::Invalidate() {
    if (canvas_ != nullptr) canvas_->GetLayer()->InvalidateAll();
}

void HistorySnapshotCanvas::Close(ImageSurface* last) {
    if (canvas_ == nullptr) return;
    // The canvas's image holds the frame last presented, items and all, even
    // when the items have already left its list.
    if (last != nullptr) {
        // A surface without pixels is created first; if that fails, the canvas still closes.
        if (last->GetBits() != nullptr || last->Create(kWidth, kHeight, 32, 0) == 0)
            last->Blt(canvas_->GetImage(), 0, 0, nullptr, 0);
    }
    // The display must get its former canvas back before this one is destroyed.
    display_.SetScreenCanvas(previous_);
    previous_ = nullptr;
    canvas_.reset();
}

void HistorySnapshotCanvas::ResumeEffects() {
    if (effects_ != nullptr) effects_->ResumeByType(kScreenEffectType);
}

}  // namespace pmk
