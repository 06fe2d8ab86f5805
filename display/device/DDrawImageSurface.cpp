// Device images: surfaces of the resource display, loaded from OZG and the
// loader's formats, keyed and filled in the surface's own pixel format.
#include "display/device/DDrawImageSurface.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "display/device/Display.h"
#include "framework/core/File.h"
#include "graphics/DibSurface.h"
#include "resources/BmpDecoder.h"
#include "resources/CachedImage.h"
#include "resources/DibRowConvert.h"
#include "resources/FileManager.h"
#include "resources/ImageLoaderManager.h"
#include "resources/OzgDecoder.h"
#include "resources/OzgStreams.h"

namespace pmk {

using namespace platform;

namespace {

// Equals the 256 four-byte entries of the table in UnpackOzg, so an 8-bit picture's palette stream
// has to fill that table exactly.
constexpr size_t kPaletteBytes = 1024;

// Pointer and size are tested first, so memcmp never reads from a null pointer or past the end of
// a one- or two-byte input.
bool IsOzg(const uint8_t* bytes, uint32_t size) { return bytes && size >= 3 && std::memcmp(bytes, "OZG", 3) == 0; }

}  // namespace

// Gives back the one claim on the cached image. In LoadOnce this runs during unwinding too, so a
// throw needs no clean-up of its own for the image or the file.
DeviceImageData::~DeviceImageData() {
    if (decoded) decoded->Release();
}

// Fills either decoded or bytes, never both. A name wins over data; without one the caller's bytes
// are borrowed, not copied, and must outlive this object.
int DeviceImageData::Acquire(const char* name, const void* data, uint32_t dataSize, int missing) {
    ImageLoaderManager* manager = gImageLoaderManager;
    if (!name) {
        if (!data) return missing;
        bytes = static_cast<const uint8_t*>(data);
        size = dataSize;
        return 0;
    }
    const char* path = name;
    if (manager && manager->IsCacheOn()) {
        char resolved[FileManager::kPathSize];
        if (gFileManager == nullptr || gFileManager->ResolveFile(resolved, name, nullptr) > 0) return missing;
        // Stored before the lookup, so that after a miss Decode caches the new image under the
        // same resolved name that was searched for here.
        cacheKey = resolved;
        path = cacheKey.c_str();
        decoded = manager->FindCachedImage(path);
        if (decoded) return 0;
    }
    // bytes will point into this File's data, so the File has to live as long as this object. The
    // shared_ptr<void> it is moved into still destroys it as a File.
    auto opened = std::make_shared<File>();
    if (opened->OpenRead(path) != 0 || !opened->GetData()) return missing;
    bytes = static_cast<const uint8_t*>(opened->GetData());
    size = opened->GetSize();
    file = std::move(opened);
    return 0;
}

// Call it only while decoded is null: the pointer is overwritten without a release. Bytes loaded
// without a name have neither an extension to choose a decoder by nor a path to be cached under.
bool DeviceImageData::Decode(const char* name) {
    ImageLoaderManager* manager = gImageLoaderManager;
    if (!manager || !bytes) return false;
    const char* path = cacheKey.empty() ? name : cacheKey.c_str();
    ImageDecoder* decoder = name ? manager->FindByExtension(name, false) : nullptr;
    decoded = manager->DecodeToCachedImage(bytes, size, decoder, path);
    if (!decoded) return false;
    if (path) manager->AddToCache(decoded, path);
    return true;
}

// A cached image skips the measuring, since bytes is null then, and writtenRows stays -1 so that
// all its rows get converted. Only result 2 counts as broken.
bool DeviceImageData::MeasureRunLength() {
    return decoded || BmpDecoder::MeasureRunLength(bytes, size, &writtenRows) != 2;
}

// A null display falls back to the current resource display. That may be null as well, which is
// why Create tests display_ again.
DDrawImageSurface::DDrawImageSurface(Display* display) {
    if (display != nullptr) gResourceDisplay = display;
    display_ = gResourceDisplay;
}

DDrawImageSurface::~DDrawImageSurface() { Release(); }

// Resets the source, both key records and the clear colour, so a caller that wants to bring them
// back, as Restore does, must copy them first. The size and the systemMemory_ and asTexture_ flags
// keep their last values.
void DDrawImageSurface::Release() {
    if (surface_) {
        surface_->Release();
        surface_ = nullptr;
    }
    ForgetSource();
    formatCode_ = 0;
    formatInfo_ = PixelFormatInfo{};
    keyPixelX_ = keyPixelY_ = -1;
    keyValue_ = kNoColorKey;
    colorKey_ = kNoColorKey;
    clearColour_ = -1;
    inVideoMemory_ = 0;
}

// With both sources empty, Restore makes the surface anew and refills the clear colour instead of
// loading again.
void DDrawImageSurface::ForgetSource() {
    fileName_.clear();
    memoryCopy_.clear();
}

// The old surface goes before the arguments are checked, so a refused call also leaves the object
// empty. Members are set only once the new surface exists and its description has been read.
int DDrawImageSurface::Create(int32_t width, int32_t height, bool systemMemory, bool asTexture,
                              const DDPIXELFORMAT* format) {
    Release();
    if (!display_ || width <= 0 || height <= 0 || (asTexture && !format)) return 1;
    DirectDraw* dd = display_->GetDirectDraw();
    if (!dd) return 2;
    DDSURFACEDESC2 desc;
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    desc.dwWidth = static_cast<uint32_t>(width);
    desc.dwHeight = static_cast<uint32_t>(height);
    if (asTexture) {
        desc.dwFlags |= DDSD_TEXTURESTAGE;
        desc.ddsCaps.dwCaps |= DDSCAPS_TEXTURE;
    }
    DDSURFACEDESC2 mode;
    const bool modeKnown = SUCCEEDED(dd->GetDisplayMode(&mode));
    if (format) {
        desc.dwFlags |= DDSD_PIXELFORMAT;
        desc.ddpfPixelFormat = *format;
    } else if (modeKnown) {
        // Offscreen surfaces take the display's format; said outright so every driver agrees.
        desc.dwFlags |= DDSD_PIXELFORMAT;
        desc.ddpfPixelFormat = mode.ddpfPixelFormat;
    }
    // 24-bit offscreen rows of an odd width trouble some drivers: one column more.
    if (!asTexture && modeKnown && mode.ddpfPixelFormat.dwRGBBitCount == 24 && (width & 1) != 0) ++desc.dwWidth;
    // Without systemMemory, a texture is left to the texture manager when DeviceClass() is not 0
    // and goes to system memory otherwise. A plain surface states no preference.
    if (systemMemory) {
        desc.ddsCaps.dwCaps |= DDSCAPS_SYSTEMMEMORY;
    } else if (asTexture) {
        if (display_->DeviceClass() != 0) {
            desc.ddsCaps.dwCaps2 |= 0x10;  // DDSCAPS2_TEXTUREMANAGE
        } else {
            desc.ddsCaps.dwCaps |= DDSCAPS_SYSTEMMEMORY;
        }
    }
    DirectDrawSurface* made = nullptr;
    if (FAILED(dd->CreateSurface(&desc, &made, nullptr)) || !made) return 3;
    // Pitch, memory and pixel format are the driver's choice, so they are read back rather than
    // taken from the request. The layout still gets the width asked for: a 101-pixel image on a
    // 24-bit display has 102 columns but is laid out as 101.
    DDSURFACEDESC2 got;
    if (FAILED(made->GetSurfaceDesc(&got))) {
        made->Release();
        return 4;
    }
    surface_ = made;
    asTexture_ = asTexture ? 1 : 0;
    systemMemory_ = systemMemory ? 1 : 0;
    inVideoMemory_ = (got.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY) != 0 ? 1 : 0;
    SetLayout(width, height, got.lPitch);
    formatCode_ = GetPixelFormatCode(nullptr, &formatInfo_, &got.ddpfPixelFormat);
    // A plain surface's alpha bits are not used, so its code becomes the one without alpha. This
    // also lets a 32-bit plain surface pass the format test in UnpackOzg.
    if (!asTexture) {
        if (formatCode_ == kPixelFormatA1R5G5B5) formatCode_ = kPixelFormatX1R5G5B5;
        if (formatCode_ == kPixelFormatA8R8G8B8) formatCode_ = kPixelFormatX8R8G8B8;
    }
    return 0;
}

int DDrawImageSurface::Load(const char* name, const void* data, uint32_t size, bool systemMemory) {
    // The bytes may be this surface's own copy, which releasing frees: keep them first.
    std::vector<uint8_t> bytes;
    if (!name && data && size > 0) {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes.assign(p, p + size);
        data = bytes.data();
    }
    // LoadOnce clears the remembered source through Release, so name or bytes are recorded only
    // after success. A failed load leaves nothing for Restore to reload.
    const int result = LoadOnce(name, data, size, systemMemory);
    if (result == 0) {
        if (name) {
            fileName_ = name;
        } else {
            memoryCopy_ = std::move(bytes);
        }
    }
    return result;
}

// Once the source is acquired, failures are thrown as their return code, so one handler releases a
// half-filled surface. Other exceptions, such as running out of memory, end as 6.
int DDrawImageSurface::LoadOnce(const char* name, const void* data, uint32_t size, bool systemMemory) {
    Release();
    if (!gImageLoaderManager) return 2;
    try {
        DeviceImageData source;
        if (int r = source.Acquire(name, data, size, 1); r != 0) return r;
        OzgHeader header;
        // A cached image leaves no bytes to look at, so it takes the decoded path even if its file
        // was an OZG.
        const bool ozg = !source.decoded && IsOzg(source.bytes, source.size);
        if (ozg && ParseOzgHeader(source.bytes, source.size, &header) != 0) throw 2;
        // A few bytes may claim a huge picture: its streams must yield all of it before a surface that size is made.
        const uint8_t* streams[2];
        if (ozg && !MeasureOzgStreams(source.bytes, source.size, header, &streams[0], &streams[1])) throw 2;
        if (!ozg && !source.MeasureRunLength()) throw 2;
        // Other formats must be decoded now because the surface's size comes from the decoded
        // image. An OZG has its size in the header, so decoding can wait until direct unpacking
        // has been ruled out.
        if (!ozg && !source.decoded && !source.Decode(name)) throw 2;
        const int32_t width = ozg ? header.width : source.decoded->Width();
        const int32_t height = ozg ? header.height : source.decoded->Height();
        if (Create(width, height, systemMemory, false, nullptr) != 0) throw 3;
        if (ozg) {
            // Below zero means the direct way does not apply and the loader decodes instead; above
            // zero is a real error and ends the load. Form 2 always goes to the loader.
            const int fast = header.form == 2 ? -1 : UnpackOzg(source.bytes, source.size, false, false);
            if (fast > 0) throw fast;
            if (fast == 0) {
                offsetX_ = header.offsetX;
                offsetY_ = header.offsetY;
            } else if (!source.Decode(name)) {
                throw 2;
            }
        }
        // Reached by other formats and by an OZG the loader decoded. The surface was sized from
        // the OZG header in the second case, and CopyFromDecoded does no clipping, so the sizes
        // must agree first. For an OZG writtenRows is still -1, so every row is converted.
        if (source.decoded) {
            if (source.decoded->Width() != width_ || source.decoded->Height() != height_) throw 2;
            if (int r = CopyFromDecoded(source.decoded, source.writtenRows); r != 0) throw r;
            offsetX_ = source.decoded->GetOffsetX();
            offsetY_ = source.decoded->GetOffsetY();
        }
    } catch (int code) {
        Release();
        return code;
    } catch (...) {
        Release();
        return 6;
    }
    return 0;
}

// The unpackers write the pixels as one unbroken run, so the pitch must be exactly four bytes per
// pixel. A 101-pixel picture needs a pitch of 404; if the driver pads rows to 408, the result is
// -1 and nothing is written.
int DDrawImageSurface::UnpackOzg(const uint8_t* data, uint32_t size, bool opaqueAlpha, bool withAlpha) {
    OzgHeader h;
    if (ParseOzgHeader(data, size, &h) != 0) return 2;
    const bool direct32 = formatCode_ == kPixelFormatX8R8G8B8 || (asTexture_ && formatCode_ == kPixelFormatA8R8G8B8);
    if (!direct32 || h.width > width_ || h.height > height_ || int64_t{pitch_} != int64_t{h.width} * 4) return -1;
    const uint8_t* first = nullptr;
    const uint8_t* second = nullptr;
    // Finds where both streams start, and rejects broken ones before the surface is locked.
    if (!MeasureOzgStreams(data, size, h, &first, &second)) return 2;
    DDSURFACEDESC2 desc;
    if (FAILED(surface_->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr))) return 4;
    auto* bits = static_cast<uint8_t*>(desc.lpSurface);
    const uint8_t* end = data + size;
    const size_t units = size_t(h.width) * size_t(h.height);
    // Between Lock and Unlock failures are only noted here; an early return would leave the
    // surface locked.
    bool ok;
    // At depth 8 the first stream is the palette and the second the indices. The && keeps indices
    // from being looked up in a table that was not filled.
    if (h.depth == 8) {
        uint32_t table[256];
        ok = OzgUnpackBytes(first, end, reinterpret_cast<uint8_t*>(table), kPaletteBytes) &&
             OzgUnpackIndexTo32(second, end, bits, table, opaqueAlpha ? 0xFF : 0, units);
    } else {
        ok = OzgUnpackRgbTo32(first, end, bits, h.width, units) != nullptr;
        // The alpha stream is read only at depth 32 and on request, and then wins over
        // opaqueAlpha. Otherwise opaqueAlpha sets the fourth byte of each pixel to 255.
        if (ok && h.depth == 32 && withAlpha) {
            ok = OzgUnpackAlphaTo32(second, end, bits, units) != nullptr;
        } else if (ok && opaqueAlpha) {
            for (size_t i = 0; i < units; ++i) bits[i * 4 + 3] = 0xFF;
        }
    }
    surface_->Unlock(nullptr);
    return ok ? 0 : 2;
}

