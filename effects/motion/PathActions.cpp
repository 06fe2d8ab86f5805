/*
 * Moves, resizes or rotates a target through a list of evenly timed keys, fading it on the way
 * where that is enabled. Keys are set first; a start call then stores the target's present state
 * as key 0 and hands over to FinishStart, which puts the action on the timer list. Each Update
 * turns the tick into a segment index and a fraction, which the derived class applies through
 * ApplyAt and the base through ApplyAlpha. Finish writes the last key exactly. The derived classes
 * differ in what the two numbers of a key mean: position or source offset, size, or angle and
 * zoom.
 */
#include "effects/motion/PathActions.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "display/items/GradientQuadItem.h"
#include "display/items/RenderItem.h"
#include "display/items/TexturedQuadItem.h"
#include "display/items/TriangleItem.h"
#include "display/items/VertexListItem.h"
#include "display/scene/DrawList.h"
#include "display/scene/Layer.h"
#include "display/scene/Sprite.h"
#include "effects/base/EffectArgs.h"
#include "framework/core/ArgCursor.h"
#include "framework/core/TimerTaskList.h"

namespace pmk {

namespace {

// "(" characters, never the second byte of a double-byte character.
int32_t CountGroups(const char* text) {
    int32_t groups = 0;
    for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        // These are the Shift-JIS lead-byte ranges. The byte after a lead byte is skipped, and a
        // lead byte right before the terminator ends the count, since skipping it would run past
        // the end of the text.
        if ((*p >= 0x81 && *p <= 0x9F) || (*p >= 0xE0 && *p <= 0xFC)) {
            if (p[1] == 0) break;
            ++p;
        } else if (*p == '(') {
            ++groups;
        }
    }
    return groups;
}

Sprite* AsSprite(Drawable* drawable) {
    return drawable && drawable->GetKind() == Drawable::kSprite ? static_cast<Sprite*>(drawable) : nullptr;
}

// The key count includes key 0, so 4 keys at an interval of 500 make 3 segments and 1500 in total.
// The product is capped instead of wrapping, because a wrapped total would end a long action
// early.
uint32_t SegmentsTotal(size_t keys, uint32_t interval) {
    const uint64_t total = uint64_t{keys > 0 ? keys - 1 : 0} * interval;
    return total > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(total);
}

}  // namespace

PathActionBase::PathActionBase(uint32_t interval, uint32_t delay, bool showWhileRunning, double easing, bool loop,
                               bool boost)
    : boostState_(boost ? 1 : 0),
      interval_(interval),
      delay_(delay),
      easing_(easing),
      showWhileRunning_(showWhileRunning),
      loop_(loop) {}

PathActionBase::~PathActionBase() {
    // State 2 means FinishStart really raised the priority, so each raise is matched by one
    // lowering, however the action ended.
    if (boostState_ == 2 && gLowerPriorityCallback != nullptr) gLowerPriorityCallback();
}

// Returns 1 for null text and 2 for too few groups, in both cases before the present keys are
// touched. Each group fills one key from slot 1 on; slot 0 stays free for the state the target has
// when the action starts.
int PathActionBase::ReadKeyText(const char* text, bool decimalSecond, int32_t minGroups) {
    if (text == nullptr) return 1;
    const int32_t groups = CountGroups(text);
    if (groups == 0 || groups < minGroups) return 2;
    keys_.assign(static_cast<size_t>(groups) + 1, Key{});
    ArgCursor cursor(text);
    // A number that cannot be read keeps the value read before it.
    int32_t a = 0, b = 0, alpha = 0;
    double second = 0.0;
    for (int32_t i = 1; i <= groups; ++i) {
        int32_t v = 0;
        if (cursor.ReadInteger(&v) == 0) a = v;
        if (decimalSecond) {
            cursor.SkipSeparators();
            char word[33];
            if (cursor.ReadWord(word, sizeof word) == 0) {
                char* end = nullptr;
                const double d = std::strtod(word, &end);
                // strtod also accepts words such as "inf" and "nan", which would spoil all later
                // interpolation, so only finite values are taken.
                if (end != word && std::isfinite(d)) second = d;
            }
        } else if (cursor.ReadInteger(&v) == 0) {
            b = v;
        }
        if (cursor.ReadInteger(&v) == 0) alpha = v;
        // Only the low byte of the opacity is kept: 255 stays 255, but 256 becomes 0.
        keys_[static_cast<size_t>(i)] = {static_cast<double>(a), decimalSecond ? second : static_cast<double>(b),
                                         static_cast<uint8_t>(alpha & 0xFF)};
    }
    return 0;
}

