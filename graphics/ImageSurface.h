#pragma once
// The engine's general surface: a DibSurface that records what it changed in a
// dirty-rectangle list and a modified flag, carries the loader's extra data,
// and draws other images into itself (blits).
#include <cstdint>
#include <memory>

#include "graphics/BlitTable.h"
#include "graphics/DibSurface.h"
#include "graphics/DirtyRectList.h"
#include "graphics/Kernels.h"
#include "graphics/QuadMapper.h"
#include "graphics/TvpglLibrary.h"

namespace pmk {

class CachedImage;

// What a blit without extras hands its kernel: the key of a source without one.
inline constexpr BlitExtras kNoExtras = [] {
    BlitExtras x{};
    x.key = kNoColorKey;
    return x;
}();

class ImageSurface : public DibSurface {
public:
    // Create flags.
    static constexpr int kDibSection = 1;
    static constexpr int kDirtyList = 2;
    // With kDibSection: pixels the display server reads in place, for pictures shown whole and often.
    static constexpr int kSharedPixels = 4;

    ImageSurface() = default;
    ~ImageSurface() override;

    // 0 ok; 1 bpp not 8 or 32; 2 pixels failed; 3 no memory for the dirty list.
    int Create(int32_t width, int32_t height, int bpp, int flags);
    void Destroy();
    // Flags 2 copies the source's arrangement (DC, dirty list); any other value
    // uses bit 0 only. 0 ok; 1 no source pixels; 2 create failed; 3 palette copy failed.
    int CreateCopy(const ImageSurface* source, uint8_t flags);
    // 0 ok; 1 no pixels; 2 no memory.
    int BuildRowTable();
    // DibSurface::Resize; the row table goes with the old geometry.
    int Resize(int32_t width, int32_t height) override;

    bool Fill(int r, int g, int b, const Rect* rect);
    bool FillAt(int32_t x, int32_t y, int32_t w, int32_t h, int r, int g, int b);
    bool FillArgbRect(uint32_t value, const Rect* rect);
    bool FillArgb(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t value);
    // Sets the RGB of every pixel in the rect and keeps each alpha; 32-bit only.
    bool FillRgbRect(int r, int g, int b, const Rect* rect);
    bool SetPixel(int32_t x, int32_t y, uint32_t value);
    int SetPalette(const uint32_t* source, int32_t count, int32_t start);
    bool SetPaletteEntry(int index, uint32_t colour, int push);
    bool FillPalette(uint32_t colour, int push);
    // True when copied or when the source has no palette.
    bool CopyPalette(const ImageSurface* source);

    // Blit clipping. Results: 0 something to draw (scratch rects and steps
    // written), -1 nothing, 1 neither a source nor a source rect, 2 a size
    // without a steps record. The caller's clip rect, when given, is cut to ours.
    int ClipBlit(const ImageBase* source, int32_t x, int32_t y, const Rect* sourceRect, const Size* size,
                 StretchSteps* steps, Rect* clip);
    // The same for reads right to left: destination cuts trim the source from the other side.
    int ClipBlitMirror(const ImageBase* source, int32_t x, int32_t y, const Rect* sourceRect, const Size* size,
                       StretchSteps* steps, Rect* clip);
    // Prepares the bilinear stretch; true when something is left to draw.
    bool ClipStretchSmooth(Rect* dst, Rect* src, const Rect* sourceClip, SmoothSteps* steps);

    // Plain copies. Results: 0 drawn or nothing to draw; 1 this surface has no
    // pixels or the source is null or has none; 2 an unsupported depth pair.
    int Blt(const ImageBase* source, int32_t x, int32_t y, const Rect* sourceRect, int flip);
    // A null size is this surface's width and height.
    int BltStretch(const ImageBase* source, const Size* size, int32_t x, int32_t y, const Rect* sourceRect, int flip);
    // Any image the engine holds into this surface: memory images (and pixel buffers) by Blt,
    // render targets through their canvas image, device images through their DC. 0 drawn or
    // nothing to draw; 1 no DC or pixels here, no source, an unknown kind or no device surface;
    // 2 the device surface's DC cannot be had (nothing drawn); memory paths answer Blt's code.
    int BltFromItem(const ImageBase* source, int32_t x, int32_t y, const Rect* sourceRect);
    // The same stretched to size (null: this surface's size); a device source is trimmed in
    // proportion to the clipped destination.
    int StretchBltFromItem(const ImageBase* source, const Size* size, int32_t x, int32_t y, const Rect* sourceRect);
    // Mode 0 mirrors left to right, 1 flips upside down only, anything else does both.
    int BltMirror(const ImageBase* source, int mode, int32_t x, int32_t y, const Rect* sourceRect);
    int BltMirrorStretch(const ImageBase* source, int mode, const Size* size, int32_t x, int32_t y,
                         const Rect* sourceRect);