// The image must have the surface's size, as LoadOnce checks: one rect serves as both source and
// target.
int DDrawImageSurface::CopyFromDecoded(const CachedImage* image, int64_t writtenRows) {
    DDSURFACEDESC2 desc;
    if (FAILED(surface_->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr))) return 4;
    const int32_t height = image->Height();
    // Rows no stream wrote (the top ones) all hold colour 0: the lowest of them
    // is converted with the written rows and copied over the rest.
    const int32_t unwritten =
        writtenRows >= 0 && writtenRows < height ? static_cast<int32_t>(height - writtenRows) : 0;
    // With 100 rows of which 10 were written, 90 are unwritten and conversion starts at row 89: 11
    // rows instead of 100. With one unwritten row or none there is nothing to save, so it starts
    // at 0.
    const Rect rect{0, unwritten > 1 ? unwritten - 1 : 0, image->Width(), height};
    auto* bits = static_cast<uint8_t*>(desc.lpSurface);
    bool ok = false;
    switch (formatCode_) {
    case kPixelFormatX1R5G5B5:
        ok = ConvertDibRowsToX1R5G5B5(bits, &rect, desc.lPitch, image->Info(), image->Pixels(), image->Pitch(), &rect);
        break;
    case kPixelFormatR5G6B5:
        ok = ConvertDibRowsToR5G6B5(bits, &rect, desc.lPitch, image->Info(), image->Pixels(), image->Pitch(), &rect);
        break;
    case kPixelFormatR8G8B8:
        ok = ConvertDibRowsToR8G8B8(bits, &rect, desc.lPitch, image->Info(), image->Pixels(), image->Pitch(), &rect);
        break;
    // Both 32-bit layouts share the opaque conversion, so a decoded image brings no transparency
    // of its own here.
    case kPixelFormatX8R8G8B8:
    case kPixelFormatA8R8G8B8:
        ok = ConvertDibRowsOpaque32(bits, &rect, desc.lPitch, image->Info(), image->Pixels(), image->Pitch(), &rect);
        break;
    case kPixelFormatA1R5G5B5:
        ok = ConvertDibRowsToA1R5G5B5(bits, &rect, desc.lPitch, image->Info(), image->Pixels(), image->Pitch(), &rect);
        break;
    case kPixelFormatA4R4G4B4:
        ok = ConvertDibRowsToA4R4G4B4(bits, &rect, desc.lPitch, image->Info(), image->Pixels(), image->Pitch(), &rect);
        break;
    default: break;
    }
    if (ok && unwritten > 1) {
        // Doubling copies: the filled block [k, unwritten) grows upward.
        const size_t pitch = static_cast<size_t>(desc.lPitch);
        // For 90 unwritten rows k starts at 89 and the copies take 1, 2, 4, 8, 16, 32 and finally
        // 26 rows. m is never more than the filled block or the rows left above it, so source and
        // target do not overlap, as memcpy requires.
        for (int32_t k = unwritten - 1; k > 0;) {
            const int32_t m = std::min(k, unwritten - k);
            std::memcpy(bits + (k - m) * pitch, bits + k * pitch, m * pitch);
            k -= m;
        }
    }
    surface_->Unlock(nullptr);
    return ok ? 0 : 5;
}

