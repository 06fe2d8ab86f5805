/*
 * Lets scripts create, load, change and destroy display objects and run transitions between
 * canvases. Scripts hold integer handles: a creation native asks gDisplay for the object and
 * returns a handle, or 0 on failure, and later calls resolve that handle to an ImageBase and from
 * there to the canvas or memory image they need. The creation natives read their slots first and
 * then test for a fault, so that a bad argument stops the call before anything is created. Failure
 * codes differ between the other natives, so check each one before relying on its result.
 */
#include "script/natives/DisplayObjectNatives.h"

#include "display/device/Canvas.h"
#include "display/device/D3DRenderTexture.h"
#include "display/device/DDrawImageSurface.h"
#include "display/device/DDrawRenderSurface.h"
#include "display/device/Display.h"
#include "display/device/ImageTexture.h"
#include "effects/base/CanvasLookup.h"
#include "effects/patterns/TransitionPatterns.h"
#include "graphics/ImageSurface.h"
#include "resources/TcpObjectManager.h"
#include "resources/TransitionObject.h"
#include "script/natives/DisplayNativeServices.h"
#include "script/natives/DisplaySettingNatives.h"
#include "script/natives/ScriptObjectLookup.h"
#include "text_ui/fonts/FontBase.h"

namespace pmk {

namespace {

// Keeps the low 8 bits: 256 becomes 0 and -1 becomes 255.
uint8_t Byte(NativeArgs& args, int k) { return static_cast<uint8_t>(args.i32(k)); }

ImageBase* ImageArg(NativeArgs& args, int k) { return args.handle<ImageBase>(k); }

Canvas* CanvasArg(NativeArgs& args, int k) { return GetImageCanvas(ImageArg(args, k)); }

// Data given by address and size must lie inside the one block of script
// memory that holds its first byte; anything else faults the script. Null
// without a fault for address 0 (the factory then reports no data).
const void* BlockData(NativeArgs& args, int addressSlot, int sizeSlot, uint32_t* size) {
    const uint32_t address = args.u32(addressSlot);
    *size = args.u32(sizeSlot);
    // The size has already been stored by now, even when null is returned; that is why callers
    // replace it with 0 when there is no data.
    if (args.Faulted() || address == 0) return nullptr;
    // A size equal to the remaining room passes: with 16 bytes left in the block, 16 is accepted
    // and 17 faults.
    if (*size > args.Arena().BlockRoom(address)) {
        args.Fault();
        return nullptr;
    }
    return args.Arena().Ptr(address);
}

// A font slot: 0 is none (the default font), a handle that names no font
// refuses the creation.
bool FontSlot(NativeArgs& args, int k, DisplayFont** font) {
    // The flag decides the result, not the pointer, because a null font is a valid choice when the
    // slot holds 0.
    bool invalid = false;
    *font = args.handleOrNone<FontBase>(k, &invalid);
    return !invalid;
}

// Turns a factory result into the script's answer. The object is looked at only when the code is
// 0, so a failed creation never gets a handle, and a null object with code 0 still answers 0.
template <class T>
int32_t Made(int code, T* object) {
    return code == 0 ? ImageHandleOf(object) : 0;
}

int32_t MadeCanvas(int code, Canvas* canvas) { return code == 0 ? CanvasHandleOf(canvas) : 0; }

// Without installed services this is false, so transitions are then begun with priority changes
// allowed.
bool NoPriorityChanges() { return gDisplayNativeServices && gDisplayNativeServices->NoPriorityChanges(); }

}  // namespace

// Finds the memory image behind an object: a memory image stands for itself, and anything else is
// represented by its canvas's image. Null means the object has neither, and callers must test for
// it.
ImageSurface* DrawingImage(ImageBase* object) {
    if (!object) return nullptr;
    if (object->GetKind() == kImageMemory) return dynamic_cast<ImageSurface*>(object);
    Canvas* canvas = GetImageCanvas(object);
    return canvas ? canvas->GetImage() : nullptr;
}

// Objects are handed out as ImageBase whatever their real class, matching the type that ImageArg
// and Native_DestroyObject resolve. Using another type here would break that pairing.
int32_t ImageHandleOf(ImageBase* image) { return image ? ScriptHandles().HandleOf<ImageBase>(image) : 0; }

// A canvas is known to scripts through the item that owns it, so the handle is the owner's;
// CanvasArg goes the other way, from item to canvas.
int32_t CanvasHandleOf(Canvas* canvas) { return ImageHandleOf(canvas ? GetItemOwner(canvas) : nullptr); }

int32_t Native_CreateDDrawSurface(NativeArgs& args) {
    const int32_t width = args.i32(0), height = args.i32(1);
    if (args.Faulted() || !gDisplay) return 0;
    DDrawImageSurface* surface = nullptr;
    const int code = gDisplay->CreateDDrawSurface(&surface, width, height, false);
    return Made(code, surface);
}

int32_t Native_LoadDDrawSurface(NativeArgs& args) {
    const char* file = args.str(0);
    if (args.Faulted() || !gDisplay) return 0;
    DDrawImageSurface* surface = nullptr;
    // The same loader serves files and memory: here the name is given and the data is null with
    // size 0, while the memory variant passes a null name and the block.
    const int code = gDisplay->LoadDDrawSurface(&surface, file, nullptr, 0, false);
    return Made(code, surface);
}

int32_t Native_LoadDDrawSurfaceMemory(NativeArgs& args) {
    uint32_t size = 0;
    const void* data = BlockData(args, 0, 1, &size);
    if (args.Faulted() || !gDisplay) return 0;
    DDrawImageSurface* surface = nullptr;
    const int code = gDisplay->LoadDDrawSurface(&surface, nullptr, data, data ? size : 0, false);
    return Made(code, surface);
}

int32_t Native_CreateDDrawTextSurface(NativeArgs& args) {
    const char* text = args.str(0);
    DisplayFont* font = nullptr;
    // FontSlot runs before the fault test so that a fault raised while reading the font slot is
    // caught as well.
    if (!FontSlot(args, 1, &font) || args.Faulted() || !gDisplay) return 0;
    ImageBase* surface = nullptr;
    const int code = gDisplay->CreateDDrawTextSurface(&surface, text, font);
    return Made(code, surface);
}

int32_t Native_LoadTexture(NativeArgs& args) {
    const uint32_t format = args.u32(0);
    const char* file = args.str(1);
    if (args.Faulted() || !gDisplay) return 0;
    ImageTexture* texture = nullptr;
    const int code = gDisplay->LoadTexture(&texture, format, file, nullptr, 0, false);
    return Made(code, texture);
}

int32_t Native_LoadTextureMemory(NativeArgs& args) {
    const uint32_t format = args.u32(0);
    uint32_t size = 0;
    const void* data = BlockData(args, 1, 2, &size);
    if (args.Faulted() || !gDisplay) return 0;
    ImageTexture* texture = nullptr;
    const int code = gDisplay->LoadTexture(&texture, format, nullptr, data, data ? size : 0, false);
    return Made(code, texture);
}

int32_t Native_CreateTextTexture(NativeArgs& args) {
    const uint32_t format = args.u32(0);
    const char* text = args.str(1);
    DisplayFont* font = nullptr;
    if (!FontSlot(args, 2, &font) || args.Faulted() || !gDisplay) return 0;
    ImageBase* texture = nullptr;
    const int code = gDisplay->CreateTextTexture(&texture, format, text, font);
    return Made(code, texture);
}

int32_t Native_CreateRenderSurface(NativeArgs& args) {
    const int32_t width = args.i32(0), height = args.i32(1);
    const uint8_t bpp = Byte(args, 2), layerMode = Byte(args, 3);
    if (args.Faulted() || !gDisplay) return 0;
    DDrawRenderSurface* surface = nullptr;
    const int code = gDisplay->CreateRenderSurface(&surface, width, height, bpp, layerMode);
    return Made(code, surface);
}

int32_t Native_CreateRenderTexture(NativeArgs& args) {
    const uint32_t format = args.u32(0);
    const int32_t width = args.i32(1), height = args.i32(2);
    const uint8_t bpp = Byte(args, 3), layerMode = Byte(args, 4);
    if (args.Faulted() || !gDisplay) return 0;
    D3DRenderTexture* texture = nullptr;
    const int code = gDisplay->CreateRenderTexture(&texture, format, width, height, bpp, layerMode, false);
    return Made(code, static_cast<ImageBase*>(texture));
}

int32_t Native_CreateImage(NativeArgs& args) {
    const int32_t width = args.i32(0), height = args.i32(1);
    const uint8_t bpp = Byte(args, 2), flags = Byte(args, 3);
    if (args.Faulted() || !gDisplay) return 0;
    ImageSurface* image = nullptr;
    const int code = gDisplay->CreateImage(&image, width, height, bpp, flags);
    return Made(code, image);
}

namespace {

// Shared by the plain and the 8-bit file natives, which differ only in the loader that eightBit
// selects.
int32_t LoadImageFile(NativeArgs& args, bool eightBit) {
    const char* file = args.str(0);
    const uint8_t flags = Byte(args, 1);
    if (args.Faulted() || !gDisplay) return 0;
    ImageSurface* image = nullptr;
    const int r = eightBit ? gDisplay->LoadImage8(&image, file, nullptr, 0, flags)
                           : gDisplay->LoadImage(&image, file, nullptr, 0, flags);
    return Made(r, image);
}

int32_t LoadImageMemory(NativeArgs& args, bool eightBit) {
    uint32_t size = 0;
    const void* data = BlockData(args, 0, 1, &size);
    const uint8_t flags = Byte(args, 2);
    if (args.Faulted() || !gDisplay) return 0;
    if (!data) size = 0;
    ImageSurface* image = nullptr;
    const int r = eightBit ? gDisplay->LoadImage8(&image, nullptr, data, size, flags)
                           : gDisplay->LoadImage(&image, nullptr, data, size, flags);
    return Made(r, image);
}

}  // namespace

int32_t Native_LoadImage(NativeArgs& args) { return LoadImageFile(args, false); }
int32_t Native_LoadImage8(NativeArgs& args) { return LoadImageFile(args, true); }
int32_t Native_LoadImageMemory(NativeArgs& args) { return LoadImageMemory(args, false); }
int32_t Native_LoadImage8Memory(NativeArgs& args) { return LoadImageMemory(args, true); }

int32_t Native_CreateTextImage(NativeArgs& args) {
    const char* text = args.str(0);
    DisplayFont* font = nullptr;
    // The verdict is kept until the flags slot has been read too; one test then covers a bad font,
    // a fault and a missing display.
    const bool fontOk = FontSlot(args, 1, &font);
    const uint8_t flags = Byte(args, 2);
    if (!fontOk || args.Faulted() || !gDisplay) return 0;
    ImageBase* image = nullptr;
    const int code = gDisplay->CreateTextImage(&image, text, font, flags);
    return Made(code, image);
}

int32_t Native_CreateImageCopy(NativeArgs& args) {
    // Going through DrawingImage lets the script name a canvas item as the source; the copy is
    // then made from that canvas's image.
    auto* source = DrawingImage(ImageArg(args, 0));
    const uint8_t flags = Byte(args, 1);
    if (args.Faulted() || !source || !gDisplay) return 0;
    ImageSurface* image = nullptr;
    const int code = gDisplay->CreateImageCopy(&image, source, flags);
    return Made(code, image);
}

int32_t Native_CreateCanvas(NativeArgs& args) {
    const int32_t width = args.i32(0), height = args.i32(1);
    const uint8_t bpp = Byte(args, 2), layerMode = Byte(args, 3);
    if (args.Faulted() || !gDisplay) return 0;
    Canvas* canvas = nullptr;
    const int code = gDisplay->CreateCanvas(&canvas, width, height, bpp, layerMode);
    return MadeCanvas(code, canvas);
}

int32_t Native_CreateMemoryCanvas(NativeArgs& args) {
    const int32_t width = args.i32(0), height = args.i32(1);
    const uint8_t bpp = Byte(args, 2), withLayer = Byte(args, 3);
    if (args.Faulted() || !gDisplay) return 0;
    Canvas* canvas = nullptr;
    // The slot was cut to a byte first, so 256 counts as 0 and asks for no layer.
    const int code = gDisplay->CreateMemoryCanvas(&canvas, width, height, bpp, withLayer != 0);
    return MadeCanvas(code, canvas);
}

int32_t Native_SetDirtyTracking(NativeArgs& args) {
    auto* image = DrawingImage(ImageArg(args, 0));
    const bool on = args.i32(1) != 0;
    // A missing object is refused rather than touched.
    if (!image) return 0;
    // Tracking is switched by choosing the active list: the image's own list for on, null for off.
    // Success answers 1 here, unlike the natives that answer 0.
    image->SetActiveDirtyList(on ? image->GetOwnedDirtyList() : nullptr);
    return 1;
}

int32_t Native_GetScreenCanvas(NativeArgs&) { return gDisplay ? CanvasHandleOf(gDisplay->GetScreenCanvas()) : 0; }

int32_t Native_SetScreenCanvas(NativeArgs& args) {
    bool invalid = false;
    ImageBase* object = args.handleOrNone<ImageBase>(0, &invalid);
    Canvas* canvas = GetImageCanvas(object);
    // Handle 0 is allowed and passes a null canvas on. A handle that names nothing, or an object
    // without a canvas, answers 1 and leaves the screen canvas alone.
    if (invalid || (object && !canvas) || !gDisplay) return 1;
    return gDisplay->SetScreenCanvas(canvas);
}

// Slot 0 is a reference to the script's variable, not the handle itself, so the variable can be
// cleared. It answers 1 for a bad reference or handle and 2 without a display; otherwise the
// display's own code is returned.
int32_t Native_DestroyObject(NativeArgs& args) {
    const ScriptRef var = args.ref(0);
    if (args.Faulted() || !var) return 1;
    ImageBase* object = ScriptHandles().Resolve<ImageBase>(var.Get());
    if (!object) return 1;
    if (!gDisplay) return 2;
    // An effect drawing on the canvas must not outlive it.
    if (Canvas* canvas = GetImageCanvas(object)) EndEffectsOnCanvas(canvas);
    const int r = gDisplay->DestroyObject(object);
    // The variable is zeroed only after success, so the script keeps a usable handle when the
    // display refuses to destroy the object.
    if (r == 0) var.Set(0);
    return r;
}

int32_t Native_GetImageWidth(NativeArgs& args) {
    ImageBase* image = ImageArg(args, 0);
    return image ? image->GetWidth() : 0;
}

int32_t Native_GetImageHeight(NativeArgs& args) {
    ImageBase* image = ImageArg(args, 0);
    return image ? image->GetHeight() : 0;
}

int32_t Native_SetColorKeyFromPixel(NativeArgs& args) {
    ImageBase* image = ImageArg(args, 0);
    if (!image) return -1;
    return image->SetColorKeyFromPixel(args.i32(1), args.i32(2));
}

int32_t Native_SetColorKey(NativeArgs& args) {
    ImageBase* image = ImageArg(args, 0);
    if (!image) return -1;
    return image->SetColorKey(Byte(args, 1), Byte(args, 2), Byte(args, 3));
}

int32_t Native_ClearColorKey(NativeArgs& args) {
    ImageBase* image = ImageArg(args, 0);
    if (!image) return -1;
    image->ClearColorKey();
    return 0;
}

int32_t Native_GetImageOffsetX(NativeArgs& args) {
    ImageBase* image = ImageArg(args, 0);
    return image ? image->GetOffsetX() : 0;
}

int32_t Native_GetImageOffsetY(NativeArgs& args) {
    ImageBase* image = ImageArg(args, 0);
    return image ? image->GetOffsetY() : 0;
}

// Fills the whole object with one colour. A device surface is cleared by its own method and
// returns that method's code; other objects are filled through their memory image, giving 0 for
// success and 1 for failure. -1 means there was nothing to fill.
int32_t Native_FillObject(NativeArgs& args) {
    ImageBase* object = ImageArg(args, 0);
    const uint8_t r = Byte(args, 1), g = Byte(args, 2), b = Byte(args, 3);
    if (!object) return -1;
    if (object->GetKind() == kImageDeviceSurface) {
        auto* surface = dynamic_cast<DDrawImageSurface*>(object);
        return surface ? surface->Clear(r, g, b) : -1;
    }
    ImageSurface* image = DrawingImage(object);
    if (!image) return -1;
    return image->Fill(r, g, b, nullptr) ? 0 : 1;
}

int32_t Native_DrawTransitionPattern(NativeArgs& args) {
    const uint32_t pattern = args.u32(0);
    ImageBase* destination = ImageArg(args, 1);
    ImageBase* source = ImageArg(args, 2);
    const int32_t progress = args.i32(3), x = args.i32(4), y = args.i32(5), mode = args.i32(6);
    if (args.Faulted() || !source) return -1;
    const uint8_t kind = source->GetKind();
    // The source's kind alone picks the route. On the device route the destination and mode slots
    // have no effect: the pattern gets a null destination and mode 0.
    if (kind == kImageDeviceSurface || kind == kImageTextSurface) {
        // A device source is drawn onto the screen's back surface.
        if (!gDisplay) return 1;
        PatternScreen screen;
        screen.backSurface = gDisplay->GetBackSurface();
        // Covers the full screen from the origin: an 800 by 600 display gives 0, 0, 800, 600.
        screen.screenRect = Rect{0, 0, gDisplay->ScreenWidth(), gDisplay->ScreenHeight()};
        return DrawTransitionPattern(pattern, nullptr, source, progress, x, y, 0, &screen);
    }
    ImageSurface* from = DrawingImage(source);
    ImageSurface* to = DrawingImage(destination);
    // Between memory images both ends are needed, so a missing destination is refused here
    // although the device route accepts it.
    if (!from || !to) return -1;
    return DrawTransitionPattern(pattern, to, from, progress, x, y, mode, nullptr);
}

int32_t Native_SetNextScene(NativeArgs& args) {
    Canvas* canvas = CanvasArg(args, 0);
    Canvas* next = CanvasArg(args, 1);
    // Both canvases must exist, so passing handle 0 as the second one does not detach the current
    // next scene.
    if (!canvas || !next) return -1;
    return canvas->SetNextScene(next);
}

int32_t Native_GetNextScene(NativeArgs& args) {
    Canvas* canvas = CanvasArg(args, 0);
    Canvas* next = canvas ? canvas->GetNextScene() : nullptr;
    // A next scene of any kind other than a memory canvas is reported as 0, just as if none were
    // set.
    if (!next || next->GetCanvasKind() != kImageMemoryCanvas) return 0;
    return CanvasHandleOf(next);
}

int32_t Native_ExchangeWithNextScene(NativeArgs& args) {
    Canvas* canvas = CanvasArg(args, 0);
    const uint8_t mode = Byte(args, 1);
    if (!canvas) return 0;
    Canvas* next = canvas->GetNextScene();
    // Mode 1 swaps the backgrounds, 2 exchanges the layers and then swaps the backgrounds, and
    // every other value, 0 included, exchanges the layers alone.
    if (mode == 1) {
        canvas->SwapBackgrounds(next);
    } else if (mode == 2) {
        canvas->ExchangeLayers(next);
        canvas->SwapBackgrounds(next);
    } else {
        canvas->ExchangeLayers(next);
    }
    return 1;
}

// Creates a transition by name and starts it on a canvas. It answers -1 for a fault or missing
// canvas, -2 when the name, the registry or the created object is missing, and otherwise the code
// from the canvas.
int32_t Native_BeginTransition(NativeArgs& args) {
    Canvas* canvas = CanvasArg(args, 0);
    const char* name = args.str(1);
    const uint8_t mode = Byte(args, 2);
    const bool applyAtEnd = args.i32(3) != 0;
    if (args.Faulted() || !canvas) return -1;
    if (!name || !gTransitionRegistry) return -2;
    // Slots 0 to 3 belong to this native; the words from slot 4 on are handed to the transition as
    // its own parameters.
    const std::vector<ArgWord> words = CallSlotWords(args, 4);
    TransitionObject* transition = gTransitionRegistry->CreateObjectWith(canvas, name, words);
    if (!transition) return -2;
    const int r = canvas->BeginTransition(transition, mode, applyAtEnd, !NoPriorityChanges());
    // A nonzero code means the canvas did not start the transition, so the reference obtained
    // above is given up here. After success it must not be released, since the canvas is then
    // using the object.
    if (r != 0) transition->Release();
    return r;
}

int32_t Native_EndTransition(NativeArgs& args) {
    Canvas* canvas = CanvasArg(args, 0);
    if (!canvas) return 0;
    // Ends with the apply choice the canvas reports, not one from this call. The answer is 1 for
    // any existing canvas, whether or not a transition was running.
    canvas->EndTransition(canvas->GetApplyAtEnd());
    return 1;
}

int32_t Native_IsTransitionActive(NativeArgs& args) {
    Canvas* canvas = CanvasArg(args, 0);
    return canvas && canvas->IsTransitioning() ? 1 : 0;
}

int32_t Native_GetTransitionImage(NativeArgs& args) {
    Canvas* canvas = CanvasArg(args, 0);
    // A canvas without a work image answers 0 as well, because ImageHandleOf maps null to 0.
    return canvas ? ImageHandleOf(canvas->GetWorkImage()) : 0;
}

}  // namespace pmk