    // Blends, both surfaces 32-bit unless noted; results as the plain copies
    // (2 also for a depth pair the blend does not draw). None of them uses the
    // source's colour key unless noted; a null size is this surface's size.
    // Over by the source alpha; the alpha byte drawn becomes 0.
    int BltAlpha(const ImageBase* source, int32_t x, int32_t y, const Rect* sourceRect, int flip);
    int BltAlphaStretch(const ImageBase* source, const Size* size, int32_t x, int32_t y, const Rect* sourceRect,
                        int flip);
    int BltAlphaMirror(const ImageBase* source, int mode, int32_t x, int32_t y, const Rect* sourceRect);
    int BltAlphaMirrorStretch(const ImageBase* source, int mode, const Size* size, int32_t x, int32_t y,
                              const Rect* sourceRect);
    // Alpha between a 32-bit image and an 8-bit plane, either way.
    int BltAlphaChannel(const ImageBase* source, int32_t x, int32_t y, const Rect* sourceRect, int flip);
    int BltAlphaChannelStretch(const ImageBase* source, const Size* size, int32_t x, int32_t y, const Rect* sourceRect,
                               int flip);
    int BltAlphaChannelMirror(const ImageBase* source, int mode, int32_t x, int32_t y, const Rect* sourceRect);
    int BltAlphaChannelMirrorStretch(const ImageBase* source, int mode, const Size* size, int32_t x, int32_t y,
                                     const Rect* sourceRect);
    // Colour only, this surface's alpha kept; key pixels skipped.
    int BltRgbOnly(const ImageBase* source, int32_t x, int32_t y, const Rect* sourceRect);
    int BltRgbOnlyStretch(const ImageBase* source, const Size* size, int32_t x, int32_t y, const Rect* sourceRect);
    // Alpha only, this surface's colour kept.
    int BltAlphaOnly(const ImageBase* source, int32_t x, int32_t y, const Rect* sourceRect);
    int BltAlphaOnlyStretch(const ImageBase* source, const Size* size, int32_t x, int32_t y, const Rect* sourceRect);

    // Opacity and weights take the low byte of each int; key pixels are
    // skipped by BltOpacity, BltWeighted and BltOp. Opacity 0 draws nothing.
    int BltOpacity(const ImageBase* source, int opacity, int32_t x, int32_t y, const Rect* sourceRect);
    int BltOpacityStretch(const ImageBase* source, int opacity, const Size* size, int32_t x, int32_t y,
                          const Rect* sourceRect);
    // Per-channel weights 0x00RRGGBB; source weights 0 draw nothing.
    int BltWeighted(const ImageBase* source, uint32_t dstWeights, uint32_t srcWeights, int32_t x, int32_t y,
                    const Rect* sourceRect);
    int BltWeightedStretch(const ImageBase* source, uint32_t dstWeights, uint32_t srcWeights, const Size* size,
                           int32_t x, int32_t y, const Rect* sourceRect);
    // Type 0 average, 1 saturating add, 2 saturating subtract; another type
    // draws nothing but marks the rectangle.
    int BltOp(int type, const ImageBase* source, int32_t x, int32_t y, const Rect* sourceRect);
    int BltOpStretch(int type, const ImageBase* source, const Size* size, int32_t x, int32_t y, const Rect* sourceRect);
    // All four channels; opacity 255 is a plain (keyed) copy.
    int BltCrossFade(const ImageBase* source, int opacity, int32_t x, int32_t y, const Rect* sourceRect);
    int BltAddOpacity(const ImageBase* source, int opacity, int32_t x, int32_t y, const Rect* sourceRect);
    int BltSubOpacity(const ImageBase* source, int opacity, int32_t x, int32_t y, const Rect* sourceRect);
    // By the source alpha times the opacity: type 0 blend, 1 add, 2 subtract;
    // another type draws nothing but marks the rectangle.
    int BltAlphaOpacity(int type, const ImageBase* source, int opacity, int32_t x, int32_t y, const Rect* sourceRect);
    int BltAlphaOpacityStretch(int type, const ImageBase* source, int opacity, const Size* size, int32_t x, int32_t y,
                               const Rect* sourceRect);
    // Source over this surface's own alpha.
    int BltAlphaOver(const ImageBase* source, int opacity, int32_t x, int32_t y, const Rect* sourceRect);
    int BltAlphaOverStretch(const ImageBase* source, int opacity, const Size* size, int32_t x, int32_t y,
                            const Rect* sourceRect);

