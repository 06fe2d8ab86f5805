#pragma once
// What the sprite natives need of the timed path-motion actions: build one,
// give it its keys, start it on a drawable. The actions themselves live with
// the effects; the game connects them here at start-up. Without a factory
// every motion native answers 0.
#include <cstdint>
#include <memory>

namespace pmk {

class Drawable;

// One action not yet handed to the task list. Destroying it before a
// successful start deletes the action; after the start the list owns it.
class PathMotionAction {
public:
    virtual ~PathMotionAction() = default;
    // 0, else the refusal (no text, no group, a spline with one key).
    virtual int SetKeysFromText(const char* text) = 0;
    // count integer triples; 0, else the refusal.
    virtual int SetKeys(int32_t count, const int32_t* triples) = 0;
    // 0 running; -2 interval 0 (the end state is applied, nothing listed); other codes refused.
    virtual int StartOnSprite(Drawable* target) = 0;
    // The running action's script handle (valid after a start that answered 0).
    virtual int32_t TaskHandle() const = 0;
};

struct MoveMotionOptions {
    uint32_t interval = 0;
    uint32_t delay = 0;
    bool showWhileRunning = false;
    double easing = 0.0;
    uint8_t moveMode = 1;
    bool spline = false;
    bool loop = false;
    bool boost = true;
};

struct SizeMotionOptions {
    uint32_t interval = 0;
    uint32_t delay = 0;
    bool showWhileRunning = false;
    double easing = 0.0;
    uint8_t horizontalAnchor = 1;
    int32_t verticalAnchor = 1;
    bool fixedOrigin = true;
    bool animateAlpha = true;
    bool loop = false;
    bool boost = true;
};

struct RotateZoomMotionOptions {
    uint32_t interval = 0;
    uint32_t delay = 0;
    bool showWhileRunning = false;
    double easing = 0.0;
    bool animateZoom = true;
    bool animateAlpha = true;
    bool loop = false;
    bool boost = true;
};

class PathMotionFactory {
public:
    virtual ~PathMotionFactory() = default;
    // Null when the action cannot be made.
    virtual std::unique_ptr<PathMotionAction> CreateMove(const MoveMotionOptions& options) = 0;
    virtual std::unique_ptr<PathMotionAction> CreateSize(const SizeMotionOptions& options) = 0;
    virtual std::unique_ptr<PathMotionAction> CreateRotateZoom(const RotateZoomMotionOptions& options) = 0;
};

// Not owned; null disconnects.
void SetPathMotionFactory(PathMotionFactory* factory);
PathMotionFactory* GetPathMotionFactory();

}  // namespace pmk