// The array holds count groups of three numbers, so the caller must supply 3 * count of them. As
// with text, they are stored from slot 1 on.
int PathActionBase::TakeKeys(int32_t count, const int32_t* triples, int32_t minCount) {
    if (count <= 0 || triples == nullptr || count < minCount) return 1;
    keys_.assign(static_cast<size_t>(count) + 1, Key{});
    for (int32_t i = 0; i < count; ++i)
        keys_[static_cast<size_t>(i) + 1] = {static_cast<double>(triples[3 * i]),
                                             static_cast<double>(triples[3 * i + 1]),
                                             static_cast<uint8_t>(triples[3 * i + 2] & 0xFF)};
    return 0;
}

int PathActionBase::FinishStart(TimerTaskList* list) {
    // With no time per segment there is nothing to play: the end state is applied at once and the
    // list is never used. started_ has to be set first because Finish does nothing without it.
    if (interval_ == 0) {
        started_ = true;
        Finish();
        return kAtOnce;
    }
    total_ = SegmentsTotal(keys_.size(), interval_);
    firstUpdate_ = true;
    // Prepare runs once key 0 is filled in, since the spline passes through that key too.
    Prepare();
    // A refusal leaves started_ false, so the keys can still be replaced and the start tried
    // again. The priority is raised only after this point, so a refused action does not hold it.
    if (list->Add(this, 0, 0, 0) != 0) return kRefused;
    started_ = true;
    // A looping action never ends, so it would never leave the nest.
    if (!loop_ && boostState_ == 1 && gRaisePriorityCallback != nullptr) {
        gRaisePriorityCallback();
        boostState_ = 2;
    }
    return kStarted;
}

// Returns 0 while the action goes on and 1 when it is over.
int PathActionBase::Update(uint32_t now) {
    // A target destroyed under the action ends it; there is no end state to leave.
    if (TargetGone()) {
        started_ = false;
        return 1;
    }
    if (firstUpdate_) {
        firstUpdate_ = false;
        // Time counts from the first update rather than from the start call, so a wait between the
        // two does not eat into the motion.
        startTick_ = now;
        // Without a delay the motion is running from the first update on.
        if (delay_ == 0 && showWhileRunning_) SetTargetVisible(true);
    }
    if (delay_ != 0) {
        // The unsigned difference stays right when the tick counter wraps past its maximum.
        if (now - startTick_ < delay_) return 0;
        startTick_ = now;
        // Clearing the delay makes it apply once; later rounds of a looping action follow each
        // other without it.
        delay_ = 0;
        if (showWhileRunning_) SetTargetVisible(true);
    }
    uint32_t t = now - startTick_;
    if (t >= total_) {
        if (!loop_) {
            Finish();
            return 1;
        }
        // A new round starts at now, dropping any overrun, and begins at key 0 again, so the
        // target jumps from the last key back to its starting state.
        startTick_ = now;
        total_ = SegmentsTotal(keys_.size(), interval_);
        t = 0;
    }
    if (easing_ != 0.0 && total_ != 0) {
        const double u = static_cast<double>(t) / total_;
        const double eased = easing_ < 0 ? 1.0 - std::pow(1.0 - u, -easing_) : std::pow(u, easing_);
        // Over a total of 1000, t = 500 becomes 250 with easing 2 and 750 with easing -2. Rounding
        // could bring the result up to the total itself; the cap at total_ - 1 keeps the index
        // below the last key, so that key i + 1 exists.
        t = std::min(static_cast<uint32_t>(std::max(0.0, total_ * eased)), total_ - 1);
    }
    // At an interval of 500, t = 750 gives segment 1 and fraction 0.5, halfway from key 1 to key
    // 2.
    const auto i = static_cast<int32_t>(t / interval_);
    ApplyAt(i, static_cast<double>(t % interval_) / interval_);
    ApplyAlpha(i, static_cast<double>(t % interval_) / interval_);
    return 0;
}