    // Solid colours over a rect (null: the clip rect), 32-bit only; only the
    // low byte of each int counts. Pixels equal to this surface's colour key
    // are left. 0 drawn or nothing to do; 1 no pixels or not 32-bit.
    int FillBlendRect(int r, int g, int b, int opacity, const Rect* rect);
    int FillAddRect(int r, int g, int b, const Rect* rect);
    int FillSubRect(int r, int g, int b, const Rect* rect);
    // The colour through an 8-bit mask drawn at x, y: type 0 blends, 1 adds,
    // 2 subtracts, another type draws nothing but marks. 1 no pixels or no
    // mask; 2 this surface not 32-bit or the mask not 8-bit.
    int BltColorMask(int type, const ImageBase* mask, int opacity, int r, int g, int b, int32_t x, int32_t y,
                     const Rect* sourceRect);
    // A ramp from `from` to `to` across the columns (direction 0) or down the
    // rows (1); success clears the colour key. 0 drawn or empty; 1 no pixels;
    // 2 the ramp cannot be built (fewer than 2 steps); 3 another direction.
    int FillGradient(int direction, uint32_t from, uint32_t to, const Rect* rect);

    // Bilinear stretch of the source rect (null: the source's bounds) to size
    // (null: this surface's size). The same size is a copy and a shrink to
    // half or less, or a source 1 pixel wide or high, the nearest-neighbour
    // stretch; none of them uses the source's colour key. 1 nothing to read
    // or write; 2 a depth pair not drawn or no palette for an 8-bit source.
    int BltStretchSmooth(const ImageBase* source, const Size* size, int32_t x, int32_t y, const Rect* sourceRect);

    // The source through a rule as a front moves 1..255 (rule values below it
    // show) and 257..511 (rule values above it show), soft rule steps of fade;
    // 0 and 512 draw nothing, 256 shows the whole source. BltRule scales by
    // the source alpha and needs an 8-bit rule; BltRuleAlpha reads the source
    // alpha as the rule when given none. 2 not 32-bit or (BltRule) no usable
    // rule; 3 front above 512 or soft not 1..511; 4 the rule does not cover
    // the area (or, BltRuleAlpha, is not a usable 8-bit plane).
    int BltRule(const ImageBase* source, const ImageBase* rule, int opacity, int front, int soft, int32_t x, int32_t y,
                const Rect* sourceRect);
    int BltRuleAlpha(const ImageBase* source, const ImageBase* rule, int opacity, int front, int soft, int32_t x,
                     int32_t y, const Rect* sourceRect);
    // A horizontally box-blurred copy, radius up to 127 (above is 127); radius
    // 0 is a constant-opacity blend. BltHBlur at opacity 255 writes the blurred
    // alpha too; the others keep this surface's alpha. BltHBlurAlpha blends by
    // the blurred alpha times the opacity.
    int BltHBlur(const ImageBase* source, int radius, int opacity, int32_t x, int32_t y, const Rect* sourceRect);
    int BltHBlurAlpha(const ImageBase* source, int radius, int opacity, int32_t x, int32_t y, const Rect* sourceRect);

