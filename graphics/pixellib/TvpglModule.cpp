// The pixel-operation library "tvpgl.dll". Its routines draw with the
// engine's own kernels, which the module takes from the executable when it
// loads; the kernel variant follows the CPU block GetLibrary is given, so a
// routine gives the pixels the engine's own path gives on the same processor.
#include <algorithm>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <new>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "framework/core/CpuInfo.h"
#include "graphics/BlendTables.h"
#include "graphics/BlitTable.h"
#include "graphics/ImageSurface.h"
#include "graphics/PixelBuffer.h"
#include "graphics/QuadMapper.h"
#include "graphics/TvpglLibrary.h"
#include "resources/PluginModuleApi.h"

namespace pmk {
namespace {

// Word 1 points here: the rect the last call changed.
Rect gLastRect;
TvpglRowKernel gCopy = nullptr;
const BlitTable* gTable = nullptr;
bool gSimd = false;
// Word 10's bilinear stretches go through this image, kept between calls. It
// comes with the first record and goes with the last: the words reach it and
// the table through the globals, so a record destroyed while another is alive
// must leave both valid.
ImageSurface* gScratch = nullptr;
int gLibraries = 0;

// Nothing to destroy at exit, so a record destroyed late still finds them.
static_assert(std::is_trivially_destructible_v<BlitTable>);
const BlitTable& TableFor(bool simd) {
    static const BlitTable plain(false), fast(true);
    return simd ? fast : plain;
}

uint8_t DepthOf(const ImageBase* image) {
    // The exact-type test spares the usual image a dynamic_cast on every draw.
    if (image) {
        const std::type_info& type = typeid(*image);
        if (type == typeid(ImageSurface) || type == typeid(DibSurface))
            return static_cast<const DibSurface*>(image)->GetBitsPerPixel();
    }
    if (const auto* dib = dynamic_cast<const DibSurface*>(image)) return dib->GetBitsPerPixel();
    if (const auto* buffer = dynamic_cast<const PixelBuffer*>(image)) return buffer->GetBitsPerPixel();
    return 0;
}

bool Has32(const ImageSurface* dst) { return dst && dst->GetBits() && dst->GetBitsPerPixel() == 32; }

uint8_t* At(const ImageBase* image, int32_t x, int32_t y, int bytes) {
    return image->GetBits() + static_cast<ptrdiff_t>(y) * image->GetPitch() + static_cast<ptrdiff_t>(x) * bytes;
}

// The bytes a w x h area at x, y of an image spans, whichever way its rows run.
struct ByteSpan {
    uintptr_t lo, hi;
    bool Meets(const ByteSpan& o) const { return lo < o.hi && o.lo < hi; }
};
ByteSpan SpanOf(const ImageBase* image, int32_t x, int32_t y, int32_t w, int32_t h, int bytes = 4) {
    const auto first = reinterpret_cast<uintptr_t>(At(image, x, y, bytes));
    const auto last = reinterpret_cast<uintptr_t>(At(image, x, y + h - 1, bytes));
    const uintptr_t run = static_cast<uintptr_t>(w) * static_cast<uintptr_t>(bytes);
    return ByteSpan{std::min(first, last), std::max(first, last) + run};
}
ByteSpan WholeSpan(const ImageBase* image) {
    return SpanOf(image, 0, 0, image->GetWidth(), image->GetHeight(), DepthOf(image) / 8);
}

// The caller's rect cut to the clip rect, or the clip rect; false when empty.
bool FillArea(const ImageBase* dst, const Rect* rect, Rect* area) {
    if (!rect) {
        *area = *dst->GetClipRectPtr();
        return !area->IsEmpty();
    }
    *area = *rect;
    return dst->ClipToClipRect(area);
}

uint32_t From565(uint16_t v) {
    const uint32_t r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
    return 0xFF000000u | ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
}

// The blend a type draws; Count for a type the library refuses.
BlitOp OpOfType(int type, uint8_t opacity) {
    switch (static_cast<uint8_t>(type)) {
    case 0: return opacity == 255 ? BlitOp::Copy : BlitOp::Opacity;
    case 2: return BlitOp::BlendAlphaOpacity;
    case 3: return BlitOp::AlphaOver;
    case 4: return BlitOp::AddOpacity;
    case 5: return BlitOp::SubOpacity;
    default: return BlitOp::Count;
    }
}

// Word 9's drawing, and word 10's with a size: clip as the engine's blits do,
// then run the type's kernel. 16-bit sources (movie frames) are widened first.
int Draw(ImageSurface* dst, const ImageBase* src, uint8_t srcBpp, const Size* size, int32_t x, int32_t y,
         const Rect* srcRect, int type, int opacity) {
    const uint8_t o = static_cast<uint8_t>(opacity);
    const BlitOp op = OpOfType(type, o);
    if (op == BlitOp::Count) return 1;
    if (o == 0) return 0;
    // Only the constant-opacity type honours the source's key, as BltOpacity does.
    uint32_t key = static_cast<uint8_t>(type) == 0 ? src->GetColorKey() : kNoColorKey;
    const bool stretched = size != nullptr;
    const BlitKernel kernel = gTable->Find(BlitKey{op, 32, 32, key != kNoColorKey, false, stretched});
    if (!kernel) return 1;
    StretchSteps steps{};
    const int clipped = dst->ClipBlit(src, x, y, srcRect, size, &steps, nullptr);
    if (clipped < 0) return 0;
    if (clipped != 0) return 1;
    const Rect s = dst->ScratchSource();
    const Rect t = dst->ScratchDestination();
    const int32_t w = t.Width(), h = t.Height();
    const uint8_t* from = nullptr;
    Skip pitch = src->GetPitch();
    std::vector<uint32_t> wide;
    if (srcBpp == 16) {
        const int32_t sw = s.Width(), sh = s.Height();
        wide.resize(static_cast<size_t>(sw) * static_cast<size_t>(sh));
        for (int32_t row = 0; row < sh; ++row) {
            const uint8_t* line = At(src, s.left, s.top + row, 2);
            for (int32_t col = 0; col < sw; ++col) {
                uint16_t v;
                std::memcpy(&v, line + 2 * col, 2);
                wide[static_cast<size_t>(row) * sw + col] = From565(v);
            }
        }
        if (key != kNoColorKey) key = From565(static_cast<uint16_t>(key));
        from = reinterpret_cast<const uint8_t*>(wide.data());
        pitch = Skip{sw} * 4;
    } else {
        from = At(src, s.left, s.top, 4);
    }
    uint8_t* to = At(dst, t.left, t.top, 4);
    const Skip dstSkip = dst->GetPitch() - Skip{w} * 4;
    const Skip srcStep = stretched ? pitch : pitch - Skip{w} * 4;
    if (op == BlitOp::Copy && !stretched && key == kNoColorKey && gCopy) {
        gCopy(to, from, dstSkip, srcStep, w, h);
    } else {
        BlitExtras extras{};
        extras.steps = &steps;
        extras.key = key;
        extras.value = o;
        extras.opacityRow = gMulTable[o];
        kernel(to, from, dstSkip, srcStep, w, h, extras);
    }
    gLastRect = t;
    return 0;
}

// Word 2.
bool Fill32(DibSurface* dst, uint32_t colour, const Rect* rect) {
    gLastRect = {};
    if (!dst || !dst->GetBits() || dst->GetBitsPerPixel() != 32) return false;
    Rect area;
    if (!FillArea(dst, rect, &area)) return true;
    const int32_t w = area.Width();
    KernelFillArgb32(At(dst, area.left, area.top, 4), dst->GetPitch() - Skip{w} * 4, w, area.Height(), colour);
    gLastRect = area;
    return true;
}

// Word 3.
bool Fill8(DibSurface* dst, uint32_t index, const Rect* rect) {
    gLastRect = {};
    if (!dst || !dst->GetBits() || dst->GetBitsPerPixel() != 8) return false;
    Rect area;
    if (!FillArea(dst, rect, &area)) return true;
    for (int32_t y = area.top; y < area.bottom; ++y)
        std::memset(At(dst, area.left, y, 1), static_cast<int>(index & 0xFF), static_cast<size_t>(area.Width()));
    gLastRect = area;
    return true;
}

// Word 4: a colour blended over the rect, pixels equal to the surface's key left.
bool FillBlend(ImageSurface* dst, uint32_t colour, int opacity, const Rect* rect) {
    gLastRect = {};
    if (!Has32(dst)) return false;
    const uint8_t o = static_cast<uint8_t>(opacity);
    Rect area;
    if (o == 0 || !FillArea(dst, rect, &area)) return true;
    const uint32_t key = dst->GetColorKey();
    const BlitKernel fill = gTable->Find(BlitKey{BlitOp::FillBlend, 32, 0, key != kNoColorKey, false, false});
    BlitExtras extras{};
    extras.value = colour & 0x00FFFFFF;
    extras.opacity = o;
    extras.key = key;
    const int32_t w = area.Width();
    fill(At(dst, area.left, area.top, 4), nullptr, dst->GetPitch() - Skip{w} * 4, 0, w, area.Height(), extras);
    gLastRect = area;
    return true;
}

// Word 9.
int Blend(ImageSurface* dst, const ImageBase* src, int32_t x, int32_t y, const Rect* srcRect, int type, int opacity,
          TvpglWord) {
    gLastRect = {};
    if (!Has32(dst) || !src || !src->GetBits()) return 1;
    const uint8_t bpp = DepthOf(src);
    if (bpp != 32 && bpp != 16) return 1;
    return Draw(dst, src, bpp, nullptr, x, y, srcRect, type, opacity);
}

// Words 10 and 34: nearest-neighbour stretch when the filter's low nibble is
// 0, else bilinear into a scratch image that is then blended by type.
int Stretch(ImageSurface* dst, const ImageBase* src, const Size* size, int32_t x, int32_t y, const Rect* srcRect,
            int type, int filter, int opacity, TvpglWord) {
    gLastRect = {};
    if (!Has32(dst) || !src || !src->GetBits()) return 1;
    const uint8_t bpp = DepthOf(src);
    if (bpp != 32 && bpp != 16) return 1;
    const Size whole{dst->GetWidth(), dst->GetHeight()};
    const Size target = size ? *size : whole;
    if ((filter & 0x0F) == 0) return Draw(dst, src, bpp, &target, x, y, srcRect, type, opacity);
    const BlitOp op = OpOfType(type, static_cast<uint8_t>(opacity));
    if (op == BlitOp::Count || bpp != 32) return 1;
    if (target.width <= 0 || target.height <= 0 || static_cast<uint8_t>(opacity) == 0) return 0;
    // The stretch writes every pixel of its target when the source rect lies
    // inside the source's clip; otherwise the parts it leaves must read 0.
    Rect s;
    if (srcRect)
        s = *srcRect;
    else
        src->GetBounds(&s);
    const Rect& sourceClip = *src->GetClipRectPtr();
    const bool covered = s.left < s.right && s.top < s.bottom && s.left >= sourceClip.left &&
                         s.top >= sourceClip.top && s.right <= sourceClip.right && s.bottom <= sourceClip.bottom;
    // A copy wholly inside the destination's clip is the stretch itself, drawn in place.
    const Rect& clip = *dst->GetClipRectPtr();
    const Rect placed{x, y, static_cast<int32_t>(int64_t{x} + target.width),
                      static_cast<int32_t>(int64_t{y} + target.height)};
    if (op == BlitOp::Copy && covered && int64_t{x} + target.width <= clip.right &&
        int64_t{y} + target.height <= clip.bottom && x >= clip.left && y >= clip.top &&
        !WholeSpan(dst).Meets(WholeSpan(src))) {
        // Words leave the marking of what changed to their callers.
        DirtyRectList* const recording = dst->GetActiveDirtyList();
        const bool modified = dst->IsModified();
        dst->SetActiveDirtyList(nullptr);
        const int drawn = dst->BltStretchSmooth(src, &target, x, y, srcRect);
        dst->SetActiveDirtyList(recording);
        dst->SetModified(modified);
        if (drawn != 0) return 1;
        gLastRect = placed;
        return 0;
    }
    if (!gScratch) return 1;
    ImageSurface& scratch = *gScratch;
    if (scratch.GetBits() == nullptr || scratch.GetWidth() != target.width || scratch.GetHeight() != target.height) {
        if (scratch.Create(target.width, target.height, 32, 0) != 0) return 1;
    } else if (!covered) {
        KernelFillArgb32(scratch.GetBits(), scratch.GetPitch() - Skip{target.width} * 4, target.width, target.height,
                         0);
    }
    if (scratch.BltStretchSmooth(src, &target, 0, 0, srcRect) != 0) return 1;
    return Draw(dst, &scratch, 32, nullptr, x, y, nullptr, type, opacity);
}

// Words 11 and 12: the source rect mapped onto a parallelogram by the quad
// mapper, after the clear rect (null: the clip rect) is filled when asked.
// Type 0 at opacity 255 copies, type 2 blends by texel alpha x opacity; the
// mapper samples the nearest texel whatever the filter.
int MapOnto(ImageSurface* dst, const ImageBase* src, const Rect* srcRect, int type, int opacity, int clear,
            uint32_t clearColour, const Rect* clearRect,
            const std::function<int(ImageSurface*, QuadBlend, Rect*)>& map) {
    gLastRect = {};
    const auto* source = dynamic_cast<const ImageSurface*>(src);
    if (!Has32(dst) || !source || !source->GetBits() || source->GetBitsPerPixel() != 32) return 1;
    const uint8_t o = static_cast<uint8_t>(opacity);
    QuadBlend blend;
    if (static_cast<uint8_t>(type) == 0 && o == 255)
        blend = QuadBlend::Copy;
    else if (static_cast<uint8_t>(type) == 2)
        blend = QuadBlend::Alpha;
    else
        return 1;
    Rect cleared{};
    if (clear != 0 && FillArea(dst, clearRect, &cleared)) {
        const int32_t w = cleared.Width();
        KernelFillArgb32(At(dst, cleared.left, cleared.top, 4), dst->GetPitch() - Skip{w} * 4, w, cleared.Height(),
                         clearColour);
    }
    Rect mapped{};
    const int result = map(const_cast<ImageSurface*>(source), blend, &mapped);
    if (cleared.IsEmpty())
        gLastRect = mapped;
    else if (mapped.IsEmpty())
        gLastRect = cleared;
    else
        gLastRect = Rect{std::min(cleared.left, mapped.left), std::min(cleared.top, mapped.top),
                         std::max(cleared.right, mapped.right), std::max(cleared.bottom, mapped.bottom)};
    return result == 0 ? 0 : 1;
}

int Map(ImageSurface* dst, const ImageBase* src, const double* corners, const Rect* srcRect, int type, int, int opacity,
        int clear, uint32_t clearColour, TvpglWord, const Rect* clearRect) {
    if (!corners) {
        gLastRect = {};
        return 1;
    }
    const PointD points[3] = {{corners[0], corners[1]}, {corners[2], corners[3]}, {corners[4], corners[5]}};
    return MapOnto(dst, src, srcRect, type, opacity, clear, clearColour, clearRect,
                   [&](ImageSurface* source, QuadBlend blend, Rect* changed) {
                       return MapRectToParallelogram(dst, source, srcRect, points, blend, static_cast<uint8_t>(opacity),
                                                     nullptr, changed);
                   });
}

int Affine(ImageSurface* dst, const ImageBase* src, const double* matrix, const Rect* srcRect, int type, int,
           int opacity, int clear, uint32_t clearColour, TvpglWord, const Rect* clearRect) {
    if (!matrix) {
        gLastRect = {};
        return 1;
    }
    return MapOnto(dst, src, srcRect, type, opacity, clear, clearColour, clearRect,
                   [&](ImageSurface* source, QuadBlend blend, Rect* changed) {
                       return MapRectByMatrix(dst, source, srcRect, matrix, blend, static_cast<uint8_t>(opacity),
                                              nullptr, changed);
                   });
}

// Word 13: box blur over the rect (null: the clip rect), all four channels,
// horizontal radius a, then vertical radius b; the window is cut at the rect's edges.
bool Blur(ImageSurface* dst, int a, int b, const Rect* p, TvpglWord) {
    gLastRect = {};
    if (!Has32(dst) || a < 0 || b < 0) return false;
    Rect area;
    if (!FillArea(dst, p, &area)) return true;
    if (a == 0 && b == 0) return true;
    const int32_t w = area.Width(), h = area.Height();
    // A window wider than the rect sees the whole rect.
    a = std::min(a, w);
    b = std::min(b, h);
    std::vector<uint8_t> line(static_cast<size_t>(std::max(w, h)) * 4);
    auto pass = [&](int32_t count, int32_t lines, int radius, auto pixel) {
        if (radius == 0) return;
        for (int32_t l = 0; l < lines; ++l) {
            for (int32_t i = 0; i < count; ++i) std::memcpy(&line[static_cast<size_t>(i) * 4], pixel(l, i), 4);
            uint32_t sum[4] = {0, 0, 0, 0};
            int32_t lo = 0, hi = -1;  // the window [lo, hi] summed so far
            for (int32_t i = 0; i < count; ++i) {
                const int32_t want = std::min(count - 1, i + radius);
                while (hi < want) {
                    ++hi;
                    for (int c = 0; c < 4; ++c) sum[c] += line[static_cast<size_t>(hi) * 4 + c];
                }
                while (lo < i - radius) {
                    for (int c = 0; c < 4; ++c) sum[c] -= line[static_cast<size_t>(lo) * 4 + c];
                    ++lo;
                }
                const uint32_t n = static_cast<uint32_t>(hi - lo + 1);
                uint8_t* out = pixel(l, i);
                for (int c = 0; c < 4; ++c) out[c] = static_cast<uint8_t>((sum[c] + n / 2) / n);
            }
        }
    };
    pass(w, h, a, [&](int32_t l, int32_t i) { return At(dst, area.left + i, area.top + l, 4); });
    pass(h, w, b, [&](int32_t l, int32_t i) { return At(dst, area.left + l, area.top + i, 4); });
    gLastRect = area;
    return true;
}

// Words 14 and 15: the rect (null: the clip rect) upside down.
bool Flip(ImageSurface* dst, const Rect* p) {
    gLastRect = {};
    if (!dst || !dst->GetBits()) return false;
    Rect area;
    if (!FillArea(dst, p, &area)) return true;
    const int bytes = dst->GetBitsPerPixel() / 8;
    const size_t n = static_cast<size_t>(area.Width()) * bytes;
    std::vector<uint8_t> keep(n);
    for (int32_t top = area.top, bottom = area.bottom - 1; top < bottom; ++top, --bottom) {
        uint8_t* u = At(dst, area.left, top, bytes);
        uint8_t* v = At(dst, area.left, bottom, bytes);
        std::memcpy(keep.data(), u, n);
        std::memcpy(u, v, n);
        std::memcpy(v, keep.data(), n);
    }
    gLastRect = area;
    return true;
}

// Words 16 and 17: the rect (null: the clip rect) mirrored left to right.
bool Mirror(ImageSurface* dst, const Rect* p) {
    gLastRect = {};
    if (!dst || !dst->GetBits()) return false;
    Rect area;
    if (!FillArea(dst, p, &area)) return true;
    const int bytes = dst->GetBitsPerPixel() / 8;
    uint8_t keep[8];
    for (int32_t y = area.top; y < area.bottom; ++y) {
        for (int32_t l = area.left, r = area.right - 1; l < r; ++l, --r) {
            uint8_t* u = At(dst, l, y, bytes);
            uint8_t* v = At(dst, r, y, bytes);
            std::memcpy(keep, u, bytes);
            std::memcpy(u, v, bytes);
            std::memcpy(v, keep, bytes);
        }
    }
    gLastRect = area;
    return true;
}

// Words 5, 7 and 21 to 24: nothing says what they draw, so they refuse.
bool Refuse5(ImageSurface*, int, int, const Rect*, TvpglWord) {
    gLastRect = {};
    return false;
}
bool Refuse7(ImageSurface*, int, const Rect*) {
    gLastRect = {};
    return false;
}
bool RefusePlain(ImageSurface*) {
    gLastRect = {};
    return false;
}
bool RefuseValue(ImageSurface*, TvpglWord) {
    gLastRect = {};
    return false;
}

// The part of a width x height area at x, y on the destination that every
// image reaches, the sources' origins moving with it. False when nothing is left.
struct Span {
    int32_t x, y, w, h;
    int32_t dx, dy;  // how far the area's start moved
};
bool Overlap(const ImageSurface* dst, int32_t x, int32_t y, int32_t width, int32_t height,
             std::initializer_list<std::pair<const ImageBase*, std::pair<int32_t, int32_t>>> sources, Span* out) {
    const Rect& clip = *dst->GetClipRectPtr();
    int64_t left = std::max<int64_t>(x, clip.left), top = std::max<int64_t>(y, clip.top);
    int64_t right = std::min<int64_t>(int64_t{x} + width, clip.right);
    int64_t bottom = std::min<int64_t>(int64_t{y} + height, clip.bottom);
    for (const auto& [image, at] : sources) {
        // Source point (at.x + k) lies under destination column (x + k).
        left = std::max<int64_t>(left, int64_t{x} - at.first);
        top = std::max<int64_t>(top, int64_t{y} - at.second);
        right = std::min<int64_t>(right, int64_t{x} - at.first + image->GetWidth());
        bottom = std::min<int64_t>(bottom, int64_t{y} - at.second + image->GetHeight());
    }
    if (left >= right || top >= bottom) return false;
    *out = Span{static_cast<int32_t>(left),         static_cast<int32_t>(top),      static_cast<int32_t>(right - left),
                static_cast<int32_t>(bottom - top), static_cast<int32_t>(left - x), static_cast<int32_t>(top - y)};
    return true;
}

void CopyArea(ImageSurface* dst, const ImageBase* from, const Span& a, int32_t fromX, int32_t fromY) {
    const Skip dstSkip = dst->GetPitch() - Skip{a.w} * 4, srcSkip = from->GetPitch() - Skip{a.w} * 4;
    uint8_t* to = At(dst, a.x, a.y, 4);
    const uint8_t* src = At(from, fromX + a.dx, fromY + a.dy, 4);
    if (gCopy)
        gCopy(to, src, dstSkip, srcSkip, a.w, a.h);
    else
        KernelCopy32(to, src, dstSkip, srcSkip, a.w, a.h);
}

void OpacityArea(uint8_t* to, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t w, int32_t h, uint8_t o) {
    BlitExtras extras{};
    extras.key = kNoColorKey;
    extras.value = o;
    extras.opacityRow = gMulTable[o];
    gTable->Find(BlitKey{BlitOp::Opacity, 32, 32, false, false, false})(to, src, dstSkip, srcSkip, w, h, extras);
}

bool All32(const ImageBase* a, const ImageBase* b) {
    return a && b && a->GetBits() && b->GetBits() && DepthOf(a) == 32 && DepthOf(b) == 32;
}

// Whether the one-pass kernels give what the copy then the blend give: the
// destination area shares no memory with what it reads after the copy, and
// with the from area only by being it.
struct Read {
    const ImageBase* image;
    int32_t x, y;
};
bool OnePass(const ImageSurface* dst, const Span& a, std::initializer_list<Read> reads) {
    const ByteSpan out = SpanOf(dst, a.x, a.y, a.w, a.h);
    bool first = true;
    for (const Read& r : reads) {
        const int bytes = DepthOf(r.image) / 8;
        const int32_t rx = r.x + a.dx, ry = r.y + a.dy;
        if (out.Meets(SpanOf(r.image, rx, ry, a.w, a.h, bytes)) &&
            !(first && At(r.image, rx, ry, 4) == At(dst, a.x, a.y, 4) && r.image->GetPitch() == dst->GetPitch()))
            return false;
        first = false;
    }
    return true;
}

// Word 25: from copied, then to blended over it by the opacity.
int Mix(ImageSurface* dst, const ImageBase* from, const ImageBase* to, int opacity, TvpglWord, int32_t x, int32_t y,
        int32_t width, int32_t height, int32_t fromX, int32_t fromY, int32_t toX, int32_t toY) {
    gLastRect = {};
    if (!Has32(dst) || !All32(from, to)) return 1;
    Span a;
    if (!Overlap(dst, x, y, width, height, {{from, {fromX, fromY}}, {to, {toX, toY}}}, &a)) return 0;
    const uint8_t o = static_cast<uint8_t>(opacity);
    const Skip dstSkip = dst->GetPitch() - Skip{a.w} * 4;
    if (o != 0 && gSimd && OnePass(dst, a, {{from, fromX, fromY}, {to, toX, toY}})) {
        KernelMix32Mmx(At(dst, a.x, a.y, 4), At(from, fromX + a.dx, fromY + a.dy, 4), At(to, toX + a.dx, toY + a.dy, 4),
                       dstSkip, from->GetPitch() - Skip{a.w} * 4, to->GetPitch() - Skip{a.w} * 4, a.w, a.h, o);
        gLastRect = Rect{a.x, a.y, a.x + a.w, a.y + a.h};
        return 0;
    }
    CopyArea(dst, from, a, fromX, fromY);
    if (o != 0)
        OpacityArea(At(dst, a.x, a.y, 4), At(to, toX + a.dx, toY + a.dy, 4), dst->GetPitch() - Skip{a.w} * 4,
                    to->GetPitch() - Skip{a.w} * 4, a.w, a.h, o);
    gLastRect = Rect{a.x, a.y, a.x + a.w, a.y + a.h};
    return 0;
}

// Word 93: one row of Mix.
void MixRow(uint8_t* dst, const uint8_t* from, const uint8_t* to, int32_t count, int opacity) {
    if (!dst || !from || !to || count <= 0) return;
    const uint8_t o = static_cast<uint8_t>(opacity);
    const auto run = [count](const uint8_t* p) {
        const auto at = reinterpret_cast<uintptr_t>(p);
        return ByteSpan{at, at + static_cast<uintptr_t>(count) * 4};
    };
    const ByteSpan out = run(dst);
    if (o != 0 && gSimd && !out.Meets(run(to)) && (dst == from || !out.Meets(run(from)))) {
        KernelMix32Mmx(dst, from, to, 0, 0, 0, count, 1, o);
        return;
    }
    std::memmove(dst, from, static_cast<size_t>(count) * 4);
    if (o != 0) OpacityArea(dst, to, 0, 0, count, 1, o);
}

// Word 26: from copied, then to shown where the rule lies below the threshold,
// through a soft band of that many rule steps.
int Rule(ImageSurface* dst, const ImageBase* from, const ImageBase* to, const ImageBase* rule, int threshold, int soft,
         TvpglWord, int32_t x, int32_t y, int32_t width, int32_t height, int32_t fromX, int32_t fromY, int32_t toX,
         int32_t toY, int32_t ruleX, int32_t ruleY) {
    gLastRect = {};
    if (!Has32(dst) || !All32(from, to) || !rule || !rule->GetBits() || DepthOf(rule) != 8) return 1;
    Span a;
    if (!Overlap(dst, x, y, width, height, {{from, {fromX, fromY}}, {to, {toX, toY}}, {rule, {ruleX, ruleY}}}, &a))
        return 0;
    const uint8_t front = static_cast<uint8_t>(threshold);
    if (front != 0 && OnePass(dst, a, {{from, fromX, fromY}, {to, toX, toY}, {rule, ruleX, ruleY}})) {
        uint8_t ramp[256];
        BuildRuleRamp(ramp, front, static_cast<uint32_t>(std::clamp(soft, 1, 511)), 255);
        (gSimd ? KernelMixRule32Mmx : KernelMixRule32)(
            At(dst, a.x, a.y, 4), At(from, fromX + a.dx, fromY + a.dy, 4), At(to, toX + a.dx, toY + a.dy, 4),
            At(rule, ruleX + a.dx, ruleY + a.dy, 1), dst->GetPitch() - Skip{a.w} * 4,
            from->GetPitch() - Skip{a.w} * 4, to->GetPitch() - Skip{a.w} * 4, rule->GetPitch() - Skip{a.w}, a.w, a.h,
            ramp);
        gLastRect = Rect{a.x, a.y, a.x + a.w, a.y + a.h};
        return 0;
    }
    CopyArea(dst, from, a, fromX, fromY);
    if (front != 0) {
        uint8_t ramp[256];
        BuildRuleRamp(ramp, front, static_cast<uint32_t>(std::clamp(soft, 1, 511)), 255);
        BlitExtras extras{};
        extras.ramp = ramp;
        extras.rule = At(rule, ruleX + a.dx, ruleY + a.dy, 1);
        extras.ruleSkip = rule->GetPitch() - Skip{a.w};
        gTable->Find(BlitKey{BlitOp::RuleAlpha, 32, 32, false, false, false})(
            At(dst, a.x, a.y, 4), At(to, toX + a.dx, toY + a.dy, 4), dst->GetPitch() - Skip{a.w} * 4,
            to->GetPitch() - Skip{a.w} * 4, a.w, a.h, extras);
    }
    gLastRect = Rect{a.x, a.y, a.x + a.w, a.y + a.h};
    return 0;
}

class Library final : public TvpglRecord {
public:
    explicit Library(bool simd) {
        if (gLibraries++ == 0) gScratch = new (std::nothrow) ImageSurface;
        gSimd = simd;
        words = TvpglHooks{};
        words.lastRect = &gLastRect;
        words.fill32 = Fill32;
        words.fill8 = Fill8;
        words.fillBlend = FillBlend;
        words.op5 = Refuse5;
        words.op7 = Refuse7;
        words.blend = Blend;
        words.stretch = Stretch;
        words.map = Map;
        words.affine = Affine;
        words.blur = Blur;
        words.flip32 = Flip;
        words.flip8 = Flip;
        words.mirror32 = Mirror;
        words.mirror8 = Mirror;
        words.op21 = RefusePlain;
        words.op22 = RefusePlain;
        words.op23 = RefuseValue;
        words.op24 = RefuseValue;
        words.mix = Mix;
        words.rule = Rule;
        words.stretchCopy = Stretch;
        words.mixRow = MixRow;
        gTable = &TableFor(simd);
    }
    ~Library() {
        if (--gLibraries == 0) {
            delete gScratch;
            gScratch = nullptr;
        }
    }
    void Destroy(int flags) override {
        if (flags & 1) delete this;
    }

};

}  // namespace
}  // namespace pmk

PMK_PLUGIN_EXPORT void tvpglConfig(int, pmk::TvpglRowKernel copy, pmk::TvpglRowKernel, pmk::TvpglRowKernel) {
    pmk::gCopy = copy;
}

PMK_PLUGIN_EXPORT pmk::TvpglRecord* GetLibrary(const pmk::CpuInfo* cpu) {
    return new (std::nothrow) pmk::Library(cpu && cpu->mmx);
}