// Leaves the target in its end state, hidden if it was shown only for the run. Clearing started_
// makes a second call harmless and allows new keys and another start.
void PathActionBase::Finish() {
    if (!started_ || TargetGone()) return;
    ApplyLast();
    if (animateAlpha_) SetAlphaValue(keys_.back().alpha);
    if (showWhileRunning_) SetTargetVisible(false);
    started_ = false;
}

void PathActionBase::Resume(uint32_t now) {
    // Only the outermost pause shifts the start, by the whole time paused, so nested pauses are
    // not counted twice. It is done before the base call so that the depth and tick read are still
    // those of the pause being ended.
    if (pauseDepth == 1) startTick_ += now - pauseTick;
    TaskBase::Resume(now);
}

void PathActionBase::ApplyAlpha(int32_t i, double f) {
    if (!animateAlpha_) return;
    const Key& a = keys_[static_cast<size_t>(i)];
    const Key& b = keys_[static_cast<size_t>(i) + 1];
    // The difference is taken as a signed int, so fading out works: from 200 to 100 at 0.5 adds
    // -50 and gives 150.
    SetAlphaValue(static_cast<uint8_t>(a.alpha + SaturateToInt32(f * (b.alpha - a.alpha))));
}

// Reads the opacity from the top byte of the first vertex colour, so 0x80FFFFFF gives 128. False
// means the item has no opacity to animate, and alpha is then left as it was. A vertex list
// without vertices counts as opacity 0.
bool PathActionBase::ItemAlpha(const RenderItem* item, uint8_t* alpha) {
    const auto top = [alpha](uint32_t diffuse) {
        *alpha = static_cast<uint8_t>(diffuse >> 24);
        return true;
    };
    switch (item->GetKind()) {
    case RenderItem::kTexturedQuad:
    case RenderItem::kRenderTextureQuad:
        if (const auto* q = dynamic_cast<const TexturedQuadItem*>(item)) return top(q->Vertices()[0].diffuse);
        return false;
    case RenderItem::kGradientQuad: return top(static_cast<const GradientQuadItem*>(item)->Vertices()[0].diffuse);
    case RenderItem::kVertexList: {
        const auto* v = static_cast<const VertexListItem*>(item);
        return top(v->Count() > 0 && v->Vertices() ? v->Vertices()[0].diffuse : 0u);
    }
    case RenderItem::kTriangle: return top(static_cast<const TriangleItem*>(item)->Vertices()[0].diffuse);
    default: return false;
    }
}

// Kinds that ItemAlpha cannot read are ignored here too, so the two switches must be kept in step.
void PathActionBase::SetAlphaValue(uint8_t alpha) {
    if (drawable_.Get() != nullptr) {
        drawable_.Get()->SetAlpha(alpha);
        return;
    }
    RenderItem* const item = item_.Get();
    if (item == nullptr) return;
    switch (item->GetKind()) {
    case RenderItem::kTexturedQuad:
    case RenderItem::kRenderTextureQuad:
        if (auto* q = dynamic_cast<TexturedQuadItem*>(item)) q->SetAlpha(alpha);
        break;
    case RenderItem::kGradientQuad: static_cast<GradientQuadItem*>(item)->SetAlpha(alpha); break;
    case RenderItem::kVertexList: static_cast<VertexListItem*>(item)->SetAlpha(alpha); break;
    case RenderItem::kTriangle: static_cast<TriangleItem*>(item)->SetAlpha(alpha); break;
    default: break;
    }
}

void PathActionBase::SetTargetVisible(bool visible) {
    if (drawable_.Get() != nullptr) drawable_.Get()->SetVisible(visible ? 1 : 0);
    if (item_.Get() != nullptr) item_.Get()->SetVisible(visible);
}

// Reads through drawable_ without a check, so the start methods call it only after binding a
// drawable.
void PathActionBase::SetOverlayFlag() {
    const DrawList* list = drawable_.Get()->GetOwnerList();
    const Layer* layer = list ? list->GetOwnerLayer() : nullptr;
    overlay_ = layer != nullptr && layer->GetOverlayList() == list;
}