    // The source drawn through the quad mapper, both surfaces 32-bit; points
    // run top-left, top-right, bottom-left, bottom-right. A null clip is this
    // surface's clip rect; a given one is cut to it. The corners' bounds are
    // marked. 0 done or nothing drawn; 1 no pixels here, or the source null or
    // without pixels; 2 a surface not 32-bit. The source's key is honoured by
    // BltQuad; BltQuadAlpha blends by texel alpha x opacity (low byte).
    int BltQuad(ImageSurface* source, const Point dstPoints[4], const Point srcPoints[4], const Rect* clip,
                int direction);
    int BltQuadAlpha(ImageSurface* source, const Point dstPoints[4], const Point srcPoints[4], int opacity,
                     const Rect* clip, int direction);
    // A source rect (null: its clip rect) onto a quad, and a quad onto a rect
    // here (null: this clip rect, whose last column and row are not drawn).
    int BltToQuad(ImageSurface* source, const Point dstPoints[4], const Rect* sourceRect, const Rect* clip);
    int BltFromQuad(ImageSurface* source, const Point srcPoints[4], const Rect* dstRect, const Rect* clip);
    // The source rect (null: the whole source) scaled (16.16) and turned by
    // angle (512 a turn) about a pivot at x, y plus 0 top-left, 1 top-right,
    // 2 bottom-left, 3 bottom-right, 4 centre of the scaled rect. 1 also
    // without trigonometric tables; else as BltToQuad / BltQuadAlpha.
    int BltRotate(ImageSurface* source, int pivot, int32_t x, int32_t y, int angle, int32_t scale,
                  const Rect* sourceRect, const Rect* clip);
    int BltRotateAlpha(ImageSurface* source, int pivot, int32_t x, int32_t y, int angle, int32_t scale, int opacity,
                       const Rect* sourceRect, const Rect* clip);

    // In-place filters over a rect (null: the clip rect), cut to the clip rect.
    // On 8-bit surfaces the colour filters recolour the palette (no rect may
    // be given) and mark the whole image. Levels and multipliers are read as
    // unsigned 16 bits, offsets as signed 16 bits.
    // Level 0..510, 255 unchanged; 8-bit levels work from the palette saved at
    // the first call, so they do not compound. False: no pixels, level above
    // 510, empty rect, 8-bit with a rect, without a palette or without memory.
    bool AdjustBrightness(int level, const Rect* rect);
    // 0 done or empty; 1 no pixels; 3 a rect on 8-bit (no palette: 0, left).
    int Grayscale(const Rect* rect);
    // Multipliers 0..256 (128 unchanged), offsets -255..255. 0 done or empty;
    // 1 no pixels or 8-bit without a palette; 2 a rect on 8-bit; 3 out of range.
    int AdjustColor(int rMul, int gMul, int bMul, int rAdd, int gAdd, int bAdd, const Rect* rect);
    // Mode 0 colour, 1 all bits, else alpha only (8-bit: the index bytes).
    // 0 done or empty; 1 no pixels or 8-bit mode 0 without a palette; 2 a rect
    // on 8-bit with mode 0.
    int Invert(int mode, const Rect* rect);
    // 0 done or empty; 1 no pixels; 2 rect under 4 x 4; 3 no memory.
    int Blur(int mode, const Rect* rect);
    // Anchor 1..4 fits the grid to a corner or edge, else centred. 0 done,
    // empty or a block under 2 (nothing drawn); 1 no pixels.
    int Mosaic(int blockSize, int anchor, const Rect* rect);
    // The alpha bytes (8-bit: the pixel bytes); neither marks anything.
    // Level 0..511, 255 and 256 unchanged, 511 makes 255.
    bool AdjustAlpha(int level, const Rect* rect);
    // Each byte becomes clamp(add + ((mul * v) >> 7)); mul 0..256, add -255..255.
    bool AdjustAlphaLevels(int mul, int add, const Rect* rect);

    // Images from files or memory, decoded by gImageLoaderManager (code in
    // graphics/ImageSurfaceLoad.cpp). LoadImage and LoadImage8 re-create the
    // surface at the image's size (32-bit or 8-bit); 0 loaded, else the
    // manager's code or 1 no manager, 4 name not resolved, 6 surface not
    // created, 9 rows not converted, 10 (LoadImage8: 5) other failure.
    int LoadImage(const char* name, const void* bytes, uint32_t size, int flags);
    int LoadImage8(const char* name, const void* bytes, uint32_t size, int flags);
    // Decodes into the pixels the surface has, at x, y. 0 drawn; -1 outside the
    // clip rect; 1 no pixels; 2 nothing to read; 3 no manager or decoding
    // failed; 4 rows not converted or no palette memory; 5 other failure.
    int DrawImageFile(const char* name, const void* bytes, uint32_t size, int32_t x, int32_t y, uint8_t replacePalette);
    // -4 no pixels; 1 no manager; else the manager's save result.
    int SaveImage(const char* name, int32_t option, int32_t typeId);
    // 8 <-> 32 bits in place. 0 ok; 1 no pixels; 2 same or unknown depth; 3 no memory.
    int ConvertDepth(int bpp);

