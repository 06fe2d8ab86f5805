// Image textures: the texture size chosen from the device's limits, the
// picture unpacked or converted into it, stretched through a staging surface
// when the device cannot hold it whole.
#include "display/device/ImageTexture.h"

#include <algorithm>
#include <cstring>

#include "display/device/Display.h"
#include "resources/CachedImage.h"
#include "resources/ImageLoaderManager.h"
#include "resources/OzgDecoder.h"

namespace pmk {

using namespace platform;

namespace {

constexpr uint32_t kPow2 = 0x2;
constexpr uint32_t kSquareOnly = 0x20;
// A device that sets this bit beside kPow2 takes other sizes under conditions, so
// ApplyTextureShapeCaps then skips the rounding.
constexpr uint32_t kNonPow2Conditional = 0x100;

// Doubling runs in 64 bits, so p can pass 2^30 without overflowing. 640 gives 1024, a power of two
// stays as it is, and zero or less gives 1. Above 2^30 the result is capped at INT32_MAX.
int32_t RoundUpToPowerOfTwo(int32_t v) {
    int64_t p = 1;
    while (p < v) p <<= 1;
    return static_cast<int32_t>(std::min<int64_t>(p, INT32_MAX));
}

}  // namespace

// Rounding comes before squaring, so the larger side is already a power of two when it is copied
// to the other: with both rules 300x200 becomes 512x256, then 512x512.
void ApplyTextureShapeCaps(uint32_t caps, int32_t* width, int32_t* height) {
    if ((caps & kPow2) != 0 && (caps & kNonPow2Conditional) == 0) {
        *width = RoundUpToPowerOfTwo(*width);
        *height = RoundUpToPowerOfTwo(*height);
    }
    if ((caps & kSquareOnly) != 0) *width = *height = std::max(*width, *height);
}

// The half added aims at the centre of a texel. A picture larger than the texture was shrunk into
// it, so p is scaled first: p 512 of a 1024 picture in a 256 texture lands on 128, giving 128.5 /
// 256. A smaller picture lies unscaled in the texture, so p is used directly.
long double TextureCoordinate(int32_t p, int32_t texture, int32_t image) {
    if (texture <= 0) return 0.0L;
    long double at = p;
    if (image > texture) {
        // The product stays a 32-bit one, as the texture mapping has always computed it.
        const auto product = static_cast<int32_t>(static_cast<uint32_t>(p) * static_cast<uint32_t>(texture));
        at = static_cast<long double>(product) / image;
    }
    return (at + 0.5L) / texture;
}

ImageTexture::ImageTexture(Display* display) : DDrawImageSurface(nullptr) {
    // The display given here is shared through gTextureDisplay, so it must be stored before the
    // next line reads it. A null argument takes whatever display is already there.
    if (display != nullptr) gTextureDisplay = display;
    textureDisplay_ = gTextureDisplay;
    display_ = textureDisplay_ != nullptr ? textureDisplay_ : display_;
}

void ImageTexture::Release() {
    imageWidth_ = imageHeight_ = 0;
    DDrawImageSurface::Release();
}

int ImageTexture::Load(uint32_t formatCode, const char* name, const void* data, uint32_t size, bool systemMemory) {
    // LoadOnce can fail after the texture exists, for instance at the final Blt, so any failure
    // releases it and no half-filled texture remains.
    const int result = LoadOnce(formatCode, name, data, size, systemMemory);
    if (result != 0) Release();
    return result;
}

int ImageTexture::LoadOnce(uint32_t formatCode, const char* name, const void* data, uint32_t size, bool systemMemory) {
    // The old picture goes before anything is checked, so a failed load loses it too.
    Release();
    Display* display = textureDisplay_;
    if (!display) return 1;
    display_ = display;
    const DDPIXELFORMAT* format = display->GetTextureFormat(formatCode);
    if (!format) return 2;
    if (!gImageLoaderManager) return 4;
    try {
        DeviceImageData source;
        if (int r = source.Acquire(name, data, size, 3); r != 0) return r;
        OzgHeader header;
        const bool ozg =
            !source.decoded && source.bytes && source.size >= 3 && std::memcmp(source.bytes, "OZG", 3) == 0;
        if (ozg && ParseOzgHeader(source.bytes, source.size, &header) != 0) throw 4;
        const uint8_t* streams[2];
        // The stream pointers are not used afterwards; the call serves as a check that the data
        // can be measured before a texture is made for it.
        if (ozg && !MeasureOzgStreams(source.bytes, source.size, header, &streams[0], &streams[1])) throw 4;
        if (!ozg && !source.MeasureRunLength()) throw 4;
        if (!ozg && !source.decoded && !source.Decode(name)) throw 4;
        // An OZG picture gives its size from the header alone, which lets it be unpacked straight
        // into the texture without a decoded copy. Other pictures are decoded by now.
        const int32_t imageWidth = ozg ? header.width : source.decoded->Width();
        const int32_t imageHeight = ozg ? header.height : source.decoded->Height();
        if (imageWidth <= 0 || imageHeight <= 0) throw 4;

        int32_t w = imageWidth, h = imageHeight;
        ApplyTextureShapeCaps(display->TriangleTextureCaps(), &w, &h);
        // Minimum after shape rules, maximum last, so the maximum wins. A maximum of 0 means no
        // limit. With powers of two and a limit of 1024, a 1500x700 picture asks for 2048x1024 and
        // gets 1024x1024 with tooBig set.
        w = std::max<int64_t>(w, display->MinTextureWidth());
        h = std::max<int64_t>(h, display->MinTextureHeight());
        bool tooBig = false;
        if (display->MaxTextureWidth() != 0 && uint32_t(w) > display->MaxTextureWidth()) {
            w = static_cast<int32_t>(display->MaxTextureWidth());
            tooBig = true;
        }
        if (display->MaxTextureHeight() != 0 && uint32_t(h) > display->MaxTextureHeight()) {
            h = static_cast<int32_t>(display->MaxTextureHeight());
            tooBig = true;
        }
        if (Create(w, h, systemMemory, true, format) != 0) throw 5;

        if (ozg) {
            const bool alpha = formatCode_ == kPixelFormatA8R8G8B8;
            // A negative value means the direct way is not open and the picture must be decoded.
            // On 0 the pixels are already in the texture, source.decoded stays null and the block
            // below is skipped, so the offsets come from the header.
            const int fast = tooBig || header.form == 2 ? -1 : UnpackOzg(source.bytes, source.size, alpha, alpha);
            if (fast == 4) throw 6;
            if (fast > 0) throw 4;
            if (fast < 0 && !source.Decode(name)) throw 4;
            if (fast == 0) {
                offsetX_ = header.offsetX;
                offsetY_ = header.offsetY;
            }
        }
        if (source.decoded) {
            // The texture was sized from the earlier figures, which for OZG came from the header,
            // so the decoded picture must agree with them.
            if (source.decoded->Width() != imageWidth || source.decoded->Height() != imageHeight) throw 4;
            if (!tooBig) {
                if (int r = CopyFromDecoded(source.decoded, source.writtenRows); r != 0) throw r == 4 ? 6 : 8;
            } else {
                // The staging surface holds the picture at full size, in system memory and in the
                // texture's own format, for the Blt to shrink.
                DDrawImageSurface staging(display);
                if (staging.Create(imageWidth, imageHeight, true, true, format) != 0) throw 7;
                if (staging.CopyFromDecodedImage(source.decoded, source.writtenRows) != 0) throw 8;
                // Each side shrinks only if it exceeds the texture: 1500x700 into 1024x1024 fills
                // 1024x700. TextureCoordinate makes the same choice per axis, so the two must
                // change together.
                const RECT to{0, 0, std::min(w, imageWidth), std::min(h, imageHeight)};
                if (FAILED(surface_->Blt(&to, staging.GetDirectDrawSurface(), nullptr, DDBLT_WAIT, nullptr))) throw 9;
            }
            offsetX_ = source.decoded->GetOffsetX();
            offsetY_ = source.decoded->GetOffsetY();
        }
        imageWidth_ = imageWidth;
        imageHeight_ = imageHeight;
        if (name) fileName_ = name;
    } catch (int code) {
        return code;
    } catch (...) {
        return 10;
    }
    return 0;
}

// With afterLoss set, a surface that is not lost is left alone; with 0 the picture is reloaded
// regardless.
int ImageTexture::Restore(uint8_t afterLoss) {
    if (!surface_) return 0;
    if (afterLoss && surface_->IsLost() == DD_OK) return 0;
    // Key and name are copied first because Load begins by releasing the surface they belong to.
    const uint32_t colour = KeyColour();
    const int32_t keyX = keyPixelX_, keyY = keyPixelY_;
    const std::string name = fileName_;
    if (Load(formatCode_, name.empty() ? nullptr : name.c_str(), nullptr, 0, systemMemory_ != 0) != 0) return 1;
    // A colour key takes precedence; the key pixel is used only when there is no colour, and -1
    // means there is no pixel either. 0xFF8000 is split into 255, 128, 0.
    if (colour != kNoColorKey) {
        if (DDrawImageSurface::SetColorKey(int(colour >> 16) & 0xFF, int(colour >> 8) & 0xFF, int(colour & 0xFF)) != 0)
            return 5;
    } else if (keyX != -1) {
        if (DDrawImageSurface::SetColorKeyFromPixel(keyX, keyY) != 0) return 6;
    }
    return 0;
}

}  // namespace pmk
