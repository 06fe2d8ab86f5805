#pragma once
// An image decoder: the object of an image plug-in entry, built in (OZG, BMP)
// or handed out by a *.GLL module. Callers reach it only through these
// virtual operations. Its first claim is the plug-in manager's.
#include <cstdint>

#include "framework/core/RefCounted.h"
#include "platform/files/GlobalMemory.h"

namespace pmk {

// Shared codes of every image decoder and loader.
enum EGllErrorCode : int {
    kGllCancelled = -1,
    kGllNotSupported = -2,
    kGllCannotRead = -3,
    kGllOk = 0,
    kGllNotThisFormat = 1,
    kGllBadCompressedData = 2,
    kGllNoData = 3,
    kGllMissingOutput = 4,
    kGllNoMemory = 6,
    kGllRowConversionFailed = 9,
    kGllOtherFailure = 10,
};

extern "C" {
// Where a decoder writes: the first byte of width x height pixels of the
// depth (8 or 32), the row pitch through pitchOut; when paletteOut is given
// the address of a 256-entry palette the decoder fills. Null on failure.
using ImageTargetRequestFunc = uint8_t* (*)(int32_t width, int32_t height, int32_t depth, bool hasAlpha,
                                            int32_t* pitchOut, uint32_t** paletteOut, void* context);
// The caller's half-built target is to be discarded.
using ImageFailureFunc = void (*)(void* context);
// Position 0 before (non-zero cancels), position == total after; total is the height.
using ImageProgressFunc = int (*)(int32_t position, int32_t total, void* context);
// Appends bytes to the output; non-zero when they could not be written.
using ImageWriteFunc = int (*)(const void* bytes, uint32_t count, void* context);
}

class ImageDecoder : public RefCounted {
public:
    ~ImageDecoder() override { FreeKeptBlocks(); }

    // True when the data is this decoder's format; path may be null.
    virtual bool IsSupported(const void* data, uint32_t size, const char* path) = 0;
    // Decodes into memory the target callback supplies; -2 sends the caller to Decode.
    virtual int Load(const void* data, uint32_t size, ImageTargetRequestFunc target, void* context, bool want8Bit,
                     ImageProgressFunc progress, void* progressContext) = 0;
    // A BITMAPINFO block and bottom-up pixel rows: handed over when both outs
    // are given, kept by the decoder when both are null; one alone gives 4.
    virtual int Decode(const void* data, uint32_t size, void** infoOut, void** pixelsOut, ImageProgressFunc progress,
                       void* progressContext) = 0;
    // Writes a file through the write callback; -2 when the decoder cannot write.
    virtual int Save(int32_t mode, const void* pixels, int32_t width, int32_t height, int32_t bitDepth, int32_t pitch,
                     ImageWriteFunc write, void* writeContext, const uint32_t* palette, ImageProgressFunc progress,
                     void* progressContext) = 0;
    // Frees the kept blocks and zeroes the memory size.
    virtual void FreeImage() { FreeKeptBlocks(); }
    virtual void SetOffset(int32_t x, int32_t y) {
        offsetX_ = x;
        offsetY_ = y;
    }
    virtual int32_t GetOffsetX() { return offsetX_; }
    virtual int32_t GetOffsetY() { return offsetY_; }
    virtual int Reserved1(intptr_t, intptr_t) { return -2; }
    virtual int Reserved2(intptr_t, intptr_t) { return -2; }
    // With takeOver the caller owns the block and the decoder forgets it.
    virtual void* GetExtraData(bool takeOver) { return nullptr; }
    virtual int32_t GetExtraDataSize() { return extraDataSize_; }
    virtual bool CanSave() { return false; }
    virtual int Reserved3() { return -2; }
    virtual int Reserved4(intptr_t) { return -2; }

    // The size and row pitch of the last decoded image, kept after its blocks
    // were handed over.
    uint32_t MemorySize() const { return memorySize_; }
    int32_t Pitch() const { return pitch_; }

protected:
    // Blocks a module keeps or hands over come from the engine's GlobalAlloc,
    // so the engine's GlobalFree can take them.
    void FreeKeptBlocks() {
        platform::GlobalFree(info_);
        platform::GlobalFree(pixels_);
        info_ = nullptr;
        pixels_ = nullptr;
        memorySize_ = 0;
    }
    // Decode's ending: with outputs the caller takes the kept blocks over.
    void HandOverKeptBlocks(void** infoOut, void** pixelsOut) {
        if (!infoOut) return;
        *infoOut = info_;
        *pixelsOut = pixels_;
        info_ = nullptr;
        pixels_ = nullptr;
    }

    void* info_ = nullptr;    // kept BITMAPINFO block, GlobalAlloc
    void* pixels_ = nullptr;  // kept pixel rows, GlobalAlloc
    uint32_t memorySize_ = 0;
    int32_t pitch_ = 0;
    int32_t offsetX_ = 0;
    int32_t offsetY_ = 0;
    int32_t extraDataSize_ = 0;
};

}  // namespace pmk