    // Requests handed to the pixel-operation library as they stand; after a
    // call that succeeded the rect it reports is marked. Codes: 1 nothing to
    // draw on or with; 2 a depth the call does not take, or no library; 3 the
    // library refused (TvpglOp14 and TvpglOp16: 1 no pixels or no library, 2
    // refused); the bool forms are false for any of them.
    int TvpglOp5(int a, int opacity, TvpglWord c, const Rect* p);
    int TvpglOp7(int a, const Rect* p);
    int TvpglBlend(const ImageBase* source, int type, int opacity, TvpglWord extra, int32_t x, int32_t y,
                   const Rect* sourceRect);
    // The stretch's own order puts the size and place first: type, filter,
    // opacity and extra come last there.
    int TvpglOp10(const ImageBase* source, int type, int filter, int opacity, TvpglWord extra, const Size* size,
                  int32_t x, int32_t y, const Rect* sourceRect);
    int TvpglOp11(const ImageBase* source, const double* corners, const Rect* sourceRect, int type, int filter,
                  int opacity, int clear, uint32_t clearColour, TvpglWord reserved, const Rect* clearRect);
    int TvpglOp12(const ImageBase* source, const double* matrix, const Rect* sourceRect, int type, int filter,
                  int opacity, int clear, uint32_t clearColour, TvpglWord reserved, const Rect* clearRect);
    int TvpglOp13(int a, int b, const Rect* p, TvpglWord c);
    int TvpglOp14(const Rect* p);
    int TvpglOp16(const Rect* p);
    bool TvpglOp21(int flag);
    bool TvpglOp23(TvpglWord a);
    bool TvpglOp24(TvpglWord a);
    int TvpglOp25(const ImageBase* from, const ImageBase* to, int opacity, TvpglWord reserved, int32_t x, int32_t y,
                  int32_t width, int32_t height, int32_t fromX, int32_t fromY, int32_t toX, int32_t toY);
    // The rule is an 8-bit image: 1 when it is missing, 2 when it is not 8-bit.
    int TvpglOp26(const ImageBase* from, const ImageBase* to, const ImageBase* rule, int threshold, int soft,
                  TvpglWord reserved, int32_t x, int32_t y, int32_t width, int32_t height, int32_t fromX, int32_t fromY,
                  int32_t toX, int32_t toY, int32_t ruleX, int32_t ruleY);
    // Marks the rect the library reports its last call changed.
    void MarkLibraryRect();

    // Adds the rect to the active dirty list (when recording) and sets the modified flag.
    void MarkChanged(const Rect& rect) {
        if (activeDirty_) activeDirty_->Add(rect);
        modified_ = 1;
    }
    void MarkWholeImage() { MarkChanged(Rect{0, 0, width_, height_}); }

