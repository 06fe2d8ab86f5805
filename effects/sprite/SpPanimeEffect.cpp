/*
 * Moves one sprite along a motion path parsed from text, changing opacity, rotation and zoom on
 * the way. SetupV parses the path, starts the playback and lists the effect; Update asks the
 * playback for the current segment and the share t of it, and ApplySegment blends its two keys.
 * OnRecord acts on records such as random times, pivots and priority changes, and Stop jumps to
 * the last position key. SetSpritePathEnd applies a path's end state without an effect, and also
 * stores the shared priorities that SetupV copies.
 */
#include "effects/sprite/SpPanimeEffect.h"

#include <cstdarg>
#include <new>

#include "display/scene/DrawList.h"
#include "display/scene/Sprite.h"
#include "effects/base/EffectArgs.h"
#include "effects/base/SubtractiveRandom.h"
#include "framework/core/Saturate.h"
#include "framework/core/TimerTaskList.h"

namespace pmk {

// SetupV copies both values, so a change here reaches paths set up later and leaves running ones
// alone.
int32_t gPathFrontPriority = 0;
int32_t gPathBackPriority = 0;
SubtractiveRandomState* SpPanimeEffect::random = nullptr;

namespace {

constexpr int kPivotPoint = 5;  // SetPivot: the point given, not an anchor

// Angles are kept in turns and handed to the sprite as 512 steps a turn: 0.25 becomes 128.
int32_t ToSteps(double turns) { return SaturateToInt32(turns * 512.0); }

Sprite* AsSprite(Drawable* drawable) {
    if (drawable == nullptr || drawable->GetKind() != Drawable::kSprite) return nullptr;
    return static_cast<Sprite*>(drawable);
}

template <class T>
void Put(const ArgWord* args, int index, T value) {
    // A null slot means the caller does not want that value, and it is skipped.
    if (T* out = ArgPointer<T>(args, index)) *out = value;
}

}  // namespace

EffectObject* SpPanimeEffect::Create(int32_t) { return new (std::nothrow) SpPanimeEffect; }

int SpPanimeEffect::SetupV(TimerTaskList* list, void*, const ArgWord* args) {
    if (list == nullptr || args == nullptr) return 1;
    Sprite* const sprite = AsSprite(ArgPointer<Drawable>(args, 0));
    target_.Reset(sprite);
    if (sprite == nullptr) return 1;
    if (path_.Parse(ArgText(args, 1), sprite, nullptr) != 0) return 2;
    const bool looping = ArgInt(args, 3) != 0;
    // A loop with nothing to reach would walk its records for ever.
    if (looping && path_.LastPositionKey() < 0) return 2;
    const auto duration = static_cast<uint32_t>(ArgInt(args, 2));
    playback_.Start(&path_, duration, looping);
    frontPriority_ = gPathFrontPriority;
    backPriority_ = gPathBackPriority;
    transformActive_ = path_.RotationUsed() || path_.ZoomUsed();
    if (duration == 0) {
        // Stop reads the two priorities and transformActive_, so they must be set before this
        // point. The sprite goes straight to the path's end and the effect is never listed.
        Stop();
        return -1;
    }
    sprite->SetPivot(kPivotPoint, path_.DefaultPivotX(), path_.DefaultPivotY());
    // Sized once for the largest zoom, so the sprite never reallocates while moving.
    if (path_.RotationUsed()) {
        sprite->ReserveRotationImage(path_.LargestZoom());
    } else if (path_.ZoomUsed()) {
        // A sprite 200 wide with a largest zoom of 1.5 asks for 300 columns.
        sprite->PrepareWorkImage(SaturateToInt32(sprite->GetWidth() * path_.LargestZoom()),
                                 SaturateToInt32(sprite->GetHeight() * path_.LargestZoom()));
    }
    if (list->Add(this, 0, 0, 0) != 0) return 3;
    if (ArgInt(args, 4) != 0) RaisePriority();
    return 0;
}

int SpPanimeEffect::Update(uint32_t now) {
    // A sprite destroyed under the path ends it: there is nothing left to move.
    if (Target() == nullptr) return 1;
    const MotionKey* key = nullptr;
    double t = 0.0;
    if (playback_.Advance(now, this, &key, &t) != 0) {
        Stop();
        return 1;
    }
    // This call and Stop are virtual, so a derived effect such as SpChangeEffect gets its own
    // versions when this Update runs.
    ApplySegment(*key, t);
    return 0;
}

void SpPanimeEffect::OnRecord(const MotionKey& r, uint32_t* duration) {
    Sprite* const sprite = Target();
    if (sprite == nullptr) return;
    DrawList* list = sprite->GetOwnerList();
    switch (r.kind) {
    case MotionKey::kRandomTime:
        if (random != nullptr) {
            const auto span = static_cast<uint32_t>(r.b);
            uint32_t d = static_cast<uint32_t>(r.a);
            // The number is drawn even for a span of 0, so the shared sequence advances once per
            // record. With a = 200 and b = 100 the time is 200 to 299, and a sum of 0 becomes 1.
            // Without a generator the duration stays as it was.
            const uint32_t draw = NextSubtractiveRandom(random);
            if (span != 0) d += draw % span;
            *duration = d == 0 ? 1u : d;
        }
        break;
    case MotionKey::kFront:
        if (list) list->SetPriority(sprite, static_cast<uint32_t>(frontPriority_), false);
        break;
    case MotionKey::kBack:
        if (list) list->SetPriorityAfterEquals(sprite, static_cast<uint32_t>(backPriority_), false);
        break;
    case MotionKey::kPivot: sprite->SetPivot(kPivotPoint, r.a, r.b); break;
    default: break;
    }
}

void SpPanimeEffect::ApplySegment(const MotionKey& b, double t) {
    Sprite* const sprite = Target();
    if (sprite == nullptr) return;
    // The segment runs from a, the key already reached, to b, the one ahead; the sway comes from
    // b.
    const MotionKey& a = *playback_.SegmentStart();
    int32_t x = 0, y = 0;
    if (playback_.SplineOn())
        path_.EvalCubic(a, b, t, &x, &y);
    else
        MotionPath::EvalLinear(a, b, t, &x, &y);
    // A key at the range's end swings no further than the end.
    x = SaturateToInt32(int64_t{x} + MotionPlayback::Sway(b.swayXSpan, b.swayXOffset, t));
    y = SaturateToInt32(int64_t{y} + MotionPlayback::Sway(b.swayYSpan, b.swayYOffset, t));
    sprite->SetPosition(x, y);
    // Going from opacity 255 to 55, t = 0.25 gives 205.
    sprite->SetAlpha(static_cast<uint8_t>(SaturateToInt32(a.alpha + (b.alpha - a.alpha) * t)));
    // A path that uses neither rotation nor zoom leaves the sprite's own rotation and zoom alone.
    if (transformActive_)
        sprite->SetRotation(ToSteps(a.angle + t * (b.angle - a.angle)), a.zoom + t * (b.zoom - a.zoom));
}

void SpPanimeEffect::Stop() {
    Sprite* const sprite = Target();
    // A path without a position key has no end to jump to, so the sprite stays as it is.
    if (sprite == nullptr || path_.LastPositionKey() < 0) return;
    if (DrawList* list = sprite->GetOwnerList()) {
        if (path_.FrontBackMode() == 1) list->SetPriority(sprite, static_cast<uint32_t>(frontPriority_), false);
        if (path_.FrontBackMode() == 2)
            list->SetPriorityAfterEquals(sprite, static_cast<uint32_t>(backPriority_), false);
    }
    const MotionKey& k = path_.Key(path_.LastPositionKey());
    sprite->SetPosition(k.a, k.b);
    sprite->SetAlpha(k.alpha);
    if (transformActive_) {
        sprite->SetPivot(kPivotPoint, path_.FinalPivotX(), path_.FinalPivotY());
        sprite->SetRotation(ToSteps(k.angle), k.zoom);
    }
}

int SpPanimeEffect::CommandV(const ArgWord* args) {
    if (args == nullptr || ArgInt(args, 0) != 0) return 1;
    playback_.StopLooping();
    return 0;
}

int SpPanimeEffect::QueryV(const ArgWord* args) {
    if (args == nullptr) return 1;
    if (path_.RecordCount() == 0) return 1;
    if (path_.LastPositionKey() >= 0) {
        const MotionKey& k = path_.Key(path_.LastPositionKey());
        Put<int32_t>(args, 0, k.a);
        Put<int32_t>(args, 1, k.b);
        Put<int32_t>(args, 2, k.alpha);
        Put<float>(args, 4, static_cast<float>(k.zoom));
        Put<float>(args, 5, static_cast<float>(k.angle));
        Put<float>(args, 8, transformActive_ ? 1.0f : 0.0f);
    } else {
        // An opacity of -1 tells the caller that the path has no position key; the slots for
        // position, zoom, angle and the transform flag are then left unwritten.
        Put<int32_t>(args, 2, -1);
    }
    Put<int32_t>(args, 3, path_.FrontBackMode());
    Put<int32_t>(args, 6, path_.FinalPivotX());
    Put<int32_t>(args, 7, path_.FinalPivotY());
    return 0;
}

int SetSpritePathEnd(const ArgWord* args) {
    if (args == nullptr) return 1;
    // The first word picks the job: 0 stores the two shared priorities, and another value applies
    // a path's end to a sprite.
    if (ArgInt(args, 0) == 0) {
        gPathFrontPriority = ArgInt(args, 1);
        gPathBackPriority = ArgInt(args, 2);
        return 0;
    }
    Sprite* sprite = AsSprite(ArgPointer<Drawable>(args, 1));
    if (sprite == nullptr) return 1;
    MotionEndState s;
    // A failure returns the evaluator's own code before the sprite or a result slot is written.
    if (const int r = EvaluateMotionPath(ArgText(args, 2), sprite, nullptr, &s); r != 0) return r;
    sprite->SetPosition(s.x, s.y);
    sprite->SetAlpha(s.alpha);
    // A zoom of 0 is taken as none given, so an angle alone keeps the sprite's present zoom. When
    // both are 0, pivot and rotation are left alone.
    if (s.zoom != 0.0 || s.angle != 0.0) {
        sprite->SetPivot(kPivotPoint, s.pivotX, s.pivotY);
        const double zoom = s.zoom != 0.0 ? s.zoom : sprite->GetZoom();
        sprite->SetRotation(ToSteps(s.angle), zoom);
    }
    Put<int32_t>(args, 3, sprite->GetX());
    Put<int32_t>(args, 4, sprite->GetY());
    Put<int32_t>(args, 5, s.alpha);
    Put<int32_t>(args, 6, s.frontBack);
    Put<float>(args, 7, static_cast<float>(s.zoom));
    Put<float>(args, 8, static_cast<float>(s.angle));
    Put<int32_t>(args, 9, s.pivotX);
    Put<int32_t>(args, 10, s.pivotY);
    return 0;
}

// Each argument must be passed as an ArgWord, because va_arg reads it as that type. Counting the
// first, 3 words are needed when it is 0 and 11 otherwise; words not read stay zero in the block.
int SetSpritePathEndVa(ArgWord first, ...) {
    // Only the words the first one calls for are there to read.
    ArgWord block[11] = {first};
    va_list list;
    va_start(list, first);
    const int count = first == 0 ? 3 : 11;
    for (int i = 1; i < count; ++i) block[i] = va_arg(list, ArgWord);
    va_end(list);
    return SetSpritePathEnd(block);
}

}  // namespace pmk
