// "movie-window.so": a windowless movie the engine paints into the game
// window's DC, stretched nearest into the display rect. A frame falling due
// asks the window for a paint, which takes the frame due at its own time. At
// the end it queues an end event and posts the notification message to the
// window.
#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <vector>

#include "platform/modules/movie/player/MoviePlayerCore.h"
#include "platform/win/Message.h"

namespace platform::movie {
namespace {

struct Event {
    int32_t code;
    int32_t param1;
    int32_t param2;
};

// mutex_ guards the notify window, rectangle, flags, frame and event queue, which the callbacks
// given to core_ share with the engine's calls. Present, Due and Ended each take it themselves, so
// no method may hold it while calling something that runs them.
class WindowMovie final : public MoviePlayerObject {
public:
    explicit WindowMovie(MovieStream* stream, HWND window) : stream_(stream), notify_(window) {}

    bool Open(const char* path) {
        if (!core_.Open(
                stream_, path, [this](const uint32_t* pixels) { Present(pixels); }, [this] { Due(); },
                [this] { Ended(); }))
            return false;
        std::lock_guard<std::mutex> lock(mutex_);
        // Present copies as many pixels as frame_ holds, so the buffer must have the movie's exact
        // size. The zero pixels paint black until a first frame arrives.
        frame_.assign(static_cast<size_t>(core_.Width()) * static_cast<size_t>(core_.Height()), 0);
        rect_ = RECT{0, 0, core_.Width(), core_.Height()};
        return true;
    }

    void Abandon() {
        // Release skips a null stream, so after a failed Open the caller still owns it.
        stream_ = nullptr;
        Release();
    }

    void Release() override {
        MovieStream* stream = stream_;
        delete this;
        if (stream) stream->Release();
    }
    void SetWindow(HWND) override {}
    void SetNotifyWindow(HWND window) override {
        std::lock_guard<std::mutex> lock(mutex_);
        notify_ = window;
    }
    int SetDisplayRect(const RECT* rect) override {
        // An empty or inverted rectangle is refused and the earlier one stays in force.
        if (!rect || rect->right <= rect->left || rect->bottom <= rect->top) return 1;
        std::lock_guard<std::mutex> lock(mutex_);
        rect_ = *rect;
        return 0;
    }
    void ShowVideo(int show) override {
        std::lock_guard<std::mutex> lock(mutex_);
        shown_ = show != 0;
    }
    int Run() override { return core_.Play(), 0; }
    int Pause() override { return core_.Pause(), 0; }
    int Resume() override { return core_.Resume(), 0; }
    int Stop() override { return core_.Stop(), 0; }
    int GetPlayPosition(int64_t* time) override {
        if (!time) return 1;
        *time = core_.PositionMs() * 10000;
        return 0;
    }
    int SetPlayPosition(int64_t time) override { return core_.Seek(time / 10000), 0; }
    int GetDuration(int64_t* time) override {
        if (!time) return 1;
        *time = core_.DurationMs() * 10000;
        return 0;
    }
    int GetStatus(int32_t* status) override {
        if (!status) return 1;
        *status = core_.Status();
        return 0;
    }
    void NextEvent(int32_t* code, int32_t* param1, int32_t* param2, uint8_t* got) override {
        std::lock_guard<std::mutex> lock(mutex_);
        // With an empty queue only got is written, as 0, and the other outputs keep their values.
        // Each pointer may be null; the event is removed even when its values are not asked for.
        if (got) *got = 0;
        if (events_.empty()) return;
        const Event e = events_.front();
        events_.pop_front();
        if (code) *code = e.code;
        if (param1) *param1 = e.param1;
        if (param2) *param2 = e.param2;
        if (got) *got = 1;
    }
    int SetVolume(int32_t attenuation) override { return core_.SetVolume(attenuation), 0; }
    int Operation18() override { return 0; }
    int Operation19(int32_t) override { return 0; }
    int SetRealValue1(double) override { return 0; }
    int SetRealValue2(double) override { return 0; }
    int GetMode() override { return 0; }
    int PaintsByEngine() override { return 1; }
    int GetWidth() override { return core_.Width(); }
    int GetHeight() override { return core_.Height(); }
    void Paint(HDC dc) override {
        if (!dc) return;
        // This must come before the lock: ShowDue may run Present, which locks mutex_, and one
        // thread cannot take a std::mutex twice.
        core_.ShowDue();
        std::lock_guard<std::mutex> lock(mutex_);
        // Cleared even when nothing gets drawn below, since Due posts no further paint message
        // while it is set.
        paintAsked_ = false;
        if (!shown_ || frame_.empty()) return;
        const int32_t w = core_.Width(), h = core_.Height();
        BITMAPINFO info{};
        info.bmiHeader.biWidth = w;
        // A negative height makes the bitmap top-down, so its first row is the top one, as in
        // frame_. Rows of 32-bit pixels need no padding, which lets a single memcpy fill it.
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biBitCount = 32;
        HDC memory = CreateCompatibleDC(nullptr);
        if (!memory) return;
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (bitmap && bits) {
            std::memcpy(bits, frame_.data(), frame_.size() * 4);
            HGDIOBJ old = SelectObject(memory, bitmap);
            // The whole frame is stretched to the rectangle's extent: {10, 20, 330, 260} draws it
            // 320 by 240 with its corner at 10, 20.
            StretchBlt(dc, rect_.left, rect_.top, rect_.right - rect_.left, rect_.bottom - rect_.top, memory, 0, 0, w,
                       h, SRCCOPY);
            // GDI does not delete a bitmap that is still selected into a DC, so the old one goes
            // back before the clean-up.
            SelectObject(memory, old);
        }
        DeleteDC(memory);
        if (bitmap) DeleteObject(bitmap);
    }
    void DisplayChanged() override {}
    bool IsSettled() override { return core_.IsSettled(); }

private:
    ~WindowMovie() = default;

