#pragma once
// A movie drawn as a sprite of a layer: the sprite-variant module decodes
// into two 32-bit frame buffers and the layer blends the one the control
// names through the pixel-operation library. The module's thread writes only
// the buffer not shown, under its lock, and calls SetDirty; everything else
// runs on the game thread.
#include <cstdint>

#include "display/scene/Drawable.h"
#include "graphics/PixelBuffer.h"
#include "platform/modules/movie/MovieModule.h"

namespace pmk {

class FileManager;

// A frame buffer as the module sees it.
class MovieFrameBufferAdapter final : public platform::MovieFrameBuffer {
public:
    explicit MovieFrameBufferAdapter(PixelBuffer* buffer) : buffer_(buffer) {}
    bool Create(int32_t width, int32_t height) override { return buffer_->Create(width, height, 32) == 0; }
    uint8_t* Row(int32_t y) override { return buffer_->GetRowPointer(y); }
    void Lock() override { buffer_->Lock().Lock(); }
    void Unlock() override { buffer_->Lock().Unlock(); }

private:
    PixelBuffer* buffer_;
};

class DShowSpriteMovie : public Drawable, public platform::MovieSprite {
public:
    DShowSpriteMovie();
    ~DShowSpriteMovie() override;

    // 0 opened; 1 no module; 2 no name, file manager or pixel-operation
    // library; 3 archived with an unknown extension; 4 not found; 6 the
    // factory refused; 7 it threw.
    int Open(const char* name, int32_t x, int32_t y, FileManager* files);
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

    void SetDirty(bool dirty) override { Drawable::SetDirty(dirty); }
    int32_t GetWidth() const override { return sourceRect_.Width(); }
    int32_t GetHeight() const override { return sourceRect_.Height(); }
    int GetKind() const override { return kMovieSprite; }
    int SetBlendMode(int mode) override;
    bool SetPosition(int32_t x, int32_t y) override;
    bool MoveBy(int32_t dx, int32_t dy) override;
    // (0, 0) returns to the natural size; a side of 0 or less takes the natural one.
    bool SetStretchSize(int32_t w, int32_t h) override;
    bool SetStretchSizeAndPosition(int32_t w, int32_t h, int32_t x, int32_t y) override;
    bool InvalidateImageRect(Rect* rect) override;
    bool HitTest(int32_t x, int32_t y, bool testPixel) const override;
    bool Intersects(const Drawable* other) const override;
    const Rect* GetBoundsPtr() const override { return &bounds_; }
    void GetBounds(Rect* out) const override { *out = bounds_; }
    // 0 drawn or hidden; 1 no target or closed; 3 the library's blit failed.
    int Draw(ImageSurface* target, Rect* out) override;
    // Also acts once on each arrival at the end: Play when looping, else Stop.
    void DrawClipped(ImageSurface* target, const Rect& clip) override;
    void Reset() override { Close(); }

    platform::MovieControl* GetControl() const { return control_; }
    PixelBuffer& GetFrameBuffer(int index) { return frames_[index & 1]; }
    const Rect& GetSourceRect() const { return sourceRect_; }
    bool GetLoop() const { return loop_ != 0; }
    void SetLoop(bool loop) { loop_ = loop ? 1 : 0; }
    bool IsEndHandled() const { return endHandled_ != 0; }
    int32_t GetVolume() const { return volume_; }
    int32_t GetStretchWidth() const { return stretchWidth_; }
    int32_t GetStretchHeight() const { return stretchHeight_; }

private:
    void UpdateBounds();
    // The blit of buffer i under its lock; the hook's result.
    int Blit(ImageSurface* target, int32_t x, int32_t y, const Rect& source, bool stretched);
    void HandleEnd();

    PixelBuffer frames_[2];
    MovieFrameBufferAdapter frameAdapters_[2]{MovieFrameBufferAdapter(&frames_[0]),
                                              MovieFrameBufferAdapter(&frames_[1])};
    platform::MovieControl* control_ = nullptr;
    uint8_t loop_ = 0;
    uint8_t endHandled_ = 0;
    int32_t volume_ = 256;
    Rect sourceRect_;
    Rect bounds_;
    int32_t stretchWidth_ = 0;
    int32_t stretchHeight_ = 0;
};

}  // namespace pmk