// ---- PathMoveAction

PathMoveAction::PathMoveAction(uint32_t interval, uint32_t delay, bool showWhileRunning, double easing,
                               uint8_t moveMode, bool spline, bool loop, bool boost)
    : PathActionBase(interval, delay, showWhileRunning, easing, loop, boost), moveMode_(moveMode), spline_(spline) {}

int PathMoveAction::SetKeysFromText(const char* text) {
    if (started_) return kAlreadyStarted;
    // A spline needs two given keys, which with key 0 make the three that Prepare requires.
    return ReadKeyText(text, false, spline_ ? 2 : 1);
}

int PathMoveAction::SetKeys(int32_t count, const int32_t* triples) {
    if (started_) return kAlreadyStarted;
    return TakeKeys(count, triples, spline_ ? 2 : 1);
}

int PathMoveAction::StartOnItem(TimerTaskList* list, RenderItem* item) {
    if (started_) return kAlreadyStarted;
    if (list == nullptr || item == nullptr || keys_.size() < 2) return kBadArguments;
    const int kind = item->GetKind();
    // These two kinds are turned away before anything is bound, so an earlier target stays as it
    // was.
    if (kind == RenderItem::kRenderState || kind == RenderItem::kBlendStage) return kRefused;
    item_.Reset(item);
    onItem_ = true;
    drawable_.Reset(nullptr);
    onDrawable_ = false;
    uint8_t alpha = 0;
    // If the item has no readable opacity, the fade is switched off and key 0 keeps the 0 set
    // above.
    animateAlpha_ = ItemAlpha(item, &alpha);
    keys_[0] = {static_cast<double>(item->GetX()), static_cast<double>(item->GetY()), alpha};
    return FinishStart(list);
}

int PathMoveAction::StartOnSprite(TimerTaskList* list, Drawable* drawable) {
    if (started_) return kAlreadyStarted;
    if (list == nullptr || drawable == nullptr || keys_.size() < 2) return kBadArguments;
    // Key 0 is built in a local and stored only after the sprite check, so a refusal changes
    // neither the keys nor the target. In source offset mode it has to start from the offset,
    // because Place will write offsets.
    Key k0{static_cast<double>(drawable->GetX()), static_cast<double>(drawable->GetY()), drawable->GetAlpha()};
    if (moveMode_ == kSourceOffset) {
        const Sprite* sprite = AsSprite(drawable);
        if (sprite == nullptr) return kRefused;
        k0.a = sprite->GetSourceOffsetX();
        k0.b = sprite->GetSourceOffsetY();
    }
    item_.Reset(nullptr);
    onItem_ = false;
    drawable_.Reset(drawable);
    onDrawable_ = true;
    animateAlpha_ = true;
    keys_[0] = k0;
    SetOverlayFlag();
    return FinishStart(list);
}

void PathMoveAction::Prepare() {
    // ApplyAt takes empty tables to mean straight lines, so tables from an earlier run must go
    // before the early return.
    splineX_.clear();
    splineY_.clear();
    const size_t n = keys_.size();
    if (!spline_ || moveMode_ == kAlphaOnly || n < 3) return;
    // Natural ends; knots one segment apart.
    const auto solve = [&](bool second, std::vector<double>* m) {
        std::vector<double> r(n, 0.0), c(n, 0.0);
        const auto p = [&](size_t j) { return second ? keys_[j].b : keys_[j].a; };
        m->assign(n, 0.0);
        // Solves m[j-1] + 4 m[j] + m[j+1] = r[j] for the inner keys, where r is the change of
        // slope at a key and m a sixth of the second derivative. m stays 0 at both ends. For x
        // values 0, 100, 0, r[1] is -200 and m[1] is -50.
        for (size_t j = 1; j + 1 < n; ++j) r[j] = (p(j + 1) - p(j)) - (p(j) - p(j - 1));
        c[1] = 4.0;
        for (size_t j = 2; j + 1 < n; ++j) {
            // Forward elimination: c holds the pivots, 4, then 3.75 and so on. They stay above 3,
            // so the divisions never meet zero.
            c[j] = 4.0 - 1.0 / c[j - 1];
            r[j] -= r[j - 1] / c[j - 1];
        }
        (*m)[n - 2] = r[n - 2] / c[n - 2];
        // Back substitution from key n - 3 down to 1. The test sees j before it is lowered, so
        // with three keys the body does not run.
        for (size_t j = n - 2; j-- > 1;) (*m)[j] = (r[j] - (*m)[j + 1]) / c[j];
    };
    solve(false, &splineX_);
    solve(true, &splineY_);
}

