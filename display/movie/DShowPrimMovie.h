#pragma once
// A movie drawn as a render item: the primitive-variant module decodes into
// two DirectDraw surfaces held by display resources, and every frame the
// item blits the one the control names onto the back surface. The module's
// thread writes a surface only under its holder's lock, which the blits take too.
#include <cstdint>

#include "display/device/ComResourceHolder.h"
#include "display/items/RenderItem.h"
#include "platform/modules/movie/MovieModule.h"

namespace pmk {

class FileManager;
class MovieResourceDisplay;

// A frame surface holder as the module sees it.
class MovieSurfaceHolderAdapter final : public platform::MovieSurfaceHolder {
public:
    explicit MovieSurfaceHolderAdapter(ComResourceHolder** holder) : holder_(holder) {}
    bool Create(int32_t width, int32_t height) override { return *holder_ && (*holder_)->Create(width, height) == 0; }
    platform::DirectDrawSurface* GetSurface() override { return *holder_ ? (*holder_)->GetDirectDrawSurface() : nullptr; }
    void Lock() override { (*holder_)->Lock().Lock(); }
    void Unlock() override { (*holder_)->Lock().Unlock(); }

private:
    ComResourceHolder** holder_;
};

class DShowPrimMovie : public RenderItem {
public:
    static constexpr int kPrimMovie = 3;

    DShowPrimMovie();
    ~DShowPrimMovie() override;

    // 0 opened; 1 no module; 2 no display, name or file manager; 3 archived
    // with an unknown extension; 4 not found; 5 a frame surface was not made;
    // 6 the factory refused; 7 it threw.
    int Open(MovieResourceDisplay* display, const char* name, int32_t x, int32_t y, FileManager* files);
    void Close();
    int Play();
    int Pause();
    int Resume();
    int Stop();
    int GetPlayPosition(int64_t* time);
    int SetPlayPosition(int64_t time);
    int QueryTimeValue(int64_t* time);
    int QueryState(int32_t* status);
    int SetVolume(int32_t volume);
    int SetScalarA(double value);
    int SetScalarB(double value);

    int GetKind() const override { return kPrimMovie; }
    int32_t GetX() const override { return x_; }
    int32_t GetY() const override { return y_; }
    void SetPosition(int32_t x, int32_t y) override { x_ = x, y_ = y; }
    void SetStretchSize(int32_t w, int32_t h) override { stretchWidth_ = w, stretchHeight_ = h; }
    void SetStretchSizeAndPosition(int32_t w, int32_t h, int32_t x, int32_t y) override;
    void MoveBy(int32_t dx, int32_t dy) override { x_ += dx, y_ += dy; }
    bool HitTest(int32_t x, int32_t y, bool testPixel) const override;
    bool Intersects(const RenderItem* other) const override;
    bool GetBounds(Rect* out) const override;
    // 0 drawn or hidden; 1 no target, clip or control; 2 the stretched blit
    // failed; 3 the plain one failed. Also acts once on each arrival at the end.
    int Render(platform::DirectDrawSurface* target, const Rect* clip, Display* display) override;
    int Restore() override { return 0; }

    platform::MovieControl* GetControl() const { return control_; }
    ComResourceHolder* GetFrameSurface(int index) const { return surfaces_[index & 1]; }
    MovieResourceDisplay* GetDisplay() const { return display_; }
    int32_t GetMovieWidth() const { return movieWidth_; }
    int32_t GetMovieHeight() const { return movieHeight_; }
    const Rect& GetSourceRect() const { return sourceRect_; }
    bool GetLoop() const { return loop_ != 0; }
    void SetLoop(bool loop) { loop_ = loop ? 1 : 0; }
    bool IsEndHandled() const { return endHandled_ != 0; }
    int32_t GetVolume() const { return volume_; }

private:
    void HandleEnd();

    MovieResourceDisplay* display_ = nullptr;
    ComResourceHolder* surfaces_[2] = {};
    MovieSurfaceHolderAdapter surfaceAdapters_[2]{MovieSurfaceHolderAdapter(&surfaces_[0]),
                                                  MovieSurfaceHolderAdapter(&surfaces_[1])};
    platform::MovieControl* control_ = nullptr;
    uint8_t loop_ = 0;
    uint8_t endHandled_ = 0;
    int32_t movieWidth_ = 0;
    int32_t movieHeight_ = 0;
    int32_t volume_ = 256;
    Rect sourceRect_;
    int32_t x_ = 0;
    int32_t y_ = 0;
    int32_t stretchWidth_ = 0;
    int32_t stretchHeight_ = 0;
};

}  // namespace pmk
