#pragma once
// The optional pixel-operation library "tvpgl.dll": a module that takes three
// of the engine's copy rows and hands back a record of routines. Surface
// operations that have a short-cut hand whole calls to it while it is
// installed; ImageSurface's forwarding methods reach the rest.
#include <cstddef>
#include <cstdint>

#include "framework/core/CpuInfo.h"
#include "framework/core/Rect.h"
#include "graphics/Kernels.h"
#include "platform/core/Module.h"

namespace pmk {

class DibSurface;
class ImageBase;
class ImageSurface;

// A value the callers pass through untouched; wide enough for a pointer.
using TvpglWord = intptr_t;

// The rows handed to "tvpglConfig" (copy, colour only, alpha only).
using TvpglRowKernel = void (*)(uint8_t* dst, const uint8_t* src, Skip dstSkip, Skip srcSkip, int32_t width,
                                int32_t height);

extern "C" {
// Routines of the record; every one but word 93 takes the destination first.
// Bool results count true as done, int results count 0 as done.
using TvpglFill32Func = bool (*)(DibSurface* dst, uint32_t colour, const Rect* rect);
using TvpglFill8Func = bool (*)(DibSurface* dst, uint32_t index, const Rect* rect);
using TvpglFillBlendFunc = bool (*)(ImageSurface* dst, uint32_t colour, int opacity, const Rect* rect);
using TvpglOp5Func = bool (*)(ImageSurface* dst, int a, int opacity, const Rect* p, TvpglWord c);
using TvpglOp7Func = bool (*)(ImageSurface* dst, int a, const Rect* p);
using TvpglBlendFunc = int (*)(ImageSurface* dst, const ImageBase* src, int32_t x, int32_t y, const Rect* srcRect,
                               int type, int opacity, TvpglWord extra);
using TvpglStretchFunc = int (*)(ImageSurface* dst, const ImageBase* src, const Size* size, int32_t x, int32_t y,
                                 const Rect* srcRect, int type, int filter, int opacity, TvpglWord extra);
// Corners top-left, top-right, bottom-left, bottom-right (the mapper uses the first three).
using TvpglMapFunc = int (*)(ImageSurface* dst, const ImageBase* src, const double* corners, const Rect* srcRect,
                             int type, int filter, int opacity, int clear, uint32_t clearColour, TvpglWord reserved,
                             const Rect* clearRect);
// matrix: six numbers a, b, c, d, tx, ty mapping source (u, v) to (a u + c v + tx, b u + d v + ty).
using TvpglAffineFunc = int (*)(ImageSurface* dst, const ImageBase* src, const double* matrix, const Rect* srcRect,
                                int type, int filter, int opacity, int clear, uint32_t clearColour, TvpglWord reserved,
                                const Rect* clearRect);
using TvpglBlurFunc = bool (*)(ImageSurface* dst, int a, int b, const Rect* p, TvpglWord c);
using TvpglRectFunc = bool (*)(ImageSurface* dst, const Rect* p);
using TvpglPlainFunc = bool (*)(ImageSurface* dst);
using TvpglValueFunc = bool (*)(ImageSurface* dst, TvpglWord a);
using TvpglMixFunc = int (*)(ImageSurface* dst, const ImageBase* from, const ImageBase* to, int opacity,
                             TvpglWord reserved, int32_t x, int32_t y, int32_t width, int32_t height, int32_t fromX,
                             int32_t fromY, int32_t toX, int32_t toY);
using TvpglRuleFunc = int (*)(ImageSurface* dst, const ImageBase* from, const ImageBase* to, const ImageBase* rule,
                              int threshold, int soft, TvpglWord reserved, int32_t x, int32_t y, int32_t width,
                              int32_t height, int32_t fromX, int32_t fromY, int32_t toX, int32_t toY, int32_t ruleX,
                              int32_t ruleY);
using TvpglMixRowFunc = void (*)(uint8_t* dst, const uint8_t* from, const uint8_t* to, int32_t count, int opacity);
}

// Words 1 to 234 of the record, in order; the hooks are a copy of them.
struct TvpglHooks {
    Rect* lastRect;  // 1: what the last call changed (empty: nothing)
    TvpglFill32Func fill32;
    TvpglFill8Func fill8;
    TvpglFillBlendFunc fillBlend;
    TvpglOp5Func op5;
    TvpglWord word6;
    TvpglOp7Func op7;
    TvpglWord word8;
    TvpglBlendFunc blend;      // 9
    TvpglStretchFunc stretch;  // 10
    TvpglMapFunc map;          // 11
    TvpglAffineFunc affine;    // 12
    TvpglBlurFunc blur;        // 13
    TvpglRectFunc flip32;      // 14
    TvpglRectFunc flip8;       // 15
    TvpglRectFunc mirror32;    // 16
    TvpglRectFunc mirror8;     // 17
    TvpglWord words18To20[3];
    TvpglPlainFunc op21;
    TvpglPlainFunc op22;
    TvpglValueFunc op23;
    TvpglValueFunc op24;
    TvpglMixFunc mix;    // 25
    TvpglRuleFunc rule;  // 26
    TvpglWord words27To33[7];
    TvpglStretchFunc stretchCopy;  // 34
    TvpglWord words35To92[58];
    TvpglMixRowFunc mixRow;  // 93
    TvpglWord words94To234[141];
};
static_assert(sizeof(TvpglHooks) == 234 * sizeof(void*), "the record holds 234 words");

// What "GetLibrary" returns, owned by the module: its first word is the table
// of its virtual operations, then words 1 to 234.
class TvpglRecord {
public:
    // The deleting destructor; the engine passes 1 (free the record).
    virtual void Destroy(int flags) = 0;

    TvpglHooks words;

protected:
    ~TvpglRecord() = default;
};

extern "C" {
using TvpglConfigFunc = void (*)(int zero, TvpglRowKernel copy, TvpglRowKernel rgbOnly, TvpglRowKernel alphaOnly);
using TvpglGetLibraryFunc = TvpglRecord* (*)(const CpuInfo* cpu);
}

class TvpglLibrary {
public:
    // Loads the module (an engine path, relative ones against the base
    // folder) and takes its record. Never fails outward: a module that is
    // missing, lacks an export or gives no record is freed and leaves no handle.
    TvpglLibrary(const char* fileName, const CpuInfo* cpu);
    // Destroys the record (flag 1), then frees the module.
    virtual ~TvpglLibrary();
    TvpglLibrary(const TvpglLibrary&) = delete;
    TvpglLibrary& operator=(const TvpglLibrary&) = delete;

    platform::HMODULE module() const { return module_; }
    TvpglRecord* record() const { return record_; }
    // The record's words as they were when it loaded.
    const TvpglHooks& words() const { return words_; }

private:
    platform::HMODULE module_ = nullptr;
    TvpglRecord* record_ = nullptr;
    TvpglHooks words_{};
};

// The library in use, or null; every user tests it before reading a hook.
extern TvpglLibrary* gTvpglLibrary;
// The words of the library in use; all null without one.
extern TvpglHooks gTvpglHooks;

// gTvpglLibrary = the library when it has a module, else null; the hooks
// become its words. Hooks are taken on installing rather than on loading, so
// that loading a second library never leaves the one in use with its words.
void SetTvpglLibrary(TvpglLibrary* library);

// "tvpgl.dll" in the folder of the running executable, never the game's base
// folder (a game may ship a Windows module of that name). False when the
// executable's name is unknown or the path does not fit.
bool TvpglModulePath(char* out, size_t size);

}  // namespace pmk