// An item takes precedence and is always moved by position, even in source offset mode, which
// matches the key 0 that StartOnItem reads.
void PathMoveAction::Place(double x, double y) {
    const int32_t ix = SaturateToInt32(x), iy = SaturateToInt32(y);
    if (item_.Get() != nullptr) {
        item_.Get()->SetPosition(ix, iy);
    } else if (moveMode_ == kSourceOffset) {
        if (Sprite* sprite = AsSprite(drawable_.Get())) sprite->SetSourceOffset(ix, iy);
    } else if (drawable_.Get() != nullptr) {
        drawable_.Get()->SetPosition(ix, iy);
    }
}

void PathMoveAction::ApplyAt(int32_t i, double f) {
    if (moveMode_ == kAlphaOnly) return;
    const size_t k = static_cast<size_t>(i);
    const Key& a = keys_[k];
    const Key& b = keys_[k + 1];
    if (splineX_.empty()) {
        Place(a.a + f * (b.a - a.a), a.b + f * (b.b - a.b));
        return;
    }
    const auto eval = [f, k](double p0, double p1, const std::vector<double>& m) {
        // The cubic meets both keys exactly: f = 0 gives p0 and f = 1 gives p1. For the values 0,
        // 100, 0 the middle of the first segment is 75 - 6.25 = 68.75, where a straight line would
        // give 50.
        return p0 + f * ((p1 - p0) - (2 * m[k] + m[k + 1])) + f * f * 3 * m[k] + f * f * f * (m[k + 1] - m[k]);
    };
    Place(eval(a.a, b.a, splineX_), eval(a.b, b.b, splineY_));
}

void PathMoveAction::ApplyLast() {
    if (moveMode_ != kAlphaOnly) Place(keys_.back().a, keys_.back().b);
}

// ---- PathSizeAction

PathSizeAction::PathSizeAction(uint32_t interval, uint32_t delay, bool showWhileRunning, double easing, uint8_t anchorX,
                               uint8_t anchorY, bool fixedOrigin, bool animateAlpha, bool loop, bool boost)
    : PathActionBase(interval, delay, showWhileRunning, easing, loop, boost),
      anchorX_(anchorX),
      anchorY_(anchorY),
      fixedOrigin_(fixedOrigin) {
    // Here the caller decides about fading, whereas PathMoveAction settles it when it starts.
    animateAlpha_ = animateAlpha;
}

int PathSizeAction::SetKeysFromText(const char* text) {
    if (started_) return kAlreadyStarted;
    return ReadKeyText(text, false, 1);
}

int PathSizeAction::SetKeys(int32_t count, const int32_t* triples) {
    if (started_) return kAlreadyStarted;
    return TakeKeys(count, triples, 1);
}

int PathSizeAction::StartOnSprite(TimerTaskList* list, Drawable* drawable) {
    if (started_) return kAlreadyStarted;
    if (list == nullptr || drawable == nullptr || keys_.size() < 2) return kBadArguments;
    drawable_.Reset(drawable);
    onDrawable_ = true;
    startX_ = drawable->GetX();
    startY_ = drawable->GetY();
    Rect bounds;
    drawable->GetBounds(&bounds);
    // Key 0 holds the present width and height, which are also the reference for the anchor shifts
    // in Size.
    keys_[0] = {static_cast<double>(bounds.Width()), static_cast<double>(bounds.Height()), drawable->GetAlpha()};
    SetOverlayFlag();
    double largestW = 0, largestH = 0;
    // Key 0 is part of the search, so a path that only shrinks still reserves the starting size.
    for (const Key& k : keys_) {
        largestW = std::max(largestW, k.a);
        largestH = std::max(largestH, k.b);
    }
    // Sized once, so stretching never reallocates while running.
    if (Sprite* sprite = AsSprite(drawable))
        sprite->PrepareWorkImage(SaturateToInt32(largestW), SaturateToInt32(largestH));
    return FinishStart(list);
}

