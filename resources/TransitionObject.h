#pragma once
// Base of every named transition, built in or handed out by a *.TCP module.
// The canvas that presents it drives it: once a frame Update with the clock,
// Draw for the whole screen or for bands of rows, then IsDone. Callers reach
// every operation by its place in the table, so the order below is fixed.
#include <cstdint>
#include <span>

#include "framework/core/RefCounted.h"
#include "resources/PluginModuleApi.h"

namespace pmk {

class Canvas;
class ImageBase;
class ImageSurface;

// Bit 0 set: the whole frame is drawn at once, not in bands. Kinds 2 and up
// take no next picture.
enum ETransitionKind : int {
    kTransitionBanded = 0,
    kTransitionWhole = 1,
    kTransitionSingle = 2,
};

// One Draw call: a region in screen coordinates and the point of each image
// that matches its top-left. All images are screen-sized and aligned.
struct TransitionDrawArgs {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    ImageSurface* destination = nullptr;  // the canvas's work image
    int32_t destinationX = 0;
    int32_t destinationY = 0;
    const ImageBase* current = nullptr;  // the picture left
    int32_t currentX = 0;
    int32_t currentY = 0;
    const ImageBase* next = nullptr;  // the picture reached; null when the kind takes none
    int32_t nextX = 0;
    int32_t nextY = 0;
};

class TransitionObject : public RefCounted {
public:
    // The kind the keyword was registered with.
    virtual int GetKind() const = 0;
    // The registry keyword.
    virtual const char* GetName() const = 0;
    // 0 while running; anything else ends the transition at once.
    virtual int Update(uint32_t nowMs) = 0;
    // 0 while running, -1 once the end has been reached.
    virtual int IsDone() const = 0;
    // Draws the record's region of the current frame; 0, or a failure code
    // the canvas ignores.
    virtual int Draw(const TransitionDrawArgs& args) = 0;
    // SetupV over an argument list held as a span.
    virtual int Setup(Canvas* canvas, std::span<const ArgWord> args) { return SetupV(canvas, args.data()); }
    // Validates and stores the set-up arguments for the canvas that will
    // present the transition: 0 ready, non-zero refused.
    virtual int SetupV(Canvas* canvas, const ArgWord* args) = 0;
    virtual int Reserved8(ArgWord, ArgWord) { return -2; }
    virtual int Reserved9() { return -2; }
};

}  // namespace pmk
