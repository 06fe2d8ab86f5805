/*
 * Opens a movie through the module's factory and forwards playback requests to the player object
 * it makes. Open has to succeed first; without a player the requests do nothing. While the movie
 * runs, the owner has to keep calling ProcessEvents, because looping and stopping at the end
 * happen only there. Paint also places the picture anew when the display has moved it.
 */
#include "media/movie/DShowMovieObject.h"

#include <cstring>

#include "media/movie/MovieDisplay.h"
#include "media/movie/MovieModuleLoader.h"
#include "media/movie/MovieOpening.h"
#include "platform/win/WindowGeometry.h"

namespace pmk {

namespace {

bool IsZeroGuid(const platform::GUID& g) {
    static const platform::GUID zero{};
    return std::memcmp(&g, &zero, sizeof g) == 0;
}

// A null or zero adapter GUID counts as the primary adapter; any other is compared with the
// primary's byte by byte.
bool OnPrimaryAdapter(const MovieDisplay& display) {
    const platform::GUID* adapter = display.AdapterGuid();
    if (!adapter || IsZeroGuid(*adapter)) return true;
    const platform::GUID primary = display.PrimaryAdapterGuid();
    return std::memcmp(adapter, &primary, sizeof primary) == 0;
}

}  // namespace

DShowMovieObject::~DShowMovieObject() { Close(); }

// The player is released before the surface, because the factory was given that surface for it.
// Nulling the pointers lets Close run again without harm. The loop flag, volume and window keep
// their values.
void DShowMovieObject::Close() {
    if (movie_) movie_->Release();
    movie_ = nullptr;
    display_ = nullptr;
    if (ownPrimary_) ownPrimary_->Release();
    ownPrimary_ = nullptr;
}

int DShowMovieObject::Open(platform::HWND window, const char* name, FileManager* files, MovieDisplay* display) {
    if (!gDShowMovieDll) return 1;
    if (!files) files = gDShowMovieFileManager;
    if (!display) display = gDShowMovieDisplay;
    if (!window || !name || !files) return 2;
    MovieSource source;
    // Resolving comes before Close, so a name that is not found leaves the current movie open. A
    // factory failure comes after it, when the old movie is already gone.
    if (const int code = ResolveMovieSource(files, name, &source); code != 0) return code;
    Close();
    const int code = CallFactory(window, source, display);
    if (code != 0) {
        source.ReleaseStream();
        // A failed open leaves nothing, the surface made for the module included.
        Close();
        return code;
    }
    movie_->SetWindow(window);
    window_ = window;
    movie_->SetNotifyWindow(window);
    movieWidth_ = movie_->GetWidth();
    movieHeight_ = movie_->GetHeight();
    // Set before SendDisplayRect, which maps the rect through it. A 640 by 480 movie starts at 0,
    // 0, 640, 480 in the picture.
    display_ = display;
    displayRect_ = Rect{0, 0, movieWidth_, movieHeight_};
    SendDisplayRect(displayRect_);
    return 0;
}

int DShowMovieObject::CallFactory(platform::HWND window, const MovieSource& source, MovieDisplay* display) {
    platform::DirectDraw* directDraw = nullptr;
    platform::DirectDrawSurface* primary = nullptr;
    uint8_t flag = gMovieFactoryFlag;
    // Only exclusive full screen on the primary adapter passes DirectDraw objects to the factory;
    // otherwise both stay null.
    if (display && display->IsExclusiveFullscreen() && OnPrimaryAdapter(*display)) {
        directDraw = display->GetDirectDraw();
        primary = display->GetPrimarySurface();
        // A primary surface is made only when the display has none to lend, and this object holds
        // it until Close. If that fails, the factory gets neither object and a flag of 0, not a
        // DirectDraw object without its surface.
        if (!primary && directDraw) {
            platform::DDSURFACEDESC2 desc{};
            desc.dwFlags = platform::DDSD_CAPS;
            desc.ddsCaps.dwCaps = platform::DDSCAPS_PRIMARYSURFACE;
            if (directDraw->CreateSurface(&desc, &ownPrimary_, nullptr) == platform::DD_OK && ownPrimary_) {
                primary = ownPrimary_;
            } else {
                ownPrimary_ = nullptr;
                directDraw = nullptr;
                flag = 0;
            }
        }
    }
    if (!gDShowMovieDll->module()) return 6;
    PublishMovieSoundDevice();
    // An exception from the factory ends here as code 7. The pointer is nulled on both failure
    // paths so that Close never releases something the factory left in it.
    try {
        const int result = gDShowMovieDll->factory()(&movie_, window, source.stream, source.extension,
                                                     source.Path(), directDraw, primary, flag);
        if (result != 0) {
            movie_ = nullptr;
            return 6;
        }
    } catch (...) {
        movie_ = nullptr;
        return 7;
    }
    // A success code without an object still counts as a refusal.
    return movie_ ? 0 : 6;
}

int DShowMovieObject::Play() {
    if (!movie_) return -1;
    movie_->ShowVideo(1);
    const int result = movie_->Run();
    if (window_) {
        // A player that paints by the engine gets a frame at once; otherwise the child window is
        // invalidated so that it repaints. Either is done whatever Run returned.
        if (movie_->PaintsByEngine()) {
            if (platform::HDC dc = platform::GetDC(window_)) {
                Paint(dc);
                platform::ReleaseDC(window_, dc);
            }
        } else if (platform::HWND child = platform::GetWindow(window_, platform::GW_CHILD)) {
            platform::InvalidateRect(child, nullptr, true);
        }
    }
    return result;
}

int DShowMovieObject::Pause() { return movie_ ? movie_->Pause() : -1; }

int DShowMovieObject::Resume() {
    if (!movie_) return -1;
    const int result = movie_->Resume();
    // The video is shown only after a successful resume, whereas Play shows it before running.
    if (result == 0) movie_->ShowVideo(1);
    return result;
}

int DShowMovieObject::Stop() {
    if (!movie_) return -1;
    movie_->ShowVideo(0);
    return movie_->Stop();
}

int DShowMovieObject::SetDisplayRect(const Rect& rect) {
    if (!movie_) return -1;
    const int result = SendDisplayRect(rect);
    if (result == 0) displayRect_ = rect;
    return result;
}

int DShowMovieObject::SendDisplayRect(const Rect& rect) {
    const Rect shown = display_ ? display_->PictureToWindow(rect) : rect;
    const platform::RECT r{shown.left, shown.top, shown.right, shown.bottom};
    const int result = movie_->SetDisplayRect(&r);
    // Recorded only once accepted. If the display moves the picture and the module refuses the new
    // place, the mismatch remains and the next Paint tries again.
    if (result == 0) sentRect_ = shown;
    return result;
}

void DShowMovieObject::Paint(platform::HDC dc) {
    if (!movie_) return;
    if (display_ && display_->PictureToWindow(displayRect_) != sentRect_) SendDisplayRect(displayRect_);
    movie_->Paint(dc);
}

// Without a movie the position and duration queries return 0 and leave the output unwritten, while
// the neighbouring calls return -1.
int DShowMovieObject::GetPlayPosition(int64_t* time) { return movie_ ? movie_->GetPlayPosition(time) : 0; }
int DShowMovieObject::SetPlayPosition(int64_t time) { return movie_ ? movie_->SetPlayPosition(time) : -1; }
int DShowMovieObject::QueryTimeValue(int64_t* time) { return movie_ ? movie_->GetDuration(time) : 0; }
int DShowMovieObject::QueryState(int32_t* status) { return movie_ ? movie_->GetStatus(status) : -1; }

int DShowMovieObject::SetVolume(int32_t volume) {
    if (!movie_) return -1;
    // The stored volume is held to 0 to 256, so 300 is kept as 256 and -5 as 0. It changes even if
    // the module then refuses.
    volume_ = volume <= 0 ? 0 : volume > 256 ? 256 : volume;
    return movie_->SetVolume(MovieVolumeAttenuation(volume));
}

int DShowMovieObject::SendCommand() { return movie_ ? movie_->Operation18() : -1; }
int DShowMovieObject::SetOption(int32_t value) { return movie_ ? movie_->Operation19(value) : -1; }
int DShowMovieObject::SetScalarA(double value) { return movie_ ? movie_->SetRealValue1(value) : -1; }
int DShowMovieObject::SetScalarB(double value) { return movie_ ? movie_->SetRealValue2(value) : -1; }

void DShowMovieObject::ProcessEvents() {
    if (!movie_) return;
    for (;;) {
        int32_t code = 0, param1 = 0, param2 = 0;
        uint8_t got = 0;
        movie_->NextEvent(&code, &param1, &param2, &got);
        // The loop ends only when no event is waiting, so one call handles the whole queue.
        if (!got) return;
        if (code == platform::kMovieEventEnded) {
            int32_t status = 0;
            movie_->GetStatus(&status);
            // An end event counts only while the status reads 1; in any other state it is dropped
            // and the next event is taken.
            if (status != 1) continue;
            if (!loop_) {
                movie_->Stop();
            } else if (movie_->SetPlayPosition(0) == 0) {
                movie_->Run();
            } else if (movie_->Stop() == 0) {
                movie_->Run();
            }
        } else if (code == platform::kMovieEventStopped) {
            movie_->Stop();
        }
    }
}

}  // namespace pmk