void PathSizeAction::Size(int32_t w, int32_t h) {
    const int32_t ox = fixedOrigin_ ? startX_ : drawable_.Get()->GetX();
    const int32_t oy = fixedOrigin_ ? startY_ : drawable_.Get()->GetY();
    const auto shift = [](uint8_t anchor, int32_t from, int32_t to) {
        // Anchor 1 keeps the middle in place and 2 the far edge; other values keep the near edge.
        // Growing from 100 to 160 shifts by -30 or -60. The right shift rounds down, so 100 to 161
        // gives -31.
        if (anchor == 1) return (from - to) >> 1;
        return anchor == 2 ? from - to : 0;
    };
    const auto w0 = static_cast<int32_t>(keys_[0].a), h0 = static_cast<int32_t>(keys_[0].b);
    drawable_.Get()->SetStretchSizeAndPosition(w, h, ox + shift(anchorX_, w0, w), oy + shift(anchorY_, h0, h));
}

void PathSizeAction::ApplyAt(int32_t i, double f) {
    const Key& a = keys_[static_cast<size_t>(i)];
    const Key& b = keys_[static_cast<size_t>(i) + 1];
    Size(SaturateToInt32(a.a + f * (b.a - a.a)), SaturateToInt32(a.b + f * (b.b - a.b)));
}

void PathSizeAction::ApplyLast() { Size(SaturateToInt32(keys_.back().a), SaturateToInt32(keys_.back().b)); }

// ---- PathRotateZoomAction

PathRotateZoomAction::PathRotateZoomAction(uint32_t interval, uint32_t delay, bool showWhileRunning, double easing,
                                           bool animateZoom, bool animateAlpha, bool loop, bool boost)
    : PathActionBase(interval, delay, showWhileRunning, easing, loop, boost), animateZoom_(animateZoom) {
    animateAlpha_ = animateAlpha;
}

int PathRotateZoomAction::SetKeysFromText(const char* text) {
    if (started_) return kAlreadyStarted;
    return ReadKeyText(text, true, 1);
}

int PathRotateZoomAction::StartOnSprite(TimerTaskList* list, Drawable* drawable) {
    if (started_) return kAlreadyStarted;
    if (list == nullptr || drawable == nullptr || keys_.size() < 2) return kBadArguments;
    Sprite* sprite = AsSprite(drawable);
    // ApplyAt and ApplyLast cast the target to Sprite without a check and rely on this refusal.
    if (sprite == nullptr) return kRefused;
    drawable_.Reset(drawable);
    onDrawable_ = true;
    keys_[0] = {static_cast<double>(sprite->GetAngle()), sprite->GetZoom(), sprite->GetAlpha()};
    SetOverlayFlag();
    double zoom = keys_[0].b;
    if (animateZoom_) {
        // The image is reserved for the largest zoom on the path, key 0 included: zooms of 1.0,
        // 2.5 and 0.5 reserve for 2.5.
        for (const Key& k : keys_) zoom = std::max(zoom, k.b);
    }
    sprite->ReserveRotationImage(zoom);
    return FinishStart(list);
}

void PathRotateZoomAction::ApplyAt(int32_t i, double f) {
    const Key& a = keys_[static_cast<size_t>(i)];
    const Key& b = keys_[static_cast<size_t>(i) + 1];
    // Without zoom animation the zoom numbers in the keys are ignored and the sprite keeps the
    // zoom it started with.
    const double zoom = animateZoom_ ? a.b + f * (b.b - a.b) : keys_[0].b;
    // Angles are interpolated as plain numbers, not by the shorter way round, so the distance
    // between two keys decides both the direction and the amount of turning.
    static_cast<Sprite*>(drawable_.Get())->SetRotation(SaturateToInt32(a.a + f * (b.a - a.a)), zoom);
}

void PathRotateZoomAction::ApplyLast() {
    const double zoom = animateZoom_ ? keys_.back().b : keys_[0].b;
    static_cast<Sprite*>(drawable_.Get())->SetRotation(SaturateToInt32(keys_.back().a), zoom);
}

}  // namespace pmk
