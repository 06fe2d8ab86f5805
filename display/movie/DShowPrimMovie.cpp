/*
 * Opens a movie through the loaded module, hands it two frame surfaces to decode into, and blits
 * the current one at the item's position, stretched if a size is set. Open builds the surfaces
 * before the control, and Close releases the control before the surfaces. The playback calls
 * forward to the control and return a fixed value when there is none. Render also drives looping
 * and stopping, so a movie that is not rendered does not react to its end.
 */
#include "display/movie/DShowPrimMovie.h"

#include <algorithm>

#include "display/movie/MovieResourceDisplay.h"
#include "graphics/BlitClip.h"
#include "media/movie/MovieModuleLoader.h"
#include "media/movie/MovieOpening.h"

namespace pmk {

namespace {

platform::RECT ToRect(const Rect& r) { return platform::RECT{r.left, r.top, r.right, r.bottom}; }

}  // namespace

DShowPrimMovie::DShowPrimMovie() { Close(); }

DShowPrimMovie::~DShowPrimMovie() { Close(); }

// Also runs at the start of a successful source lookup in Open, so loop, volume and stretch have
// to be set after Open, not before. display_ is kept, because the surfaces must be destroyed
// through the display that made them.
void DShowPrimMovie::Close() {
    // The module's thread ends inside Release, so the surfaces are ours after it.
    if (control_) control_->Release();
    control_ = nullptr;
    if (display_) {
        for (ComResourceHolder*& surface : surfaces_)
            if (surface) display_->DestroyObjectRef(&surface);
    }
    loop_ = 0;
    endHandled_ = 0;
    movieWidth_ = movieHeight_ = 0;
    volume_ = 256;
    x_ = y_ = 0;
    stretchWidth_ = stretchHeight_ = 0;
}

// The source is resolved before Close, so a missing module, a bad argument or a file that is not
// found leaves the current movie playing. Later failures end with the item closed.
int DShowPrimMovie::Open(MovieResourceDisplay* display, const char* name, int32_t x, int32_t y, FileManager* files) {
    if (!gDShowPrimDll) return 1;
    if (!files) files = gDShowPrimFileManager;
    if (!display || !name || !files) return 2;
    MovieSource source;
    if (const int code = ResolveMovieSource(files, name, &source); code != 0) return code;
    Close();
    display_ = display;
    int code = 0;
    // After the first failure the loop makes no more surfaces; the failure path's Close destroys
    // one already made.
    for (ComResourceHolder*& surface : surfaces_) {
        if (code == 0 && (display_->CreateComResource(&surface) != 0 || !surface)) {
            surface = nullptr;
            code = 5;
        }
    }
    if (code == 0 && !gDShowPrimDll->module()) code = 6;
    if (code == 0) {
        PublishMovieSoundDevice();
        platform::MovieSurfaceHolder* holders[2] = {&surfaceAdapters_[0], &surfaceAdapters_[1]};
        try {
            if (gDShowPrimDll->factory()(&control_, holders, source.stream, source.extension, source.Path(), 0, 0, 1) !=
                    0 ||
                !control_)
                code = 6;
        } catch (...) {
            code = 7;
        }
    }
    // control_ is cleared before Close so that nothing the factory may have left there after
    // failing gets released. The stream is released here only on failure.
    if (code != 0) {
        control_ = nullptr;
        source.ReleaseStream();
        Close();
        return code;
    }
    movieWidth_ = control_->GetWidth();
    movieHeight_ = control_->GetHeight();
    surfaces_[0]->GetClipRect(&sourceRect_);
    x_ = x;
    y_ = y;
    return 0;
}

// Without a control, the position and duration queries return 0 and leave *time unwritten, so the
// caller should set it beforehand; the other calls return -1.
int DShowPrimMovie::Play() { return control_ ? control_->Play() : -1; }
int DShowPrimMovie::Pause() { return control_ ? control_->Pause() : -1; }
int DShowPrimMovie::Resume() { return control_ ? control_->Resume() : -1; }
int DShowPrimMovie::Stop() { return control_ ? control_->Stop() : -1; }
int DShowPrimMovie::GetPlayPosition(int64_t* time) { return control_ ? control_->GetPlayPosition(time) : 0; }
int DShowPrimMovie::SetPlayPosition(int64_t time) { return control_ ? control_->SetPlayPosition(time) : -1; }
int DShowPrimMovie::QueryTimeValue(int64_t* time) { return control_ ? control_->GetDuration(time) : 0; }
int DShowPrimMovie::QueryState(int32_t* status) { return control_ ? control_->GetStatus(status) : -1; }
int DShowPrimMovie::SetScalarA(double value) { return control_ ? control_->SetRealValue1(value) : -1; }
int DShowPrimMovie::SetScalarB(double value) { return control_ ? control_->SetRealValue2(value) : -1; }

// The stored volume is held to 0..256, so 300 is reported by GetVolume as 256. With no movie open
// nothing is stored.
int DShowPrimMovie::SetVolume(int32_t volume) {
    if (!control_) return -1;
    volume_ = volume <= 0 ? 0 : volume > 256 ? 256 : volume;
    return control_->SetVolume(MovieVolumeAttenuation(volume));
}

void DShowPrimMovie::SetStretchSizeAndPosition(int32_t w, int32_t h, int32_t x, int32_t y) {
    stretchWidth_ = w;
    stretchHeight_ = h;
    x_ = x;
    y_ = y;
}

// Each side falls back to the source size on its own: a 320x240 movie stretched to (640, 0) has
// bounds 640 wide and 240 high.
bool DShowPrimMovie::GetBounds(Rect* out) const {
    if (!control_) return false;
    const int32_t w = stretchWidth_ ? stretchWidth_ : sourceRect_.Width();
    const int32_t h = stretchHeight_ ? stretchHeight_ : sourceRect_.Height();
    *out = Rect{x_, y_, x_ + w, y_ + h};
    return true;
}

bool DShowPrimMovie::HitTest(int32_t x, int32_t y, bool) const {
    Rect b;
    return GetBounds(&b) && b.left <= x && x < b.right && b.top <= y && y < b.bottom;
}

// Edges are half-open, so rectangles that only touch do not intersect: 0..10 and 10..20 give 10 <
// 10, which is false.
bool DShowPrimMovie::Intersects(const RenderItem* other) const {
    Rect a, b;
    if (!control_ || !other || !other->GetBounds(&b) || !GetBounds(&a)) return false;
    return std::max(a.left, b.left) < std::min(a.right, b.right) && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

int DShowPrimMovie::Render(platform::DirectDrawSurface* target, const Rect* clip, Display*) {
    if (!visible_) return 0;
    if (!target || !clip || !control_) return 1;
    Rect s = sourceRect_, d;
    const bool stretched = stretchWidth_ != 0 || stretchHeight_ != 0;
    const Size size{stretchWidth_ ? stretchWidth_ : s.Width(), stretchHeight_ ? stretchHeight_ : s.Height()};
    // BltFast takes no clipper, so the rectangles are cut beforehand. A nonzero result skips the
    // blit but still reaches HandleEnd, which keeps a movie outside the clip looping.
    if (ClipBlitRects(x_, y_, &s, &d, clip, stretched ? &size : nullptr) == 0) {
        // The mask keeps the index within the two surfaces.
        ComResourceHolder* holder = surfaces_[control_->GetCurrentBuffer() & 1];
        if (holder) {
            // Held across the blit, and released by the guard on the failure returns too.
            LockGuard guard(holder->Lock());
            platform::DirectDrawSurface* source = holder->GetDirectDrawSurface();
            const platform::RECT sr = ToRect(s);
            if (!stretched) {
                if (platform::FAILED(target->BltFast(static_cast<uint32_t>(d.left), static_cast<uint32_t>(d.top), source, &sr,
                                           platform::DDBLTFAST_NOCOLORKEY)))
                    return 3;
            } else {
                const platform::RECT dr = ToRect(d);
                if (platform::FAILED(target->Blt(&dr, source, &sr, 0, nullptr))) return 2;
            }
        }
    }
    HandleEnd();
    return 0;
}

// endHandled_ stops Play or Stop from being repeated on each frame while the control still reports
// the end. It clears once the control leaves the end, so a looping movie is restarted again at its
// next arrival.
void DShowPrimMovie::HandleEnd() {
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
