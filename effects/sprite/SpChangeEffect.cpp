/*
 * Moves a sprite along a parsed path while the old picture gives way to the new one: the new
 * sprite takes over at the start, or the old one travels and is replaced at the end, or a
 * composite of both travels while they cross-fade. SetupV picks the sprite that travels, corrects
 * its start and end for the two images' different offsets and sizes, and starts the path playback
 * of the base class. Update records the elapsed time before the base class runs, because
 * ApplySegment derives fade level, size and drift from it. Stop hands the path's last key over to
 * the new sprite before the base class finishes.
 */
#include "effects/sprite/SpChangeEffect.h"

#include <algorithm>
#include <new>

#include "display/scene/DrawList.h"
#include "display/scene/Layer.h"
#include "effects/base/EffectArgs.h"
#include "framework/core/TimerTaskList.h"
#include "graphics/ImageSurface.h"
#include "graphics/TrigTables.h"

namespace pmk {

namespace {

constexpr int kPivotPoint = 5;  // SetPivot: the point given, not an anchor

// Gives null both for a missing drawable and for one that is no sprite, so SetupV needs only one
// test for either.
Sprite* AsSprite(Drawable* drawable) {
    if (drawable == nullptr || drawable->GetKind() != Drawable::kSprite) return nullptr;
    return static_cast<Sprite*>(drawable);
}

int32_t OffsetX(const Sprite* s) { return s->GetImage() ? s->GetImage()->GetOffsetX() : 0; }
int32_t OffsetY(const Sprite* s) { return s->GetImage() ? s->GetImage()->GetOffsetY() : 0; }
bool Stretched(const Sprite* s) { return s->GetStretchWidth() != 0; }
bool Rotated(const Sprite* s) { return s->GetRotatedWidth() != 0; }

// Where O turns about and how: its stored offset, or for a turned O the offset
// within its turned bounds, with its angle and zoom.
struct OldTurn {
    int32_t rx, ry, angle = 0;
    double zoom = 1.0;
};
OldTurn TurnOf(Sprite* o, int32_t oX, int32_t oY) {
    OldTurn t{oX, oY};
    if (Rotated(o)) {
        Rect bounds;
        o->GetBounds(&bounds);
        t.angle = o->GetAngle();
        t.zoom = o->GetZoom();
        // Example: position 100, stored offset 10 and turned bounds starting at 80 give 80 - 100 +
        // 10 = -10, the offset at which the turned picture really begins.
        t.rx = bounds.left - o->GetX() + oX;
        t.ry = bounds.top - o->GetY() + oY;
    }
    return t;
}

// Where a w x h box placed at (x, y) starts once turned and zoomed about the pivot.
void BoxOrigin(int32_t x, int32_t y, int32_t angle, double zoom, int32_t w, int32_t h, int32_t pivotX, int32_t pivotY,
               int32_t* bx, int32_t* by) {
    PointD corners[4];
    *bx = x;
    *by = y;
    // The identity leaves the box where it is and reports nothing.
    ComputeRotatedQuad(corners, x, y, angle, zoom, w, h, pivotX, pivotY, nullptr, nullptr, bx, by);
}

// A null pointer in a slot skips that value, so a caller can ask for just the ones it wants.
template <class T>
void Put(const ArgWord* args, int index, T value) {
    if (T* out = ArgPointer<T>(args, index)) *out = value;
}

Rect Union(const Rect& a, const Rect& b) {
    return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// Places an image by its stored offset, which puts two images into one coordinate space where
// their rectangles can be united.
Rect ImageRect(const ImageBase* image) {
    return Rect{image->GetOffsetX(), image->GetOffsetY(), image->GetOffsetX() + image->GetWidth(),
                image->GetOffsetY() + image->GetHeight()};
}

}  // namespace

EffectObject* SpChangeEffect::Create(int32_t) { return new (std::nothrow) SpChangeEffect; }

SpChangeEffect::SpChangeEffect() = default;

SpChangeEffect::~SpChangeEffect() {
    // Until the timer list has accepted the effect the old sprite is still the caller's and must
    // not be deleted here.
    if (ownsOld_) delete old_;
    // The composite sprite shows composite_, so it goes before that image.
    compositeSprite_.reset();
    composite_.reset();
    scaled_.reset();
}

Sprite* SpChangeEffect::NewSprite() const { return static_cast<Sprite*>(new_.Get()); }

int SpChangeEffect::SetupV(TimerTaskList* list, void*, const ArgWord* args) {
    if (list == nullptr || args == nullptr) return 1;
    Sprite* const n = AsSprite(ArgPointer<Drawable>(args, 0));
    Sprite* const o = AsSprite(ArgPointer<Drawable>(args, 1));
    const auto mode = static_cast<uint8_t>(ArgInt(args, 3) & 0xFF);
    if (n == nullptr || o == nullptr || n->GetOwnerList() == nullptr || mode > kComposite) return 1;
    n->SetVisible(0);
    // This is not yet the final mode: the steps below may change it to kMovePlain,
    // kCompositeShrink or kCompositePlain, depending on size matching and on how the old sprite is
    // turned.
    mode_ = mode;
    sizeMatching_ = ArgInt(args, 5) != 0;
    screenW_ = screenH_ = 0;
    if (const Layer* layer = n->GetOwnerList()->GetOwnerLayer()) {
        if (const ImageSurface* screen = layer->GetTarget()) {
            screenW_ = screen->GetWidth();
            screenH_ = screen->GetHeight();
        }
    }
    const int32_t oX = OffsetX(o), oY = OffsetY(o), nX = OffsetX(n), nY = OffsetY(n);
    // The pivot is the middle of the screen's bottom edge, measured from the new image's corner:
    // on a 1280 x 720 screen with offset (400, 100) it is (240, 620).
    newPivotX_ = (screenW_ >> 1) - nX;
    newPivotY_ = screenH_ - nY;
    progressiveX_ = progressiveY_ = endX_ = endY_ = 0;
    scale_ = 1.0;
    Sprite* pathTarget = n;

    if (mode_ == kSwitchFirst) {
        // Shifts by the difference of the offsets so that both pictures keep the same origin: old
        // position 500 with offset 100 and new offset 150 gives 550.
        n->SetPosition(o->GetX() + nX - oX, o->GetY() + nY - oY);
        if (Stretched(o)) return 2;
        const OldTurn turn = TurnOf(o, oX, oY);
        int32_t rx = turn.rx, ry = turn.ry;
        const int32_t angle = turn.angle;
        const double zoom = turn.zoom;
        // Old width over new width: 200 over 400 gives 0.5, so ApplySegment starts the new sprite
        // at half size and brings it to full size at the end of the path.
        if (sizeMatching_ && n->GetWidth() != 0) scale_ = static_cast<double>(o->GetWidth()) / n->GetWidth();
        if (sizeMatching_ || Rotated(o)) {
            if (sizeMatching_) {
                // Finds where the new box would start once turned and scaled like the old one,
                // then moves the sprite so that this corner falls on the old picture's.
                int32_t bx = 0, by = 0;
                BoxOrigin(nX, nY, angle, zoom * scale_, n->GetWidth(), n->GetHeight(), newPivotX_, newPivotY_, &bx,
                          &by);
                n->MoveBy(rx - bx, ry - by);
            }
            n->SetPivot(kPivotPoint, newPivotX_, newPivotY_);
            n->SetRotation(angle, zoom);
        }
    } else if (mode_ == kMoveThenSwitch) {
        if (sizeMatching_) {
            // The other way round from the case above: the old sprite travels, so 200 to 400 gives
            // 2.0 and it grows to the new sprite's width.
            if (o->GetWidth() != 0) scale_ = static_cast<double>(n->GetWidth()) / o->GetWidth();
        } else {
            // A marker used only inside this method: it keeps a move without size matching out of
            // the end correction below, and is turned back into kMoveThenSwitch after it.
            mode_ = kMovePlain;
        }
        // The path is written for the old sprite; Stop adds this difference to its last key so
        // that the new sprite ends in the matching place.
        endX_ = nX - oX;
        endY_ = nY - oY;
        pathTarget = o;
    } else {
        if (const int r = SetupComposite(n, o, ArgInt(args, 4)); r != 0) return r;
        pathTarget = compositeSprite_.get();
    }

    const int32_t segment = ArgInt(args, 6);
    path_.SetDefaultSegmentTime(segment);
    if (path_.Parse(ArgText(args, 2), pathTarget, nullptr) != 0) return 3;
    // Size matching sets a zoom even when the path has none, so transforms are switched on and the
    // largest zoom allows for scale_: 1.0 with scale_ 2.0 becomes 2.0, with 0.5 it stays 1.0.
    if (sizeMatching_)
        path_.SetTransformUse(true, path_.RotationUsed(), std::max(path_.LargestZoom(), path_.LargestZoom() * scale_));

    if ((mode_ == kMoveThenSwitch || mode_ == kCompositeShrink || mode_ == kCompositePlain) &&
        path_.LastPositionKey() >= 0) {
        const MotionKey& k = path_.Key(path_.LastPositionKey());
        // Only the low nine bits decide whether the key counts as turned: an angle of 1.0 gives
        // 512 and counts as unturned, 0.25 gives 128 and does not.
        const int32_t a = SaturateToInt32(k.angle * 512.0);
        if (sizeMatching_ || k.zoom != 1.0 || (a & 511) != 0) {
            // A plain composite whose path ends turned or zoomed needs the general mode after all.
            // With scale_ 1.0 the size factor stays 1, so only the path's own zoom shows.
            if (mode_ == kCompositePlain) {
                mode_ = kComposite;
                sizeMatching_ = true;
                scale_ = 1.0;
            } else {
                int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
                // Compares where the old picture, scaled to the new size, and the new picture
                // would begin at the final angle and zoom. ApplySegment spreads the difference
                // over the whole path, so there is no jump when the new sprite takes over.
                BoxOrigin(oX, oY, a, scale_ * k.zoom, o->GetWidth(), o->GetHeight(), path_.FinalPivotX(),
                          path_.FinalPivotY(), &x1, &y1);
                BoxOrigin(nX, nY, a, k.zoom, n->GetWidth(), n->GetHeight(), newPivotX_, newPivotY_, &x2, &y2);
                progressiveX_ += x2 - x1;
                progressiveY_ += y2 - y1;
                sizeMatching_ = true;
            }
        }
    }
    if (mode_ == kMovePlain) mode_ = kMoveThenSwitch;

    if (gTrigTables) gTrigTables->BuildCosineTableDouble();
    pathTarget->SetPivot(kPivotPoint, path_.DefaultPivotX(), path_.DefaultPivotY());
    // The work image is prepared once for the largest zoom of the path, before playback begins.
    if (path_.RotationUsed()) {
        pathTarget->ReserveRotationImage(path_.LargestZoom());
    } else if (path_.ZoomUsed()) {
        pathTarget->PrepareWorkImage(SaturateToInt32(pathTarget->GetWidth() * path_.LargestZoom()),
                                     SaturateToInt32(pathTarget->GetHeight() * path_.LargestZoom()));
    }
    // With size matching this effect sets the zoom itself, scaled on the way.
    transformActive_ = !sizeMatching_ && (path_.RotationUsed() || path_.ZoomUsed());

    old_ = o;
    new_.Reset(n);
    target_.Reset(pathTarget);
    playback_.Start(&path_, segment > 0 ? static_cast<uint32_t>(segment) : 1u, false);
    frontPriority_ = gPathFrontPriority;
    backPriority_ = gPathBackPriority;
    firstUpdate_ = true;
    stopped_ = false;
    elapsed_ = startTick_ = 0;
    if (list->Add(this, 0, 0, 0) != 0) {
        // The list refused, so the old sprite stays with the caller and the effect forgets it.
        old_ = nullptr;
        return 4;
    }
    // Listed: from here on the old sprite is the effect's.
    ownsOld_ = true;
    if (ArgInt(args, 7) != 0) RaisePriority();
    return 0;
}

// Builds the picture that travels: image A is drawn first and image B is crossed over it. Without
// size matching A is the old image and B the new one; with it A is the narrower image enlarged to
// the width of B. The parsing of the path in SetupV relies on the composite sprite made here.
int SpChangeEffect::SetupComposite(Sprite* n, Sprite* o, int32_t priority) {
    const ImageBase* oldImage = o->GetImage();
    const ImageBase* newImage = n->GetImage();
    if (oldImage == nullptr || newImage == nullptr || oldImage->GetWidth() <= 0 || newImage->GetWidth() <= 0) return 1;
    const int32_t oX = OffsetX(o), oY = OffsetY(o);
    if (!sizeMatching_) {
        imageA_ = oldImage;
        imageB_ = newImage;
    } else {
        const bool newWider = newImage->GetWidth() >= oldImage->GetWidth();
        const ImageBase* large = newWider ? newImage : oldImage;
        const ImageBase* small = newWider ? oldImage : newImage;
        // With a narrower new image the roles swap: A is the enlarged new picture and B the old
        // one. ApplySegment therefore runs the level backwards in this mode.
        if (!newWider) mode_ = kCompositeShrink;
        // Example: widths 200 and 400 give ratio 2, so A is drawn 400 wide, and scale_ becomes
        // 0.5, the factor that brings the composite back to the narrower width.
        const double ratio = static_cast<double>(large->GetWidth()) / small->GetWidth();
        scaled_.reset(new (std::nothrow) ImageSurface);
        const int32_t h = std::max(1, SaturateToInt32(small->GetHeight() * ratio));
        if (!scaled_ || scaled_->Create(large->GetWidth(), h, 32, 0) != 0) return 1;
        const Size size{large->GetWidth(), h};
        // A non-zero result means nothing usable was drawn, and BltStretch does the enlarging
        // instead.
        if (scaled_->TvpglOp10(small, 0, 1, 255, 0, &size, 0, 0, nullptr) != 0)
            scaled_->BltStretch(small, &size, 0, 0, nullptr, 0);
        const int32_t half = screenW_ >> 1;
        // Scales the distance from the screen's middle along with the picture: with the middle at
        // 640, offset 540 and ratio 2, the new offset is 640 - 200 = 440.
        scaled_->SetOffsetX(half - SaturateToInt32((half - small->GetOffsetX()) * ratio));
        scaled_->SetOffsetY(large->GetOffsetY());
        imageA_ = scaled_.get();
        imageB_ = large;
        scale_ = static_cast<double>(small->GetWidth()) / large->GetWidth();
    }
    Rect a = ImageRect(imageA_), b = ImageRect(imageB_);
    const Rect u = Union(a, b);

    composite_.reset(new (std::nothrow) ImageSurface);
    if (!composite_ || composite_->Create(u.Width(), u.Height(), 32, 0) != 0) return 1;
    composite_->SetOffsetX(u.left);
    composite_->SetOffsetY(u.top);
    // From here on a and b are relative to the composite, while u stays in offset space; mixing
    // the two would shift the areas computed below.
    a = Rect{a.left - u.left, a.top - u.top, a.right - u.left, a.bottom - u.top};
    b = Rect{b.left - u.left, b.top - u.top, b.right - u.left, b.bottom - u.top};
    ax_ = a.left;
    ay_ = a.top;
    bx_ = b.left;
    by_ = b.top;
    // A is drawn before any transform renders from the composite.
    composite_->FillArgbRect(0, nullptr);
    composite_->Blt(imageA_, ax_, ay_, nullptr, 0);
    compositeSprite_.reset(new (std::nothrow) Sprite);
    if (!compositeSprite_ ||
        compositeSprite_->SetImage(composite_.get(), nullptr, o->GetX() + u.left - oX, o->GetY() + u.top - oY) != 0)
        return 1;
    Sprite* const c = compositeSprite_.get();

    if (mode_ == kCompositeShrink) {
        int32_t angle = 0;
        double zoom = 1.0;
        if (Stretched(o)) return 2;
        if (Rotated(o)) {
            angle = o->GetAngle();
            zoom = o->GetZoom();
        }
        c->SetPivot(kPivotPoint, (screenW_ >> 1) - u.left, screenH_ - u.top);
        c->SetRotation(angle, zoom);
        progressiveX_ = b.left;  // b is relative to the union already
        progressiveY_ = b.top;
    } else if (!sizeMatching_ && !Rotated(o) && !Stretched(o)) {
        // Nothing to turn or scale, so the composite can simply be moved; SetupV may still take
        // this back once it knows the path's last key.
        mode_ = kCompositePlain;
    } else {
        if (Stretched(o)) return 2;
        const OldTurn turn = TurnOf(o, oX, oY);
        int32_t rx = turn.rx, ry = turn.ry;
        const int32_t angle = turn.angle;
        const double zoom = turn.zoom;
        const int32_t px = sizeMatching_ ? u.left : a.left + u.left;
        const int32_t py = sizeMatching_ ? u.top : a.top + u.top;
        const int32_t pivotX = (screenW_ >> 1) - px, pivotY = screenH_ - py;
        int32_t bx = 0, by = 0;
        // The composite is turned like the old sprite and then moved so that its turned box starts
        // where the old picture's did.
        BoxOrigin(px, py, angle, zoom * scale_, u.Width(), u.Height(), pivotX, pivotY, &bx, &by);
        c->MoveBy(rx - bx, ry - by);
        c->SetPivot(kPivotPoint, pivotX, pivotY);
        c->SetRotation(angle, zoom);
        // Makes ApplySegment set angle and zoom itself, also for an old sprite that was merely
        // turned; scale_ is 1.0 in that case, so no size change is added.
        sizeMatching_ = true;
    }
    const int32_t nX = OffsetX(n), nY = OffsetY(n);
    // Leads from the composite's corner to the new image's: new offset 150 and union start 80 give
    // 70, which Stop adds to the last key.
    endX_ = nX - u.left;
    endY_ = nY - u.top;

    clearCount_ = fadeOutCount_ = 0;
    const bool overlap = a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    // With a {0,0,200,300} and b {100,50,300,300}, the top strip {0,0,200,50} and the band
    // {0,50,300,300} are cleared, and that strip and the band's left piece {0,50,100,300} are
    // faded, because the new crossing never touches them.
    if (overlap) {
        const int32_t bandTop = std::max(a.top, b.top), bandBottom = std::min(a.bottom, b.bottom);
        if (a.top < b.top) {
            clearRects_[clearCount_++] = Rect{a.left, a.top, a.right, b.top};
            fadeOutRects_[fadeOutCount_++] = Rect{a.left, a.top, a.right, b.top};
        } else if (b.top < a.top) {
            clearRects_[clearCount_++] = Rect{b.left, b.top, b.right, a.top};
        }
        if (a.bottom > b.bottom) {
            clearRects_[clearCount_++] = Rect{a.left, b.bottom, a.right, a.bottom};
            fadeOutRects_[fadeOutCount_++] = Rect{a.left, b.bottom, a.right, a.bottom};
        } else if (b.bottom > a.bottom) {
            clearRects_[clearCount_++] = Rect{b.left, a.bottom, b.right, b.bottom};
        }
        clearRects_[clearCount_++] = Rect{std::min(a.left, b.left), bandTop, std::max(a.right, b.right), bandBottom};
        if (a.left < b.left) fadeOutRects_[fadeOutCount_++] = Rect{a.left, bandTop, b.left, bandBottom};
        if (a.right > b.right) fadeOutRects_[fadeOutCount_++] = Rect{b.right, bandTop, a.right, bandBottom};
    } else {
        // Apart from each other, both pictures are cleared whole and A fades out over its full
        // area.
        clearRects_[clearCount_++] = a;
        clearRects_[clearCount_++] = b;
        fadeOutRects_[fadeOutCount_++] = a;
    }

    if (n->GetOwnerList()->Insert(c, static_cast<uint32_t>(priority), 0) != 0) return 1;
    c->SetBlendMode(2);
    c->SetVisible(0);
    c->SetStretchFilter(1);
    lastLevel_ = 0;
    return 0;
}

int SpChangeEffect::Update(uint32_t now) {
    if (firstUpdate_) {
        firstUpdate_ = false;
        startTick_ = now;
        if (mode_ == kSwitchFirst) {
            if (old_) old_->SetVisible(0);
            if (Sprite* n = NewSprite()) n->SetVisible(1);
        } else if (compositeSprite_) {
            if (old_) old_->SetVisible(0);
            compositeSprite_->SetVisible(1);
        }
    }
    // Has to be set before the base class runs, since Progress reads it.
    elapsed_ = now - startTick_;
    return SpPanimeEffect::Update(now);
}

// Progress over the whole path, unlike the t of a single segment: 300 of 1200 ms gives 0.25 and a
// fade level of 63. An empty path counts as finished.
double SpChangeEffect::Progress() const {
    const int32_t total = path_.TotalTime();
    if (total <= 0) return 1.0;
    // Random segment times may run past the total: held at the end.
    return std::min(1.0, static_cast<double>(elapsed_) / total);
}

void SpChangeEffect::ApplySegment(const MotionKey& b, double t) {
    Sprite* const target = Target();
    if (target == nullptr) return;
    const double u = Progress();
    bool redrawn = false;
    if (composite_) {
        auto level = static_cast<uint8_t>(u * 255);
        // B is the old picture in this mode, so it starts at 255 and fades towards 0. As
        // lastLevel_ starts at 0, the first step already redraws the composite.
        if (mode_ == kCompositeShrink) level = static_cast<uint8_t>(255 - level);
        if (level != lastLevel_) {
            for (int32_t i = 0; i < clearCount_; ++i) composite_->FillArgbRect(0, &clearRects_[i]);
            composite_->Blt(imageA_, ax_, ay_, nullptr, 0);
            for (int32_t i = 0; i < fadeOutCount_; ++i) composite_->AdjustAlpha(255 - level, &fadeOutRects_[i]);
            composite_->BltCrossFade(imageB_, level, bx_, by_, nullptr);
            compositeSprite_->SetDirty(true);
            lastLevel_ = level;
            redrawn = true;
        }
    }
    // The base class places the sprite first; the zoom and the drift below are applied on top of
    // that.
    SpPanimeEffect::ApplySegment(b, t);
    if (!sizeMatching_) return;
    // Size factor over the path: scale_ 2.0 in kMoveThenSwitch runs from 1 to 2, scale_ 0.5 in
    // kCompositeShrink from 1 to 0.5, and scale_ 0.5 in the other modes from 0.5 to 1.
    double f = 1.0;
    switch (mode_) {
    case kMoveThenSwitch: f = 1.0 + (scale_ - 1.0) * u; break;
    case kCompositeShrink: f = scale_ + (1.0 - scale_) * (1.0 - u); break;
    default: f = scale_ + (1.0 - scale_) * u; break;
    }
    const MotionKey& a = *playback_.SegmentStart();
    const int32_t angle = SaturateToInt32((a.angle + t * (b.angle - a.angle)) * 512.0);
    // If the rotation call reports false although the composite was redrawn, its area still has to
    // be invalidated, or the new fade level would not appear.
    if (!target->SetRotation(angle, (a.zoom + t * (b.zoom - a.zoom)) * f) && redrawn) {
        Rect source = target->GetSourceRect();
        target->InvalidateImageRect(&source);
    }
    if (mode_ == kMoveThenSwitch || mode_ == kCompositeShrink)
        target->SetPosition(SaturateToInt32(target->GetX() + progressiveX_ * u),
                            SaturateToInt32(target->GetY() + progressiveY_ * u));
}

void SpChangeEffect::Stop() {
    // Kill after a natural end must not move the end again.
    if (stopped_) return;
    stopped_ = true;
    Sprite* const n = NewSprite();
    if (mode_ != kSwitchFirst) {
        if (Sprite* t = Target()) t->SetVisible(0);
        if (compositeSprite_) compositeSprite_->SetVisible(0);
        if (n) n->SetVisible(1);
        // The base class's Stop must now act on the new sprite, so the target changes before that
        // call.
        target_.Reset(n);
    }
    if (path_.LastPositionKey() >= 0) {
        // The last key was written for the sprite that travelled; adding the end offset makes it
        // fit the new one. Doing this twice would shift it twice, which stopped_ prevents.
        path_.MoveLastKey(endX_, endY_);
        if (sizeMatching_) {
            transformActive_ = true;
            path_.SetFinalPivot(newPivotX_, newPivotY_);
        }
    }
    SpPanimeEffect::Stop();
}

int SpChangeEffect::QueryV(const ArgWord* args) {
    if (args == nullptr || path_.RecordCount() == 0) return 1;
    // Reports the last key as the new sprite will have it, even while the path is still running.
    // Without a position key, alpha is given as -1 and the position, zoom and angle slots are left
    // untouched.
    if (path_.LastPositionKey() >= 0) {
        const MotionKey& k = path_.Key(path_.LastPositionKey());
        // Once stopped the key already holds the end offset.
        const int32_t dx = stopped_ ? 0 : endX_, dy = stopped_ ? 0 : endY_;
        Put<int32_t>(args, 0, k.a + dx);
        Put<int32_t>(args, 1, k.b + dy);
        Put<int32_t>(args, 2, k.alpha);
        Put<float>(args, 4, static_cast<float>(k.zoom));
        Put<float>(args, 5, static_cast<float>(k.angle));
        Put<float>(args, 8, transformActive_ ? 1.0f : 0.0f);
    } else {
        Put<int32_t>(args, 2, -1);
    }
    Put<int32_t>(args, 3, path_.FrontBackMode());
    Put<int32_t>(args, 6, newPivotX_);
    Put<int32_t>(args, 7, newPivotY_);
    return 0;
}

}  // namespace pmk
