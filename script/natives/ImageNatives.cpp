/*
 * Lets scripts draw on, adjust, convert and save images, edit palettes and run wipes. A typical
 * native resolves its surface, reads its arguments in slot order, and only then tests for a
 * missing surface or a fault, so nothing is changed on bad input. The work itself is done by the
 * surface or the wipe factory, and its result is passed back either as a code or reduced to 1 or
 * 0. The failure value differs from one native to the next, so check it before copying a pattern.
 * Canvases are accepted through lookups installed during static initialization.
 */
#include "script/natives/ImageNatives.h"

#include <string>

#include "display/device/Canvas.h"
#include "effects/wipes/WipeEffect.h"
#include "graphics/ImageSurface.h"
#include "script/natives/ScriptObjectLookup.h"
#include "script/natives/ScriptWritePaths.h"
#include "script/natives/ScriptWrites.h"

namespace pmk {

namespace {

// Keeps the low eight bits and never rejects a value: 256 becomes 0 and -1 becomes 255.
int Byte(NativeArgs& args, int k) { return args.i32(k) & 0xFF; }
// Levels, multipliers and offsets cross as 16-bit values.
int Short(NativeArgs& args, int k) { return static_cast<int16_t>(args.i32(k)); }
// Packs three consecutive arguments with the first on top: 255, 128, 0 gives 0xFF8000. Each is
// masked first, so an oversized component cannot spill into its neighbour.
uint32_t Rgb(NativeArgs& args, int first) {
    return static_cast<uint32_t>(Byte(args, first) << 16 | Byte(args, first + 1) << 8 | Byte(args, first + 2));
}

// A plain image (kind 4) of the surface class, or null.
ImageSurface* PlainSurfaceAt(NativeArgs& args, int k) {
    ImageBase* object = args.handle<ImageBase>(k);
    // The kind is tested as well as the class, so an ImageSurface of any other kind is refused
    // too.
    if (!object || object->GetKind() != kImageMemory) return nullptr;
    return dynamic_cast<ImageSurface*>(object);
}

// The handle is looked up as a task and then narrowed, so a handle to some other kind of task
// gives null.
WipeEffect* WipeAt(NativeArgs& args, int k) { return dynamic_cast<WipeEffect*>(args.handle<TaskBase>(k)); }

// The canvases keep their picture in an image part; the display layer
// cannot reach the lookup, so it is installed here, where the natives that
// draw into canvases live.
ImageBase* CanvasImage(ImageBase* object) {
    auto* canvas = dynamic_cast<Canvas*>(object);
    return canvas ? canvas->GetImage() : nullptr;
}
// The initializer runs for its side effect; nothing reads the constant, hence the attribute.
[[maybe_unused]] const bool kCanvasLookupsInstalled = [] {
    InstallCanvasImageLookups();
    return true;
}();

// The save's own "file not created" code, for a name outside the folders scripts may write.
constexpr int32_t kSaveNotCreated = -3;

}  // namespace

// Four canvas kinds share one function, which casts to Canvas itself. A new canvas kind needs its
// own line here before its picture can be found this way.
void InstallCanvasImageLookups() {
    SetCanvasImageLookup(kImageRenderSurface, &CanvasImage);
    SetCanvasImageLookup(kImageRenderTexture, &CanvasImage);
    SetCanvasImageLookup(kImageDcCanvas, &CanvasImage);
    SetCanvasImageLookup(kImageMemoryCanvas, &CanvasImage);
}

// Works on the object's image rather than the object itself, which is how a canvas handle can be
// drawn on. Null if there is no image or it is not an ImageSurface.
ImageSurface* SurfaceAt(NativeArgs& args, int k) { return dynamic_cast<ImageSurface*>(GetObjectImage(args.i32(k))); }

// Only the first slot decides whether the rectangle was given; the other three are then read as
// they are. The result points into storage, which must therefore live until the surface call is
// done.
const Rect* OptionalRect(NativeArgs& args, int first, Rect* storage) {
    if (args.Omitted(first)) return nullptr;
    *storage = RectAt(args, first);
    return storage;
}

// Reads four consecutive slots; a braced list is evaluated left to right, so they are fetched in
// order.
Rect RectAt(NativeArgs& args, int first) {
    return Rect{args.i32(first), args.i32(first + 1), args.i32(first + 2), args.i32(first + 3)};
}

// Takes plain images only: a canvas handle gives -1, unlike in the natives that use SurfaceAt.
int32_t Native_ConvertImageDepth(NativeArgs& args) {
    ImageSurface* image = PlainSurfaceAt(args, 0);
    const int bpp = Byte(args, 1);
    if (!image || args.Faulted()) return -1;
    return image->ConvertDepth(bpp);
}

int32_t Native_SaveImage(NativeArgs& args) {
    ImageSurface* image = SurfaceAt(args, 0);
    const char* name = args.str(1);
    const int type = Byte(args, 2);
    const int32_t options = args.i32(3);
    if (!image || args.Faulted()) return -1;
    std::string target;
    // The surface is given the resolved target, not the script's own name, so the file written is
    // the one that passed the check.
    if (!IsScriptWritePath(args, name, &target)) return kSaveNotCreated;
    return image->SaveImage(target.c_str(), options, type);
}

// A handle that is not a plain image answers 0, the same as an image without alpha.
int32_t Native_ImageHasAlpha(NativeArgs& args) {
    ImageSurface* image = PlainSurfaceAt(args, 0);
    return image && image->HasAlpha() ? 1 : 0;
}

int32_t Native_DrawImageFile(NativeArgs& args) {
    ImageSurface* image = SurfaceAt(args, 0);
    const char* name = args.str(1);
    const int32_t x = args.i32(2);
    const int32_t y = args.i32(3);
    const auto replace = static_cast<uint8_t>(args.i32(4));
    if (!image || args.Faulted()) return -2;
    // Null data with size 0 selects the file by name; Native_DrawImageMemory makes the same call
    // with a null name and the bytes instead.
    return image->DrawImageFile(name, nullptr, 0, x, y, replace);
}

int32_t Native_DrawImageMemory(NativeArgs& args) {
    ImageSurface* image = SurfaceAt(args, 0);
    const uint32_t data = args.u32(1);
    const uint32_t size = args.u32(2);
    const int32_t x = args.i32(3);
    const int32_t y = args.i32(4);
    const auto replace = static_cast<uint8_t>(args.i32(5));
    if (!image || args.Faulted()) return -2;
    // The bytes must lie inside the one block the script names.
    const uint8_t* bytes = size != 0 ? WritableSpan(args, data, size) : nullptr;
    if (args.Faulted()) return -2;
    // Pointer and size stay in step: if no span came back, the size goes out as 0 whatever the
    // script passed.
    return image->DrawImageFile(nullptr, bytes, bytes ? size : 0, x, y, replace);
}

// The rectangle is required here and comes before the colour, in slots 1 to 4. Native_FillRgbRect
// takes the colour first and an optional rectangle after it.
int32_t Native_FillRect(NativeArgs& args) {
    ImageSurface* image = SurfaceAt(args, 0);
    const Rect rect = RectAt(args, 1);
    const int r = Byte(args, 5), g = Byte(args, 6), b = Byte(args, 7);
    if (!image || args.Faulted()) return 0;
    return image->Fill(r, g, b, &rect) ? 1 : 0;
}

int32_t Native_FillArgbRect(NativeArgs& args) {
    ImageSurface* image = SurfaceAt(args, 0);
    // The colour is one whole 32-bit argument, not separate components.
    const uint32_t colour = args.u32(1);
    Rect storage;
    const Rect* rect = OptionalRect(args, 2, &storage);
    if (!image || args.Faulted()) return 0;
    return image->FillArgbRect(colour, rect) ? 1 : 0;
}

int32_t Native_FillRgbRect(NativeArgs& args) {
    ImageSurface* image = SurfaceAt(args, 0);
    const int r = Byte(args, 1), g = Byte(args, 2), b = Byte(args, 3);
    Rect storage;
    const Rect* rect = OptionalRect(args, 4, &storage);
    if (!image || args.Faulted()) return 0;
    return image->FillRgbRect(r, g, b, rect) ? 1 : 0;
}

int32_t Native_PixelOp7(NativeArgs& args) {
    ImageSurface* image = SurfaceAt(args, 0);
    const int value = Byte(args, 1);
    Rect storage;
    const Rect* rect = OptionalRect(args, 2, &storage);
    if (!image || args.Faulted()) return -1;
    return image->TvpglOp7(value, rect);
}

int32_t Native_SetImageAlpha(NativeArgs& args) {
    ImageSurface* image = SurfaceAt(args, 0);
    const auto alpha = static_cast<uint8_t>(args.i32(1));
    if (!image || args.Faulted()) return 1;
    // Codes tell the cases apart: 1 for a bad handle or argument, 2 for a surface that is not
    // 32-bit or has no pixels, 0 when the alpha was set.
    if (image->GetBitsPerPixel() != 32 || !image->GetBits()) return 2;
    SetSurfaceAlpha(image, alpha);
    return 0;
}

int32_t Native_SetPixel(NativeArgs& args) {
    ImageSurface* image = SurfaceAt(args, 0);
    const int32_t x = args.i32(1);
    const int32_t y = args.i32(2);
    const uint32_t value = args.u32(3);
    if (!image || args.Faulted()) return 0;
    return image->SetPixel(x, y, value) ? 1 : 0;
}

int32_t Native_GetPixel(NativeArgs& args) {
    ImageSurface* image = SurfaceAt(args, 0);
    const int32_t x = args.i32(1);
    const int32_t y = args.i32(2);
    if (!image || args.Faulted()) return -1;
    // The 32 bits are returned as a signed number, so 0xFF000000 reaches the script as -16777216.
    return static_cast<int32_t>(image->GetPixel(x, y));
}

int32_t Native_FindPaletteIndex(NativeArgs& args) {
    ImageSurface* image = SurfaceAt(args, 0);
    const int r = Byte(args, 1), g = Byte(args, 2), b = Byte(args, 3);
    if (!image || args.Faulted()) return -1;
    return image->FindPaletteIndex(r, g, b);
}

// Copies into the first image from the second; both must resolve or nothing is touched.
int32_t Native_CopyPalette(NativeArgs& args) {
    ImageSurface* image = SurfaceAt(args, 0);
    ImageSurface* source = SurfaceAt(args, 1);
    if (!image || !source || args.Faulted()) return 0;
    return image->CopyPalette(source) ? 1 : 0;
}

int32_t Native_SetPaletteEntry(NativeArgs& args) {
    ImageSurface* image = SurfaceAt(args, 0);
    // The index wraps to a byte, so 256 addresses entry 0.
    const int index = Byte(args, 1);
    const uint32_t colour = Rgb(args, 2);
    const int push = Byte(args, 5);
    if (!image || args.Faulted()) return 0;
    return image->SetPaletteEntry(index, colour, push) ? 1 : 0;
}

int32_t Native_FillPalette(NativeArgs& args) {
    ImageSurface* image = SurfaceAt(args, 0);
    const uint32_t colour = Rgb(args, 1);
    const int push = Byte(args, 4);
    if (!image || args.Faulted()) return 0;
    return image->FillPalette(colour, push) ? 1 : 0;
}

int32_t Native_AdjustBrightness(NativeArgs& args) {
    ImageSurface* image = SurfaceAt(args, 0);
    // Only the low 16 bits count, read as signed: 65535 arrives as -1.
    const int level = Short(args, 1);
    Rect storage;
    const Rect* rect = OptionalRect(args, 2, &storage);
    if (!image || args.Faulted()) return 0;
    return image->AdjustBrightness(level, rect) ? 1 : 0;
}

// Opacity follows the colour in slot 4, which moves the optional rectangle to slot 5. The
// surface's own code is returned, not 1 or 0.
int32_t Native_FillBlendRect(NativeArgs& args) {
    ImageSurface* image = SurfaceAt(args, 0);
    const int r = Byte(args, 1), g = Byte(args, 2), b = Byte(args, 3), opacity = Byte(args, 4);
    Rect storage;
    const Rect* rect = OptionalRect(args, 5, &storage);
    if (!image || args.Faulted()) return -1;
    return image->FillBlendRect(r, g, b, opacity, rect);
}

int32_t Native_FillAddRect(NativeArgs& args) {
    ImageSurface* image = SurfaceAt(args, 0);
    const int r = Byte(args, 1), g = Byte(args, 2), b = Byte(args, 3);
    Rect storage;
    const Rect* rect = OptionalRect(args, 4, &storage);
    if (!image || args.Faulted()) return -1;
    return image->FillAddRect(r, g, b, rect);
}

int32_t Native_FillSubRect(NativeArgs& args) {
    ImageSurface* image = SurfaceAt(args, 0);
    const int r = Byte(args, 1), g = Byte(args, 2), b = Byte(args, 3);
    Rect storage;
    const Rect* rect = OptionalRect(args, 4, &storage);
    if (!image || args.Faulted()) return -1;
    return image->FillSubRect(r, g, b, rect);
}

// The first and third values pass at full width; only the opacity between them is cut to a byte.
int32_t Native_PixelOp5(NativeArgs& args) {
    ImageSurface* image = SurfaceAt(args, 0);
    const int a = args.i32(1);
    const int opacity = Byte(args, 2);
    const TvpglWord c = args.i32(3);
    Rect storage;
    const Rect* rect = OptionalRect(args, 4, &storage);
    if (!image || args.Faulted()) return -1;
    return image->TvpglOp5(a, opacity, c, rect);
}

int32_t Native_Grayscale(NativeArgs& args) {
    ImageSurface* image = SurfaceAt(args, 0);
    Rect storage;
    const Rect* rect = OptionalRect(args, 1, &storage);
    if (!image || args.Faulted()) return -1;
    return image->Grayscale(rect);
}

int32_t Native_AdjustColor(NativeArgs& args) {
    ImageSurface* image = SurfaceAt(args, 0);
    int v[6];
    // Slots 1 to 6 fill v in order, and the optional rectangle follows in slot 7.
    for (int i = 0; i < 6; ++i) v[i] = Short(args, 1 + i);
    Rect storage;
    const Rect* rect = OptionalRect(args, 7, &storage);
    if (!image || args.Faulted()) return -1;
    return image->AdjustColor(v[0], v[1], v[2], v[3], v[4], v[5], rect);
}

int32_t Native_InvertImage(NativeArgs& args) {
    ImageSurface* image = SurfaceAt(args, 0);
    const int mode = Byte(args, 1);
    Rect storage;
    const Rect* rect = OptionalRect(args, 2, &storage);
    if (!image || args.Faulted()) return -1;
    return image->Invert(mode, rect);
}

int32_t Native_BlurImage(NativeArgs& args) {
    ImageSurface* image = SurfaceAt(args, 0);
    const int mode = Byte(args, 1);
    Rect storage;
    const Rect* rect = OptionalRect(args, 2, &storage);
    if (!image || args.Faulted()) return -1;
    return image->Blur(mode, rect);
}

int32_t Native_MosaicImage(NativeArgs& args) {
    ImageSurface* image = SurfaceAt(args, 0);
    // The block size keeps its full 32 bits, while the anchor is cut to a byte.
    const int block = args.i32(1);
    const int anchor = Byte(args, 2);
    Rect storage;
    const Rect* rect = OptionalRect(args, 3, &storage);
    if (!image || args.Faulted()) return -1;
    return image->Mosaic(block, anchor, rect);
}

// The two colours take three slots each, 2 to 4 and 5 to 7, leaving slot 8 for the rectangle. Bad
// input gives -2, not the -1 of the natives before it.
int32_t Native_FillGradient(NativeArgs& args) {
    ImageSurface* image = SurfaceAt(args, 0);
    const int direction = Byte(args, 1);
    const uint32_t from = Rgb(args, 2);
    const uint32_t to = Rgb(args, 5);
    Rect storage;
    const Rect* rect = OptionalRect(args, 8, &storage);
    if (!image || args.Faulted()) return -2;
    return image->FillGradient(direction, from, to, rect);
}

int32_t Native_AdjustAlpha(NativeArgs& args) {
    ImageSurface* image = SurfaceAt(args, 0);
    const int level = Short(args, 1);
    Rect storage;
    const Rect* rect = OptionalRect(args, 2, &storage);
    if (!image || args.Faulted()) return 0;
    return image->AdjustAlpha(level, rect) ? 1 : 0;
}

// Both levels are signed 16-bit values, so either can be negative; the rectangle starts at slot 3.
int32_t Native_AdjustAlphaLevels(NativeArgs& args) {
    ImageSurface* image = SurfaceAt(args, 0);
    const int mul = Short(args, 1);
    const int add = Short(args, 2);
    Rect storage;
    const Rect* rect = OptionalRect(args, 3, &storage);
    if (!image || args.Faulted()) return 0;
    return image->AdjustAlphaLevels(mul, add, rect) ? 1 : 0;
}

// Starts a wipe and returns its handle, which the complete, cancel and running natives take.
// Returns 0 if the target or a named source is missing, an argument faults, or there is no factory
// or no wipe was made.
int32_t Native_StartWipe(NativeArgs& args) {
    constexpr int32_t kNone = NativeArgs::kOmittedArgument;
    const int32_t kind = args.i32(0);
    const uint32_t duration = args.u32(1);
    ImageSurface* target = SurfaceAt(args, 2);
    ImageSurface* source = nullptr;
    if (!target || args.Faulted()) return 0;
    // Zero means no source and is allowed; a nonzero value that does not resolve to a surface ends
    // the call.
    if (args.i32(3) != 0 && !(source = SurfaceAt(args, 3))) return 0;
    int32_t x = args.i32(4);
    int32_t y = 0;
    // These defaults stand when the trailing arguments are left out; the second keeps the omitted
    // marker so the factory can tell it was not given.
    int32_t p[6] = {0, kNone, 0, 0, 0, 0};
    // The optional arguments come in groups. Without x, nothing after slot 4 is read; with it, y
    // and the first parameter follow, and slot 7 decides for the last five together, taken from
    // slots 7 to 11.
    if (x != kNone) {
        y = args.i32(5);
        p[0] = static_cast<int16_t>(args.i32(6));
        if (!args.Omitted(7)) {
            for (int i = 1; i < 6; ++i) p[i] = static_cast<int16_t>(args.i32(6 + i));
        }
    }
    // Tested again because the source and the optional slots were read after the first fault
    // check.
    if (args.Faulted() || !gWipeFactory) return 0;
    WipeEffect* wipe = gWipeFactory->Create(kind, duration, target, source, x, y, p[0], p[1], p[2], p[3], p[4], p[5]);
    return wipe ? ScriptHandles().HandleOf<TaskBase>(wipe) : 0;
}

int32_t Native_CompleteWipe(NativeArgs& args) {
    WipeEffect* wipe = WipeAt(args, 0);
    if (!gWipeFactory) return 1;
    // With no wipe behind the handle, the answer is 0 if the factory has a task list and 1 if not,
    // so completing a wipe that no longer exists is not an error.
    return wipe ? gWipeFactory->Complete(wipe) : gWipeFactory->TaskList() ? 0 : 1;
}

int32_t Native_CancelWipe(NativeArgs& args) {
    WipeEffect* wipe = WipeAt(args, 0);
    if (!gWipeFactory) return 1;
    return wipe ? gWipeFactory->Cancel(wipe) : gWipeFactory->TaskList() ? 0 : 1;
}

// A missing wipe or factory simply counts as not running.
int32_t Native_IsWipeRunning(NativeArgs& args) {
    WipeEffect* wipe = WipeAt(args, 0);
    return wipe && gWipeFactory && gWipeFactory->IsRunning(wipe) ? 1 : 0;
}

}  // namespace pmk
