/*
 * Moves a layer's picture along a parsed motion path, either by setting the background offset or
 * by repainting the work image at each position. SetupV takes the snapshot, the work image and the
 * place in the timer list in that order, and mode_ records which pictures were taken so that
 * UndoPicture can give back just those. Update asks playback_ for the current segment and
 * ApplySegment turns it into an offset. The end of the path, Finish and a duration of 0 all go
 * through Stop, which restores the layer and then sets the last key's offset. SetLayerPathEnd
 * jumps to a path's end without an effect object.
 */
#include "effects/background/BgPanimeEffect.h"

#include <algorithm>
#include <cstdarg>
#include <new>

#include "display/device/Canvas.h"
#include "display/scene/Layer.h"
#include "effects/base/CanvasLookup.h"
#include "effects/base/EffectArgs.h"
#include "framework/core/Saturate.h"
#include "framework/core/TimerTaskList.h"

namespace pmk {

namespace {

void MoveOffset(Layer* layer, int32_t x, int32_t y) {
    if (layer->SetBackgroundOffset(x, y)) layer->InvalidateAll();
}

}  // namespace

EffectObject* BgPanimeEffect::Create(int32_t) { return new (std::nothrow) BgPanimeEffect; }

BgPanimeEffect::~BgPanimeEffect() {
    // A refused or failed effect may still have the snapshot on show.
    if (layer_ && mode_ != 0) UndoPicture();
}

int BgPanimeEffect::SetupV(TimerTaskList* list, void* target, const ArgWord* args) {
    auto* canvas = static_cast<Canvas*>(target);
    layer_.Reset(canvas ? canvas->GetLayer() : nullptr);
    if (list == nullptr || !layer_ || args == nullptr) return 1;
    if (path_.Parse(ArgText(args, 0), nullptr, layer_.Get()) != 0) return 2;
    const bool plain = ArgInt(args, 2) == kPlainOffset;
    // A word 2 of 0 also moves the offset, but unlike kPlainOffset it leaves words 3 to 5 in
    // force.
    const bool wantWork = !plain && ArgInt(args, 2) != 0;
    const bool wantSnapshot = !plain && ArgInt(args, 3) != 0;
    withOverlay_ = !plain && ArgInt(args, 4) != 0;
    const bool looping = !plain && ArgInt(args, 5) != 0;
    // A loop with nothing to reach would walk its records for ever.
    if (looping && path_.LastPositionKey() < 0) return 2;

    snapshot_.reset();
    mode_ = 0;
    hasSavedBackground_ = false;
    if (wantSnapshot) {
        const ImageSurface* screen = layer_->GetTarget();
        snapshot_ = std::make_unique<ImageSurface>();
        if (snapshot_->Create(screen->GetWidth(), screen->GetHeight(), screen->GetBitsPerPixel(), 0) != 0) {
            snapshot_.reset();
            return 3;
        }
        if (layer_->RenderTo(snapshot_.get(), 0, 0, withOverlay_) != 0) {
            snapshot_.reset();
            return 4;
        }
        mode_ = kSnapshot;
    }
    if (wantWork) {
        if (layer_->PrepareWorkImage(false) != 0) {
            UndoPicture();
            return 5;
        }
        mode_ |= kWorkImage;
    }
    const auto duration = static_cast<uint32_t>(ArgInt(args, 1));
    playback_.Start(&path_, duration, looping);
    // Nothing is put on the list here: Stop undoes the snapshot and work image just made and goes
    // straight to the last key.
    if (duration == 0) {
        Stop();
        return -1;
    }
    if (list->Add(this, 0, 0, 0) != 0) {
        UndoPicture();
        return 2;
    }
    // Hidden only now, after RenderTo has drawn the drawables into the snapshot and the list has
    // accepted the effect. Left visible, they would show twice, once moving and once standing
    // still.
    if (mode_ & kSnapshot) {
        layer_->hideDrawList = 1;
        if (withOverlay_) layer_->hideOverlayList = 1;
    }
    // An exact match, not a bit test: with a work image as well, DrawThroughWorkImage reads the
    // snapshot itself and the layer can keep its own background.
    if (mode_ == kSnapshot) {
        layer_->GetBackground(&savedBackground_, nullptr, nullptr, nullptr, nullptr, nullptr);
        // A flag of its own, so that a null background is also put back.
        hasSavedBackground_ = true;
        layer_->SetBackgroundImage(snapshot_.get(), 0, 0, true);
    }
    if (ArgInt(args, 6) != 0) RaisePriority();
    return 0;
}

int BgPanimeEffect::Update(uint32_t now) {
    if (!layer_) return 1;
    const MotionKey* key = nullptr;
    double t = 0.0;
    if (playback_.Advance(now, nullptr, &key, &t) != 0) {
        Stop();
        return 1;
    }
    ApplySegment(*key, t);
    return 0;
}

// b is the key the segment runs to; the one it starts from comes from playback_. The sway is added
// on top of the path point, in 64 bits and then clamped, so a large sum cannot wrap round.
void BgPanimeEffect::ApplySegment(const MotionKey& b, double t) {
    const MotionKey& a = *playback_.SegmentStart();
    int32_t x = 0, y = 0;
    if (playback_.SplineOn())
        path_.EvalCubic(a, b, t, &x, &y);
    else
        MotionPath::EvalLinear(a, b, t, &x, &y);
    x = SaturateToInt32(int64_t{x} + MotionPlayback::Sway(b.swayXSpan, b.swayXOffset, t));
    y = SaturateToInt32(int64_t{y} + MotionPlayback::Sway(b.swayYSpan, b.swayYOffset, t));
    if (mode_ & kWorkImage)
        DrawThroughWorkImage(x, y);
    else
        MoveOffset(layer_.Get(), x, y);
}

void BgPanimeEffect::DrawThroughWorkImage(int32_t x, int32_t y) {
    ImageSurface* work = layer_->GetWorkImage();
    ImageBase* picture = snapshot_.get();
    if (!(mode_ & kSnapshot)) layer_->GetBackground(&picture, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (work == nullptr || picture == nullptr) return;
    const uint32_t colour = layer_->GetBackgroundPixel();
    const int64_t ww = work->GetWidth(), wh = work->GetHeight();
    // A positive offset skips into the picture, a negative one pushes the picture into the work
    // image. With a work image 800 wide and a picture 1000 wide, x 300 gives sx 300, dx 0 and
    // right 700, leaving 700 to 800 to fill; x -50 gives sx 0, dx 50 and right 800.
    const int64_t sx = std::max<int64_t>(x, 0), sy = std::max<int64_t>(y, 0);
    const int64_t dx = std::max<int64_t>(-int64_t{x}, 0), dy = std::max<int64_t>(-int64_t{y}, 0);
    const int64_t right = std::min(ww, dx + std::max<int64_t>(picture->GetWidth() - sx, 0));
    const int64_t bottom = std::min(wh, dy + std::max<int64_t>(picture->GetHeight() - sy, 0));
    if (dx >= ww || dy >= wh || right <= dx || bottom <= dy) {
        work->FillArgbRect(colour, nullptr);
    } else {
        const Rect source{static_cast<int32_t>(sx), static_cast<int32_t>(sy), picture->GetWidth(),
                          picture->GetHeight()};
        work->Blt(picture, static_cast<int32_t>(dx), static_cast<int32_t>(dy), &source, 0);
        // Every margin the picture leaves, on the far sides of a small one too.
        const auto fill = [&](int64_t l, int64_t t, int64_t r, int64_t b) {
            if (l >= r || t >= b) return;
            const Rect strip{static_cast<int32_t>(l), static_cast<int32_t>(t), static_cast<int32_t>(r),
                             static_cast<int32_t>(b)};
            work->FillArgbRect(colour, &strip);
        };
        // The side strips take the full height and the other two only the span between them, so no
        // pixel is filled twice.
        fill(0, 0, dx, wh);
        fill(right, 0, ww, wh);
        fill(dx, 0, right, dy);
        fill(dx, bottom, right, wh);
    }
    layer_->InvalidateAll();
}

// Calling this again does no harm, since mode_ is 0 after the first time.
void BgPanimeEffect::UndoPicture() {
    if (mode_ == 0) {
        snapshot_.reset();
        return;
    }
    if (mode_ & kSnapshot) {
        layer_->hideDrawList = 0;
        if (withOverlay_) layer_->hideOverlayList = 0;
    }
    // The layer was handed the snapshot's raw pointer, so it must get its own background back
    // before the reset below frees that image.
    if (hasSavedBackground_) {
        layer_->SetBackgroundImage(savedBackground_, 0, 0, true);
        hasSavedBackground_ = false;
        savedBackground_ = nullptr;
    }
    snapshot_.reset();
    if (mode_ & kWorkImage) layer_->FreeWorkImage();
    layer_->InvalidateAll();
    mode_ = 0;
}

// The offset is set last, on the restored background, because UndoPicture puts that back with 0,
// 0. It is the bare key position, without sway.
void BgPanimeEffect::Stop() {
    if (!layer_) return;
    UndoPicture();
    if (path_.LastPositionKey() >= 0) {
        const MotionKey& k = path_.Key(path_.LastPositionKey());
        MoveOffset(layer_.Get(), k.a, k.b);
    }
}

int BgPanimeEffect::QueryV(const ArgWord* args) {
    if (path_.RecordCount() == 0) return 1;
    if (path_.LastPositionKey() < 0) return 2;
    const MotionKey& k = path_.Key(path_.LastPositionKey());
    if (args != nullptr) {
        if (auto* out = ArgPointer<int32_t>(args, 0)) *out = k.a;
        if (auto* out = ArgPointer<int32_t>(args, 1)) *out = k.b;
    }
    return 0;
}

// If the text is refused, neither the layer nor the outputs are touched. Either output pointer may
// be null.
int SetLayerPathEnd(const ArgWord* args) {
    if (args == nullptr) return -1;
    Canvas* canvas = GetImageCanvas(ArgPointer<ImageBase>(args, 0));
    Layer* layer = canvas ? canvas->GetLayer() : nullptr;
    if (layer == nullptr) return -1;
    MotionEndState s;
    if (const int r = EvaluateMotionPath(ArgText(args, 1), nullptr, layer, &s); r != 0) return r;
    MoveOffset(layer, s.x, s.y);
    if (auto* out = ArgPointer<int32_t>(args, 2)) *out = s.x;
    if (auto* out = ArgPointer<int32_t>(args, 3)) *out = s.y;
    return 0;
}

int SetLayerPathEndVa(ArgWord first, ...) {
    ArgWord block[4] = {first};
    va_list list;
    va_start(list, first);
    // The first word is already in the block, so callers must pass three more, each as a full
    // ArgWord.
    for (int i = 1; i < 4; ++i) block[i] = va_arg(list, ArgWord);
    va_end(list);
    return SetLayerPathEnd(block);
}

}  // namespace pmk