    void Present(const uint32_t* pixels) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::memcpy(frame_.data(), pixels, frame_.size() * 4);
    }

    // The game paints the movie only when its window is painted: a new frame asks for that paint
    // with the paint message, one at a time.
    void Due() {
        HWND window;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // No message goes out while the movie is hidden, while an earlier request waits for
            // Paint, or without a window to send it to.
            if (!shown_ || paintAsked_ || !notify_) return;
            paintAsked_ = true;
            window = notify_;
        }
        PostMessageA(window, WM_PAINT, 0, 0);
    }

    void Ended() {
        HWND window;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Queued before the message is posted, so a window that answers it with NextEvent
            // finds the event. Without a window the event still waits in the queue.
            events_.push_back(Event{kMovieEventEnded, 0, 0});
            window = notify_;
        }
        if (window) PostMessageA(window, kMovieNotifyMessage, 0, 0);
    }

    MovieStream* stream_;
    std::mutex mutex_;
    HWND notify_;
    RECT rect_{};
    // The movie stays hidden until ShowVideo is called with a nonzero value.
    bool shown_ = false;
    bool paintAsked_ = false;  // a paint message is on its way
    std::vector<uint32_t> frame_;
    std::deque<Event> events_;
    MoviePlayerCore core_;  // last: its thread ends before the rest goes
};

}  // namespace
}  // namespace platform::movie

extern "C" {

__attribute__((visibility("default"))) uint32_t GetDllVersion() { return platform::kMovieWindowVersion; }

// Returns 0 with the movie in out, 1 when out is null or there is neither stream nor path, 2 when
// memory runs out and 3 when Open fails. The window may be null and set later through
// SetNotifyWindow.
__attribute__((visibility("default"))) int GetMovieObject(platform::MoviePlayerObject** out, platform::HWND window,
                                                          platform::MovieStream* stream, int32_t extension,
                                                          const char* path, platform::DirectDraw*,
                                                          platform::DirectDrawSurface*, uint8_t) {
    using platform::movie::WindowMovie;
    if (!out || (!stream && !path)) return 1;
    (void)extension;
    auto* movie = new (std::nothrow) WindowMovie(stream, window);
    if (!movie) return 2;
    if (!movie->Open(path)) {
        movie->Abandon();
        return 3;
    }
    *out = movie;
    return 0;
}
}
