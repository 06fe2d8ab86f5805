/*
 * Opens a movie whose module decodes into two frame buffers, and draws the current one into a
 * layer's image through the pixel-operation hooks. bounds_ holds the placed rectangle, and hit
 * tests, invalidation and drawing all read it, so changes of position or stretch go through
 * UpdateBounds, which also marks the sprite dirty. Draw paints the whole picture, while
 * DrawClipped paints one band and then handles the movie's end. Playback calls need a successful
 * Open and otherwise return a fixed value.
 */
#include "display/movie/DShowSpriteMovie.h"

#include <algorithm>

#include "display/scene/DrawList.h"
#include "graphics/ImageSurface.h"
#include "graphics/TvpglLibrary.h"
#include "media/movie/MovieModuleLoader.h"
#include "media/movie/MovieOpening.h"

namespace pmk {

DShowSpriteMovie::DShowSpriteMovie() { Close(); }

// The module holds pointers to the frame adapters and to this sprite. Close releases the control
// while those members still exist, since members are destroyed only after the destructor's body.
DShowSpriteMovie::~DShowSpriteMovie() { Close(); }

void DShowSpriteMovie::Close() {
    // The module's thread ends inside Release, so the buffers are ours after it.
    if (control_) control_->Release();
    control_ = nullptr;
    frames_[0].Destroy();
    frames_[1].Destroy();
    loop_ = 0;
    endHandled_ = 0;
    volume_ = 256;
    sourceRect_ = Rect{};
    x_ = y_ = 0;
    stretchWidth_ = stretchHeight_ = 0;
    blendMode_ = 0;
    alpha_ = 255;
}

// Arguments and source are checked before Close, so those failures leave the current movie
// untouched, while a failure from the module onwards leaves the sprite closed. Close resets loop,
// volume, blend and stretch, so they have to be set after Open.
int DShowSpriteMovie::Open(const char* name, int32_t x, int32_t y, FileManager* files) {
    if (!gDShowSpriteDll) return 1;
    if (!files) files = gDShowSpriteFileManager;
    if (!name || !files || !gTvpglLibrary) return 2;
    MovieSource source;
    if (const int code = ResolveMovieSource(files, name, &source); code != 0) return code;
    Close();
    int code = 0;
    if (!gDShowSpriteDll->module()) {
        code = 6;
    } else {
        PublishMovieSoundDevice();
        platform::MovieFrameBuffer* frames[2] = {&frameAdapters_[0], &frameAdapters_[1]};
        try {
            if (gDShowSpriteDll->factory()(&control_, frames, this, source.stream, source.extension, source.Path(), 0,
                                           0, 1) != 0 ||
                !control_)
                code = 6;
        } catch (...) {
            code = 7;
        }
    }
    // The pointer is dropped before Close, which would otherwise call Release on whatever a failed
    // factory left in it.
    if (code != 0) {
        control_ = nullptr;
        source.ReleaseStream();
        Close();
        return code;
    }
    sourceRect_ = Rect{0, 0, control_->GetWidth(), control_->GetHeight()};
    x_ = x;
    y_ = y;
    // Close has just cleared the stretch, so the bounds start at the natural size: a 320x240 movie
    // opened at (100, 50) covers 100..420 by 50..290.
    bounds_ = Rect{x, y, x + sourceRect_.Width(), y + sourceRect_.Height()};
    blendMode_ = 0;
    SetDirty(true);
    return 0;
}

int DShowSpriteMovie::Play() { return control_ ? control_->Play() : -1; }
int DShowSpriteMovie::Pause() { return control_ ? control_->Pause() : -1; }
int DShowSpriteMovie::Resume() { return control_ ? control_->Resume() : -1; }
int DShowSpriteMovie::Stop() { return control_ ? control_->Stop() : -1; }
// With no control this returns 0 without writing *time, as QueryTimeValue does, so 0 alone does
// not prove that a time was delivered.
int DShowSpriteMovie::GetPlayPosition(int64_t* time) { return control_ ? control_->GetPlayPosition(time) : 0; }
int DShowSpriteMovie::SetPlayPosition(int64_t time) { return control_ ? control_->SetPlayPosition(time) : -1; }
int DShowSpriteMovie::QueryTimeValue(int64_t* time) { return control_ ? control_->GetDuration(time) : 0; }
int DShowSpriteMovie::QueryState(int32_t* status) { return control_ ? control_->GetStatus(status) : -1; }
int DShowSpriteMovie::SetScalarA(double value) { return control_ ? control_->SetRealValue1(value) : -1; }
int DShowSpriteMovie::SetScalarB(double value) { return control_ ? control_->SetRealValue2(value) : -1; }

// GetVolume reports the clamped value: -5 is kept as 0 and 300 as 256. A volume set while closed
// is refused, not remembered for the next Open.
int DShowSpriteMovie::SetVolume(int32_t volume) {
    if (!control_) return -1;
    volume_ = volume <= 0 ? 0 : volume > 256 ? 256 : volume;
    return control_->SetVolume(MovieVolumeAttenuation(volume));
}

// Accepts 0..31 and returns 1 for anything else, leaving the mode as it was. Only a real change
// marks the sprite dirty.
int DShowSpriteMovie::SetBlendMode(int mode) {
    if (mode < 0 || mode >= 32) return 1;
    if (mode != blendMode_) {
        blendMode_ = static_cast<uint8_t>(mode);
        SetDirty(true);
    }
    return 0;
}

// Testing the width alone is enough for both sides, because SetStretchSize fills in a missing side
// and clears the two together.
void DShowSpriteMovie::UpdateBounds() {
    const int32_t w = stretchWidth_ ? stretchWidth_ : GetWidth();
    const int32_t h = stretchWidth_ ? stretchHeight_ : GetHeight();
    bounds_ = Rect{x_, y_, x_ + w, y_ + h};
    SetDirty(true);
}

// An unchanged position returns false without dirtying the sprite, so callers may set it every
// frame without forcing a redraw.
bool DShowSpriteMovie::SetPosition(int32_t x, int32_t y) {
    if (x == x_ && y == y_) return false;
    x_ = x;
    y_ = y;
    UpdateBounds();
    return true;
}

bool DShowSpriteMovie::MoveBy(int32_t dx, int32_t dy) {
    if (dx == 0 && dy == 0) return false;
    x_ += dx;
    y_ += dy;
    UpdateBounds();
    return true;
}

// With a natural size of 320x240, (640, 0) is stored as 640x240, while (0, 0) is stored as it is
// and means unstretched. Refused while closed, as there is no natural size to fall back on.
bool DShowSpriteMovie::SetStretchSize(int32_t w, int32_t h) {
    if (!control_ || (w == stretchWidth_ && h == stretchHeight_)) return false;
    if (w != 0 || h != 0) {
        if (w <= 0) w = GetWidth();
        if (h <= 0) h = GetHeight();
    }
    stretchWidth_ = w;
    stretchHeight_ = h;
    UpdateBounds();
    return true;
}

bool DShowSpriteMovie::SetStretchSizeAndPosition(int32_t w, int32_t h, int32_t x, int32_t y) {
    // Two separate statements, so the move still happens when the size has already changed; a
    // direct || of the calls would skip it.
    const bool sized = SetStretchSize(w, h);
    const bool moved = SetPosition(x, y);
    return sized || moved;
}

// Takes a rectangle relative to the sprite, cuts it to the shown size and shifts it in place to
// the layer's coordinates. For a 320x240 sprite at (100, 50), (-5, 10, 400, 20) is cut to (0, 10,
// 320, 20) and becomes (100, 60, 420, 70). When it returns false for an empty result, the caller's
// rectangle has already been cut.
bool DShowSpriteMovie::InvalidateImageRect(Rect* rect) {
    if (!rect || !GetOwnerList()) return false;
    rect->left = std::max(rect->left, 0);
    rect->top = std::max(rect->top, 0);
    if (stretchWidth_ || stretchHeight_) {
        rect->right = std::min(rect->right, stretchWidth_);
        rect->bottom = std::min(rect->bottom, stretchHeight_);
    } else {
        rect->right = std::min(rect->right, sourceRect_.right);
        rect->bottom = std::min(rect->bottom, sourceRect_.bottom);
    }
    if (rect->IsEmpty()) return false;
    *rect = Rect{rect->left + bounds_.left, rect->top + bounds_.top, rect->right + bounds_.left,
                 rect->bottom + bounds_.top};
    GetOwnerList()->InvalidateRect(*rect);
    return true;
}

bool DShowSpriteMovie::HitTest(int32_t x, int32_t y, bool) const {
    return control_ && bounds_.left <= x && x < bounds_.right && bounds_.top <= y && y < bounds_.bottom;
}

bool DShowSpriteMovie::Intersects(const Drawable* other) const {
    if (!control_ || !other) return false;
    Rect b;
    other->GetBounds(&b);
    return std::max(b.left, bounds_.left) < std::min(b.right, bounds_.right) &&
           std::max(b.top, bounds_.top) < std::min(b.bottom, bounds_.bottom);
}

// Callers must have checked control_, target and the library. The lock spans the hook call, so the
// module cannot write this buffer while it is being read. blendMode_ and alpha_ go only to the
// unstretched hook.
int DShowSpriteMovie::Blit(ImageSurface* target, int32_t x, int32_t y, const Rect& source, bool stretched) {
    PixelBuffer& buffer = frames_[control_->GetCurrentBuffer() & 1];
    LockGuard guard(buffer.Lock());
    int result;
    if (stretched) {
        const Size size{stretchWidth_, stretchHeight_};
        result = gTvpglHooks.stretch(target, &buffer, &size, x, y, &source, 0, 0, 255, 0);
    } else {
        result = gTvpglHooks.blend(target, &buffer, x, y, &source, blendMode_, alpha_, 0);
    }
    if (result == 0) target->MarkLibraryRect();
    return result;
}

// When something is drawn, out receives the bounds cut to the target's clip rect, with left set to
// -1 if nothing remains. The hidden and error returns leave out unwritten. The end of the movie is
// not handled here.
int DShowSpriteMovie::Draw(ImageSurface* target, Rect* out) {
    if (!visible_ || alpha_ == 0) return 0;
    if (!target || !control_ || !gTvpglLibrary) return 1;
    const bool stretched = stretchWidth_ != 0 || stretchHeight_ != 0;
    if (Blit(target, bounds_.left, bounds_.top, sourceRect_, stretched) != 0) return 3;
    if (out) {
        Rect r = bounds_;
        if (!target->ClipToClipRect(&r)) r.left = -1;
        *out = r;
    }
    return 0;
}

void DShowSpriteMovie::DrawClipped(ImageSurface* target, const Rect& clip) {
    if (!control_ || !target || !gTvpglLibrary) return;
    if (stretchWidth_ == 0) {
        // Unstretched pixels map one to one, so each cut moves source and destination by the same
        // amount. With bounds 100..420 and a clip of 150..300, the source 0..320 becomes 50..200
        // and the destination 150..300, both 150 wide.
        Rect d = bounds_, s = sourceRect_;
        if (clip.left > d.left) {
            s.left += clip.left - d.left;
            d.left = clip.left;
        }
        if (clip.right < d.right) {
            s.right += clip.right - d.right;
            d.right = clip.right;
        }
        if (d.left >= d.right) return;
        if (clip.top > d.top) {
            s.top += clip.top - d.top;
            d.top = clip.top;
        }
        if (clip.bottom < d.bottom) {
            s.bottom += clip.bottom - d.bottom;
            d.bottom = clip.bottom;
        }
        if (d.top >= d.bottom) return;
        Blit(target, d.left, d.top, s, false);
    } else {
        // The stretch is cut by the target's clip rect, narrowed to the band for this one blit:
        // the cut keeps the whole stretch's mapping, so the bands join without a seam.
        const Rect whole = *target->GetClipRectPtr();
        // The band is the overlap of clip and the target's own clip rect, so narrowing never lets
        // the blit paint outside what the target already allowed.
        const Rect band{std::max(whole.left, clip.left), std::max(whole.top, clip.top),
                        std::min(whole.right, clip.right), std::min(whole.bottom, clip.bottom)};
        if (band.IsEmpty() || band.left >= bounds_.right || bounds_.left >= band.right || band.top >= bounds_.bottom ||
            bounds_.top >= band.bottom)
            return;
        target->SetClipRect(&band);
        Blit(target, bounds_.left, bounds_.top, sourceRect_, true);
        // Puts back the copy taken before narrowing; without it later drawing into this target
        // would stay confined to the band.
        target->SetClipRect(&whole);
    }
    // Reached only when the band overlaps the sprite, since the returns above skip it. The blit's
    // result is not consulted, so a failed blit does not hold up looping.
    HandleEnd();
}

// A layer may draw several bands per frame, and endHandled_ makes only the first of them at the
// end call Play or Stop. The flag drops when the control reports that it has left the end, which
// arms the next loop.
void DShowSpriteMovie::HandleEnd() {
    if (!control_->IsAtEnd()) {
        endHandled_ = 0;
        return;
    }
    if (endHandled_) return;
    if (loop_)
        control_->Play();
    else
        control_->Stop();
    endHandled_ = 1;
}

}  // namespace pmk