// The source is forgotten only after the fill worked. The stored colour is 0x00RRGGBB, so 255,
// 128, 0 gives 0xFF8000, and no colour can equal the -1 that stands for none.
int DDrawImageSurface::Clear(int r, int g, int b) {
    if (!surface_) return 1;
    if (FillDDrawSurface(surface_, &formatInfo_, r, g, b, nullptr, 0) != 0) return 2;
    ForgetSource();
    clearColour_ = static_cast<int32_t>((uint32_t(r & 0xFF) << 16) | (uint32_t(g & 0xFF) << 8) | uint32_t(b & 0xFF));
    return 0;
}

int32_t DDrawImageSurface::GetPixel(int32_t x, int32_t y) const {
    if (!surface_ || x < 0 || y < 0 || x >= width_ || y >= height_) return -1;
    DDSURFACEDESC2 desc;
    // No DDLOCK_WAIT here: a surface still busy with a blit gives -1 at once instead of waiting.
    if (FAILED(surface_->Lock(nullptr, &desc, 0, nullptr))) return -1;
    const uint8_t* row = static_cast<const uint8_t*>(desc.lpSurface) + static_cast<size_t>(y) * desc.lPitch;
    // Drops alpha and unused bits, so 0xFF102030 in a 32-bit surface reads as 0x102030. An 8-bit
    // pixel is returned unmasked, as its palette index.
    const uint32_t mask = formatInfo_.redMask | formatInfo_.greenMask | formatInfo_.blueMask;
    uint32_t value = 0;
    switch (formatInfo_.bitsPerPixel) {
    case 8: value = row[x]; break;
    case 16: {
        uint16_t w;
        std::memcpy(&w, row + size_t(x) * 2, 2);
        value = w & mask;
        break;
    }
    case 24: {
        const uint8_t* p = row + size_t(x) * 3;
        value = (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16) & mask;
        break;
    }
    case 32: {
        uint32_t w;
        std::memcpy(&w, row + size_t(x) * 4, 4);
        value = w & mask;
        break;
    }
    default: surface_->Unlock(nullptr); return -1;
    }
    surface_->Unlock(nullptr);
    return static_cast<int32_t>(value);
}

