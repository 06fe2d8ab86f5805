/*
 * Plays the cels of a strip into a picture, one step per timer update. Start checks the player,
 * picks the target picture, saves what lies under the cel and works out the length of one run.
 * Update then turns the time since startTick_ into a cel number and hands it to ShowFrame, which
 * draws through DrawFrame. Running, pausing and holding share startTick_, so its meaning depends
 * on pauseRemaining_ and holdState_. QuietUntil foretells the next visible change and has to
 * follow the same timing as Update.
 */
#include "effects/motion/CelAnimationAction.h"

#include <algorithm>
#include <cstring>

#include "display/scene/Sprite.h"
#include "effects/base/SubtractiveRandom.h"
#include "framework/core/Saturate.h"
#include "framework/core/TimerResolution.h"
#include "framework/core/TimerTaskList.h"
#include "graphics/AnimationPlayer.h"
#include "graphics/ImageSurface.h"

namespace pmk {

uint32_t (*CelAnimationAction::seedHook)() = nullptr;

namespace {

// Play modes above kBackAndForth mean random order; Start gives those a run length of 0, and
// Update and QuietUntil tell them apart by that.
constexpr uint8_t kLoop = 0;
constexpr uint8_t kBackAndForth = 1;

}  // namespace

CelAnimationAction::CelAnimationAction() = default;
CelAnimationAction::~CelAnimationAction() = default;

// targetImage_ is set only when Start was given a drawable; otherwise the player's own target is
// drawn into.
ImageSurface* CelAnimationAction::Target() const {
    return targetImage_ ? targetImage_ : (player_ ? player_->GetTarget() : nullptr);
}

int CelAnimationAction::Start(TimerTaskList* list, AnimationPlayer* player, Drawable* target, uint8_t loopCount,
                              uint32_t pause, uint32_t pauseRange, bool pauseFirst, SubtractiveRandomState* random) {
    // A player without frames or frame time would divide by zero on every update.
    if (list == nullptr || player == nullptr || player->GetTarget() == nullptr || player->GetFrameCount() <= 0 ||
        player->GetTimePerFrame() <= 0)
        return 1;
    targetDrawable_.Reset(nullptr);
    onDrawable_ = false;
    targetImage_ = nullptr;
    if (target != nullptr) {
        auto* sprite = target->GetKind() == Drawable::kSprite ? static_cast<Sprite*>(target) : nullptr;
        auto* image = sprite ? dynamic_cast<ImageSurface*>(sprite->GetImage()) : nullptr;
        if (image == nullptr) return 2;
        targetDrawable_.Reset(target);
        onDrawable_ = true;
        targetImage_ = image;
    }
    ownRandom_.reset();
    player_ = player;
    frameHeight_ = player->GetStrip()->GetHeight();
    // Must follow player_ and frameHeight_, which give the rectangle to save, and come before the
    // first cel is drawn, or the cel itself would be saved as background.
    SaveBackground(targetImage_);
    loopCount_ = loopCount;
    pause_ = pause;
    pauseRange_ = pauseRange;
    const bool randomOrder = player->GetPlayMode() > kBackAndForth;
    random_ = pauseRange == 0 && !randomOrder ? nullptr : random;
    // Random order draws frames even when the pauses are fixed.
    if (random_ == nullptr && (pauseRange != 0 || randomOrder)) {
        ownRandom_ = std::make_unique<SubtractiveRandomState>();
        SeedSubtractiveRandom(ownRandom_.get(), static_cast<int32_t>(seedHook ? seedHook() : NowMs()));
        random_ = ownRandom_.get();
    }
    // NextPause draws from random_, so the generator has to be in place by now.
    pauseRemaining_ = pauseFirst ? NextPause() : 0;
    firstUpdate_ = 1;
    currentFrame_ = -1;
    const auto frames = static_cast<uint32_t>(player->GetFrameCount());
    const auto ms = static_cast<uint32_t>(player->GetTimePerFrame());
    switch (player->GetPlayMode()) {
    case kLoop: runLength_ = frames * ms; break;
    // There and back without showing the last cel twice: 4 frames give 7 steps, 0 1 2 3 2 1 0.
    case kBackAndForth: runLength_ = (2 * frames - 1) * ms; break;
    default: runLength_ = 0; break;
    }
    if (list->Add(this, 0, 0, 0) != 0) return 2;
    return 0;
}

// With pause 500 and range 100 the result is 500 to 599; a range of 0 is tested first, as the
// remainder would divide by zero.
uint32_t CelAnimationAction::NextPause() {
    uint32_t pause = pause_;
    if (pauseRange_ != 0 && random_ != nullptr) pause += NextSubtractiveRandom(random_) % pauseRange_;
    return pause;
}

// onDrawable_ tells an animation that never had a drawable from one whose drawable was destroyed;
// the reference is null in both cases.
bool CelAnimationAction::TargetGone() const { return onDrawable_ && targetDrawable_.Get() == nullptr; }

int CelAnimationAction::Update(uint32_t now) {
    // A drawable destroyed under the animation ends it: its picture may be gone too.
    if (player_ == nullptr || TargetGone()) return 1;
    // While held, startTick_ keeps the run time so far instead of a start time. Started at 1000
    // and frozen at 1300 it becomes 300; released at 5000 it becomes 4700, so 300 ms have again
    // passed and the run goes on from there.
    if (holdState_ != 0) {
        if (firstUpdate_) {
            if (!releaseRequest_) return 0;
        } else {
            if (holdState_ == 1) {
                startTick_ = now - startTick_;  // the run time so far
                holdState_ = 2;
            }
            if (!releaseRequest_) return 0;
            startTick_ = now - startTick_;
        }
        holdState_ = 0;
        releaseRequest_ = 0;
    }
    if (firstUpdate_) {
        firstUpdate_ = 0;
        startTick_ = now;
    }
    if (pauseRemaining_ != 0) {
        if (now - startTick_ < pauseRemaining_) return 0;
        startTick_ = now;
        pauseRemaining_ = 0;
    }
    // Unsigned, so the difference stays right when the tick counter wraps.
    uint32_t t = now - startTick_;
    const auto ms = static_cast<uint32_t>(player_->GetTimePerFrame());
    const int32_t frames = player_->GetFrameCount();
    if (runLength_ != 0) {
        if (t >= runLength_) {
            // A count of 0 never reaches the decrement and so repeats endlessly; a count of 1 ends
            // after the first run.
            if (loopCount_ != 0 && --loopCount_ == 0) {
                Finish();
                return 1;
            }
            pauseRemaining_ = NextPause();
            startTick_ = now;
            t = runLength_ - 1;  // the run's last frame stays on show during the pause
        }
        // The cel follows from the time alone, so a late update skips cels rather than slowing the
        // run: with 100 ms per cel, t = 250 gives cel 2. In back and forth, steps beyond the last
        // cel are folded: with 4 frames step 5 shows 8 - 5 - 2 = 1.
        auto frame = static_cast<int32_t>(t / ms);
        // Back and forth over a count near the range's end: folded wide.
        if (frame >= frames) frame = SaturateToInt32(2 * int64_t{frames} - frame - 2);
        if (frame != currentFrame_) ShowFrame(frame);
    } else if (t >= ms) {
        int32_t frame =
            random_ ? static_cast<int32_t>(NextSubtractiveRandom(random_) % static_cast<uint32_t>(frames)) : 0;
        // A draw that repeats the current cel moves on by one, so the number changes at each step;
        // with a single frame the remainder keeps it at 0.
        if (frame == currentFrame_) frame = (frame + 1) % frames;
        ShowFrame(frame);
        startTick_ += t;
    }
    return 0;
}

bool CelAnimationAction::QuietUntil(uint32_t now, uint32_t* tick) const {
    if (player_ == nullptr || TargetGone() || firstUpdate_ || releaseRequest_) return false;
    if (holdState_ != 0) {
        *tick = QuietForever(now);
        return true;
    }
    if (pauseRemaining_ != 0) {
        *tick = startTick_ + pauseRemaining_;
        return true;
    }
    const auto ms = static_cast<uint32_t>(player_->GetTimePerFrame());
    if (ms == 0) return false;
    if (runLength_ == 0) {
        *tick = startTick_ + ms;
        return true;
    }
    // A cel not yet shown or the run's end is due now; otherwise the start of the next cel that
    // looks different: cels alike repaint nothing (a wait cursor whose cels are all one picture).
    const uint32_t t = now - startTick_;
    if (t >= runLength_) return false;
    const int32_t frames = player_->GetFrameCount();
    const auto celAt = [frames](uint64_t k) {
        return k >= uint64_t(frames) ? SaturateToInt32(2 * int64_t{frames} - int64_t(k) - 2) : int32_t(k);
    };
    if (celAt(t / ms) != currentFrame_) return false;
    // Start of the next step: t = 250 at 100 ms per cel gives 300. The loop below then passes over
    // steps whose cels look alike, at most to the run's end.
    uint64_t next = (uint64_t{t} / ms + 1) * ms;
    while (next < runLength_ && SameCels(currentFrame_, celAt(next / ms))) next += ms;
    *tick = startTick_ + static_cast<uint32_t>(std::min<uint64_t>(next, runLength_));
    return true;
}

namespace {

void ReportRect(AnimationPlayer* player, Drawable* drawable, int32_t frameHeight) {
    const int32_t x = player->GetX(), y = player->GetY();
    Rect changed{x, y, x + player->GetFrameWidth(), y + frameHeight};
    if (drawable != nullptr) {
        drawable->InvalidateImageRect(&changed);
        return;
    }
    for (AnimationListener* listener : player->GetListeners())
        listener->InvalidateAnimationRect(changed.left, changed.top, changed.right, changed.bottom);
}

}  // namespace

void CelAnimationAction::DrawFrame(AnimationPlayer* player, ImageSurface* target, Drawable* drawable,
                                   int32_t frameHeight, int32_t frame) {
    if (target == nullptr) target = player->GetTarget();
    ImageSurface* strip = player->GetStrip();
    if (target == nullptr || strip == nullptr) return;
    const int32_t w = player->GetFrameWidth();
    const int32_t x = player->GetX(), y = player->GetY();
    // Cel k covers the columns from k * w up to, not including, (k + 1) * w: cel 3 at width 32 is
    // 96 to 128.
    const Rect source{frame * w, 0, (frame + 1) * w, frameHeight};
    ImageSurface* background = player->GetBackgroundCopy();
    // Draw modes other than 0 put the background back first, or the previous cel would show
    // through where the new one is transparent.
    if (player->GetDrawMode() != 0 && background != nullptr) target->Blt(background, x, y, nullptr, 0);
    if (player->GetDrawMode() == 1)
        target->BltAlphaOver(strip, 255, x, y, &source);
    else if (strip->HasAlpha())
        target->Blt(strip, x, y, &source, 0);
    else
        target->BltRgbOnly(strip, x, y, &source);
    ReportRect(player, drawable, frameHeight);
}

void CelAnimationAction::DrawEnd(AnimationPlayer* player, ImageSurface* target, Drawable* drawable,
                                 int32_t frameHeight) {
    if (target == nullptr) target = player->GetTarget();
    const int32_t end = player->GetEndMode();
    // 0 and below name a cel: -3 draws cel 3. A number beyond the strip draws nothing and reports
    // nothing.
    if (end <= 0) {
        if (-end < player->GetFrameCount()) DrawFrame(player, target, drawable, frameHeight, -end);
        return;
    }
    ImageSurface* background = player->GetBackgroundCopy();
    // An end mode of 1 draws nothing here, so the last cel stays; the rectangle is reported all
    // the same.
    if (end >= 2 && background != nullptr && target != nullptr)
        target->Blt(background, player->GetX(), player->GetY(), nullptr, 0);
    ReportRect(player, drawable, frameHeight);
}

void CelAnimationAction::ShowFrame(int32_t frame) {
    // A cel that looks like the one on show would repaint the same pixels.
    const bool unchanged = currentFrame_ >= 0 && SameCels(currentFrame_, frame);
    currentFrame_ = frame;
    if (!unchanged) DrawFrame(player_, targetImage_, targetDrawable_.Get(), frameHeight_, frame);
}

// Compares the two cels row by row, byte for byte. When they cannot be compared the answer is
// false, which costs at most a needless redraw.
bool CelAnimationAction::SameCels(int32_t a, int32_t b) const {
    ImageSurface* strip = player_->GetStrip();
    const int32_t w = player_->GetFrameWidth();
    const int32_t bytes = strip->GetBitsPerPixel() / 8;
    if (strip->GetBits() == nullptr || w <= 0 || bytes <= 0 || a < 0 || b < 0) return false;
    if ((int64_t{std::max(a, b)} + 1) * w > strip->GetWidth() || frameHeight_ > strip->GetHeight()) return false;
    const size_t rowBytes = static_cast<size_t>(w) * static_cast<size_t>(bytes);
    for (int32_t y = 0; y < frameHeight_; ++y) {
        const uint8_t* row = strip->GetRowPointer(y);
        const uint8_t* celA = row + rowBytes * static_cast<size_t>(a);
        const uint8_t* celB = row + rowBytes * static_cast<size_t>(b);
        if (std::memcmp(celA, celB, rowBytes) != 0) return false;
    }
    return true;
}

void CelAnimationAction::Finish() {
    if (player_ != nullptr && !TargetGone()) DrawEnd(player_, targetImage_, targetDrawable_.Get(), frameHeight_);
}

int CelAnimationAction::MoveTo(int32_t x, int32_t y, bool redraw) {
    if (player_ == nullptr || TargetGone()) return 1;
    ImageSurface* background = player_->GetBackgroundCopy();
    ImageSurface* target = Target();
    if (redraw && background != nullptr && target != nullptr) {
        // Order matters: the background goes back while the player still has the old position, and
        // the new place is saved only after that. Where the two rectangles overlap, saving first
        // would keep the old cel as background.
        target->Blt(background, player_->GetX(), player_->GetY(), nullptr, 0);
        ReportRect(player_, targetDrawable_.Get(), frameHeight_);
        player_->SetPosition(x, y);
        SaveBackground(target);
    } else {
        player_->SetPosition(x, y);
    }
    // No cel counts as shown now, so the next step draws even if its number is the same.
    currentFrame_ = -1;
    return 0;
}

int CelAnimationAction::SaveBackground(ImageSurface* image) {
    if (player_ == nullptr) return 1;
    ImageSurface* background = player_->GetBackgroundCopy();
    ImageSurface* from = image ? image : player_->GetTarget();
    if (background == nullptr || from == nullptr) return 0;
    const int32_t x = player_->GetX(), y = player_->GetY();
    const Rect rect{x, y, x + player_->GetFrameWidth(), y + frameHeight_};
    // The copy holds just the cel's rectangle, placed at its origin; DrawFrame and DrawEnd put it
    // back whole at the player's position.
    background->Blt(from, 0, 0, &rect, 0);
    return 0;
}

void CelAnimationAction::PauseNow() { Pause(NowMs()); }

void CelAnimationAction::ResumeNow() {
    Resume(NowMs());
    currentFrame_ = -1;
}

}  // namespace pmk
