#pragma once
// Timed actions that take a display object through a list of keys, one
// interval per segment: PathMoveAction moves it (or scrolls the picture
// inside a sprite), PathSizeAction stretches it, PathRotateZoomAction turns
// and zooms a sprite; each may fade too. Key 0 is the target's state at
// start. Once started the list owns the action; however it ends (by itself
// or killed) the target is left in the last key's state.
#include <cstdint>
#include <vector>

#include "display/items/RenderItem.h"
#include "display/scene/Drawable.h"
#include "framework/core/TaskBase.h"

namespace pmk {

class TimerTaskList;

class PathActionBase : public TaskBase {
public:
    // Start results.
    static constexpr int kStarted = 0;
    static constexpr int kAlreadyStarted = -1;
    static constexpr int kAtOnce = -2;  // interval 0: the end state applied, not listed
    static constexpr int kBadArguments = 1;
    static constexpr int kRefused = 2;

    ~PathActionBase() override;
    int Update(uint32_t now) override;
    // The end state, when started.
    void Finish() override;
    // A paused action goes on where it stopped: its own clock moves too.
    void Resume(uint32_t now) override;

    int32_t KeyCount() const { return static_cast<int32_t>(keys_.size()); }
    bool Started() const { return started_; }

protected:
    struct Key {
        double a = 0.0;  // x, width or angle
        double b = 0.0;  // y, height or zoom
        uint8_t alpha = 0;
    };

    PathActionBase(uint32_t interval, uint32_t delay, bool showWhileRunning, double easing, bool loop, bool boost);

    // "(a,b,alpha)" groups into keys 1.. ; 0; 1 no text; 2 no group, or fewer
    // than minGroups. The second value is read as a decimal word when asked.
    int ReadKeyText(const char* text, bool decimalSecond, int32_t minGroups);
    int TakeKeys(int32_t count, const int32_t* triples, int32_t minCount);
    // The common end of every start: timing, listing, the boost.
    int FinishStart(TimerTaskList* list);
    // The state at segment i, fraction f of it.
    virtual void ApplyAt(int32_t i, double f) = 0;
    virtual void ApplyLast() = 0;
    // Before the first step; only actions that precompute their path have work here.
    virtual void Prepare() {}
    void ApplyAlpha(int32_t i, double f);
    void SetAlphaValue(uint8_t alpha);
    void SetTargetVisible(bool visible);
    void SetOverlayFlag();
    bool TargetGone() const {
        return (onDrawable_ && drawable_.Get() == nullptr) || (onItem_ && item_.Get() == nullptr);
    }
    // Key 0's alpha of an item by its kind; false for kinds that cannot be faded.
    static bool ItemAlpha(const RenderItem* item, uint8_t* alpha);
    int32_t TypeCode(int32_t itemCode, int32_t mainCode, int32_t overlayCode) const {
        if (!onDrawable_) return itemCode;
        return overlay_ ? overlayCode : mainCode;
    }

    // The item target, null once it has been destroyed.
    RenderItemRef item_;
    bool onItem_ = false;
    // The drawable target, null once it has been destroyed.
    DrawableRef drawable_;
    bool onDrawable_ = false;
    bool overlay_ = false;
    bool animateAlpha_ = true;
    bool started_ = false;
    uint8_t boostState_ = 0;
    uint32_t interval_ = 0;
    uint32_t delay_ = 0;
    double easing_ = 0.0;
    std::vector<Key> keys_;
    bool showWhileRunning_ = false;
    bool loop_ = false;
    bool firstUpdate_ = false;
    uint32_t startTick_ = 0;
    uint32_t total_ = 0;
};

class PathMoveAction : public PathActionBase {
public:
    // Move modes.
    static constexpr uint8_t kAlphaOnly = 0;
    static constexpr uint8_t kPosition = 1;
    static constexpr uint8_t kSourceOffset = 2;

    PathMoveAction(uint32_t interval, uint32_t delay, bool showWhileRunning, double easing, uint8_t moveMode,
                   bool spline, bool loop, bool boost);

    int32_t GetTypeCode() const override { return TypeCode(12000, 12003, 12004); }
    // "(x,y,alpha)..."; a spline needs two groups. -1 when started.
    int SetKeysFromText(const char* text);
    // count triples (x, y, alpha). -1 when started.
    int SetKeys(int32_t count, const int32_t* triples);
    // 2 for items of kinds 9 and 10.
    int StartOnItem(TimerTaskList* list, RenderItem* item);
    // 2 when a source-offset move is not on a sprite.
    int StartOnSprite(TimerTaskList* list, Drawable* drawable);

private:
    void ApplyAt(int32_t i, double f) override;
    void ApplyLast() override;
    void Prepare() override;
    void Place(double x, double y);

    uint8_t moveMode_;
    bool spline_;
    std::vector<double> splineX_;
    std::vector<double> splineY_;
};

class PathSizeAction : public PathActionBase {
public:
    PathSizeAction(uint32_t interval, uint32_t delay, bool showWhileRunning, double easing, uint8_t anchorX,
                   uint8_t anchorY, bool fixedOrigin, bool animateAlpha, bool loop, bool boost);

    int32_t GetTypeCode() const override { return TypeCode(12001, 12005, 12006); }
    // "(w,h,alpha)...". -1 when started.
    int SetKeysFromText(const char* text);
    int SetKeys(int32_t count, const int32_t* triples);
    int StartOnSprite(TimerTaskList* list, Drawable* drawable);

private:
    void ApplyAt(int32_t i, double f) override;
    void ApplyLast() override;
    void Size(int32_t w, int32_t h);

    uint8_t anchorX_;
    uint8_t anchorY_;
    bool fixedOrigin_;
    int32_t startX_ = 0;
    int32_t startY_ = 0;
};

class PathRotateZoomAction : public PathActionBase {
public:
    PathRotateZoomAction(uint32_t interval, uint32_t delay, bool showWhileRunning, double easing, bool animateZoom,
                         bool animateAlpha, bool loop, bool boost);

    int32_t GetTypeCode() const override { return TypeCode(12002, 12007, 12008); }
    // "(angle,zoom,alpha)...", the angle in 512 steps a turn, the zoom decimal.
    int SetKeysFromText(const char* text);
    // 2 when the drawable is not a sprite.
    int StartOnSprite(TimerTaskList* list, Drawable* drawable);

private:
    void ApplyAt(int32_t i, double f) override;
    void ApplyLast() override;

    bool animateZoom_;
};

}  // namespace pmk