    bool IsModified() const { return modified_ != 0; }
    void SetModified(bool modified) { modified_ = modified ? 1 : 0; }
    bool HasAlpha() const { return hasAlpha_ != 0; }
    void SetHasAlpha(bool hasAlpha) { hasAlpha_ = hasAlpha ? 1 : 0; }
    DirtyRectList* GetOwnedDirtyList() const { return ownedDirty_; }
    DirtyRectList* GetActiveDirtyList() const { return activeDirty_; }
    // Null suspends dirty recording; the owned list resumes it.
    void SetActiveDirtyList(DirtyRectList* list) { activeDirty_ = list; }
    uint8_t* const* GetRowTable() const { return rowTable_; }
    // Takes ownership of the loader's extra data block.
    void SetExtraData(std::unique_ptr<uint8_t[]> data, uint32_t size);
    const uint8_t* GetExtraData() const { return extraData_; }
    uint32_t GetExtraDataSize() const { return extraDataSize_; }
    uint32_t* GetSavedPalette() const { return savedPalette_; }
    void SetSavedPalette(std::unique_ptr<uint32_t[]> palette);
    const Rect& ScratchSource() const { return scratchSrc_; }
    const Rect& ScratchDestination() const { return scratchDst_; }

private:
    int LoadImageAs(bool eightBit, const char* name, const void* bytes, uint32_t size, int flags);
    int CopyCachedImage(bool eightBit, CachedImage* image, int flags);
    int DrawOzgFast(const uint8_t* data, uint32_t size, uint8_t replacePalette);
    int DrawCachedImage(CachedImage* image, int32_t x, int32_t y, uint8_t replacePalette);
    int ClipBlitRead(const ImageBase* source, int32_t x, int32_t y, const Rect* sourceRect, const Size* size,
                     StretchSteps* steps, Rect* clip, bool mirror, bool flip);
    int CopyBlit(const ImageBase* source, const Size* size, int32_t x, int32_t y, const Rect* sourceRect, bool mirror,
                 bool flip, bool useKey = true);
    int CopyBlitCut(const ImageBase* source, const Size* size, int32_t x, int32_t y, const Rect* sourceRect,
                    bool mirror, bool flip, bool useKey);
    // A blend of the table: depths from the key, the source's colour key used
    // when keyed is asked for and the source has one. A null kernel looks the
    // key up; drawn false only marks what would have been drawn.
    int TableBlit(const BlitKey& key, const ImageBase* source, const Size* size, int32_t x, int32_t y,
                  const Rect* sourceRect, bool flip, const BlitExtras& extras, BlitKernel kernel = nullptr,
                  bool drawn = true);
    // TableBlit for a blend that takes no extras, unflipped and without a size;
    // its own path is for a plain source without a colour key.
    // The key is a constant, so the kernel's slot and the depth tests fold away.
    template <BlitKey Key>
    int BareBlit(const ImageBase* source, int32_t x, int32_t y, const Rect* sourceRect);
    // The same for any source and any cut; TableBlit's own path is the blit that needs none.
    int TableBlitCut(const BlitKey& key, const ImageBase* source, const Size* size, int32_t x, int32_t y,
                     const Rect* sourceRect, bool flip, BlitExtras extras, BlitKernel kernel, bool drawn);
    int FillArithmetic(BlitOp op, uint32_t colour, const Rect* rect);
    // The whole blit handed to the library: 2 when it refuses, else 0 with its rect marked.
    int LibraryBlit(const ImageBase* source, int32_t x, int32_t y, const Rect* sourceRect, int type, int opacity);
    int LibraryStretch(const ImageBase* source, const Size* size, int32_t x, int32_t y, const Rect* sourceRect,
                       int type, int opacity);
    // The rotation handed to the library with corners turned in doubles.
    int LibraryRotate(const ImageSurface* source, int pivot, int32_t x, int32_t y, int angle, int32_t scale,
                      const Rect* sourceRect, int type, int opacity);
    int RuleBlit(bool alpha, const ImageBase* source, const ImageBase* rule, int opacity, int front, int soft,
                 int32_t x, int32_t y, const Rect* sourceRect);
    int BlurBlit(bool alpha, const ImageBase* source, int radius, int opacity, int32_t x, int32_t y,
                 const Rect* sourceRect);
    // Runs the kernel over the clipped scratch rectangles and marks them.
    // Checks and the clip of the quad blits; false with the result set.
    bool PrepareQuad(const ImageSurface* source, const Rect* clip, Rect* area, int* result) const;
    void MarkQuad(const Point points[4], const Rect& area);
    void RunClipped(BlitKernel kernel, const uint8_t* srcBits, Skip srcPitch, uint8_t srcBpp, bool stretched,
                    bool mirror, bool flip, const BlitExtras& extras);
    // The clip of an unstretched, upright, unmirrored blit that lies wholly
    // inside both clip rects, the source read directly: true with the scratch
    // rects written; false (nothing written) when an edge would be cut or
    // nothing is drawn, for ClipBlitRead to decide.
    bool ClipContained(const DibSurface& source, int32_t x, int32_t y, const Rect* sourceRect);

    uint32_t* savedPalette_ = nullptr;
    uint8_t hasAlpha_ = 0;
    uint8_t modified_ = 0;
    DirtyRectList* ownedDirty_ = nullptr;
    DirtyRectList* activeDirty_ = nullptr;
    uint8_t** rowTable_ = nullptr;
    uint8_t* extraData_ = nullptr;
    uint32_t extraDataSize_ = 0;
    Rect scratchSrc_;
    Rect scratchDst_;
};

// Sets the alpha byte of every pixel of a 32-bit surface and keeps the colour;
// nothing is marked. Other depths and surfaces without pixels are left alone.
void SetSurfaceAlpha(ImageSurface* surface, uint8_t alpha);

}  // namespace pmk