// The remembered key is dropped before anything is checked, so after a failure Restore has no key
// to set.
int DDrawImageSurface::SetColorKey(int r, int g, int b) {
    keyPixelX_ = keyPixelY_ = -1;
    keyValue_ = kNoColorKey;
    colorKey_ = kNoColorKey;
    if (!surface_) return 1;
    if (formatInfo_.bitsPerPixel == 0) return 2;
    uint32_t packed;
    if (formatInfo_.bitsPerPixel == 8) {
        // In an 8-bit surface r is the palette index itself; g and b are ignored.
        packed = uint32_t(r & 0xFF);
    } else {
        const int channel[3] = {r & 0xFF, g & 0xFF, b & 0xFF};
        packed = 0;
        for (int i = 0; i < 3; ++i) {
            // Each channel keeps its top bits and moves to its place. In 5-6-5, 255, 128, 0
            // becomes 31 << 11 | 32 << 5 = 0xFC00. Absent channels are skipped, as are shifts of
            // 32 or more, which C++ leaves undefined.
            if (formatInfo_.bits[i] == 0 || formatInfo_.shift[i] >= 32) continue;
            packed |= (uint32_t(channel[i]) >> (8 - formatInfo_.bits[i])) << formatInfo_.shift[i];
        }
    }
    DDCOLORKEY key{packed, packed};
    if (FAILED(surface_->SetColorKey(DDCKEY_SRCBLT, &key))) return 3;
    keyValue_ = packed;
    // The unpacked colour is kept beside the packed one so that Restore can pack it again should
    // the new surface have another format.
    colorKey_ = (uint32_t(r & 0xFF) << 16) | (uint32_t(g & 0xFF) << 8) | uint32_t(b & 0xFF);
    return 0;
}

