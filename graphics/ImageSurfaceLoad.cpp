// Loading images into surfaces, drawing image files into them, saving them
// and changing their depth.
#include "graphics/ImageSurfaceLoad.h"

#include <cstring>
#include <memory>
#include <new>

#include "framework/core/File.h"
#include "graphics/ImageSurface.h"
#include "resources/DibRowConvert.h"
#include "resources/FileManager.h"
#include "resources/ImageLoaderManager.h"
#include "resources/OzgDecoder.h"
#include "resources/OzgStreams.h"

namespace pmk {
namespace {

// 256 entries of four bytes.
constexpr size_t kPaletteBytes = 1024;
// Must stay apart from the codes DrawOzgFast really returns, 0, 3 and 4, since DrawImageFile
// passes those on as final.
constexpr int kNotFast = -100;

// The manager's cache key for a name: the full path where the file lies.
bool ResolveForCache(const char* name, char* resolved) {
    // The callers' buffer must hold FileManager::kPathSize characters; a positive result from
    // ResolveFile counts as not found.
    return gFileManager != nullptr && gFileManager->ResolveFile(resolved, name, nullptr) <= 0;
}

// Gives back one reference when the scope ends, on whichever return. Do not copy one, as both
// copies would release the same image.
struct ImageRef {
    CachedImage* image = nullptr;
    ~ImageRef() {
        if (image) image->Release();
    }
};

// The weights add up to 256, so white stays 255 and pure green gives 149. They match those of
// Grayscale.
uint8_t GrayOf(uint32_t pixel) {
    return static_cast<uint8_t>((((pixel >> 16) & 0xFF) * 77 + ((pixel >> 8) & 0xFF) * 150 + (pixel & 0xFF) * 29) >> 8);
}

}  // namespace

// The callback through which the image manager gets its memory: it creates the surface named in
// the context and hands out that surface's own pixels, so a decoder writes straight into them.
// Null reports failure. The surface owns the pixels, while the palette stays with the context
// until LoadImageAs takes it.
uint8_t* AllocLoadTarget(int32_t width, int32_t height, int32_t bpp, bool hasAlpha, int32_t* pitchOut,
                         uint32_t** paletteOut, void* context) {
    auto* ctx = static_cast<LoadTargetContext*>(context);
    if (!ctx || !ctx->surface || ctx->surface->Create(width, height, bpp, ctx->flags) != 0) return nullptr;
    // An 8-bit surface has no alpha channel to keep.
    ctx->surface->SetHasAlpha(hasAlpha && bpp == 32);
    if (paletteOut) {
        // A second call for the same context replaces the palette of the first instead of leaking
        // it.
        delete[] ctx->palette;
        ctx->palette = new (std::nothrow) uint32_t[256]();
        if (!ctx->palette) return nullptr;
        *paletteOut = ctx->palette;
    }
    if (pitchOut) *pitchOut = ctx->surface->GetPitch();
    return ctx->surface->GetBits();
}

// Undoes AllocLoadTarget. The palette pointer is cleared as well because LoadImageAs later takes
// ownership of whatever the context still holds.
void ReleaseLoadTarget(void* context) {
    auto* ctx = static_cast<LoadTargetContext*>(context);
    if (!ctx) return;
    if (ctx->surface) ctx->surface->Destroy();
    delete[] ctx->palette;
    ctx->palette = nullptr;
}

int ImageSurface::LoadImage(const char* name, const void* bytes, uint32_t size, int flags) {
    return LoadImageAs(false, name, bytes, size, flags);
}

int ImageSurface::LoadImage8(const char* name, const void* bytes, uint32_t size, int flags) {
    return LoadImageAs(true, name, bytes, size, flags);
}

// Reads from memory when name is null and from a file otherwise. With the cache on, a hit is
// copied from the cached image; other loads decode straight into this surface through the two
// callbacks above. Offsets, extra data and palette are set only once the load has succeeded.
int ImageSurface::LoadImageAs(bool eightBit, const char* name, const void* bytes, uint32_t size, int flags) {
    ImageLoaderManager* manager = gImageLoaderManager;
    if (!manager) return 1;
    LoadTargetContext ctx{this, static_cast<uint8_t>(flags), nullptr};
    int32_t offsetX = 0, offsetY = 0;
    uint8_t* extra = nullptr;
    int32_t extraSize = 0;
    int result;
    if (!name) {
        result = manager->LoadMemory(bytes, size, &AllocLoadTarget, &ReleaseLoadTarget, &ctx, eightBit, nullptr,
                                     nullptr, nullptr, &offsetX, &offsetY, &extra, &extraSize);
    } else if (manager->IsCacheOn()) {
        char resolved[FileManager::kPathSize];
        // The cache is searched by resolved path, so a name that cannot be resolved ends here with
        // 4.
        if (!ResolveForCache(name, resolved)) return 4;
        if (CachedImage* image = manager->FindCachedImage(resolved)) {
            // FindCachedImage hands over a reference; hold returns it after the copy, whether or
            // not the copy succeeds.
            ImageRef hold{image};
            result = CopyCachedImage(eightBit, image, flags);
            if (result == 0) MarkWholeImage();
            return result;
        }
        result = manager->LoadFile(resolved, &AllocLoadTarget, &ReleaseLoadTarget, &ctx, eightBit, nullptr, nullptr,
                                   &offsetX, &offsetY, &extra, &extraSize);
    } else {
        result = manager->LoadFile(name, &AllocLoadTarget, &ReleaseLoadTarget, &ctx, eightBit, nullptr, nullptr,
                                   &offsetX, &offsetY, &extra, &extraSize);
    }
    // Both blocks get an owner before the result is checked, so a failed load frees them too.
    std::unique_ptr<uint8_t[]> extraBlock(extra);
    std::unique_ptr<uint32_t[]> palette(ctx.palette);
    if (result != 0) return result;
    offsetX_ = offsetX;
    offsetY_ = offsetY;
    if (extraBlock && extraSize > 0) SetExtraData(std::move(extraBlock), static_cast<uint32_t>(extraSize));
    // The manager fills a separate table, which replaces the surface's own only now. For a 32-bit
    // load any palette is simply freed.
    if (eightBit && palette) {
        delete[] palette_;
        palette_ = palette.release();
        PushPalette();
    }
    MarkWholeImage();
    return 0;
}

// Makes this surface a copy of a cached image at the wanted depth. Failures inside the block are
// thrown as int codes so that one place turns them into a result and destroys the half-filled
// surface.
int ImageSurface::CopyCachedImage(bool eightBit, CachedImage* image, int flags) {
    if (Create(image->Width(), image->Height(), eightBit ? 8 : 32, flags) != 0) return 6;
    // Reported for exceptions other than the int codes, such as a failed allocation of the extra
    // data.
    const int other = eightBit ? 5 : 10;
    int code = 0;
    try {
        const BitmapInfoHeader header = ReadBitmapInfoHeader(image->Info());
        const Rect rect{0, 0, width_, height_};
        if (eightBit) {
            const uint32_t colours = DibColorCount(header);
            if (colours != 0) {
                // Zeroed, so the entries past a short colour table are black.
                palette_ = new (std::nothrow) uint32_t[256]();
                if (!palette_) throw 6;
                // The colour table follows the 40-byte BITMAPINFOHEADER.
                std::memcpy(palette_, static_cast<const uint8_t*>(image->Info()) + 40, colours * 4);
                PushPalette();
            }
            if (!ConvertDibRows8(bits_, &rect, pitch_, image->Info(), image->Pixels(), image->Pitch(), &rect)) throw 9;
        } else if (header.bitCount == 32) {
            if (!ConvertDibRowsOpaque32(bits_, &rect, pitch_, image->Info(), image->Pixels(), image->Pitch(), &rect))
                throw 9;
            // Only a 32-bit source brings an alpha channel, so the flag is set in this branch
            // alone.
            hasAlpha_ = 1;
        } else if (!ConvertDibRows32(bits_, &rect, pitch_, image->Info(), image->Pixels(), image->Pitch(), &rect)) {
            throw 9;
        }
        offsetX_ = image->GetOffsetX();
        offsetY_ = image->GetOffsetY();
        const int32_t extraSize = image->GetExtraDataSize();
        if (extraSize > 0) {
            // The cached image keeps its own block; the surface gets a copy because SetExtraData
            // takes ownership.
            std::unique_ptr<uint8_t[]> copy(new uint8_t[static_cast<size_t>(extraSize)]);
            std::memcpy(copy.get(), image->GetExtraData(false), static_cast<size_t>(extraSize));
            SetExtraData(std::move(copy), static_cast<uint32_t>(extraSize));
        }
    } catch (int thrown) {
        code = thrown;
    } catch (...) {
        code = other;
    }
    // Unfilled pixels never stay behind.
    if (code != 0) Destroy();
    return code;
}

// Draws an image over the present pixels without recreating the surface. The source is a cached
// image, a file or the caller's bytes, in that order; undecoded data tries DrawOzgFast first and
// then the general decoder. Negative and positive codes both mean the picture was not drawn in
// full.
int ImageSurface::DrawImageFile(const char* name, const void* bytes, uint32_t size, int32_t x, int32_t y,
                                uint8_t replacePalette) {
    if (!bits_) return 1;
    ImageLoaderManager* manager = gImageLoaderManager;
    if (!manager) return 3;
    ImageRef image;
    // Must outlive the decoding below, since bytes points into the data this object holds.
    File file;
    char resolved[FileManager::kPathSize] = "";
    const char* path = name;
    if (name) {
        if (manager->IsCacheOn()) {
            if (!ResolveForCache(name, resolved)) return 2;
            path = resolved;
            image.image = manager->FindCachedImage(resolved);
        }
        // A cache hit needs no file, so it is opened only on a miss.
        if (!image.image) {
            if (file.OpenRead(path) != 0) return 2;
            bytes = file.GetData();
            size = file.GetSize();
        }
    } else if (!bytes) {
        return 2;
    }
    if (!image.image) {
        // The fast path writes from the first row and column on, so it serves only the origin.
        const int fast =
            x == 0 && y == 0 ? DrawOzgFast(static_cast<const uint8_t*>(bytes), size, replacePalette) : kNotFast;
        // A genuine error of the fast path is final; only kNotFast leads on to the general
        // decoder.
        if (fast != kNotFast) return fast;
        ImageDecoder* decoder = name ? manager->FindByExtension(name, false) : nullptr;
        image.image = manager->DecodeToCachedImage(bytes, size, decoder, name ? path : nullptr);
        if (!image.image) return 3;
        // Only named images have a cache key. Pictures drawn by the fast path have returned by now
        // and are not added.
        if (name) manager->AddToCache(image.image, path);
    }
    return DrawCachedImage(image.image, x, y, replacePalette);
}

// The OZG fast path: a plain or placed header whose picture is as wide as the
// surface unpacks straight into the rows.
int ImageSurface::DrawOzgFast(const uint8_t* data, uint32_t size, uint8_t replacePalette) {
    // Four bytes are needed because the one after the magic is read as well; a value of 2 there is
    // left to the general decoder.
    if (!data || size < 4 || std::memcmp(data, "OZG", 3) != 0 || data[3] == 2) return kNotFast;
    OzgHeader h;
    if (ParseOzgHeader(data, size, &h) != 0) return 3;
    // Pixels are unpacked as one run, so the widths must be equal or each row would start in the
    // wrong column. A picture shorter than the surface is fine.
    if (h.width != width_ || h.height > height_) return kNotFast;
    const uint8_t* end = data + size;
    const uint8_t* first = nullptr;
    const uint8_t* second = nullptr;
    if (!MeasureOzgStreams(data, size, h, &first, &second)) return 3;
    // Widened before the multiplication, so large sizes do not overflow int.
    const size_t units = size_t(h.width) * size_t(h.height);
    bool ok;
    if (bpp_ == 32) {
        if (h.depth == 8) {
            // The first stream holds the colour table and the second the indices. The && keeps the
            // indices from being looked up in a table that failed to unpack.
            uint32_t table[256];
            ok = OzgUnpackBytes(first, end, reinterpret_cast<uint8_t*>(table), kPaletteBytes) &&
                 OzgUnpackIndexTo32(second, end, bits_, table, 0, units);
        } else {
            // The colours go in first and the alpha after them, and only depth 32 has a second
            // stream to read. No pitch is passed, so this branch needs rows without gaps.
            ok = OzgUnpackRgbTo32(first, end, bits_, h.width, units) &&
                 (h.depth != 32 || OzgUnpackAlphaTo32(second, end, bits_, units));
        }
    } else {
        // With a pitch of 12 and a width of 10, for example, the pitched unpackers have to step
        // over two bytes after each row.
        const bool contiguous = h.width == pitch_;
        if (h.depth == 8) {
            uint32_t scratch[256];
            // Without replacePalette the picture's colours land in scratch and are dropped, so its
            // indices show in the surface's present colours.
            uint32_t* table = scratch;
            if (replacePalette) {
                if (!palette_) {
                    palette_ = new (std::nothrow) uint32_t[256]();
                    if (!palette_) return 4;
                }
                table = palette_;
            }
            ok = OzgUnpackBytes(first, end, reinterpret_cast<uint8_t*>(table), kPaletteBytes) &&
                 (contiguous ? OzgUnpackBytes(second, end, bits_, units)
                             : OzgUnpackBytesPitched(second, end, bits_, h.width, pitch_, units));
            // Runs even when unpacking failed, as the live palette may already be partly
            // overwritten. The saved copy belongs to the former colours and would bring them back
            // at the next brightness change.
            if (replacePalette) {
                delete[] savedPalette_;
                savedPalette_ = nullptr;
                PushPalette();
            }
        } else {
            ok = contiguous ? OzgUnpackRgbToGray(first, end, bits_, h.width, units)
                            : OzgUnpackRgbToGrayPitched(first, end, bits_, h.width, pitch_, units);
        }
    }
    if (!ok) return 3;
    MarkChanged(Rect{0, 0, h.width, h.height});
    return 0;
}

int ImageSurface::DrawCachedImage(CachedImage* image, int32_t x, int32_t y, uint8_t replacePalette) {
    const Rect source{0, 0, image->Width(), image->Height()};
    // Unlike BltFromItem, a picture that falls wholly outside is reported, as -1, and not taken as
    // success.
    if (ClipBlit(nullptr, x, y, &source, nullptr, nullptr, nullptr) != 0) return -1;
    const Rect src = scratchSrc_;
    const Rect dst = scratchDst_;
    try {
        const BitmapInfoHeader header = ReadBitmapInfoHeader(image->Info());
        if (bpp_ == 32) {
            // A 32-bit source has a converter of its own; the other depths share ConvertDibRows32,
            // which gets the image's header and colour table through Info().
            const auto convert = header.bitCount == 32 ? &ConvertDibRowsOpaque32 : &ConvertDibRows32;
            if (!convert(bits_, &dst, pitch_, image->Info(), image->Pixels(), image->Pitch(), &src)) return 4;
        } else {
            if (replacePalette) {
                delete[] savedPalette_;
                savedPalette_ = nullptr;
                const uint32_t colours = DibColorCount(header);
                // An image without colours leaves the present palette as it is.
                if (colours != 0) {
                    if (!palette_) {
                        palette_ = new (std::nothrow) uint32_t[256]();
                        if (!palette_) return 3;
                    }
                    std::memcpy(palette_, static_cast<const uint8_t*>(image->Info()) + 40, colours * 4);
                    PushPalette();
                }
            }
            if (!ConvertDibRows8(bits_, &dst, pitch_, image->Info(), image->Pixels(), image->Pitch(), &src)) return 4;
        }
    } catch (...) {
        // Anything thrown while reading the header or converting ends here, so callers see a code
        // and no exception.
        return 5;
    }
    MarkChanged(dst);
    return 0;
}

int ImageSurface::SaveImage(const char* name, int32_t option, int32_t typeId) {
    // Distinct from the missing manager's 1; other values come from SaveFile.
    if (!bits_) return -4;
    if (!gImageLoaderManager) return 1;
    return gImageLoaderManager->SaveFile(name, option, bits_, width_, height_, bpp_, pitch_, palette_, typeId, nullptr,
                                         nullptr);
}

// Builds the converted pixels in a second surface and then exchanges the contents, so a failure on
// the way leaves this one unchanged. Going to 32 bits looks each index up in the palette; going to
// 8 bits stores gray levels and loses the colours.
int ImageSurface::ConvertDepth(int bpp) {
    if (!bits_) return 1;
    if (bpp == bpp_ || (bpp != 8 && bpp != 32)) return 2;
    ImageSurface fresh;
    if (fresh.DibSurface::Create(width_, height_, bpp, hasDc_ ? 1 : 0) != 0) return 3;
    uint32_t key = colorKey_;
    if (bpp == 32) {
        uint32_t table[256];
        // The palette's fourth byte is dropped. Without a palette an index counts as a gray level,
        // so 128 becomes 0x808080.
        for (uint32_t i = 0; i < 256; ++i) table[i] = palette_ ? palette_[i] & 0xFFFFFF : i * 0x010101u;
        for (int32_t row = 0; row < height_; ++row) {
            const uint8_t* in = bits_ + static_cast<ptrdiff_t>(row) * pitch_;
            uint8_t* out = fresh.bits_ + static_cast<ptrdiff_t>(row) * fresh.pitch_;
            for (int32_t col = 0; col < width_; ++col) std::memcpy(out + col * 4, &table[in[col]], 4);
        }
        // The key changes from an index to the colour it showed, so other indices with the same
        // colour become keyed too.
        if (key != kNoColorKey) key = table[key & 0xFF];
    } else {
        for (int32_t row = 0; row < height_; ++row) {
            const uint8_t* in = bits_ + static_cast<ptrdiff_t>(row) * pitch_;
            uint8_t* out = fresh.bits_ + static_cast<ptrdiff_t>(row) * fresh.pitch_;
            for (int32_t col = 0; col < width_; ++col) {
                uint32_t pixel;
                std::memcpy(&pixel, in + col * 4, 4);
                out[col] = GrayOf(pixel);
            }
        }
        // Several colours can share one gray level, so no index could stand for the old key alone.
        key = kNoColorKey;
    }
    // The fresh surface takes the old pixels and palette and frees them on the way out.
    std::swap(hasDc_, fresh.hasDc_);
    // The DC, bitmap, memory and pixel pointers belong together. A field that owns or describes
    // the pixel block must be swapped here too, or the two surfaces would mix old and new storage.
    std::swap(dc_, fresh.dc_);
    std::swap(section_, fresh.section_);
    std::swap(stockBitmap_, fresh.stockBitmap_);
    std::swap(dibColors_, fresh.dibColors_);
    std::swap(dibBits_, fresh.dibBits_);
    std::swap(heapBlock_, fresh.heapBlock_);
    std::swap(bits_, fresh.bits_);
    std::swap(bpp_, fresh.bpp_);
    std::swap(palette_, fresh.palette_);
    std::swap(heapBlockSize_, fresh.heapBlockSize_);
    std::swap(pitch_, fresh.pitch_);
    // The saved palette, row table and extra data are not carried over; the pointers are cleared
    // so that nothing frees them again. A caller that needs the extra data must set it anew.
    delete[] savedPalette_;
    savedPalette_ = nullptr;
    delete[] rowTable_;
    rowTable_ = nullptr;
    delete[] extraData_;
    extraData_ = nullptr;
    extraDataSize_ = 0;
    // Set last from the converted value, as the swaps leave this surface's own key untouched.
    colorKey_ = key;
    MarkWholeImage();
    return 0;
}

}  // namespace pmk