// Uses the pixel's value as stored, without converting it. The position is remembered instead of a
// colour, and colorKey_ is emptied because Restore would prefer it. On failure the previous key's
// record stays.
int DDrawImageSurface::SetColorKeyFromPixel(int32_t x, int32_t y) {
    const int32_t pixel = GetPixel(x, y);
    if (pixel == -1) return 1;
    DDCOLORKEY key{uint32_t(pixel), uint32_t(pixel)};
    if (FAILED(surface_->SetColorKey(DDCKEY_SRCBLT, &key))) return 2;
    keyValue_ = uint32_t(pixel);
    colorKey_ = kNoColorKey;
    keyPixelX_ = x;
    keyPixelY_ = y;
    return 0;
}

int DDrawImageSurface::ClearColorKey() {
    if (!surface_) return 1;
    if (FAILED(surface_->SetColorKey(DDCKEY_SRCBLT, nullptr))) return 2;
    keyPixelX_ = keyPixelY_ = -1;
    keyValue_ = kNoColorKey;
    colorKey_ = kNoColorKey;
    return 0;
}

// With afterLoss set, a surface that is not lost is left alone; with 0 it is rebuilt regardless.
int DDrawImageSurface::Restore(uint8_t afterLoss) {
    if (!surface_) return 0;
    if (afterLoss && surface_->IsLost() == DD_OK) return 0;
    // Load and Create both begin with Release, which wipes these members, so they are copied out
    // first. The name and bytes below are taken out for the same reason.
    const uint32_t colour = colorKey_;
    const int32_t keyX = keyPixelX_, keyY = keyPixelY_;
    const int32_t clear = clearColour_;
    if (!fileName_.empty() || !memoryCopy_.empty()) {
        const std::string name = fileName_;
        std::vector<uint8_t> bytes = std::move(memoryCopy_);
        int r = name.empty() ? Load(nullptr, bytes.data(), uint32_t(bytes.size()), systemMemory_ != 0)
                             : Load(name.c_str(), nullptr, 0, systemMemory_ != 0);
        if (r != 0) return 1;
    } else {
        // No format is passed, so the new surface follows the display mode of the moment. Pixels
        // come back only if Clear had filled it.
        const int32_t w = width_, h = height_;
        if (Create(w, h, systemMemory_ != 0, false, nullptr) != 0) return 3;
        if (clear != -1) {
            if (Clear((clear >> 16) & 0xFF, (clear >> 8) & 0xFF, clear & 0xFF) != 0) return 4;
        }
    }
    // Comes last because a key given by pixel is read from the reloaded picture. At most one of
    // the two records is set.
    if (colour != kNoColorKey) {
        if (SetColorKey(int(colour >> 16) & 0xFF, int(colour >> 8) & 0xFF, int(colour & 0xFF)) != 0) return 5;
    } else if (keyX != -1) {
        if (SetColorKeyFromPixel(keyX, keyY) != 0) return 6;
    }
    return 0;
}

int DDrawImageSurface::CopyFromImage(DibSurface* image, int32_t x, int32_t y, const Rect* sourceRect,
                                     DDSURFACEDESC2* locked) {
    if (!surface_) return 1;
    return CopyImageToDDrawSurface(surface_, formatCode_, &clip_, image, x, y, sourceRect, locked);
}

// A null image gives null, since dynamic_cast passes null through.
platform::DirectDrawSurface* DeviceSurfaceOf(const ImageBase* image) {
    const auto* device = dynamic_cast<const DeviceSurfaceImage*>(image);
    return device ? device->GetDirectDrawSurface() : nullptr;
}

}  // namespace pmk
